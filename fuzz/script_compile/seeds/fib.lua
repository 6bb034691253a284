local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end
local t = os.clock()
print(fib(32), os.clock() - t)
local s = 0
t = os.clock()
for i = 1, 50000000 do s = s + i end
print(s, os.clock() - t)
