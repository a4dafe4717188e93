#pragma once

namespace RE50 {
struct TEvent;
}

// The game's part of the engine's start-up and of every frame.

// The engine's init callback: the window title, the metrics, the player
// data and the session (with the display), the window types, the movie
// player, the data files, the current user's progress, then
// "scripts/mainloop.lua" and the developer's console. Never fails: a missing
// file leaves its table empty and is logged.
bool OnGameInit(const char* commandLine);
// Destroys the game's singletons, the tables first, the session last.
void OnGameShutdown();

// Declares the game's usage metrics to the game-state service.
void SetupSessionMetrics();

// Every platform event: the game's global keys ('F' full screen, 'L'
// letterbox; Escape closes the dialog on top, else leaves full screen, else
// on the title asks before quitting), the close request (which runs
// "scripts/quitverify.lua"), full-screen changes and the window's
// activation (pausing the game), then the window manager. Always true: a
// false answer would end the program.
bool OnSystemEvent(RE50::TEvent* event);

// Every frame: the window manager, the movie player, the popups, the sound
// table.
void OnGameUpdate(float elapsedSeconds);
// Draws the windows.
void OnGameDraw();
