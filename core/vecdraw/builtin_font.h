#pragma once
#include <cstddef>
#include <cstdint>

namespace RE50 {

// The name under which the font manager looks for the default font.
inline constexpr const char* kDefaultFontName = "fonts/default.mvec";

// The default font (DejaVu Sans made into an "MVC4" font at build time),
// held in the program so that text shows even without the assets folder.
const uint8_t* BuiltinFontData();
size_t BuiltinFontSize();

// Registers the built-in font as the memory file "fonts/default.mvec",
// unless the assets hold a file of that name, which then wins.
void RegisterBuiltinFont();

}  // namespace RE50
