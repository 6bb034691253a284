-- Numeric loops with arithmetic.
local sum = 0
for i = 1, 20000000 do
  sum = sum + i * 2 - i / 2
end
local j, acc = 0, 0
while j < 5000000 do
  j = j + 1
  if math.mod(j, 3) == 0 then acc = acc + j end
end
print(sum, acc)
