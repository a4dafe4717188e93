#pragma once

// The gallery's popup page: the game's popup manager, popup dialog and
// level-end dialog over a screen of buttons that start a tip chain and open
// the level-end dialog for a win, a fourth loss, a quit and a game over.

// Before the engine starts: the game's settings (the players' cipher key).
void PreparePopupPage();
// With the engine up and the game pages prepared (window types, sound
// table): the player, session and popup manager over the gallery's own
// popup definitions, and the Lua functions the page's buttons call.
bool SetUpPopupPage();
// Once per frame, after the window manager.
void UpdatePopupPage();
void TearDownPopupPage();
// Without a display: the tip chain walked with its buttons, then each kind
// of level end with its title, texts, mood and relax offer, printed.
int RunPopupPageSteps();
