-- The gallery's HUD page: the game's top bar (the level screens' own
-- layout) over an empty level, counting down from 60 s. The gallery program
-- feeds it the messages a level sends.
MakeDialog{
  dofile("scripts/hud/topbar.lua"),
  Text{ name = "note", x = 20, y = 120, w = 600, h = 60, flags = 1,
    label = "#Hover the counters for their tooltips; move the mouse fast sideways to tilt the pointer.",
    font = { "__DEFAULT", 18, { 1, 1, 1, 1 } } },
}
