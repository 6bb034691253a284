-- The built-in layout library of the main script state: building dialogs
-- from description tables, waiting for window messages, and the constants
-- that layout scripts use. The engine embeds it as a precompiled chunk.

LUA_PATH = "?;../?;../../?"

idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gReturnValue = nil
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = nil

kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
kPushButtonAlignment = 5
kRadioButtonAlignment = 4
kToggleButtonAlignment = 5
kUserMessageBase = 1000

kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12

kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kCheatMode = "cheatmode"
kComputerId = "computerid"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- Colours: 0..255 channels, or 0..1 channels; alpha is opaque when absent.
function Color(r, g, b, a)
  if a == nil then a = 255 end
  return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor(r, g, b, a)
  if a == nil then a = 1 end
  return { r, g, b, a }
end

function Push(w)
  table.insert(gParent, 1, w)
end

function Pop()
  return table.remove(gParent, 1)
end

-- Called by every window constructor; a place to hook diagnostics.
function Creating(type, t)
end

-- A window that could not be made gets no children, no name and no
-- geometry, and its parent stays the current window.
function DoWindow(t)
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  if GenericCreate(t) then
    MakeDialog(t)
    PopWindow()
  end
end

function DoDialogCommand(i, f)
  f()
end

-- Runs the commands of a description table inside the current window. Style
-- commands among them last until the end of this table.
function MakeDialog(t)
  local style = gCurrentDefaultStyle
  if t.name ~= nil and t.name ~= "" then
    SetWindowName(t.name)
  end
  table.foreachi(t, DoDialogCommand)
  typename = t.typename
  gCurrentDefaultStyle = style
  if typename ~= nil then
    PostCreate(t, typename)
  end
end

function Group(t)
  return function() MakeDialog(t) end
end

function BeginGroup()
  return function() gBeginGroup = 1 end
end

function SetStyle(s)
  return function() gCurrentDefaultStyle = s end
end

function AppendStyle(s)
  return function()
    s.parent = gCurrentDefaultStyle
    gCurrentDefaultStyle = s
  end
end

function SetDefaultStyle(s)
  gCurrentDefaultStyle = s
end

function GetTag(t, key, inherited)
  if t[key] ~= nil then
    return t[key]
  end
  if not inherited then
    return GetTag(gCurrentDefaultStyle, key, true)
  end
  if t.parent ~= nil then
    return GetTag(t.parent, key, true)
  end
  return nil
end

function SelectLayer(n)
  return function() DoSelectLayer(n) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

function SetDefault(...)
  return function() end
end

function SetFocus(name)
  RealSetFocus(name)
end

function DistributeX(n)
  local t = {}
  divisor = n + 1
  for i = 1, n do
    t[i] = i / divisor * gDialogWidth
  end
  d = t
  return t
end

function DistributeY(n)
  local t = {}
  for i = 1, n do
    t[i] = i / (n + 1) * gDialogHeight
  end
  return t
end

-- Runs a dialog file. An error in it is logged through the script host and
-- ends only the file: the caller (and the main coroutine) goes on, with the
-- half-built layer still pushed. A file that ran returns its results.
local function FileResults(ok, ...)
  if ok then
    return unpack(arg)
  end
end

function ReadFile(name)
  local path = "assets/" .. name
  return FileResults(xpcall(function() return dofile(path) end, _ALERT))
end

function DoModal(file)
  local id = PushModal(file)
  ReadFile(file)
  DoFitToChildren()
  WaitForCloseMessage(id)
  local v = gReturnValue
  gReturnValue = nil
  return v
end

function DoMainWindow(file)
  PushModal(file)
  local depth = GetWindowDepth()
  ReadFile(file)
  DoFitToChildren()
  while GetWindowDepth() >= depth do
    gLastMessage = WaitForMessage()
  end
end

function DisplayDialog(t)
  local file = t[1]
  if file == nil or file == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return nil
  end
  local id = PushModal(file)
  gDialogTable = t
  ReadFile(file)
  WaitForCloseMessage(id)
  local v = gReturnValue
  gReturnValue = nil
  return v
end

function SwapToModal(file)
  ClearModalChildren()
  ReadFile(file)
  DoFitToChildren()
end

function PopModal(nameOrId)
  DoPopModal(nameOrId)
end

function ModalReturn(v)
  gReturnValue = v
end

function CloseWindow(v)
  PostMessage(CreateCloseMessage())
  if v ~= nil then
    ModalReturn(v)
  end
end

-- Waits until the layer `id` is closed. A close noticed by an earlier wait
-- (recorded in gClosedWindows) also ends it.
function WaitForCloseMessage(id)
  while true do
    local msg = WaitForMessage()
    if msg ~= nil then
      gLastMessage = msg
      if msg.type == kModalClosed then
        if msg.name == id then
          gClosedWindows[id] = nil
          return
        end
        gClosedWindows[msg.name] = true
      end
    end
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
  end
end

-- The next message: the newest queued one first, else one to wait for.
-- A command that comes with it (or one queued earlier) is run here.
function WaitForMessage(ms, skipQueue)
  if not skipQueue and table.getn(gMessageQueue) > 0 then
    return table.remove(gMessageQueue)
  end
  local message, command = HandleGetMessage(ms)
  if command ~= nil then
    gYieldResult = command()
  elseif table.getn(gCommandQueue) > 0 then
    local queued = table.remove(gCommandQueue)
    gYieldResult = queued()
  end
  return message
end

function FlushMessages()
  while HandleGetMessage(1) ~= nil do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

function Yield()
  return coroutine.yield()
end

-- Waits `ms` milliseconds, taking messages meanwhile; with anyKey a key or
-- click ends the wait. Other messages are queued again.
function Pause(ms, anyKey)
  local stop = GetTimer() + ms
  local kept = {}
  while GetTimer() < stop do
    local msg = WaitForMessage(stop - GetTimer(), true)
    if msg ~= nil then
      if anyKey and msg.type == kPressAnyKey then
        break
      end
      table.insert(kept, msg)
    end
  end
  for i = 1, table.getn(kept) do
    table.insert(gMessageQueue, kept[i])
  end
end

function SetState(key, value)
  if value == true then
    value = 1
  elseif value == false then
    value = 0
  end
  _SetState(tostring(key), tostring(value))
end

function RegisterHotkey(key, button)
  if key ~= nil and button ~= nil then
    _RegisterHotkey(key, button)
  end
end

function GetString(label, p1, p2, p3, p4, p5)
  return _GetString(label, p1 or "", p2 or "", p3 or "", p4 or "", p5 or "")
end

function SetBitmap(name, image, scale)
  if scale == nil then scale = 1 end
  _SetBitmap(name, image, scale)
end

function CustomCreator()
end

-- A splash screen: a movie, or an image shown for `ms` milliseconds.
function DisplaySplash(movie, image, ms)
  local id = PushModal("DisplaySplash")
  local translate = GetTag(gCurrentDefaultStyle, "translate", true) or false
  local allowInput = GetTag(gCurrentDefaultStyle, "allowInput", true) or false
  local disableAbort = GetTag(gCurrentDefaultStyle, "disableAbort", true) or false
  local overlay = GetTag(gCurrentDefaultStyle, "splashoverlay", true)
  local playing = false
  if movie ~= nil and movie ~= "" then
    playing = StartMovie(movie, translate, allowInput)
  end
  if not playing and (image == nil or image == "") then
    PopModal(id)
    return
  end
  local start = GetTimer()
  if not playing then
    local items = { Bitmap { name = "splashimage", image = image, autoscale = true } }
    if overlay then
      table.insert(items, Group(overlay))
    end
    MakeDialog(items)
    UpdateWindow()
    Pause(50)
    UpdateWindow()
    Pause(50)
  end
  while true do
    if playing then
      if not IsMoviePlaying() then break end
    else
      if not ImageLoaded("splashimage") then break end
      if ms ~= nil and GetTimer() - start >= ms then break end
    end
    local msg = WaitForMessage(1)
    if msg ~= nil then
      if msg.type == kCloseWindow then break end
      if msg.type == kModalClosed then
        if msg.name == id then break end
        gClosedWindows[msg.name] = true
      end
      if not disableAbort and msg.type == kPressAnyKey then break end
    end
  end
  if playing then
    StopMovie()
  end
  PopModal(id)
end
