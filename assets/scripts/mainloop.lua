-- The game's main coroutine. For now it shows a demo dialog that answers
-- keys and clicks: a click counts, A opens the "about" dialog, Q quits.

-- Runs a dialog file in a new layer and hands each message to `react` until
-- it returns a value; then closes the layer and returns that value (nil when
-- the layer was closed some other way).
function RunDialog(file, react)
  local id = PushModal(file)
  ReadFile(file)
  DoFitToChildren()
  while true do
    local msg = WaitForMessage()
    if msg ~= nil then
      if msg.type == kModalClosed and msg.name == id then
        return nil
      end
      local result = react(msg)
      if result ~= nil then
        PopModal(id)
        return result
      end
    end
  end
end

-- Any key or click closes the "about" dialog.
local function About()
  return RunDialog("scripts/about.lua", function(msg)
    if msg.type == kPressAnyKey then
      return "done"
    end
  end)
end

local function Demo()
  local clicks = 0
  return RunDialog("scripts/demo.lua", function(msg)
    if msg.type ~= kPressAnyKey then
      return nil
    end
    if msg.name == "mouse:up" then
      clicks = clicks + 1
      SetState("democlicks", clicks)
    elseif msg.name == "raw:A" then
      return "about"
    elseif msg.name == "raw:Q" then
      return "quit"
    end
  end)
end

function QuitGame()
  PostMessage(CreateNamedMessage(kQuitNow, ""))
end

return function()
  while true do
    local result = Demo()
    if result == "about" then
      About()
    elseif result == "quit" then
      QuitGame()
      return
    end
  end
end
