-- The gallery's popup page: a tip chain in the game's popup dialog and the
-- game's level-end dialog opened for each way a level can end.
local white = { 1, 1, 1, 1 }

local function PageButton(name, x, y, label, action)
  return Button{ name = name, x = x, y = y,
    graphics = { "gallery/push_normal.png", "gallery/push_pressed.png", "gallery/push_hover.png" },
    command = action,
    Text{ name = "label", x = 0, y = 0, w = 120, h = 44, label = label, flags = 1 + 4,
      font = { "__DEFAULT", 14, white } } }
end

local function LevelEnd(kind)
  return function()
    GalleryLevelEnd(kind)
    DoModal("scripts/levelend.lua")
  end
end

MakeDialog{
  Text{ name = "title", x = 20, y = 14, w = 600, h = 34, label = "#<b>Popups and level end</b>",
    font = { "__DEFAULT", 26, white } },
  PageButton("tips", 20, 80, "#Tip chain", function() GalleryTipChain() end),
  PageButton("won", 20, 150, "#Won", LevelEnd("won")),
  PageButton("lost", 160, 150, "#Fourth loss", LevelEnd("lost")),
  PageButton("quit", 300, 150, "#Quit", LevelEnd("quit")),
  PageButton("gameover", 440, 150, "#Game over", LevelEnd("gameover")),
}
