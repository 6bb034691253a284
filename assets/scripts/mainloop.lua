-- The game's main coroutine. It shows the main menu: New game (or N) starts
-- the story in the first scene of the scene list, Resume (R) and Load game
-- (L) go back to the saved game's scene, Options (O) sets the levels and
-- the display, Change player (P) picks, makes or deletes a player (a first
-- New game asks for a name), Credits (C) rolls the credits,
-- Walk demo (W) opens the walk demo, Widgets (T) the title screen with every
-- kind of control (its status line says what each did; Options (O) and
-- Player (P) there open the options and the player chooser), Diary (D) the
-- diary, About (A) the story so far, E shows how a script error is
-- reported, and in cheat mode Scenes (S) chooses any scene; Quit (or Q)
-- ends the game.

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
-- Without a scene the game screen shows the scene a start mode loaded.
local function WalkDemo(sceneName)
  gWalkDemoScene = sceneName
  gGameMessage = nil
  sfx:KillMusic()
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

-- The options: full screen and mute switch at once; OK keeps the levels
-- and speeds, Cancel (or Escape, or closing) goes back to the stored ones.
function Options()
  return RunDialog("scripts/options.lua", function(msg)
    if msg.type == kButtonPress then
      if msg.name == "fullscreen" then
        -- The box already changed: put it back when the display could not.
        if not ToggleFullScreen() then
          SetButtonToggleState("fullscreen", not GetButtonToggleState("fullscreen"))
        end
      elseif msg.name == "mutebox" then
        ToggleSoundMute()
      elseif msg.name == "options_ok" then
        SaveVolumes()
        return "ok"
      elseif msg.name == "options_cancel" then
        return "cancel"
      end
    end
  end)
end

-- Asks for a new player's name and makes that player current. Returns the
-- name, or "" when cancelled.
function NewPlayer()
  local result = RunDialog("scripts/newplayer.lua", function(msg)
    if msg.type == kButtonPress then
      if msg.name == "newplayer_ok" then
        local name = GetLabel("newplayer_name")
        if name == "" then
          return nil
        end
        if IsNameInUse(name) then
          SetLabel("newplayer_status", name .. GetString("newplayer_taken"))
          return nil
        end
        CreateNewUser(name)
        return name
      elseif msg.name == "newplayer_cancel" then
        return ""
      end
    end
  end)
  return result or ""
end

-- The player chooser: Play makes the ticked player current, New player
-- adds one, Delete removes the ticked one.
function ChoosePlayer()
  return RunDialog("scripts/chooseplayer.lua", function(msg)
    if msg.type == kButtonPress then
      if msg.name == "chooser_play" then
        SetCurrentUser(GetCurrentSelectedUser())
        return "chosen"
      elseif msg.name == "chooser_new" then
        NewPlayer()
        SetPlayerChoices()
      elseif msg.name == "chooser_delete" then
        DeleteUser(GetCurrentSelectedUser())
        SetPlayerChoices()
      elseif msg.name == "chooser_close" then
        return "closed"
      end
    end
  end)
end

-- "Playing as NAME." (the chooser names the current player when it shows
-- its choices), or that there is no player yet.
local function PlayerLine()
  if GetNumUsers() == 0 or gPlayerName == nil then
    return "No player chosen: Player (or P) makes or picks one."
  end
  return "Playing as " .. gPlayerName .. "."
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
    elseif msg.name == "options" then
      Options()
      Status("Back from the options.")
    elseif msg.name == "player" then
      ChoosePlayer()
      ShowResume()
      Status(PlayerLine())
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

-- ---- The main menu ----

-- What the main menu's status line says (the menu shows it when it opens).
gMenuStatus = ""
local gMenuOpen = false

function MenuStatus(text)
  gMenuStatus = text
  if gMenuOpen then
    SetLabel("status", text)
  end
end

-- Plays the scene a start mode (or the chooser) loaded on the game screen,
-- then says on the menu where the story stands.
local function PlayStarted()
  WalkDemo(nil)
  local line = "Back from the game in the scene \"" .. game:GetCurrentScene() .. "\"."
  local asked = game:GetString("conv")
  if asked ~= "" then
    line = line .. " The gardener told you about the " .. asked .. "."
  end
  MenuStatus(line .. " Resume (R) goes on from there.")
end

local function NewGame()
  -- The first game asks for the player's name.
  if GetNumUsers() == 0 and NewPlayer() == "" then
    MenuStatus("A new game needs a player's name.")
    return
  end
  SetWelcomeName()
  if not SetStartMode(STARTMODE.NEW) then
    MenuStatus("The game cannot start: the scene list has no scene that loads.")
    return
  end
  PlayStarted()
end

local function ResumeGame(mode)
  if not SetStartMode(mode) then
    MenuStatus("There is no saved game to go back to.")
    return
  end
  PlayStarted()
end

-- The scene chooser: Go enters the chosen scene as a new game.
local function ChooseScene()
  local chosen = RunDialog("scripts/choosescene.lua", function(msg)
    if msg.type == kButtonPress and msg.name == "go" then
      return GetCurrentSelectedScene()
    elseif msg.type == kButtonPress and msg.name == "back" then
      return -1
    end
  end)
  if chosen == nil or chosen < 0 then
    return
  end
  if StartAtScene(chosen) then
    PlayStarted()
  else
    MenuStatus("That scene did not load.")
  end
end

-- What the main menu's buttons do while it stays open; nil keeps it open,
-- any other result closes it and names what to do next.
local function MenuMessage(msg)
  if msg.type == kButtonPress then
    local name = msg.name
    if name == "credits" then
      Credits()
      MenuStatus("")
    elseif name == "diary" then
      DoModal("scripts/diary.lua")
    elseif name == "about" then
      About()
    elseif name == "options" then
      Options()
    elseif name == "changeplayer" then
      ChoosePlayer()
      SetWelcomeName()
      MenuStatus(PlayerLine())
    else
      return name
    end
  elseif msg.type == kPressAnyKey and msg.name == "raw:E" then
    MenuStatus("A script error was reported; OK closes the box.")
    RaiseScriptError()
  end
end

-- Shows the main menu until a button closes it; returns that button's name
-- ("quit" when the menu was closed some other way).
local function MainMenu()
  gMenuOpen = true
  local choice = RunDialog("scripts/mainmenu.lua", MenuMessage)
  gMenuOpen = false
  return choice or "quit"
end

return function()
  while true do
    local choice = MainMenu()
    if choice == "quit" then
      QuitGame()
      return
    elseif choice == "newgame" then
      NewGame()
    elseif choice == "resume_game" then
      ResumeGame(STARTMODE.RESUME)
    elseif choice == "load_game" then
      ResumeGame(STARTMODE.LOAD)
    elseif choice == "walkdemo" then
      WalkDemo("walkdemo")
      MenuStatus("Back from the walk demo.")
    elseif choice == "garden" then
      WalkDemo("garden")
      MenuStatus("Back from the garden.")
    elseif choice == "widgets" then
      Title()
    elseif choice == "scenes" then
      ChooseScene()
    end
  end
end
