-- The HUD top bar of the level and plan screens, 800 x 72 at the top:
--   MakeDialog{ ..., dofile("scripts/hud/topbar.lua"), ... }
-- The bar fills in its counters every tick from the messages the screen
-- sends it; the "sparkle-*" windows are where scored tokens fly to.
local white = { 1, 1, 1, 1 }

local function Counter(name, x, w)
  return Text{ name = name, x = x, y = 12, w = w, h = 40, flags = kHAlignCenter + kVAlignCenter,
    label = "#0", font = { "__DEFAULT", 22, white } }
end

-- A component's icon, the picture the plan screen's cost popup shows too.
local function Icon(kind, x, y)
  return Bitmap{ name = "icon-" .. kind, x = x, y = y, image = "widgets/components/" .. kind }
end

local function Target(name, x, y)
  return Window{ name = name, x = x, y = y, w = 8, h = 8 }
end

return WidgetTopBar{ x = 0, y = 0, w = 800, h = 72, bg = "widgets/topbar/bar",
  Counter("livestext", 40, 60),
  Bitmap{ name = "infinite-lives", x = 46, y = 18, image = "widgets/topbar/infinite" },
  Counter("scoretext", 110, 150),
  Icon("chemical", 271, 18),
  Icon("monster", 360, 18),
  Icon("mechanical", 446, 18),
  Icon("coins", 532, 18),
  Counter("chemicaltext", 300, 50),
  Counter("monstertext", 386, 50),
  Counter("machinetext", 472, 50),
  Counter("cointext", 558, 50),
  Bitmap{ name = "tiles-counter", x = 618, y = 12, image = "widgets/topbar/tiles-counter",
    Text{ name = "tiletext", x = 30, y = 0, w = 50, h = 40, flags = kHAlignCenter + kVAlignCenter,
      label = "#0", font = { "__DEFAULT", 22, white } } },
  Window{ name = "timer", x = 714, y = 2, w = 68, h = 68,
    Bitmap{ name = "well", x = 0, y = 0, image = "widgets/topbar/timer-well" },
    AnimSprite{ name = "timerbubble_bg", x = 34, y = 34,
      animations = { { key = "normal", texture = "widgets/topbar/timerbubble_bg", animation = "normal", default = "1" },
                     { key = "redalert", texture = "widgets/topbar/timerbubble_bg", animation = "redalert" },
                     { key = "allclear", texture = "widgets/topbar/timerbubble_bg", animation = "allclear" } } },
    StateWindow{ name = "fluids", x = 12, y = 6, w = 44, h = 56, default = "green",
      PercImage{ name = "green", image = "widgets/topbar/fluid-green" },
      PercImage{ name = "red", image = "widgets/topbar/fluid-red" } },
    AnimSprite{ name = "bubbles", x = 34, y = 34,
      animations = { { key = "main", texture = "widgets/topbar/bubbles", animation = "main" } } },
    PercImage{ name = "cover", x = 12, y = 6, image = "widgets/topbar/cover" },
    Bitmap{ name = "glass", x = 8, y = 2, image = "widgets/topbar/glass" },
    -- The digits on a dark plate, white and larger: over the fluid and the
    -- glass alone they did not read.
    Bitmap{ name = "plate", x = 5, y = 21, image = "widgets/topbar/timer-plate" },
    Text{ name = "timetext", x = 5, y = 21, w = 58, h = 26, flags = kHAlignCenter + kVAlignCenter,
      label = "#0:00", font = { "__DEFAULT", 20, white } } },
  AnimSprite{ name = "ice", x = 748, y = 36,
    animations = { { key = "idle", texture = "widgets/topbar/ice", animation = "idle", default = "1" },
                   { key = "frozen", texture = "widgets/topbar/ice", animation = "frozen" },
                   { key = "melt", texture = "widgets/topbar/ice", animation = "melt" } } },
  Bitmap{ name = "freeze-bonus", x = 690, y = 44, image = "widgets/topbar/freeze-bonus" },
  Target("sparkle-lives", 60, 28),
  Target("sparkle-chemical", 280, 28),
  Target("sparkle-monster", 366, 28),
  Target("sparkle-machine", 452, 28),
  Target("sparkle-coins", 538, 28),
  Target("sparkle-tiles", 630, 28),
  Target("sparkle-time", 744, 32),
  Bitmap{ name = "tooltip", x = 0, y = 72, image = "widgets/topbar/tooltip-l",
    Text{ name = "tiptext", x = 16, y = 2, w = 180, h = 32, flags = kHAlignCenter + kVAlignCenter,
      label = "#", font = { "__DEFAULT", 15, { 0.25, 0.15, 0.05, 1 } } } },
}
