/*
 * Decodes UTF-8 one code point at a time and draws each glyph the font has at the rounded pen
 * position. The pen then moves by the glyph's advance times the drawer's x scale. The pen is kept
 * as a float, so rounding does not add up from glyph to glyph.
 */
#include "core/vecdraw/text_line.h"

#include <cmath>

#include "core/vecdraw/mini_vec_draw.h"
#include "core/vecdraw/mini_vec_font.h"

namespace RE50 {

uint32_t NextCodePoint(const char*& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const uint8_t lead = bytes[0];
  // The lead byte sets the sequence length: 0xF0 and up means four bytes, 0xE0 three, 0xC0 two,
  // and anything lower, a stray continuation byte included, stands alone. Example: C3 A9 gives
  // extra 1 and code 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  int32_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t code = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu
                                                                                       : lead;
  for (int32_t i = 1; i <= extra; ++i) {
    // A byte that does not match 10xxxxxx stops decoding; the terminating NUL fails this test too,
    // so a truncated sequence never reads past the end of the string.
    if ((bytes[i] & 0xC0) != 0x80) {
      ++text;
      return lead;
    }
    code = (code << 6) | (bytes[i] & 0x3Fu);
  }
  text += 1 + extra;
  return code;
}

int32_t DrawTextLine(TZtMiniVecDraw& drawer, const TMiniVecFont& font, const char* text,
                     int32_t x, int32_t y) {
  float penX = static_cast<float>(x);
  while (text != nullptr && *text != '\0') {
    const int32_t glyph = font.FindGlyph(NextCodePoint(text));
    if (glyph < 0) {
      // NextCodePoint has already advanced text, so skipping a missing glyph still makes progress.
      continue;
    }
    drawer.DrawShape(font.GlyphData(glyph), static_cast<int32_t>(std::lround(penX)), y,
                     font.GlyphDataLength(glyph));
    penX += font.GlyphAdvance(glyph) * drawer.scaleX;
  }
  return static_cast<int32_t>(std::lround(penX));
}

}  // namespace RE50
