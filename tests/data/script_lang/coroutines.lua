-- Coroutines as generators, two-way communication, errors and status.
local function gen(n)
  return coroutine.wrap(function() for i = 1, n do coroutine.yield(i) end end)
end
local sum = 0
for v in gen(5) do sum = sum + v end
print(sum)

local co = coroutine.create(function(a, b)
  local c = coroutine.yield(a + b)
  local d, e = coroutine.yield(c * 2)
  return d + e
end)
print(coroutine.resume(co, 1, 2))
print(coroutine.resume(co, 10))
print(coroutine.resume(co, 3, 4))
print(coroutine.status(co), coroutine.resume(co))

local bad = coroutine.create(function() error("inside") end)
print(coroutine.resume(bad))
print(coroutine.status(bad))

local across = coroutine.create(function() return pcall(coroutine.yield, 1) end)
print(coroutine.resume(across))

local self
self = coroutine.create(function() print(coroutine.status(self)); coroutine.yield() end)
print(coroutine.status(self)); coroutine.resume(self); print(coroutine.status(self))
coroutine.resume(self); print(coroutine.status(self))

local outer = coroutine.wrap(function()
  local inner = coroutine.wrap(function() coroutine.yield("i1"); coroutine.yield("i2") end)
  coroutine.yield(inner()); coroutine.yield(inner())
end)
print(outer(), outer())

local function deep(n) if n == 0 then return coroutine.yield("deep") end return deep(n - 1) end
local cd = coroutine.create(function() return deep(50) end)
print(coroutine.resume(cd))
print(coroutine.resume(cd, "back"))

local w = coroutine.wrap(function() error("werr") end)
print(pcall(w))
