-- The pause dialog of a level, opened when the window loses focus during
-- play; a click closes it.
SetState("pause", "1")

MakeDialog{
  Button{ name = "resume", x = 0, y = 0, w = 800, h = 600,
    command = function()
      SetState("pause", "")
      CloseWindow()
    end,
    Text{ name = "label", x = 0, y = 0, w = 800, h = 600, flags = kHAlignCenter + kVAlignCenter,
      label = "#Paused - click to go on", font = { "__DEFAULT", 36, { 1, 1, 1, 1 } } } },
}
