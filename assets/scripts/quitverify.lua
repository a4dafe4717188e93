-- Run when the player closes the window. During a level or on the plan
-- screen the game asks first (the "quitconfirm" popup: button 1 quits,
-- button 2 goes on playing); anywhere else closing quits at once. A second
-- close while the question is up asks nothing more.
ReadFile("scripts/ask.lua")

if gAskingToQuit then
  return
end
if ScreenShows("gamescreen") or ScreenShows("planmetamenu") then
  if AskToQuit() then
    QuitGame()
  end
else
  QuitGame()
end
