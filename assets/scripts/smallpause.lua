-- The small pause dialog outside play, opened when the window loses focus;
-- getting the focus back or a click closes it.
SetState("smallpause", "1")

MakeDialog{
  Button{ name = "resume", x = 0, y = 0, w = 800, h = 600,
    command = function()
      SetState("smallpause", "")
      CloseWindow()
    end,
    Text{ name = "label", x = 0, y = 0, w = 800, h = 600, flags = kHAlignCenter + kVAlignCenter,
      label = "#Paused", font = { "__DEFAULT", 28, { 1, 1, 1, 1 } } } },
}
