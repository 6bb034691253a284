-- Array part: fill, read, swap pairs and scan for the largest element.
local n = 1000000
local a = {}
for i = 1, n do a[i] = n - i end
local s = 0
for r = 1, 3 do
  for i = 1, n do s = s + a[i] end
end
for r = 1, 3 do
  for i = 1, n - 1, 2 do a[i], a[i + 1] = a[i + 1], a[i] end
end
local maxv, maxi = -1, 0
for r = 1, 3 do
  for i = 1, n do
    local v = a[i]
    if v > maxv then
      maxv, maxi = v, i
    end
  end
end
local b = {}
for i = 1, 200000 do table.insert(b, a[i]) end
print(s, maxv, maxi, table.getn(b), b[200000])
