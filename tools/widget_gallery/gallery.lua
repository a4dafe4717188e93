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

  -- Text fields: Tab walks from one to the other; the password shows stars.
  Text{ name = "nameText", x = 20, y = 412, w = 70, h = 28, flags = 4,
    label = "#Name", font = { "__DEFAULT", 16, white } },
  TextEdit{ name = "nameField", x = 90, y = 412, w = 180, h = 28, length = 16, label = "Villain",
    font = { "__DEFAULT", 16, { 1, 1, 0.6, 1 } } },
  Text{ name = "passwordText", x = 290, y = 412, w = 90, h = 28, flags = 4,
    label = "#Password", font = { "__DEFAULT", 16, white } },
  TextEdit{ name = "passwordField", x = 380, y = 412, w = 130, h = 28, length = 12,
    password = true, font = { "__DEFAULT", 16, { 1, 1, 0.6, 1 } } },

  -- A horizontal slider: "w" above "h" makes it run left to right.
  Slider{ name = "volume", x = 20, y = 448, w = 300, h = 24, value = 0.25,
    railtop = "gallery/rail_cap.png", railmid = "gallery/rail_mid.png", railbot = "gallery/rail_cap.png",
    sliderimage = "gallery/thumb.png", sliderrollimage = "gallery/thumb_hover.png" },

  -- The cross-sell panel, filled from "xsell/xsell.xml" by SetupXSell: two
  -- games, so the third description and button are hidden. With "autoexpand"
  -- each button and the site button are centred where the layout put their
  -- corner, in the panel's own coordinates.
  XSellWindow{ name = "xsell", x = 440, y = 110, w = 190, h = 290, autoexpand = true,
    Text{ name = "centertext1", x = 0, y = 0, w = 190, h = 22, flags = 1,
      font = { "__DEFAULT", 16, white } },
    Bitmap{ name = "xsellbutton1", x = 20, y = 50, image = "gallery/game1.png" },
    Text{ name = "descrip1", x = 40, y = 30, w = 150, h = 60, font = { "__DEFAULT", 14, soft } },
    Bitmap{ name = "xsellbutton2", x = 20, y = 120, image = "gallery/game2.png" },
    Text{ name = "descrip2", x = 40, y = 100, w = 150, h = 60, font = { "__DEFAULT", 14, soft } },
    Bitmap{ name = "xsellbutton3", x = 20, y = 190, image = "gallery/game1.png" },
    Text{ name = "descrip3", x = 40, y = 170, w = 150, h = 60, font = { "__DEFAULT", 14, soft } },
    Bitmap{ name = "gamesite", x = 95, y = 260, image = "gallery/site.png" },
  },
}

-- The cross-sell panel fills itself once its windows exist.
SetupXSell()
