/*
 * Holds the built-in animation library as Lua source and runs it as one chunk. frames() walks a
 * 1-based frame list; before each frame it applies one step of any fade set by fadein or fadeout,
 * and after it waits the shared frame delay. run() loads another animation into the same sprite
 * and calls its named function.
 */
#include "gfx/sprite/animation_library.h"

#include <string>

#include "script/script_code.h"

// fadein(4) from alpha 0 sets alphadelta 0.25, so the next four frames show 0.25, 0.5, 0.75 and 1.
const char kAnimationLibrarySource[] = R"LUA(
alpha = 1
alphadelta = 0
alphacount = 0

-- The frame delay shared by frames() and showFrame().
local frameDelay = 16

function delay(ms)
  frameDelay = ms
end

function pause(ms)
  WaitLuaNextFrame(ms)
end

function showFrame()
  WaitLuaNextFrame(frameDelay)
end

function fadeout(n)
  alphadelta = -alpha / n
  alphacount = n
end

function fadein(n)
  alphadelta = (1 - alpha) / n
  alphacount = n
end

function setAlpha(a)
  alpha = a
  SetAlpha(a)
end

function frames(t)
  count = table.getn(t)
  for i = 1, count do
    frame = t[i]
    if alphacount ~= 0 then
      alpha = alpha + alphadelta
      SetAlpha(alpha)
      alphacount = alphacount - 1
      if alphacount == 0 then
        alphadelta = 0
      end
    end
    SetCurrentFrame(frame - 1)
    WaitLuaNextFrame(frameDelay)
  end
end

function loop(n, t)
  for i = 1, n do
    frames(t)
  end
end

function run(t)
  local name = t[1]
  local image = t.image or ""
  local mask = t.mask or ""
  local fn = t.anim or "DoAnim"
  if Load(name, image, mask) then
    local f = loadstring(GetScript() .. "; " .. fn .. "()")
    if f then
      f()
    end
  end
end

function die()
  Die()
end

function halt()
  Pause(true, -1)
end

function stop(depth)
  Pause(true, depth or -1)
end

function isPlaying(depth)
  return IsPlaying(depth or -1)
end

function endReferences()
end

function random(a, b)
  return Random(a, b)
end
)LUA";

bool RunAnimationLibrary(lua_State* L) { return RunChunk(L, kAnimationLibrarySource, "ganimationscript"); }
