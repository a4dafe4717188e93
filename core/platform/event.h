#pragma once
#include <cstdint>
#include <memory>

namespace RE50 {

// Kinds of platform event (TEvent::type). The numbers are part of the
// contract with the window system and the game, which compare against them.
enum TEventType : int32_t {
  kEventClose = 0,        // close requested; queued to the next frame-move
  kEventLeftDown = 1,     // left button down or double click
  kEventButton = 2,       // another button or the wheel (TButtonCode)
  kEventLeftUp = 3,
  kEventMouseMove = 4,
  kEventMouseLeave = 5,
  kEventMouseHover = 6,
  kEventKeyDown = 7,      // also every auto-repeat
  kEventKeyUp = 8,
  kEventChar = 9,         // code = one Unicode code point
  kEventActivate = 12,    // code 1 active, 0 inactive; queued
  kEventFullscreen = 13,  // code 1 now full screen, 0 now windowed; queued
};

// TEvent::code of kEventButton.
enum TButtonCode : int32_t {
  kButtonRightUp = 0,
  kButtonRightDown = 1,
  kButtonMiddleUp = 2,
  kButtonMiddleDown = 3,
  kButtonExtra1Down = 4,
  kButtonExtra2Down = 5,
  kButtonWheelForward = 6,   // turned away from the user
  kButtonWheelBackward = 7,  // turned toward the user, or a zero delta
};

// TEvent::modifiers bits.
enum TModifierBits : int32_t {
  kModShift = 1,
  kModCtrl = 2,
  kModAlt = 4,
  kModExtended = 8,  // the key sits in the extended block (arrows, keypad Enter ...)
};

// The platform event handed to the game's event callback. Positions are in
// game coordinates: the letterbox offset is already taken off.
struct TEvent {
  int32_t type = 0;
  int32_t code = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t modifiers = 0;
  // An optional object riding with the event; empty for every platform event.
  std::shared_ptr<void> payload;
};

}  // namespace RE50
