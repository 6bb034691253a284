-- Closures: creation and calls through upvalues.
local function adder(n) return function(x) return x + n end end
local total = 0
for i = 1, 1000000 do
  local f = adder(i)
  total = total + f(1)
end
local count = 0
local function inc() count = count + 1 end
for i = 1, 5000000 do inc() end
print(total, count)
