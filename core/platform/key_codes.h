#pragma once
#include <cstdint>

#include "core/base/engine_string.h"

namespace RE50 {

// Engine key codes (TEvent::code of key events). Keys that type a character
// use that character ('A' to 'Z' in upper case, digits, ';' ...); the keys
// below have codes of their own, which the window system and the game test.
inline constexpr int32_t kKeyDelete = -1;
inline constexpr int32_t kKeyF1 = -100;  // F1 to F12 are -100 to -89
inline constexpr int32_t kKeyF12 = -89;
inline constexpr int32_t kKeyShift = -121;
inline constexpr int32_t kKeyControl = -120;
inline constexpr int32_t kKeyAlt = -119;
inline constexpr int32_t kKeyPageUp = -123;
inline constexpr int32_t kKeyPageDown = -122;
inline constexpr int32_t kKeyLeft = -126;
inline constexpr int32_t kKeyUp = -128;
inline constexpr int32_t kKeyRight = -125;
inline constexpr int32_t kKeyDown = -127;
inline constexpr int32_t kKeyPaste = -124;  // Insert; only Shift+Insert reaches the game
inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyPause = 0x13;
inline constexpr int32_t kKeyEnter = 13;
inline constexpr int32_t kKeyEscape = 27;
inline constexpr int32_t kKeySpace = 32;

// The function key F1 to F12 as an engine code.
constexpr int32_t FunctionKeyCode(int number) { return kKeyF1 + number - 1; }

// The key's name: "F1", "Left", "Enter" ...; for a code without a name, the
// text of that one code point ("A" for 'A').
TString KeyName(int32_t keyCode);

}  // namespace RE50
