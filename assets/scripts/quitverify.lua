-- Run when the player closes the window. Until the popups can ask for a
-- confirmation, closing quits.
QuitGame()
