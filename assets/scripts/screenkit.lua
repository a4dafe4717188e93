-- What the screens of a game in progress (map, briefing, plan screen,
-- level) share: the map's button with a string-table label, and the pause
-- dialogs.
kScreenInk = { 0.15, 0.1, 0.2, 1 }

-- The label needs its font: without one it is drawn in a transparent
-- colour and the button shows nothing.
function MapButton(name, x, y, label, command, size)
  return AnimButton{ name = name, x = x, y = y, label = label, font = { "__DEFAULT", size or 22, kScreenInk },
    animations = {
      { key = "normal", texture = "images/map/button.png" },
      { key = "hover", texture = "images/map/button_hover.png" },
      { key = "down", texture = "images/map/button_hover.png" },
      { key = "disabled", texture = "images/map/button.png" } },
    command = command }
end

-- The whole-window button of a pause dialog, whose state says the game is
-- paused while the dialog is open: a click anywhere (or Esc) clears the
-- state and closes the dialog. The shade under it dims the screen, as the
-- other dialogs do.
function PauseShade()
  return Bitmap{ name = "shade", x = 0, y = 0, image = "images/popup/shade.png" }
end

function PauseButton(state, label, size)
  return Button{ name = "resume", x = 0, y = 0, w = 800, h = 600, cancel = true,
    command = function()
      SetState(state, "")
      CloseWindow()
    end,
    Text{ name = "label", x = 0, y = 0, w = 800, h = 600, flags = kHAlignCenter + kVAlignCenter,
      label = label, font = { "__DEFAULT", size, { 1, 1, 1, 1 } } } }
end
