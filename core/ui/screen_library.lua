-- The screen library: the Lua half of the window scripting host, run once
-- on the root script's state after the host's functions exist. Screens are
-- Lua files of nested window tables; MakeDialog creates their windows in
-- source order and the modal functions show them and wait for them.

-- Constants ---------------------------------------------------------------

kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16

kPush = 0
kToggle = 1
kRadio = 2
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128

do
  local names = { "kGeneric", "kCloseWindow", "kDefaultAction", "kButtonPress", "kPressAnyKey", "kQuitNow",
                  "kModalClosed", "kTextEditChanged", "kCommandOnly", "kSliderValChanged", "kSliderMouseUp",
                  "kSliderPageUp", "kSliderPageDown", "kLowMemoryWarning" }
  for i, name in ipairs(names) do
    _G[name] = i - 1
  end
end
kUserMessageBase = 1000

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
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- State -------------------------------------------------------------------

gDeferredCommand = nil
gReturnValue = nil
gReturnFor = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}

local pendingUnloads = {}

-- Window building ---------------------------------------------------------

function Color(r, g, b, a)
  return { r / 255, g / 255, b / 255, (a or 255) / 255 }
end

function FColor(r, g, b, a)
  return { r, g, b, a or 1 }
end

function Push(value)
  table.insert(gParent, 1, value)
end

function Pop()
  table.remove(gParent, 1)
end

function DoWindow(t)
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  GenericCreate(t)
  MakeDialog(t)
  PopWindow()
end

function MakeDialog(t)
  local style = gCurrentDefaultStyle
  if t.name and t.name ~= "" then
    SetWindowName(t.name)
  end
  for _, entry in ipairs(t) do
    entry()
  end
  SetDefaultStyle(style)
  typename = t.typename
  if typename then
    PostCreate(t, typename)
  end
end

function Creating(typeName, t)
end

function CustomCreator(t)
end

function SetBeginGroup()
  gBeginGroup = 1
end

function BeginGroup()
  return function() SetBeginGroup() end
end

function Group(t)
  return function() MakeDialog(t) end
end

function SelectLayer(layer)
  return function() DoSelectLayer(layer) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

function SetFocus(name)
  RealSetFocus(name)
end

function SetDefault(value)
  return function() end
end

function DistributeX(n)
  divisor = n + 1
  d = {}
  for i = 1, n do
    d[i] = i / divisor * gDialogWidth
  end
  return d
end

function DistributeY(n)
  local t = {}
  for i = 1, n do
    t[i] = i / (n + 1) * gDialogHeight
  end
  return t
end

-- The walk up a style's "parent" chain stops after as many parents as the
-- engine's own style lookup follows: a chain that loops back on itself
-- (AppendStyle of the style already in use) must not hang the game.
kMaxStyleParents = 64

function GetTag(t, key, inherited)
  if t == nil then
    return nil
  end
  local value = t[key]
  if value ~= nil and value ~= false then
    return value
  end
  if not inherited then
    return GetTag(gCurrentDefaultStyle, key, true)
  end
  local style = t.parent
  for _ = 1, kMaxStyleParents do
    if not style then
      return nil
    end
    value = style[key]
    if value ~= nil and value ~= false then
      return value
    end
    style = style.parent
  end
  return nil
end

function SetBitmap(name, image, scale)
  _SetBitmap(name, image, scale or 1)
end

-- Styles ------------------------------------------------------------------

function SetDefaultStyle(style)
  gCurrentDefaultStyle = style
end

function SetStyle(style)
  return function() SetDefaultStyle(style) end
end

function AppendStyle(style)
  return function()
    style.parent = gCurrentDefaultStyle
    SetDefaultStyle(style)
  end
end

function ModifyStyle(t)
  return function()
    for key, value in pairs(t) do
      gCurrentDefaultStyle[key] = value
    end
  end
end

function PopStyle()
  return function()
    if gCurrentDefaultStyle.parent then
      SetDefaultStyle(gCurrentDefaultStyle.parent)
    end
  end
end

-- Modal windows -----------------------------------------------------------

function DoModal(file)
  local id = PushModal(file)
  ReadFile(file)
  DoFitToChildren()
  return WaitForCloseMessage(id)
end

function DoMainWindow(file)
  local id = PushModal(file)
  local depth = GetWindowDepth()
  ReadFile(file)
  DoFitToChildren()
  repeat
    gLastMessage = WaitForMessage()
  until GetWindowDepth() < depth
  return TakeReturnValue(id)
end

function SwapToModal(file)
  ClearModalChildren()
  ReadFile(file)
  DoFitToChildren()
end

function PopModal(name)
  DoPopModal(name)
end

-- A dialog answers its caller through one slot: gReturnValue holds the
-- answer, gReturnFor the id of the dialog that gave it. The wait for a
-- dialog's close takes that dialog's answer out of the slot; it never takes
-- another's, so that an answer nobody took cannot answer for the next
-- dialog. Without an id the answer goes with the dialog that CloseWindow
-- would close now.
function ModalReturn(value, id)
  gReturnValue = value
  gReturnFor = id or CreateCloseMessage().name
end

-- The answer the dialog of that id gave, out of the slot; nil when it gave
-- none.
function TakeReturnValue(id)
  if gReturnFor ~= id then
    return nil
  end
  local value = gReturnValue
  gReturnValue = nil
  gReturnFor = nil
  return value
end

-- A close without a value (Cancel, Esc) answers nothing, whatever the
-- dialog answered before it.
function CloseWindow(value)
  local close = CreateCloseMessage()
  local id = close.name
  PostMessage(close)
  if value then
    ModalReturn(value, id)
  else
    TakeReturnValue(id)
  end
end

function DisplayDialog(t)
  local script = t[1]
  if script == nil or script == false or script == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return
  end
  local id = PushModal(script)
  gDialogTable = t
  ReadFile(script)
  return WaitForCloseMessage(id)
end

-- Waits for the close of the dialog of that id, noting the other dialogs'
-- closes on the way for their own waits, and answers what the dialog
-- answered.
function WaitForCloseMessage(id)
  while not gClosedWindows[id] do
    local m = WaitForMessage()
    if m ~= nil then
      gLastMessage = m
      if m.type == kModalClosed then
        gClosedWindows[m.name] = true
      end
    end
  end
  gClosedWindows[id] = nil
  return TakeReturnValue(id)
end

function ReadFile(file)
  return dofile(file)
end

-- Movies and splash screens -----------------------------------------------

function StartMovie(movie, translate, allowInput)
  DebugOut("StartMovie: Movie:" .. tostring(movie) .. " Translate:" .. tostring(translate) ..
           "  AllowInput:" .. tostring(allowInput))
  gDeferredCommand = function() return _StartMovie(movie, translate, allowInput) end
  local r = Yield()
  DebugOut("StartMovie xResult = " .. tostring(r))
  return r
end

function IsMoviePlaying()
  gDeferredCommand = function() return _IsMoviePlaying() end
  return Yield()
end

function DisplaySplash(movie, image, time)
  local id = PushModal("DisplaySplash")
  local translate = GetTag({}, "translate") or false
  local allowInput = GetTag({}, "allowInput") or false
  inMovie = StartMovie(movie, translate, allowInput)
  local deadline = GetTimer() + time
  local disableAbort = GetTag({}, "disableAbort") or false
  if not inMovie then
    local overlay = GetTag({}, "splashoverlay") or Group({})
    if not image then
      PopModal(id)
      return
    end
    MakeDialog({ Bitmap({ name = "splashimage", image = image, autoscale = true, overlay }) })
    UpdateWindow()
    Pause(50)
    UpdateWindow()
    Pause(50)
  end
  if inMovie or ImageLoaded("splashimage") then
    while true do
      local m = WaitForMessage(1)
      if not inMovie and GetTimer() > deadline then
        DebugOut("timeout!")
        break
      end
      if m then
        if m.type == kCloseWindow then
          DebugOut("message == kCloseWindow")
          break
        elseif m.type == kModalClosed then
          if m.name == id then
            DebugOut("message == kModalClosed")
            break
          end
          gClosedWindows[m.name] = true
        elseif not disableAbort and m.type == kPressAnyKey then
          break
        end
      end
      if inMovie and not IsMoviePlaying() then
        break
      end
    end
  end
  if inMovie then
    StopMovie()
  end
  PopModal(id)
  TakeReturnValue(id)
end

-- Messages and commands ---------------------------------------------------

function WaitForMessage(timeout, skipQueue)
  while true do
    if not skipQueue and #gMessageQueue > 0 then
      message = table.remove(gMessageQueue)
      return message
    end
    local msg, cmd = HandleGetMessage(timeout)
    if cmd then
      gYieldResult = cmd()
    elseif #gCommandQueue > 0 then
      gYieldResult = table.remove(gCommandQueue)()
      if msg then
        table.insert(gMessageQueue, msg)
      end
    else
      return msg
    end
  end
end

function FlushMessages()
  while HandleGetMessage(1) do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

function Pause(ms, anyKeyStops)
  anyKeyStops = anyKeyStops or false
  local finish = GetTimer() + ms
  while GetTimer() < finish do
    local m = WaitForMessage(finish - GetTimer(), true)
    if m then
      if anyKeyStops and m.type == kPressAnyKey then
        return
      end
      table.insert(gMessageQueue, m)
    end
  end
end

function Yield(...)
  return coroutine.yield(...)
end

-- Each closure keeps its own arguments, nil holes included; `args` names
-- the most recent ones for scripts that read it.
function GetClosure(f, ...)
  local count = select("#", ...)
  local own = { ... }
  args = own
  return function() return f(unpack(own, 1, count)) end
end

function SetState(key, value)
  if type(value) == "boolean" then
    value = value and 1 or 0
  end
  _SetState(tostring(key), tostring(value))
end

function RegisterHotkey(key, button)
  if key and button then
    _RegisterHotkey(key, button)
  end
end

function GetString(label, a1, a2, a3, a4, a5)
  local function text(value)
    if value == nil or value == false then
      return ""
    end
    return tostring(value)
  end
  return _GetString(label, text(a1), text(a2), text(a3), text(a4), text(a5))
end

-- Assets ------------------------------------------------------------------

function Load(file, t)
  _Load(file, t or "")
end

function Unload(file, t)
  _Unload(file, t or "")
end

function DelayedUnload(file, t)
  table.insert(pendingUnloads, { file, t })
end

function Flush()
  local pending = pendingUnloads
  pendingUnloads = {}
  for _, entry in ipairs(pending) do
    Unload(entry[1], entry[2])
  end
end

-- Stubs of services this build does not have ------------------------------

local function Nothing() end
local function Zero() return 0 end
local function No() return false end

FB_SetState = Nothing
FB_GetScreenWidth = Zero
FB_GetScreenHeight = Zero
FB_GetTopModalWindow = function() return "" end
IsModalWindowOpen = No
GetModalWindowTime = Zero
Facebook_PostNewsStream = Nothing
Facebook_PostPhoto = Nothing
Facebook_FriendList = Nothing
FBPauseAudio = Nothing
Facebook_TriggerMedalPopup = Nothing
Facebook_StartLogin = Nothing
Facebook_UpdateLogin = Nothing
Facebook_StopLogin = Nothing
Facebook_StartLogout = Nothing
Facebook_UpdateLogout = Nothing
Facebook_StopLogout = Nothing
Facebook_IsLoggedIn = Nothing
Facebook_IsVersionTwo = No
Facebook_SaveCurrentUser = Nothing
Facebook_LogoutCurrentUser = Nothing
Facebook_RemoveRequest = Nothing
SetGlobalIntPreference = Nothing
GetGlobalIntPreference = Zero
CommitQueuedSaves = Nothing
