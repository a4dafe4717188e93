#pragma once
#include <SDL.h>

namespace RE50 {

// The left button pressed or let go over the window, at a point of its
// client area, as the X server hands a button to it: SDL reads it as it
// reads the mouse and keeps its own record of the button. False without an
// X window.
bool LeftButtonThroughX(SDL_Window* window, bool press, int x, int y);

// Waits until the X server has handled all that was sent to it and then
// lets SDL read what the server sent back, as SDL would before its next
// event: a press sent through X is then in SDL's queue and record.
void ReadWhatXSent(SDL_Window* window);

}  // namespace RE50
