#pragma once
#include <string>

#include "core/base/math_types.h"

namespace RE50 {

// The running game's window point that shows a point of the game (beyond
// the window's edge for a point beyond the game's).
TPoint GameToWindow(TPoint point);
// The screen's point that shows a point of the running game now.
TPoint GameToScreen(TPoint point);

// The hand on the mouse through the X server's test input (xdotool), as a
// player's mouse moves the pointer: the pointer to the screen's point that
// shows a point of the running game (past the window's edge for a point past
// the game's), then the left button's action there ("mousedown", "mouseup",
// "click"), or none (null). Pressed so, the X server hands every move and the
// release to the game's window until the button is let go, wherever the
// pointer goes meanwhile. Without a window manager, SDL has read what the
// hand did when this returns; one that takes a click to give the focus hands
// it on in its own time, so a test waits to hear it.
void HandThroughX(const char* button, TPoint point);

// The same at a point of the screen (another program's window).
void HandThroughXAtScreen(const char* button, TPoint screenPoint);
// The xdotool command of that, for a hand that acts from a thread of its
// own (where SDL may not be asked to read it).
std::string HandCommand(const char* button, TPoint screenPoint);

// The game's window moved to a point of the screen by another program, as
// the desktop moves it when the player drags its title bar.
void MoveTheWindowThroughX(TPoint screenPoint);

// The left button's action where the pointer stands, the hand not moving.
void HandButtonThroughX(const char* button);

}  // namespace RE50
