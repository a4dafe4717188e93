-- The pause dialog of a level, opened when the window loses focus during
-- play (a click closes it) or by the Pause key (the key closes it again).
dofile("scripts/screenkit.lua")

SetState("pause", "1")

local label = "#Paused - click to go on"
if GetState("pausekey") == "1" then
  label = "#Paused - press Pause to go on"
end
MakeDialog{ PauseShade(), PauseButton("pause", label, 36) }
