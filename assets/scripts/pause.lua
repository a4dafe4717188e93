-- The pause dialog of a level, opened when the window loses focus during
-- play; a click closes it.
dofile("scripts/screenkit.lua")

SetState("pause", "1")

MakeDialog{ PauseShade(), PauseButton("pause", "#Paused - click to go on", 36) }
