-- The road between the menu and the levels: the map of plans, and from its
-- "start" the briefing of the chosen plan. ShowPlans() runs in the root
-- script's coroutine and answers how the player left: "back" to the menu,
-- "relax" for the relax level or "plan" after a briefing (the plan screen
-- comes next).
function ShowPlans()
  local choice = DoModal("scripts/mapmenu.lua")
  if choice == "start" then
    DoModal("scripts/planmenu.lua")
    return "plan"
  end
  return choice or "back"
end
