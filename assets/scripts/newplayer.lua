-- Asks a new player's name. The field's prompt goes with the first key or
-- click; OK shows only while the field holds a name; a note on the name
-- goes as soon as the name is changed. The display keys stay
-- quiet while the name is typed (the field frees them when it goes).
-- Returns the name through CloseWindow, nothing when cancelled.
ReadFile("scripts/menukit.lua")

SetState("blockfullscreen", "1")

local function Trimmed(text)
  return (string.gsub(text, "^%s*(.-)%s*$", "%1"))
end

function AcceptName()
  local name = Trimmed(GetLabel("namefield"))
  if name == "" then
    return
  end
  if IsNameInUse(name) then
    SetLabel("message", GetString("NEWPLAYER_TAKEN"))
    return
  end
  CloseWindow(name)
end

-- Over the chooser, which it dims. The panel holds its two buttons side by
-- side inside its rim.
MakeDialog{
  Bitmap{ name = "shade", x = 0, y = 0, image = "images/popup/shade.png" },
  Window{ name = "newplayer", x = 130, y = 170, w = 540, h = 260,
    Bitmap{ name = "background", x = 0, y = 0, image = "images/menu/panel.png" },
    MenuText{ name = "title", x = 0, y = 16, w = 540, h = 40, label = "NEWPLAYER_TITLE", size = 28, color = kMenuGold,
      flags = kHAlignCenter + kVAlignCenter },
    Bitmap{ name = "well", x = 90, y = 70, image = "images/menu/field.png" },
    TextEdit{ name = "namefield", x = 106, y = 74, w = 330, h = 40, label = "Your name", length = 16,
      clearinitial = true, enablewindow = "ok", notewindow = "message", font = { "__DEFAULT", 26, kMenuWhite } },
    MenuText{ name = "message", x = 0, y = 124, w = 540, h = 30, label = "#", size = 18, color = kMenuSoft,
      flags = kHAlignCenter + kVAlignCenter },
    MenuButton{ name = "ok", x = 24, y = 172, label = "NEWPLAYER_OK", default = true, command = AcceptName },
    MenuButton{ name = "cancel", x = 276, y = 172, label = "MENU_CANCEL", cancel = true,
      command = function() CloseWindow() end },
  },
}
SetWindowVisible("ok", false)
SetFocus("namefield")
