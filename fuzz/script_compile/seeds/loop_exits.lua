-- continue 2
for i = 1, 3 do
  for j = 1, 3 do
    if j == 2 then continue 2 end
    print(i, j)
  end
end
-- closures in loop with continue
local fs = {}
for i = 1, 3 do
  local x = i * 10
  fs[i] = function() return i, x end
  if i == 2 then continue end
end
for k = 1, 3 do print(fs[k]()) end
local gs = {}
for k, v in pairs({10, 20, 30}) do
  gs[k] = function() return k, v end
end
for k = 1, 3 do print(gs[k]()) end
local ws = {}
local n = 0
while n < 3 do
  n = n + 1
  local m = n
  ws[n] = function() return m end
  if n == 1 then continue end
end
print(ws[1](), ws[2](), ws[3]())
-- break 2
for i = 1, 3 do
  for j = 1, 3 do
    if j == 2 then break 2 end
    print("b", i, j)
  end
end
-- repeat continue
local r = 0
repeat
  r = r + 1
  if r < 3 then continue end
  print("r", r)
until r >= 4
print(("5" ^ 2), pcall(function() return "5" & 1 end))
print(getmetatable({}) == debug, (5).x)
local num = 5
num.foo = 7
print((6).foo)
print(pcall(function() return "ab" .. L"cd" end))
