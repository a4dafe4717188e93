-- The level screen: the current level's board with the HUD top bar, the
-- inventory bar of upgrade slots, the upgrade-effects overlay and Vexmoor
-- ("vxm"), who reacts to the play. The Gamescreen finds its neighbours by
-- name once they exist and tells this script how the level ended through
-- SendGameMessage.
dofile("scripts/screenkit.lua")
ReadFile("scripts/ask.lua")

local white = { 1, 1, 1, 1 }

SetState("gamemode", "ingame")

-- After the level-end dialog the level makes way for the plan screen (the
-- map while there is none; the screen decides and logs it).
local function ShowLevelEnd(afterwards)
  local id = PushModal("scripts/levelend.lua")
  gDialogTable = { "scripts/levelend.lua" }
  ReadFile("scripts/levelend.lua")
  -- The dialog covers the level at once (its clock stops); what follows its
  -- close waits in the screens' coroutine, woken by the posted message.
  table.insert(gCommandQueue, function()
    WaitForCloseMessage(id)
    SetState("gamemode", "")
    SwapToModal(afterwards)
  end)
  PostMessage(CreateNamedMessage(0, "levelend"))
end

local kEndings = { levelwon = true, gameover = true, lostlife = true, manualquit = true,
                   ["manualquit-plan"] = true }

function SendGameMessage(text)
  if kEndings[text] then
    ShowLevelEnd(LevelExitScreen())
  elseif text == "quit" then
    -- The game-state service asked for the menu.
    SetState("gamemode", "")
    table.insert(gCommandQueue, function() SwapToModal("scripts/mainmenu.lua") end)
    PostMessage(CreateNamedMessage(0, "levelend"))
  end
end

local function Mood(key, picture)
  return { key = key, texture = picture, next = "idle" }
end

local function Face(name) return "images/levelend/vxm-" .. name .. ".png" end
local function LevelFace(name) return "images/level/vxm-" .. name .. ".png" end

-- One upgrade slot: its bubble, the container that opens when an upgrade
-- comes in, the button with the icon, charge and sparkle, and the glow.
local function Slot(i)
  return Window{ name = "inventory-bubble-" .. i, x = i * 40, y = 0, w = 40, h = 64,
    Bitmap{ name = "bubble", x = 0, y = 0, image = "widgets/inventory/bubble" },
    AnimSprite{ name = "fullglow" .. i, x = -2, y = 0, animations = {
        { key = "idle", texture = "widgets/inventory/fullglow", animation = "idle", default = "1" },
        { key = "blink", texture = "widgets/inventory/fullglow", animation = "blink" } } },
    AnimSprite{ name = "container" .. i, x = 0, y = 4, animations = {
        { key = "closed", texture = "widgets/inventory/container", animation = "closed", default = "1" },
        { key = "opening", texture = "widgets/inventory/container", animation = "opening" },
        { key = "open", texture = "widgets/inventory/container", animation = "open" } } },
    StateWindow{ name = "invbutton" .. i, x = 2, y = 6, w = 36, h = 36, default = "empty",
      Bitmap{ name = "empty", image = "widgets/inventory/empty" },
      Window{ name = "on", w = 36, h = 36,
        PercImage{ name = "charge", image = "widgets/inventory/charge" },
        AnimSprite{ name = "icon", x = 0, y = 0 },
        AnimSprite{ name = "sparkle", x = -2, y = -2, animations = {
            { key = "idle", texture = "widgets/inventory/sparkle", animation = "idle", default = "1" },
            { key = "sparkle", texture = "widgets/inventory/sparkle", animation = "sparkle" } } },
        Button{ name = "use", w = 36, h = 36, command = function() SendInventoryBarMsg("invbar-select", i) end } } },
    Window{ name = "sparkle-inv-" .. i, x = 16, y = 16, w = 8, h = 8 },
  }
end

MakeDialog{
  Gamescreen{ name = "gamescreen", x = 0, y = 0, w = 800, h = 600,
    Gameboard{ name = "gameboard" },
    UpgradeEffects{ name = "upgradeeffects", x = 0, y = 0, w = 800, h = 600 },
    dofile("scripts/hud/topbar.lua"),
    InventoryBar{ x = 10, y = 520, w = 280, h = 70, bg = "widgets/inventory/bar",
      Window{ name = "bubbles", x = 40, y = 0, w = 240, h = 64,
        Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), Slot(5) },
      Button{ name = "pause", x = 0, y = 40, w = 36, h = 24, command = function() DoModal("scripts/pause.lua") end,
        Text{ name = "label", w = 36, h = 24, flags = kHAlignCenter + kVAlignCenter, label = "#II",
          font = { "__DEFAULT", 16, white } } } },
    AnimSprite{ name = "vxm", x = 90, y = 200, animations = {
        { key = "idle", texture = Face("idle"), default = "1" },
        Mood("idle1", LevelFace("look")), Mood("idle2", Face("pleased")), Mood("idle3", LevelFace("look")),
        Mood("idle4", Face("happy2")), Mood("idle5", Face("oops")),
        Mood("mad", Face("mad")), Mood("yay1", LevelFace("yay")), Mood("yay2", Face("hooray")),
        Mood("oops", Face("oops")), Mood("laugh1", LevelFace("laugh")), Mood("laugh2", LevelFace("laugh")),
        Mood("hooray", Face("hooray")), Mood("happy1", Face("happy1")), Mood("happy2", Face("happy2")),
        Mood("pleased", Face("pleased")) } },
    -- Walking away from the level asks first: its progress would be lost.
    MapButton("quit", 20, 90, "#Quit", function()
      if AskToQuit("leavelevel") then
        SendGameMsg("set-endgame", "plan")
      end
    end, 20),
  },
}
