#pragma once
#include <cstdint>

namespace RE50 {
class TWindow;

// A player's pointer on the running game, through its event callback: a
// move to the point, the left button down and up.
void ClickAt(int32_t x, int32_t y);
// Clicks the window's middle; nothing without a window.
void ClickWindow(TWindow* window);
// The animated button of that name under the parent once its picture has
// arrived and it takes clicks; null before.
TWindow* ReadyButton(TWindow* parent, const char* name);

}  // namespace RE50
