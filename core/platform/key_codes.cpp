/*
 * Turns an engine key code into a display name. Special keys are looked up in a fixed table, F1 to
 * F12 are counted from kKeyF1, and any other code becomes the text of that one code point.
 */
#include "core/platform/key_codes.h"

namespace RE50 {

namespace {

struct TNamedKey {
  int32_t code;
  const char* name;
};

constexpr TNamedKey kNamedKeys[] = {
    {kKeyShift, "ShiftKey"}, {kKeyControl, "ControlKey"}, {kKeyAlt, "AltKey"},
    {kKeyPageUp, "PageUp"},  {kKeyPageDown, "PageDown"},  {kKeyLeft, "Left"},
    {kKeyUp, "Up"},          {kKeyRight, "Right"},        {kKeyDown, "Down"},
    {kKeyPaste, "Paste"},    {kKeyDelete, "Delete"},      {kKeyEnter, "Enter"},
    {kKeyEscape, "Escape"},  {kKeyTab, "Tab"},            {kKeyBackspace, "Backspace"},
};

}  // namespace

TString KeyName(int32_t keyCode) {
  for (const TNamedKey& key : kNamedKeys) {
    if (key.code == keyCode) {
      return TString(key.name);
    }
  }
  if (keyCode >= kKeyF1 && keyCode <= kKeyF12) {
    // -95 gives -95 + 100 + 1 = 6, so "F6".
    return TString::Format("F%d", keyCode - kKeyF1 + 1);
  }
  return TString::FromChar(static_cast<uint32_t>(keyCode));
}

}  // namespace RE50
