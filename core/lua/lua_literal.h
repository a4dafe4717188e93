#pragma once
#include "core/base/engine_string.h"

namespace RE50 {

// The text as a single-quoted Lua string literal that reads back as exactly
// the same bytes: quote, backslash, line breaks and every other control byte
// are escaped, so a value spliced into Lua code is always data, never code.
// The empty text gives ''.
TString LuaStringLiteral(const TString& text);

}  // namespace RE50
