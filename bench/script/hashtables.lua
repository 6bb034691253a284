-- String-keyed hash tables: keys built at run time by concatenation are
-- inserted, looked up, updated and deleted, then new keys go into the table
-- with deleted entries.
local h = {}
local n = 200000
for i = 1, n do h["k" .. i] = i end
local found = 0
for r = 1, 3 do
  for i = 1, n do
    if h["k" .. i] then found = found + 1 end
  end
end
for i = 1, n, 2 do
  local k = "k" .. i
  h[k] = h[k] + 1
end
for i = 1, n, 3 do h["k" .. i] = nil end
local missing = 0
for i = 1, n do
  if h["k" .. i] == nil then missing = missing + 1 end
end
for i = 1, n, 3 do h["n" .. i] = i end
local count, sum = 0, 0
for k, v in pairs(h) do
  count = count + 1
  sum = sum + v
end
print(found, missing, count, sum)
