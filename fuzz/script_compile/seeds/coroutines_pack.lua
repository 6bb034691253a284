local co = coroutine.create(function() error("inside") end)
print(coroutine.resume(co))
print(coroutine.status(co))
local co2 = coroutine.create(function() pcall(coroutine.yield, 1) end)
print(coroutine.resume(co2))
local w = coroutine.wrap(function() error("werr") end)
print(pcall(w))
local co3
co3 = coroutine.create(function() print(coroutine.status(co3)); coroutine.yield() end)
print(coroutine.status(co3)); coroutine.resume(co3); print(coroutine.status(co3)); coroutine.resume(co3); print(coroutine.status(co3))
-- producer/consumer
local prod = coroutine.create(function() for i = 1, 3 do coroutine.yield("item" .. i) end return "end" end)
while true do
  local ok, v = coroutine.resume(prod)
  io.write(tostring(v), " ")
  if coroutine.status(prod) == "dead" then break end
end
print()
-- nested coroutines
local outer = coroutine.wrap(function()
  local inner = coroutine.wrap(function() coroutine.yield(1); coroutine.yield(2) end)
  coroutine.yield(inner()); coroutine.yield(inner())
end)
print(outer(), outer())
-- yield from nested Lua calls
local function deep(n) if n == 0 then return coroutine.yield("deep") end return deep(n - 1) end
local cd = coroutine.create(function() return deep(10) end)
print(coroutine.resume(cd)); print(coroutine.resume(cd, "back"))
-- gc stress with userdata finalizers via newproxy-like io files
for i = 1, 2000 do local t = {i, {i}, "s" .. i} end
collectgarbage()
local big = {}
for i = 1, 100000 do big[i] = i end
print(table.getn(big))
big = nil
collectgarbage()
print(gcinfo())
local s = ""
for i = 1, 100 do s = s .. i end
print(string.len(s))
print(string.pack("<i>H", 1, 2) == "\1\0\0\0\0\2", string.unpack(string.pack("<i>H", -5, 513), "<i>H"))
print(string.unpack(string.pack("zp", "ab", "cde"), "z p"))
print(pcall(string.pack, "q", 1))
print(string.lualex("a\\tb\\x41\\x\\065\\q", 0))
print(string.format("%q", L"a\1" .. towstring("\200")))
print(towstring(12.5), towstring(nil), pcall(towstring))
