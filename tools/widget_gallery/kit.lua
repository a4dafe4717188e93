-- The gallery's page of the game's widget kit: animated buttons made by the
-- asset build (their looks from assets-src/widgets/*.anim), a state window
-- they switch, a sort window and a sprite that a value curve moves. The
-- gallery program fills the sort window and starts the curve and the blink.
local white = { 1, 1, 1, 1 }

local function Looks(sheet)
  return { { key = "normal", texture = sheet, animation = "normal" },
           { key = "hover", texture = sheet, animation = "hover" },
           { key = "down", texture = sheet, animation = "down" },
           { key = "disabled", texture = sheet, animation = "disabled" } }
end

MakeDialog{
  Text{ name = "title", x = 20, y = 14, w = 600, h = 34,
    label = "#<b>Widget kit</b>", font = { "__DEFAULT", 26, white } },

  AnimButton{ name = "showA", x = 20, y = 70, animations = Looks("widgets/button-green"),
    label = "GALLERY_SHOW_A", font = { "__DEFAULT", 18, white }, sound = "BUTTON-CLICK",
    command = function() GallerySetState("a") end },
  AnimButton{ name = "showB", x = 200, y = 70, animations = Looks("widgets/button-blue"),
    label = "GALLERY_SHOW_B", font = { "__DEFAULT", 18, white }, sound = "BUTTON-CLICK",
    command = function() GallerySetState("b") end },
  AnimButton{ name = "blinker", x = 380, y = 70, animations = Looks("widgets/button-green"),
    label = "GALLERY_BLINK", font = { "__DEFAULT", 18, white } },

  StateWindow{ name = "panel", x = 20, y = 140, w = 520, h = 60, default = "a",
    Text{ name = "a", x = 0, y = 0, w = 520, h = 60, label = "#State A: the green button chose me.",
      font = { "__DEFAULT", 20, { 0.5, 1, 0.5, 1 } } },
    Text{ name = "b", x = 0, y = 0, w = 520, h = 60, label = "#State B: the blue button chose me.",
      font = { "__DEFAULT", 20, { 0.5, 0.7, 1, 1 } } } },

  -- Cards that the gallery program moves into the sort window with the
  -- keys 5, 1, 5, 3: it draws them by key (they overlap to show it).
  SortWindow{ name = "sorted", x = 20, y = 220, w = 400, h = 60 },
  Window{ name = "cards", x = 20, y = 220, w = 400, h = 60,
    Text{ name = "five", x = 0, y = 0, w = 160, h = 40, label = "#[key 5, first]",
      font = { "__DEFAULT", 22, { 1, 0.6, 0.6, 1 } } },
    Text{ name = "one", x = 70, y = 12, w = 160, h = 40, label = "#[key 1]",
      font = { "__DEFAULT", 22, { 0.6, 1, 0.6, 1 } } },
    Text{ name = "five-again", x = 140, y = 0, w = 200, h = 40, label = "#[key 5, second]",
      font = { "__DEFAULT", 22, { 1, 0.8, 0.4, 1 } } },
    Text{ name = "three", x = 240, y = 12, w = 160, h = 40, label = "#[key 3]",
      font = { "__DEFAULT", 22, { 0.6, 0.8, 1, 1 } } } },

  AnimSprite{ name = "mover", x = 40, y = 330,
    animations = { { key = "main", texture = "widgets/button-blue", animation = "hover" } } },
}
