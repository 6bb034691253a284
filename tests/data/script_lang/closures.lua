-- Closures made in every kind of loop keep their own body locals, also when
-- the body is left with continue or break. The loop variables of both for
-- forms are shared by the closures: the numeric loop's variable ends one step
-- past its limit and the generic loop's variables end nil.
local fs = {}
for i = 1, 3 do
  local x = i * 10
  fs[i] = function() return i, x end
  if i == 2 then continue end
end
for k = 1, 3 do print(fs[k]()) end

local gs = {}
for k, v in pairs({"a", "b", "c"}) do
  gs[k] = function() return k, v end
end
for k = 1, 3 do print(gs[k]()) end

local ws, n = {}, 0
while n < 3 do
  n = n + 1
  local m = n
  ws[n] = function() m = m + 100; return m end
  if n == 1 then continue end
end
print(ws[1](), ws[2](), ws[3](), ws[1]())

local rs, r = {}, 0
repeat
  r = r + 1
  local q = r
  rs[r] = function() return q end
  if r == 2 then continue end
until r == 3
print(rs[1](), rs[2](), rs[3]())

local bs = {}
for i = 1, 10 do
  local y = i
  bs[i] = function() return y end
  if i == 2 then break end
end
print(bs[1](), bs[2](), bs[3])

-- Two closures share one upvalue; a nested closure reaches an outer local.
local function counter()
  local c = 0
  return function() c = c + 1; return c end, function() return c end
end
local inc, get = counter()
inc(); inc()
print(get())
local function outer()
  local v = "outer"
  return function() return function() return v end end
end
print(outer()()())
