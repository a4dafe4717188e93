-- The popup dialog: the game's popup manager opens it with DisplayDialog for
-- the first popup it shows and closes it when none is left. Each popup size
-- is one state of "popup-choice"; the manager lays its texts, picture and
-- buttons out and fades it, the buttons tell it which was pressed.
local ink = { 0.23, 0.14, 0.05, 1 }
local white = { 1, 1, 1, 1 }

local function PopupButton(number)
  return Button{ name = "button-" .. number, x = 0, y = 0,
    graphics = { "images/popup/button.png", "images/popup/button_down.png", "images/popup/button_hover.png" },
    command = function()
      PlaySound("BUTTON-CLICK")
      ClosePopup(number)
    end,
    Text{ name = "label", x = 0, y = 0, w = 110, h = 36, flags = kHAlignCenter + kVAlignCenter,
      label = "#", font = { "__DEFAULT", 16, white } } }
end

-- One popup window: the panel with a title, a picture beside the body text
-- and a row of three buttons along the bottom.
local function Popup(name, panel, w, h)
  return Bitmap{ name = name, x = 0, y = 0, image = panel,
    Window{ name = "popupwrapper", x = 20, y = 16, w = w - 40, h = h - 76 },
    Text{ name = "popuptitle", x = 20, y = 14, w = w - 40, h = 22, flags = kHAlignCenter + kVAlignCenter,
      label = "#", font = { "__DEFAULT", 20, ink } },
    Text{ name = "popupbody", x = 20, y = 16, w = w - 40, h = h - 76, flags = kHAlignCenter + kVAlignCenter,
      label = "#", font = { "__DEFAULT", 16, ink } },
    -- The picture is placed within its parent: a frame inside the panel's
    -- rim, so that a picture put at a side stays off the rim. A picture
    -- without an image, so that the fade reaches the sprite.
    Bitmap{ name = "imageframe", x = 14, y = 14, w = w - 28, h = h - 28, alpha = true,
      AnimSprite{ name = "popupimage", x = 0, y = 0 } },
    -- A picture without an image: the fade reaches the buttons only through
    -- pictures and buttons.
    Bitmap{ name = "buttonwrapper", x = 20, y = h - 62, w = w - 40, h = 50, alpha = true,
      PopupButton(1), PopupButton(2), PopupButton(3) },
  }
end

MakeDialog{ name = gDialogTable.name or "popupdlg",
  Bitmap{ name = "shade", x = 0, y = 0, image = "images/popup/shade.png" },
  StateWindow{ name = "popup-choice", x = 0, y = 0, w = 800, h = 600, default = "popup",
    Popup("popup", "images/popup/panel.png", 420, 240),
    Popup("popup-small", "images/popup/panel-small.png", 320, 170),
  },
  AnimSprite{ name = "arrow", x = 0, y = 0, animations = {
    { key = "DoAnimLeft", texture = "images/popup/arrow-left.png" },
    { key = "DoAnimRight", texture = "images/popup/arrow-right.png" },
    { key = "DoAnimUp", texture = "images/popup/arrow-up.png" },
    { key = "DoAnimDown", texture = "images/popup/arrow-down.png" } } },
}
