-- Every metamethod event of the language.
local V = {}
V.__index = V
local function new(x) return setmetatable({x = x}, V) end
V.__add = function(a, b) return new(a.x + b.x) end
V.__sub = function(a, b) return new(a.x - b.x) end
V.__mul = function(a, b) return new(a.x * (type(b) == "number" and b or b.x)) end
V.__div = function(a, b) return new(a.x / b.x) end
V.__unm = function(a) return new(-a.x) end
V.__pow = function(a, b) return "pow" end
V.__concat = function(a, b) return "cat" end
V.__eq = function(a, b) return a.x == b.x end
V.__lt = function(a, b) return a.x < b.x end
V.__le = function(a, b) return a.x <= b.x end
V.__call = function(self, y) return self.x + y end
V.__tostring = function(self) return "V(" .. self.x .. ")" end
function V:get() return self.x end
local a, b = new(3), new(4)
print((a + b).x, (a - b).x, (a * 2).x, (a / b).x, (-a).x)
print(a ^ b, a .. "s", "s" .. a, a == new(3), a ~= b, a < b, a <= b, a > b, a >= b)
print(a(10), tostring(a), a:get())

local log = {}
local proxy = setmetatable({}, {
  __index = function(t, k) return k .. "!" end,
  __newindex = function(t, k, v) rawset(t, k, v * 2) end})
proxy.z = 5
print(proxy.y, proxy.z, rawget(proxy, "y"))

local Base = {hello = function() return "base" end}
local Derived = setmetatable({}, {__index = Base})
local obj = setmetatable({}, {__index = Derived})
print(obj.hello(), obj.missing)

local protected = setmetatable({}, {__metatable = "locked"})
print(getmetatable(protected), pcall(setmetatable, protected, {}))

-- Strings find their methods in the string table.
local s = "Hello"
print(s:upper(), s:len(), ("%d-%d"):format(1, 2))
