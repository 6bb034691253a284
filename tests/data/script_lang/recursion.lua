-- Deep recursion works; unbounded recursion stops with an error.
local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
print(depth(20000))
local function tail(n) if n == 0 then return "done" end return tail(n - 1) end
print(tail(1000000))
local function inf(n) return 1 + inf(n) end
print(pcall(inf, 1))
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(20))
local mt = {}
mt.__index = function(t, k) return t[k + 1] end
print(pcall(function() return setmetatable({}, mt)[1] end))
