print("hello", 1, 2.5, nil, true)
local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end
print(fib(20))
local t = {}
for i = 1, 10 do t[i] = i * i end
print(table.getn(t), t[5], table.concat(t, ","))
for k, v in pairs({a=1}) do print(k, v) end
print(string.format("%5.2f %d %s %q", 3.14159, 42, "x", "a\nb"))
print(("hello"):upper(), string.find("hello world", "o w"), string.gsub("hello", "l", "L"))
local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b); print("got", c); return "done" end)
print(coroutine.resume(co, 1, 2))
print(coroutine.resume(co, "x"))
print(coroutine.resume(co))
print(pcall(error, "boom"))
print(pcall(function() local x = nil; return x.y end))
print(240 & 60, -1 & 255, -1 | 0, 1 << 31, 1 << 32, 4294967295 >> 28, 5 ^ 3)
print(type(L"ab"), tostring(L"ab"), L"ab" .. 1)
print(getmetatable({}) == debug)
