-- The small pause dialog outside play, opened when the window loses focus;
-- getting the focus back or a click closes it.
dofile("scripts/screenkit.lua")

SetState("smallpause", "1")

MakeDialog{ PauseShade(), PauseButton("smallpause", "#Paused", 28) }
