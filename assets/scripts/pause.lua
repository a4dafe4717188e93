-- The pause dialog of a level, opened when the window loses focus during
-- play or by the level's pause button (a click closes it), or by the Pause
-- key (the key closes it again).
dofile("scripts/screenkit.lua")

SetState("pause", "1")

-- Its words say what goes on: a click, unless the Pause key holds the game's
-- time, when clicks wait for the key.
local function PauseWords()
  if GetState("pausekey") == "1" then
    return "Paused - press Pause to go on"
  end
  return "Paused - click to go on"
end

-- The key calls this when it comes over the dialog already up, and when it
-- lets go of it.
function ShowPauseWords()
  if GetState("pause") == "1" then
    SetLabel("label", PauseWords())
  end
end

-- The words stand on a dark box of their own, as the small pause's word does:
-- under the shade lie the board and whatever question or dialog was up.
MakeDialog{ PauseShade(),
  Bitmap{ name = "backing", x = 140, y = 264, image = "images/popup/pause-backing-wide.png" },
  PauseButton("pause", "#" .. PauseWords(), 36) }
