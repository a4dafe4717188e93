-- The title screen. The menu window greets the player, keeps the title
-- music going and makes the game's pointer; its buttons lead on through
-- ProcessStart, which swaps this screen for another in the same dialog.
ReadFile("scripts/menukit.lua")

-- The chooser over the menu: true when the player took a choice with
-- "Done", false when he went back.
local function Choose()
  return DoModal("scripts/chooseplayer.lua") == "done"
end

-- The menu is built again after the chooser, so that it greets the player
-- now chosen.
function ChangePlayer()
  Choose()
  ProcessStart("scripts/mainmenu.lua")
end

-- A new player chooses his name first, then goes straight on to the map of
-- plans (the title is not built again on the way, so its first-visit tip
-- stays with the title). Going back from the chooser stays on the title,
-- also once a player was made there.
function PlayGame()
  if GetNumUsers() == 0 then
    if not Choose() or GetNumUsers() == 0 then
      ProcessStart("scripts/mainmenu.lua")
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
    -- Room for the longest name the new-player dialog takes.
    Window{ name = "namegroup", x = 60, y = 150, w = 700, h = 50,
      MenuText{ name = "welcome", x = 0, y = 0, w = 700, h = 50, label = "#", size = 26, color = kMenuSoft } },
    MenuButton{ name = "play", x = 60, y = 230, label = "MENU_PLAY", default = true, command = PlayGame },
    MenuButton{ name = "changeplayer", x = 60, y = 300, label = "MENU_CHANGEPLAYER", command = ChangePlayer },
    MenuButton{ name = "options", x = 60, y = 370, label = "MENU_OPTIONS",
      command = function() ProcessStart("scripts/options.lua") end },
    MenuButton{ name = "hiscores", x = 500, y = 370, label = "MENU_HISCORES",
      command = function() DoModal("scripts/hiscore.lua") end },
    MenuButton{ name = "credits", x = 500, y = 440, label = "MENU_CREDITS",
      command = function() DoModal("scripts/credits.lua") end },
    MenuButton{ name = "quit", x = 60, y = 440, label = "MENU_QUIT", command = function() QuitGame() end },
  },
}
