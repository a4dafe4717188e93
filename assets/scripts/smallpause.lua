-- The small pause dialog outside play, opened when the window loses focus;
-- getting the focus back or a click closes it.
dofile("scripts/screenkit.lua")

SetState("smallpause", "1")

-- The word stands on a dark box of its own: the screen under the shade has
-- its own words in the middle (the title's tip, a question), and white on
-- the dimmed picture would be hard to read.
MakeDialog{ PauseShade(),
  Bitmap{ name = "backing", x = 300, y = 268, image = "images/popup/pause-backing.png" },
  PauseButton("smallpause", "#Paused", 28) }
