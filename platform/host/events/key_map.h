#pragma once
#include <SDL.h>

#include <cstdint>

namespace RE50 {

// The engine key code of an SDL key, with whether it belongs to the
// extended block. False for keys the game never sees (keys with no
// counterpart on the keyboards the engine was made for).
bool KeyCodeFromSdl(SDL_Keycode key, int32_t& code, bool& extended);

// Shift (1) and Ctrl (2) of an SDL modifier state. Alt is reported apart.
int32_t ModifiersFromSdl(Uint16 mod);

// The character that a key types besides its key event where SDL sends no
// text for it: Enter, Tab, Backspace, Escape, and Ctrl with a letter, which
// types the control character 1 to 26 as Windows does; 0 for every other key.
uint32_t ControlCharOfKey(SDL_Keycode key, Uint16 mod);

}  // namespace RE50
