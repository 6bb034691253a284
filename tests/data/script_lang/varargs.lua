-- Variable arguments through `arg`, multiple assignment and multiple results.
local function count(...) return arg.n end
print(count(), count(nil), count(1, nil, nil))
local function pass(...) return unpack(arg) end
print(pass(1, 2, 3))
local function first(a, ...) return a, arg[1], arg.n end
print(first("x", "y", "z"))

local a, b, c = 1, 2
print(a, b, c)
a, b = b, a
print(a, b)
local t = {}
local i = 1
i, t[i] = i + 1, "set"
print(i, t[1], t[2])
local function three() return 1, 2, 3 end
local p, q, r, s = three()
print(p, q, r, s)
print(three(), three())
print((three()))
local packed = {three(), three()}
print(table.getn(packed))
local x, y = (function() return end)()
print(x, y)
