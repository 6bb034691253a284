-- String building: concatenation, table.concat, format and gsub.
local parts = {}
for i = 1, 200000 do parts[i] = "item" .. i end
local joined = table.concat(parts, ",")
local s = ""
for i = 1, 20000 do s = s .. "x" end
local n = 0
for i = 1, 100000 do n = n + string.len(string.format("%d:%s", i, "v")) end
local replaced, count = string.gsub(joined, "item(%d+)", "%1")
print(string.len(joined), string.len(s), n, count, string.len(replaced))
