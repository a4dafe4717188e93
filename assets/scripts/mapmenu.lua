-- Where "Play" on the title menu leads, until the map of plans is built: a
-- note and the way back to the menu.
ReadFile("scripts/menukit.lua")

MakeDialog{
  Window{ name = "mapstandin", x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = "background", x = 0, y = 0, image = "images/menu/title.png" },
    MenuText{ name = "note", x = 150, y = 240, w = 500, h = 60, label = "#The map of plans is being drawn.",
      size = 30, color = kMenuSoft, flags = kHAlignCenter + kVAlignCenter },
    MenuButton{ name = "back", x = 280, y = 440, label = "MENU_BACK", default = true, cancel = true,
      command = function() SwapToModal("scripts/mainmenu.lua") end },
  },
}
