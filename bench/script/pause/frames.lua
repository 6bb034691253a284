-- Collection pauses: about 100 MB of live tables, then 300 "frames" that each
-- make short-lived tables and strings and replace a few long-lived tables.
-- Each frame is timed with os.clock (processor time, so other processes on
-- the machine do not count); prints the worst, 99th-percentile and mean frame
-- in milliseconds.
local clock = os.clock
local N = 550000
local live = {}
for i = 1, N do
  live[i] = {i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7}
end

local seed = 12345
local function rnd(n)
  seed = math.mod(seed * 16807, 2147483647)
  return math.mod(seed, n) + 1
end

local FRAMES = 300
local times = {}
local tmp = {}
for f = 1, FRAMES do
  local t0 = clock()
  for i = 1, 5000 do
    tmp[math.mod(i, 64) + 1] = {f, i}
  end
  for i = 1, 1000 do
    tmp[math.mod(i, 16) + 65] = "frame " .. f .. " item " .. i
  end
  for i = 1, 50 do
    local k = rnd(N)
    live[k] = {k, f, k, f, k, f, k, f}
  end
  times[f] = (clock() - t0) * 1000
end

local sum = 0
for f = 1, FRAMES do sum = sum + times[f] end
table.sort(times)
local p99 = times[math.ceil(FRAMES * 0.99)]
print(string.format("worst %.3f p99 %.3f mean %.3f", times[FRAMES], p99, sum / FRAMES))
