-- The game's main coroutine. It shows the title screen, whose controls
-- report what they did on its status line; About opens the "about" dialog,
-- Walk demo (or W) the walk demo, Resume (or R) the saved game's scene,
-- Credits (or C) the credits roll, Diary (or D) the diary, E shows how a
-- script error is reported; Quit (or Q, or Escape) ends the game.

-- The heroine's diary, with what she has noted so far.
gDiary = Factory("tDiary")
gDiary:AddDiaryEntry("lantern", "The lantern went out", "Somewhere in the bramble hedge, just after dusk.")
gDiary:AddDiaryEntry("path", "A path through the hedge", "Too dark to follow without a light.")
gDiary:AddDiaryEntry("home", "The way home", "Find it before morning.")

-- Makes a real script error (indexing nil) and reports it: the error box
-- opens over the title screen and OK closes it again.
local function RaiseScriptError()
  local ok, message = pcall(function()
    local lamp = nil
    return lamp.light
  end)
  if not ok then
    GlobalLuaError("Error box test", message)
  end
end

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

-- The walk demo: scene `sceneName` on the game screen, whose script starts its
-- tune; Music (or M) stops and restarts the tune, Leave (or Q) closes the
-- demo and silences it. Entering a scene saves the game in it.
local kWalkDemoMusic = "audio/music/walkdemo_loop.ogg"
local function WalkDemo(sceneName)
  gWalkDemoScene = sceneName
  gGameMessage = nil
  local musicOn = true
  -- A new diary entry: the HUD's diary book pulses until it is read.
  gDiary:AddDiaryEntry("walk", "A walk by lamplight", "The heroine found the old lamp still burning.")
  game:Set("flash_diary", 1)
  SetDefaultInventoryWindowText("Your bag is empty for now.  (D: diary, Escape: pause)")
  local result = RunDialog("scripts/walkdemo.lua", function(msg)
    if msg.type == kButtonPress and msg.name == "music" then
      musicOn = not musicOn
      if musicOn then
        sfx:SetMusic(kWalkDemoMusic, true)
      else
        sfx:KillMusic()
      end
    elseif msg.type == kButtonPress and msg.name == "leave" then
      return "done"
    elseif msg.type == kButtonPress and msg.name == "DiaryButton" then
      -- The diary from the HUD: reading it stops the book's pulse.
      game:Set("flash_diary", 0)
      DoModal("scripts/diary.lua")
    elseif msg.type == kButtonPress and msg.name == "return" and scene ~= nil and scene.ReturnFromScene then
      scene:ReturnFromScene()
    elseif msg.type == kButtonPress and msg.name == "bye" and scene ~= nil and scene.ConversationMode then
      scene:ConversationMode(false)
    elseif msg.type == kPressAnyKey and msg.name == "raw:E" and IsCheatMode() then
      -- Cheat key E: a real script error, reported in the error box.
      RaiseScriptError()
    end
  end)
  sfx:KillAll()
  return result
end

-- The credits roll: any key or click closes it.
local function Credits()
  return RunDialog("scripts/credits.lua", function(msg)
    if msg.type == kPressAnyKey then
      return "done"
    end
  end)
end

local function Status(text)
  SetLabel("status", text)
end

-- The saved game of the current profile: its scene, "" when there is none
-- (or the game ended). Loading it is what resuming does anyway.
local function SavedScene()
  if game == nil or not game:LoadGame() then
    return ""
  end
  return game:GetCurrentScene()
end

-- Shows the title screen's Resume button while there is a saved game to
-- resume, and says where.
function ShowResume()
  local scene = SavedScene()
  EnableWindow("resume", scene ~= "")
  if scene ~= "" then
    Status("A saved game waits in the scene \"" .. scene .. "\": Resume (or R) goes back there.")
  end
end

local kPaces = { pace_slow = "slow", pace_steady = "steady", pace_quick = "quick" }

-- What the title screen's controls do.
local function TitleMessage(msg)
  if msg.type == kButtonPress then
    if msg.name == "start" then
      local name = GetLabel("playername")
      if name == "" then name = "traveller" end
      Status("Good evening, " .. name .. ". The hedge is waiting (the adventure itself comes later).")
    elseif msg.name == "walkdemo" then
      WalkDemo("walkdemo")
      ShowResume()
      Status("Back from the walk demo.")
    elseif msg.name == "credits" then
      Credits()
      Status("Back from the credits.")
    elseif msg.name == "resume" then
      local scene = SavedScene()
      if scene ~= "" then
        WalkDemo(scene)
        ShowResume()
        Status("Back from the saved game in the scene \"" .. scene .. "\".")
      end
    elseif msg.name == "diary" then
      DoModal("scripts/diary.lua")
      Status("Back from the diary.")
    elseif msg.name == "about" then
      About()
      Status("Back from the story so far.")
    elseif msg.name == "lantern" then
      FXWindowCall("title_embers", "Burst")
      Status("The lantern flickers: you hit the round part of the button.")
    elseif msg.name == "music" then
      if GetButtonToggleState("music") then Status("Music on.") else Status("Music off.") end
    elseif kPaces[msg.name] ~= nil then
      Status("Pace: " .. kPaces[msg.name] .. ".")
    end
  elseif msg.type == kPressAnyKey and msg.name == "raw:E" then
    -- The status line first: the box becomes the top layer.
    Status("A script error was reported; OK closes the box.")
    RaiseScriptError()
  elseif msg.type == kTextEditChanged then
    if msg.name == "secret" then
      Status("Secret word: " .. string.len(GetLabel("secret")) .. " characters, shown as stars.")
    else
      Status("Name: " .. GetLabel(msg.name))
    end
  elseif msg.type == kSliderMouseUp then
    Status("Volume set.")
  elseif msg.type == kSliderPageUp then
    Status("Volume: clicked before the thumb.")
  elseif msg.type == kSliderPageDown then
    Status("Volume: clicked after the thumb.")
  end
end

local function Title()
  gReturnValue = nil
  RunDialog("scripts/title.lua", function(msg)
    TitleMessage(msg)
  end)
  return gReturnValue
end

function QuitGame()
  PostMessage(CreateNamedMessage(kQuitNow, ""))
end

return function()
  while true do
    if Title() == "quit" then
      QuitGame()
      return
    end
  end
end
