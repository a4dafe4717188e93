-- The game's first script, run once at start-up on the root window script.
-- The returned function runs in the root script's coroutine, where the
-- screens wait for their windows: the title menu, for the whole run (its
-- buttons swap other screens into its dialog and back).
return function()
  while true do
    DoModal("scripts/mainmenu.lua")
  end
end
