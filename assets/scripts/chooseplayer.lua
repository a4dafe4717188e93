-- The player chooser, shown over the title menu: up to six players, one
-- button each ("button0" to "button5" for player slots 0 to 5), and buttons
-- to make a new player, remove the chosen one and take the choice.
ReadFile("scripts/menukit.lua")
ReadFile("scripts/ask.lua")

local kShown = 6

-- A name longer than a player's line holds is cut short there (whole UTF-8
-- characters) with "..." after it.
local kNameShown = 16

-- The slot of the player "Back" leaves current: the one who opened the
-- chooser (-1 for none), whatever was made, chosen or removed on the way
-- (a new player, and the current player's removal, make another player
-- current). Nil until the next list of choices names the current player.
local backTo = nil

local function ShortName(name)
  local chars = {}
  for char in string.gmatch(name, "[%z\1-\127\194-\244][\128-\191]*") do
    table.insert(chars, char)
  end
  if #chars <= kNameShown then
    return name
  end
  return table.concat(chars, "", 1, kNameShown - 1) .. "..."
end

-- Called by the chooser window with the current slot (-1 for none), the
-- number of players and the first six names.
function UpdatePlayerChoices(current, count, names)
  if backTo == nil then
    backTo = current
  end
  for k = 0, kShown - 1 do
    local button = "button" .. k
    local name = names[k + 1]
    SetWindowVisible(button, name ~= nil)
    SetButtonToggleState(button, name ~= nil and k == current)
    if name ~= nil then
      -- Shown as typed: markup in a name is never obeyed.
      SetLabel(button, PlainText(ShortName(name)))
    end
  end
  SetWindowVisible("new", count < kShown)
  SetWindowVisible("delete", count > 0)
  SetWindowVisible("done", count > 0)
end

function NewPlayer()
  local name = DoModal("scripts/newplayer.lua")
  if name ~= nil and name ~= "" then
    CreateNewUser(name)
    SetPlayerChoices()
  end
end

-- With no player button on there is nothing to remove; a player and his
-- progress go only once the question is answered yes.
function DeleteSelectedPlayer()
  local slot = GetCurrentSelectedUser()
  if slot < 0 or Ask("deleteplayer") ~= 1 then
    return
  end
  DeleteUser(slot)
  -- The players after the one removed move up a slot. When the player who
  -- opened the chooser is the one removed, the player the removal made
  -- current takes his place.
  if backTo ~= nil and slot < backTo then
    backTo = backTo - 1
  elseif slot == backTo then
    backTo = nil
  end
  SetPlayerChoices()
end

-- "Back" answers nothing and leaves the player who opened the chooser
-- current. With no player then, a player made here stays current.
function GoBackToOpener()
  if backTo ~= nil and backTo >= 0 then
    SetCurrentUser(backTo)
  end
  CloseWindow()
end

-- The chooser answers "done" to its caller.
function TakeChoice()
  local slot = GetCurrentSelectedUser()
  if slot >= 0 then
    SetCurrentUser(slot)
  end
  CloseWindow("done")
end

local function PlayerButton(k)
  local button = { name = "button" .. k, x = 0, y = k * 50, type = kRadio,
    graphics = { "images/menu/player_off.png", "images/menu/player_on.png",
                 "images/menu/player_off_hover.png", "images/menu/player_on_hover.png" },
    command = function() PlaySound("BUTTON-CLICK") end,
    MenuLabel("#", 320, 44, 19) }
  return Button(button)
end

-- Over the title menu, which it dims: the panel holds the players and, in
-- two rows below them, its four buttons.
MakeDialog{
  ChoosePlayerWindow{ name = "chooser", x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = "shade", x = 0, y = 0, image = "images/popup/shade.png" },
    Bitmap{ name = "background", x = 40, y = 20, image = "images/menu/chooser_panel.png" },
    MenuText{ name = "title", x = 40, y = 30, w = 720, h = 50, label = "CHOOSE_TITLE", size = 32, color = kMenuGold,
      flags = kHAlignCenter + kVAlignCenter },
    -- One radio group: a click lights that player alone. The group's start
    -- is marked by BeginGroup() before its first button; a field of the
    -- button's own table would be overwritten as the window is made.
    Window{ name = "players", x = 240, y = 90, w = 320, h = 294,
      BeginGroup(), PlayerButton(0), PlayerButton(1), PlayerButton(2), PlayerButton(3), PlayerButton(4), PlayerButton(5) },
    MenuButton{ name = "new", x = 150, y = 400, label = "CHOOSE_NEW", command = NewPlayer },
    MenuButton{ name = "delete", x = 410, y = 400, label = "CHOOSE_DELETE", command = DeleteSelectedPlayer },
    MenuButton{ name = "back", x = 150, y = 470, label = "MENU_BACK", cancel = true, command = GoBackToOpener },
    MenuButton{ name = "done", x = 410, y = 470, label = "CHOOSE_DONE", default = true, command = TakeChoice },
  },
}
