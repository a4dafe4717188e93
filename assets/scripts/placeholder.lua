-- The title screen until the menus exist: the player's name and a button
-- that switches full screen.
local white = { 1, 1, 1, 1 }

MakeDialog{
  Bitmap{ name = "background", x = 0, y = 0, image = "images/placeholder/background.png" },
  Text{ name = "greeting", x = 0, y = 180, w = 800, h = 60, flags = kHAlignCenter + kVAlignCenter,
    label = "#Welcome, " .. GetCurrentUserName(), font = { "__DEFAULT", 36, white } },
  Button{ name = "fullscreen", x = 280, y = 400,
    graphics = { "images/placeholder/button.png" },
    command = function()
      PlaySound("BUTTON-CLICK")
      ToggleFullScreen()
    end,
    Text{ name = "label", x = 0, y = 0, w = 240, h = 64, flags = kHAlignCenter + kVAlignCenter,
      label = "#Full screen", font = { "__DEFAULT", 22, white } } },
  Button{ name = "plans", x = 280, y = 480,
    graphics = { "images/placeholder/button.png" },
    command = function()
      PlaySound("BUTTON-CLICK")
      ShowPlans()
    end,
    Text{ name = "label", x = 0, y = 0, w = 240, h = 64, flags = kHAlignCenter + kVAlignCenter,
      label = "title-plans", font = { "__DEFAULT", 22, white } } },
}
