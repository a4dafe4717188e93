-- What the front-door screens (title menu, player chooser, new player,
-- options) share: their colours and the makers of their buttons and texts.
kMenuWhite = { 1, 1, 1, 1 }
kMenuGold = { 0.97, 0.85, 0.45, 1 }
kMenuSoft = { 0.85, 0.8, 1, 1 }

-- Where "Play" leads: the map of plans.
kMapScreen = "scripts/mapmenu.lua"

function MenuLabel(label, w, h, size)
  return Text{ name = "label", x = 0, y = 0, w = w, h = h, label = label,
               flags = kHAlignCenter + kVAlignCenter, font = { "__DEFAULT", size or 24, kMenuWhite } }
end

-- A push button with a string-table label; extra fields (default, cancel)
-- go into the table as they are.
function MenuButton(t)
  local button = { name = t.name, x = t.x, y = t.y, default = t.default, cancel = t.cancel,
    graphics = { "images/menu/button_normal.png", "images/menu/button_down.png", "images/menu/button_hover.png" },
    command = function()
      PlaySound("BUTTON-CLICK")
      t.command()
    end,
    MenuLabel(t.label, 240, 56) }
  return Button(button)
end

-- A check box with its label to the right.
function MenuCheck(t)
  return Button{ name = t.name, x = t.x, y = t.y, type = kToggle,
    graphics = { "images/menu/check_off.png", "images/menu/check_on.png",
                 "images/menu/check_off_hover.png", "images/menu/check_on_hover.png" },
    command = function()
      PlaySound("BUTTON-CLICK")
      t.command()
    end }
end

function MenuText(t)
  return Text{ name = t.name, x = t.x, y = t.y, w = t.w, h = t.h, label = t.label,
               flags = t.flags or (kHAlignLeft + kVAlignCenter), font = { "__DEFAULT", t.size or 24, t.color or kMenuWhite } }
end
