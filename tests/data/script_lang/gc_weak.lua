-- The collector frees cycles and honours weak tables.
local wk = setmetatable({}, {__mode = "k"})
local wv = setmetatable({}, {__mode = "v"})
local wkv = setmetatable({}, {__mode = "kv"})
local keep = {}
do
  local key = {}
  wk[key] = 1
  wk[keep] = 2
  wv[1] = {}
  wv[2] = "strings stay"
  wv[3] = keep
  wkv[{}] = keep
  wkv[keep] = {}
end
collectgarbage()
local n = 0
for k, v in pairs(wk) do n = n + 1 end
print(n, wk[keep], wv[1], wv[2], wv[3] == keep)
n = 0
for k, v in pairs(wkv) do n = n + 1 end
print(n)

local before = gcinfo()
for i = 1, 200 do
  local a, b = {}, {}
  a.other = b; b.other = a
  a.pad = string.rep("x", 1000)
end
collectgarbage()
print(gcinfo() <= before + 20)

-- Clearing fields while traversing is allowed.
local t = {}
for i = 1, 100 do t["k" .. i] = i end
for k in pairs(t) do t[k] = nil end
print(next(t))
