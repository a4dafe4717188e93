#pragma once
#include <cstdint>
#include <string>

namespace RE50 {
class TWindow;
}

// The gallery's pages of the game's own windows: "kit" (animated buttons,
// a state window they switch, a sort window, a sprite moved by a curve),
// "hud" (the level's top bar counting down, the game's pointer) and "fill"
// (fill meters). The screen script of a page is "gallery/<page>.lua".
bool IsGamePage(const std::string& page);

// After the page's screen is made: the game's window types and sound table
// come first (PrepareGamePages), then the page is set going.
void PrepareGamePages();
bool StartGamePage(const std::string& page, RE50::TWindow* screen);

// Every frame: the HUD's countdown, the moving sprite, the pointer.
void TickGamePage(uint32_t elapsedMs);

// Scripted steps for an unattended run (with a display: buttons are hit by
// their pictures, which takes drawing): each step printed with what changed.
void RunGamePageSteps();

void EndGamePages();
