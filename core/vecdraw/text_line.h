#pragma once
#include <cstdint>

namespace RE50 {

class TMiniVecFont;
class TZtMiniVecDraw;

// Draws one line of UTF-8 text with a font at quarter-pixel position (x, y)
// from the drawer's origin (y on the baseline), each glyph advanced by its
// width at the drawer's x scale and shrunk by nothing else; characters the
// font lacks are skipped. Answers the quarter-pixel x after the last glyph.
// For tools, tests and simple captions: the rich text lays out the game's
// texts itself.
int32_t DrawTextLine(TZtMiniVecDraw& drawer, const TMiniVecFont& font, const char* text,
                     int32_t x, int32_t y);

// The next code point of UTF-8 text (advancing text); a broken sequence
// yields its first byte.
uint32_t NextCodePoint(const char*& text);

}  // namespace RE50
