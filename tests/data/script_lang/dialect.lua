-- The dialect's additions: bitwise operators, continue, multi-level exits,
-- wide strings, size hints and default metatables.
print(240 & 60, -1 & 255, -1 | 0, 1 << 31, 1 << 32, 4294967295 >> 28, 5 ^ 3)
print(1 + 2 & 3, 2 << 1 + 1, 6 | 1 ^ 2, -8 >> 1)
print("5" ^ 2, pcall(function() return "5" & 1 end))
print(pcall(function() return {} | 1 end))
for i = 1, 3 do
  for j = 1, 3 do
    if j == 2 then continue 2 end
    print(i, j)
  end
end
for i = 1, 3 do
  for j = 1, 3 do
    if j == 2 then break 2 end
    print("b", i, j)
  end
end
local n = 0
while n < 5 do
  n = n + 1
  if math.mod(n, 2) == 0 then continue end
  print("odd", n)
end
print(type(L"ab"), tostring(L"ab"), tostring(L"ab" .. 1), L"ab" == L"ab", L"ab" == "ab")
print(pcall(function() return "ab" .. L"cd" end))
print(tostring(towstring("x\200")), string.len(tostring(L"\x4142")), tostring(L"\65\x42"))
local wt = {[L"k"] = 1, k = 2}
print(wt[L"k"], wt.k)
local hinted = {&16 &8, 1, 2, 3}
print(table.getn(hinted), hinted[3])
print((5).x, ("s").len == string.len)
local num = 7
num.field = "shared"
print((8).field, (true).field)
