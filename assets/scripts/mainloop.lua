-- The game's first script, run once at start-up on the root window script.
-- The returned function runs in the root script's coroutine, where the
-- screens wait for their windows.
return function()
  ReadFile("scripts/plans.lua")
  if GetNumUsers() == 0 then
    CreateNewUser("Player")
  end
  PlayMusic("TITLE")
  PlaySound("GREETING")
  -- The title screen until the menus exist; it comes back when closed.
  while true do
    DoModal("scripts/placeholder.lua")
  end
end
