-- Table reads and writes: array part, hash part with string keys.
local t = {}
for i = 1, 1000000 do t[i] = i end
local s = 0
for r = 1, 5 do
  for i = 1, 1000000 do s = s + t[i] end
end
local h = {}
local keys = {}
for i = 1, 1000 do keys[i] = "key" .. i end
for r = 1, 500 do
  for i = 1, 1000 do
    local k = keys[i]
    h[k] = (h[k] or 0) + r
  end
end
print(s, h.key1, h.key1000)
