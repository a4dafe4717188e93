-- The widget gallery's screen, shown with DoModal: one window table per
-- window, made in source order (a window's children after its Init, before
-- its PostChildrenInit) by the type functions of the scripting host. Labels
-- without "#" are looked up in the gallery's strings file. A button's
-- command runs in the screen's coroutine when the button is pressed.
local white = { 1, 1, 1, 1 }
local soft = { 0.75, 0.85, 1, 1 }

local function Label(label, w, h)
  return Text{ name = "label", x = 0, y = 0, w = w, h = h, label = label,
               flags = 1 + 4, font = { "__DEFAULT", 16, white } }
end

MakeDialog{
  Text{ name = "title", x = 20, y = 14, w = 600, h = 34,
    label = "GALLERY_TITLE", font = { "__DEFAULT", 26, white } },
  Text{ name = "intro", x = 20, y = 52, w = 600, h = 44, font = { "__DEFAULT", 16, soft },
    label = "#Hover and click the buttons, or follow <u><a id='push' color='ffe040'>this link</a></u> " ..
            "to press the push button. Enter presses it too." },

  Button{ name = "push", x = 20, y = 110, default = true,
    graphics = { "gallery/push_normal.png", "gallery/push_pressed.png", "gallery/push_hover.png" },
    command = function() print("pressed: " .. GetButtonName()) end,
    Label("GALLERY_PUSH", 120, 44) },

  Button{ name = "toggle", x = 170, y = 110, type = 1,
    graphics = { "gallery/toggle_off.png", "gallery/toggle_on.png",
                 "gallery/toggle_off_hover.png", "gallery/toggle_on_hover.png" } },
  Text{ name = "toggleText", x = 300, y = 110, w = 120, h = 44, flags = 4,
    label = "#Toggle", font = { "__DEFAULT", 16, white } },

  BeginGroup(),
  Button{ name = "radioA", x = 20, y = 180, type = 2, on = true,
    graphics = { "gallery/radio_off.png", "gallery/radio_on.png",
                 "gallery/radio_off_hover.png", "gallery/radio_on_hover.png" } },
  Button{ name = "radioB", x = 70, y = 180, type = 2,
    graphics = { "gallery/radio_off.png", "gallery/radio_on.png",
                 "gallery/radio_off_hover.png", "gallery/radio_on_hover.png" } },
  Button{ name = "radioC", x = 120, y = 180, type = 2,
    graphics = { "gallery/radio_off.png", "gallery/radio_on.png",
                 "gallery/radio_off_hover.png", "gallery/radio_on_hover.png" } },
  Text{ name = "radioText", x = 170, y = 176, w = 200, h = 44, flags = 4,
    label = "#Radio group", font = { "__DEFAULT", 16, white } },

  Button{ name = "round", x = 20, y = 240, mask = "gallery/round_mask.png",
    graphics = { "gallery/round_normal.png", "gallery/round_pressed.png", "gallery/round_hover.png" } },
  Text{ name = "roundText", x = 96, y = 250, w = 260, h = 44, flags = 4,
    label = "#Round: its corners are holes", font = { "__DEFAULT", 16, white } },

  Bitmap{ name = "arrow", x = 20, y = 330, image = "gallery/arrow.png", alpha = true },
  Bitmap{ name = "arrowFlipped", x = 140, y = 330, image = "gallery/arrow.png", alpha = true,
    hflip = true },
  Bitmap{ name = "arrowTurned", x = 260, y = 310, image = "gallery/arrow.png", alpha = true,
    rotate = true },
  Bitmap{ name = "arrowBoth", x = 330, y = 330, image = "gallery/arrow.png", alpha = true,
    vflip = true, scale = 1.5 },
}
