#pragma once
#include <cstdint>

namespace RE50 {

// One input or window happening, as our layer hands it to the platform
// object: SDL's events reduced to what the platform's message handling reads,
// in place of the window messages the engine was built around.
enum class THostMessageKind : int32_t {
  None,
  KeyDown,      // key: engine key code; also auto-repeats
  KeyUp,
  Char,         // key: one Unicode code point
  MouseMove,
  ButtonDown,   // button, clicks
  ButtonUp,     // button
  Wheel,        // wheel: positive when turned away from the user
  MouseLeave,   // the pointer left the window (only while leave tracking is armed)
  MouseHover,   // the pointer rested (only while hover tracking is armed)
  Activate,     // active
  Close,        // the user asked to close the window
  Timer,        // the 250 ms display timer
  HostUser,     // key: the number a portal host sent (its WM_USER wParam)
  Other,        // anything else SDL reports (expose, resize ...): breaks a timer run
};

// Mouse buttons as SDL numbers them.
enum THostButton : int32_t {
  kHostButtonLeft = 1,
  kHostButtonMiddle = 2,
  kHostButtonRight = 3,
  kHostButtonExtra1 = 4,
  kHostButtonExtra2 = 5,
};

struct THostMessage {
  THostMessageKind kind = THostMessageKind::None;
  int32_t key = 0;
  bool extended = false;  // an extended-block key (arrows, Insert, keypad Enter ...)
  bool altHeld = false;   // the key came with Alt held (a "system" key)
  // Shift (1) and Ctrl (2) as they are at the time of the message.
  int32_t modifiers = 0;
  int32_t button = 0;
  int32_t clicks = 1;
  int32_t wheel = 0;
  // The pointer in back-buffer pixels.
  int32_t x = 0;
  int32_t y = 0;
  bool active = false;
};

}  // namespace RE50
