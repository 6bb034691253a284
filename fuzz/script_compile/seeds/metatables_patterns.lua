-- metatables
local V = {}
V.__index = V
V.__add = function(a, b) return setmetatable({x = a.x + b.x}, V) end
V.__sub = function(a, b) return setmetatable({x = a.x - b.x}, V) end
V.__mul = function(a, b) return setmetatable({x = a.x * (type(b) == "number" and b or b.x)}, V) end
V.__div = function(a, b) return setmetatable({x = a.x / b.x}, V) end
V.__unm = function(a) return setmetatable({x = -a.x}, V) end
V.__pow = function(a, b) return "pow" end
V.__concat = function(a, b) return "cat" end
V.__eq = function(a, b) return a.x == b.x end
V.__lt = function(a, b) return a.x < b.x end
V.__le = function(a, b) return a.x <= b.x end
V.__call = function(self, y) return self.x + y end
V.__tostring = function(self) return "V(" .. self.x .. ")" end
function V.new(x) return setmetatable({x = x}, V) end
function V:get() return self.x end
local a, b = V.new(3), V.new(4)
print((a + b).x, (a - b).x, (a * 2).x, (a / b).x, (-a).x, a ^ b, a .. b, a == V.new(3), a < b, a <= b, a > b, a(10), tostring(a), a:get())
local log = {}
local prox = setmetatable({}, {__index = function(t, k) return k .. "!" end, __newindex = function(t, k, v) rawset(t, k, v * 2) end})
prox.z = 5
print(prox.y, prox.z)
-- inheritance chain
local Base = {hello = function() return "base" end}
local Derived = setmetatable({}, {__index = Base})
local obj = setmetatable({}, {__index = Derived})
print(obj.hello())
-- varargs
local function va(...) return arg.n, arg[1], arg[3] end
print(va(1, nil, 3))
local function va2(a, ...) return a, unpack(arg) end
print(va2(1, 2, 3))
-- multiple assignment
local x, y, z = 1, 2
print(x, y, z)
x, y = y, x
print(x, y)
local t = {1, 2}
local i = 1
i, t[i] = i + 1, 20
print(i, t[1], t[2])
local function mr() return 1, 2, 3 end
local p, q, r, s = mr()
print(p, q, r, s)
print(mr(), mr())
print(({mr(), mr()})[4])
-- weak tables
local wk = setmetatable({}, {__mode = "k"})
local wv = setmetatable({}, {__mode = "v"})
do
  local key = {}
  wk[key] = 1
  wv[1] = {}
  wv[2] = "str"
end
collectgarbage()
local cnt = 0
for k, v in pairs(wk) do cnt = cnt + 1 end
print("weak", cnt, wv[1], wv[2])
-- gc of cycles
do
  local c1, c2 = {}, {}
  c1.other = c2; c2.other = c1
end
collectgarbage()
print(gcinfo() < 1000)
-- patterns
print(string.find("THE (quick) fox", "%((%a+)%)"))
print(string.gsub("hello world", "(%w+)", "<%1>"))
print(string.gsub("abc", "%w", "%%%0"))
for w in string.gfind("one two three", "%a+") do io.write(w, ".") end print()
print(string.gsub("THE (quick) fox", "%f[%a]%a+", "W"))
print(string.find("  x", "^%s*(.-)%s*$"))
print(string.gsub("hello", "", "-"))
print(string.match)
print(string.format("%s|%5s|%-5s|%x|%X|%o|%e|%g|%c", "a", "b", "c", 255, 255, 8, 12345.678, 0.1, 65))
print(string.rep("ab", 3), string.byte("A"), string.char(72, 105), string.len("abc"), string.sub("hello", 2, -2), string.sub("hello", -3))
-- sorting
local arr = {5, 3, 8, 1, 9, 2, 7}
table.sort(arr)
print(table.concat(arr, " "))
table.sort(arr, function(a, b) return a > b end)
print(table.concat(arr, " "))
local words = {"pear", "apple", "fig"}
table.sort(words)
print(table.concat(words, ","))
-- errors with non-string values
local ok, e = pcall(error, {code = 42})
print(ok, type(e), e.code)
ok, e = pcall(error)
print(ok, e)
ok, e = pcall(function() error("lvl", 2) end)
print(ok, e)
print(xpcall(function() error("x") end, function(m) return "handled: " .. m end))
-- deep recursion
local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
print(depth(10000))
local function inf(n) return 1 + inf(n) end
print(pcall(inf, 1))
-- coroutine generator
local function gen(n) return coroutine.wrap(function() for i = 1, n do coroutine.yield(i) end end) end
local sum = 0
for v in gen(5) do sum = sum + v end
print(sum)
print(select)
-- table functions
local tt = {}
table.insert(tt, "a") table.insert(tt, 1, "b") table.insert(tt, "c")
print(table.concat(tt, ","), table.remove(tt), table.remove(tt, 1), table.getn(tt))
table.foreachi({10, 20}, function(i, v) io.write(i, "=", v, " ") end) print()
print(tostring(nil), tostring(1e100), tostring(-0), 1/0, -1/0, tonumber("0x10"), tonumber("  12  "), tonumber("z", 36), tonumber("1e1"))
print(math.max(1, 5, 3), math.min(2, 0), math.mod(7, 3), math.floor(-1.5), math.pi)
print(string.format("%q", "\0\1\"\\"))
