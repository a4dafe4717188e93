#include "platform/host/events/key_map.h"

#include "core/platform/event.h"
#include "core/platform/key_codes.h"

namespace RE50 {

namespace {

struct TKeyEntry {
  SDL_Keycode key;
  int32_t code;
  bool extended;
};

// Keys whose engine code is not their character. Codes above 0 are the
// Windows virtual-key numbers the game's tables were written against.
// Insert is reported without the extended bit: the game tests Shift+Insert
// (its paste key) against Shift alone.
constexpr TKeyEntry kKeyTable[] = {
    {SDLK_LSHIFT, kKeyShift, false},     {SDLK_RSHIFT, kKeyShift, false},
    {SDLK_LCTRL, kKeyControl, false},    {SDLK_RCTRL, kKeyControl, true},
    {SDLK_LALT, kKeyAlt, false},         {SDLK_RALT, kKeyAlt, true},
    {SDLK_PAGEUP, kKeyPageUp, true},     {SDLK_PAGEDOWN, kKeyPageDown, true},
    {SDLK_LEFT, kKeyLeft, true},         {SDLK_UP, kKeyUp, true},
    {SDLK_RIGHT, kKeyRight, true},       {SDLK_DOWN, kKeyDown, true},
    {SDLK_INSERT, kKeyPaste, false},      {SDLK_DELETE, kKeyDelete, true},
    {SDLK_HOME, 0x24, true},             {SDLK_END, 0x23, true},
    {SDLK_PAUSE, 0x13, false},           {SDLK_CAPSLOCK, 0x14, false},
    {SDLK_PRINTSCREEN, 0x2C, true},      {SDLK_LGUI, 0x5B, true},
    {SDLK_RGUI, 0x5C, true},             {SDLK_APPLICATION, 0x5D, true},
    {SDLK_NUMLOCKCLEAR, 0x90, true},     {SDLK_SCROLLLOCK, 0x91, false},
    {SDLK_RETURN, kKeyEnter, false},     {SDLK_KP_ENTER, kKeyEnter, true},
    {SDLK_KP_0, '0', false},             {SDLK_KP_1, '1', false},
    {SDLK_KP_2, '2', false},             {SDLK_KP_3, '3', false},
    {SDLK_KP_4, '4', false},             {SDLK_KP_5, '5', false},
    {SDLK_KP_6, '6', false},             {SDLK_KP_7, '7', false},
    {SDLK_KP_8, '8', false},             {SDLK_KP_9, '9', false},
    {SDLK_KP_MULTIPLY, '*', false},      {SDLK_KP_PLUS, '+', false},
    {SDLK_KP_COMMA, '\n', false},        {SDLK_KP_MINUS, '-', false},
    {SDLK_KP_PERIOD, '.', false},        {SDLK_KP_DIVIDE, '/', true},
    {SDLK_EQUALS, '+', false},
};

}  // namespace

bool KeyCodeFromSdl(SDL_Keycode key, int32_t& code, bool& extended) {
  extended = false;
  for (const TKeyEntry& entry : kKeyTable) {
    if (entry.key == key) {
      code = entry.code;
      extended = entry.extended;
      return true;
    }
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    code = FunctionKeyCode(static_cast<int>(key - SDLK_F1) + 1);
    return true;
  }
  if (key >= SDLK_F13 && key <= SDLK_F24) {
    code = 0;
    return true;
  }
  // Character keys: SDL names them by the character of the layout (lower
  // case for letters); the engine by the upper-case letter.
  if (key > 0 && (key & SDLK_SCANCODE_MASK) == 0) {
    code = (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
    return true;
  }
  return false;
}

int32_t ModifiersFromSdl(Uint16 mod) {
  int32_t modifiers = 0;
  if (mod & KMOD_SHIFT) {
    modifiers |= kModShift;
  }
  if (mod & KMOD_CTRL) {
    modifiers |= kModCtrl;
  }
  return modifiers;
}

uint32_t ControlCharOfKey(SDL_Keycode key, Uint16 mod) {
  if ((mod & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
    return static_cast<uint32_t>(key - SDLK_a + 1);
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kKeyEnter;
    case SDLK_TAB:
      return kKeyTab;
    case SDLK_BACKSPACE:
      return kKeyBackspace;
    case SDLK_ESCAPE:
      return kKeyEscape;
    default:
      return 0;
  }
}

}  // namespace RE50
