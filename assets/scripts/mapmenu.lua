-- The map of plans. The map window (MapMenu) reads PlansList before its
-- children are finished: each plan's marker position and the state window
-- that is its button ("on": open, "complete", "hidden": locked, which
-- answers a click with a shake). The marker
-- "vxm" stands at the origin: the map moves it to the plan's position.
dofile("scripts/screenkit.lua")

local white = { 1, 1, 1, 1 }

PlansList = {
  { plan = "plan1", posX = 250, posY = 190, button = "plan1" },
  { plan = "plan2", posX = 410, posY = 100, button = "plan2" },
  { plan = "plan3", posX = 570, posY = 230, button = "plan3" },
  { plan = "plan4", posX = 690, posY = 80, button = "plan4" },
}

-- What the map's buttons ask for; the map itself says "back" when the game
-- is over. The screens take turns in the title menu's dialog. "relax" comes
-- after the map has made the relax level current: the level screen plays
-- it, then comes back here.
function SendMapGameMessage(text)
  if text == "start" then
    SwapToModal("scripts/planmenu.lua")
  elseif text == "relax" then
    SwapToModal("scripts/level.lua")
  elseif text == "back" then
    SwapToModal("scripts/mainmenu.lua")
  end
end

local function PlanButton(id, x, y)
  return StateWindow{ name = id, x = x, y = y, w = 96, h = 96,
    AnimButton{ name = "on", animations = {
        { key = "normal", texture = "images/map/plan_on.png" },
        { key = "hover", texture = "images/map/plan_on_hover.png" },
        { key = "down", texture = "images/map/plan_on_hover.png" },
        { key = "disabled", texture = "images/map/plan_locked.png" } },
      sound = "", command = function() SelectPlan(id) end },
    Bitmap{ name = "complete", image = "images/map/plan_complete.png" },
    -- Locked: a click shakes the disc and, the first time, says why.
    Window{ name = "hidden", w = 96, h = 96,
      Bitmap{ name = "locked", image = "images/map/plan_locked.png" },
      Button{ name = "lockedbutton", w = 96, h = 96, command = function() ShowLockedPlan(id) end } },
  }
end

MakeDialog{
  MapMenu{ name = "map", x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = "mappicture", x = 0, y = 0, image = "images/map/background.png" },
    Text{ name = "title", x = 0, y = 16, w = 800, h = 40, flags = kHAlignCenter + kVAlignCenter,
      label = "map-title", font = { "__DEFAULT", 30, white } },
    PlanButton("plan1", 200, 250),
    PlanButton("plan2", 360, 160),
    PlanButton("plan3", 520, 290),
    PlanButton("plan4", 640, 140),
    AnimSprite{ name = "vxm", x = 0, y = 0, animations = {
        { key = "hover", texture = "images/map/marker.xml", animation = "main", default = "1" } } },
    MapButton("start", 600, 520, "map-start", function() SendMapGameMessage("start") end),
    MapButton("relax", 330, 520, "map-relax", function()
      SendModalMessage("relax", 0)
      SendMapGameMessage("relax")
    end),
    MapButton("back", 40, 520, "MENU_BACK", function() SendMapGameMessage("back") end),
  },
}
