-- The plan screen between the levels of the current plan: the blueprint
-- with one button per part, the cost popup over the part under the
-- pointer, the platform where bought parts stand, the builder minions and
-- the plan button ("playlevel", "execute" or "off", chosen by the screen).
-- The blueprint, the platform, the cost popup and the top bar are made
-- before the screen, which looks for them beside itself when its own
-- children are made. Later windows lie in front: the screen stays clear of
-- the blueprint and the cost popup, and the platform lies behind them, so
-- that the pointer reaches the part buttons.
dofile("scripts/screenkit.lua")

local ink = kScreenInk

-- The screen says "back" once the plan is executed: the map then shows
-- what the plan has opened (and plays the comics).
function SendScriptMessage(text)
  if text == "back" then
    SwapToModal("scripts/mapmenu.lua")
  end
end

-- A cost beside the component's icon as the top bar shows it; room for
-- "x" and four digits.
local function Cost(kind, x)
  return Window{ name = "cost-" .. kind, x = x, y = 44, w = 72, h = 28,
    Bitmap{ name = "icon", x = 0, y = 0, image = "widgets/components/" .. kind },
    Text{ name = "count-" .. kind, x = 29, y = 2, w = 43, h = 24, flags = kHAlignLeft + kVAlignCenter,
      label = "#x0", font = { "__DEFAULT", 15, ink } } }
end

local function Minions()
  local sheet = "images/plans/minions.xml"
  return AnimSprite{ name = "minions", x = 0, y = 0, animations = {
      { key = "idle", texture = sheet, animation = "idle", default = "1" },
      { key = "minion01", texture = sheet, animation = "build", next = "idle" } } }
end

MakeDialog{
  Bitmap{ name = "planbackground", x = 0, y = 0, image = "images/plans/background.png" },
  SortWindow{ name = "platformwindow", x = 0, y = 0, w = 800, h = 600 },
  dofile("scripts/hud/topbar.lua"),
  Window{ name = "planwindow", x = 0, y = 0, w = 800, h = 250 },
  Window{ name = "costpopup", x = 0, y = 0, w = 312, h = 96,
    Bitmap{ name = "costpanel", x = 0, y = 0, image = "images/plans/costpopup.png" },
    Text{ name = "itemname", x = 10, y = 8, w = 292, h = 28, flags = kHAlignCenter + kVAlignCenter,
      label = "#", font = { "__DEFAULT", 18, ink } },
    Window{ name = "iconwindow", x = 0, y = 0, w = 312, h = 80,
      Cost("chemical", 12), Cost("monster", 84), Cost("mechanical", 156), Cost("coins", 228) },
  },
  PlanMetaMenu{ name = "planmetamenu", x = 0, y = 250, w = 800, h = 350,
    PlanColorStop = { 0.75, 0.1, 0.1, 1 }, PlanColorGo = { 0.1, 0.5, 0.15, 1 },
    Minions(),
    StateWindow{ name = "planbutton", x = 610, y = 280, w = 160, h = 50,
      MapButton("playlevel", 0, 0, "plan-playlevel", function()
        SendModalMessage("startlevel", 0)
        SwapToModal("scripts/level.lua")
      end),
      MapButton("execute", 0, 0, "plan-execute", function() SendModalMessage("executeplan", 0) end),
      Bitmap{ name = "off", image = "images/plans/button_off.png",
        Text{ name = "offlabel", x = 0, y = 0, w = 160, h = 50, flags = kHAlignCenter + kVAlignCenter,
          label = "plan-wait", font = { "__DEFAULT", 22, ink } } },
    },
    MapButton("back", 30, 280, "MENU_BACK", function() SwapToModal("scripts/mapmenu.lua") end),
  },
}
