-- The dialog after a level, opened by the level's script when the level
-- ends. The dialog's class fills it from the level's result: the title and
-- text for a win, a loss, a quit or a game over, the component tally, the
-- mood of Vexmoor; "continue" closes it.
local gold = { 0.95, 0.82, 0.4, 1 }
local white = { 1, 1, 1, 1 }

-- A component's tally: its icon, as the top bar shows it, and the count.
local function Counter(kind, x, colour)
  return Window{ name = "tally-" .. kind, x = x, y = 40, w = 110, h = 40,
    Bitmap{ name = "icon-" .. kind, x = 4, y = 6, image = "widgets/components/" .. kind },
    Text{ name = "count-" .. kind, x = 34, y = 0, w = 76, h = 40, flags = kHAlignLeft + kVAlignCenter,
      label = "#x0", font = { "__DEFAULT", 28, colour } } }
end

local function Mood(key)
  return { key = key, texture = "images/levelend/vxm-" .. key .. ".png", next = "idle" }
end

MakeDialog{
  LevelEndDialog{ name = "levelenddialog", x = 120, y = 90, w = 560, h = 420,
    Bitmap{ name = "levelend-board", x = 0, y = 0, image = "images/levelend/panel.png" },
    Text{ name = "levelend-title", x = 20, y = 20, w = 380, h = 44, flags = kHAlignCenter + kVAlignCenter,
      label = "levelend", font = { "__DEFAULT", 32, gold } },
    Text{ name = "levelend-text", x = 30, y = 80, w = 360, h = 90, flags = kHAlignCenter + kVAlignCenter,
      label = "levelend-passed-text", font = { "__DEFAULT", 18, white } },
    Text{ name = "levelend-text-failed", x = 30, y = 80, w = 360, h = 90, flags = kHAlignCenter + kVAlignCenter,
      label = "#", font = { "__DEFAULT", 18, white } },
    Text{ name = "levelend-passed", x = 24, y = 184, w = 512, h = 24, flags = kHAlignCenter + kVAlignCenter,
      label = "levelend-collected", font = { "__DEFAULT", 16, gold } },
    Text{ name = "levelend-failed", x = 24, y = 184, w = 512, h = 24, flags = kHAlignCenter + kVAlignCenter,
      label = "levelend-nothingkept", font = { "__DEFAULT", 16, gold } },
    Window{ name = "tallywindow", x = 24, y = 200, w = 512, h = 100,
      Counter("chemical", 10, { 0.5, 1, 0.5, 1 }),
      Counter("monster", 136, { 1, 0.5, 0.9, 1 }),
      Counter("mechanical", 262, { 0.7, 0.8, 1, 1 }),
      Counter("coins", 388, { 1, 0.85, 0.3, 1 }) },
    -- Vexmoor beside the title and text, within the board's rim.
    AnimSprite{ name = "vxm", x = 416, y = 40, animations = {
      { key = "idle", texture = "images/levelend/vxm-idle.png", default = "1" },
      Mood("hooray"), Mood("happy1"), Mood("happy2"), Mood("pleased"), Mood("sad"), Mood("oops"), Mood("mad") } },
    AnimButton{ name = "continuebutton", x = 160, y = 322, label = "continue", font = { "__DEFAULT", 22, white },
      animations = {
        { key = "normal", texture = "images/placeholder/button.png" },
        { key = "hover", texture = "images/placeholder/button.png" },
        { key = "down", texture = "images/placeholder/button.png" },
        { key = "disabled", texture = "images/placeholder/button.png" } },
      command = function()
        PlaySound("BUTTON-CLICK")
        CloseWindow("continue")
      end },
  },
}
