-- The options screen, swapped in for the title menu: full screen,
-- letterbox, mute and the two volumes. The window sets the controls from
-- the player's settings (the display's boxes also when a key switches the
-- display) and stores the volumes; the buttons switch. Esc is "Done".
ReadFile("scripts/menukit.lua")

-- A switch the engine refused leaves its box as it was.
local function Switch(box, toggle)
  if not toggle() then
    SetButtonToggleState(box, not GetButtonToggleState(box))
  end
end

local function Slider_(name, y)
  -- A click on the rail takes the knob there.
  return Slider{ name = name, x = 330, y = y, w = 300, h = 24, jump = true,
    railtop = "images/menu/rail_cap.png", railmid = "images/menu/rail_mid.png", railbot = "images/menu/rail_cap.png",
    sliderimage = "images/menu/thumb_normal.png", sliderrollimage = "images/menu/thumb_hover.png" }
end

MakeDialog{
  OptionsWindow{ name = "options", x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = "background", x = 0, y = 0, image = "images/menu/title.png" },
    -- The controls stand on a panel, clear of the title's picture.
    Bitmap{ name = "panel", x = 120, y = 130, image = "images/menu/options_panel.png" },
    MenuText{ name = "title", x = 150, y = 30, w = 500, h = 84, label = "OPTIONS_TITLE", size = 44, color = kMenuGold,
      flags = kHAlignCenter + kVAlignCenter },
    MenuCheck{ name = "fullscreen", x = 170, y = 160, command = function() Switch("fullscreen", ToggleFullScreen) end },
    MenuText{ name = "fullscreentext", x = 220, y = 160, w = 400, h = 40, label = "OPTIONS_FULLSCREEN" },
    -- Shown by the window where the display holds no window of the game's
    -- size, so the box cannot be unticked.
    MenuText{ name = "fullscreennote", x = 175, y = 199, w = 495, h = 16, label = "OPTIONS_FULLSCREEN_ONLY", size = 13,
      color = kMenuSoft },
    MenuCheck{ name = "letterbox", x = 170, y = 215, command = function() Switch("letterbox", ToggleLetterbox) end },
    MenuText{ name = "letterboxtext", x = 220, y = 215, w = 400, h = 40, label = "OPTIONS_LETTERBOX" },
    MenuCheck{ name = "mutebox", x = 170, y = 270, command = function() ToggleSoundMute() end },
    MenuText{ name = "mutetext", x = 220, y = 270, w = 400, h = 40, label = "OPTIONS_MUTE" },
    MenuText{ name = "sfxtext", x = 170, y = 330, w = 150, h = 40, label = "OPTIONS_SOUND" },
    Slider_("sfxlevelslider", 338),
    MenuText{ name = "musictext", x = 170, y = 390, w = 150, h = 40, label = "OPTIONS_MUSIC" },
    Slider_("musiclevelslider", 398),
    MenuButton{ name = "done", x = 280, y = 480, label = "OPTIONS_DONE", default = true, cancel = true,
      command = function()
        SaveVolumes()
        SwapToModal("scripts/mainmenu.lua")
      end },
  },
}
