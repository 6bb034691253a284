-- Table library: sort with and without comparator, insert/remove, sizes.
local arr = {5, 3, 8, 1, 9, 2, 7, 4, 6, 0}
table.sort(arr)
print(table.concat(arr, " "))
table.sort(arr, function(a, b) return a > b end)
print(table.concat(arr, " "))
local people = {{name = "bo", age = 30}, {name = "al", age = 25}, {name = "cy", age = 35}}
table.sort(people, function(a, b) return a.age < b.age end)
print(people[1].name, people[2].name, people[3].name)
local words = {"pear", "apple", "fig", "banana"}
table.sort(words)
print(table.concat(words, ","))
print(pcall(table.sort, {3, 1, "x"}))

local t = {}
table.insert(t, "a"); table.insert(t, 1, "b"); table.insert(t, "c")
print(table.concat(t, ","), table.getn(t))
print(table.remove(t), table.remove(t, 1), table.getn(t), t[1])
local s = {n = 2, "x", "y", "z"}
print(table.getn(s))
table.setn(s, 3)
print(table.getn(s), s.n)
local u = {}
table.setn(u, 10)
print(table.getn(u))
table.foreachi({10, 20}, function(i, v) print(i, v) end)
print(table.foreach({k = "v"}, function(k, v) return k .. v end))
print(table.concat({1, 2, 3}, ", ", 2, 3), table.concat({}))
local big = {}
for i = 1, 1000 do big[i] = i end
print(table.getn(big), big[1000])
local ctor = {1, 2, 3, n = 1, [10] = 10; "four"}
print(ctor[4], ctor.n, ctor[10])
local nested = {{1, {2, {3}}}}
print(nested[1][2][2][1])
