-- The title screen. The menu window greets the player, keeps the title
-- music going and makes the game's pointer; its buttons lead on through
-- ProcessStart, which swaps this screen for another in the same dialog.
ReadFile("scripts/menukit.lua")

-- The chooser over the menu; the menu is built again afterwards, so that
-- it shows the player now chosen.
function ChangePlayer()
  DoModal("scripts/chooseplayer.lua")
  ProcessStart("scripts/mainmenu.lua")
end

-- A new player chooses his name first; then the map of plans.
function PlayGame()
  if GetNumUsers() == 0 then
    ChangePlayer()
    if GetNumUsers() == 0 then
      return
    end
  end
  ProcessStart(kMapScreen)
end

MakeDialog{
  MainMenu{ name = "mainmenu", x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = "background", x = 0, y = 0, image = "images/menu/title.png" },
    MenuText{ name = "title", x = 150, y = 30, w = 500, h = 84, label = "MENU_TITLE", size = 44, color = kMenuGold,
      flags = kHAlignCenter + kVAlignCenter },
    Window{ name = "namegroup", x = 60, y = 150, w = 460, h = 50,
      MenuText{ name = "welcome", x = 0, y = 0, w = 460, h = 50, label = "#", size = 28, color = kMenuSoft } },
    MenuButton{ name = "play", x = 60, y = 230, label = "MENU_PLAY", default = true, command = PlayGame },
    MenuButton{ name = "changeplayer", x = 60, y = 300, label = "MENU_CHANGEPLAYER", command = ChangePlayer },
    MenuButton{ name = "options", x = 60, y = 370, label = "MENU_OPTIONS",
      command = function() ProcessStart("scripts/options.lua") end },
    MenuButton{ name = "hiscores", x = 500, y = 370, label = "MENU_HISCORES",
      command = function() DoModal("scripts/hiscore.lua") end },
    MenuButton{ name = "credits", x = 500, y = 440, label = "MENU_CREDITS",
      command = function() DoModal("scripts/credits.lua") end },
    MenuButton{ name = "quit", x = 60, y = 440, label = "MENU_QUIT", cancel = true, command = function() QuitGame() end },
  },
}
