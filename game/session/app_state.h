#pragma once
#include <cstdint>

// Whether the game's window is active; true at start.
extern bool gAppActive;
// Counts the interruptions of play: each deactivation of the window and each
// switch of full screen. Screens keep a copy to notice one.
extern int32_t gInterruptCount;
