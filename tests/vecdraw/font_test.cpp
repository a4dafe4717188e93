/*
 * Tests TMiniVecFont against "MVC4" images that MakeFont assembles and against the compiled-in
 * default font. MakeFont writes a 12-byte header holding the magic and a 16-bit glyph count, then
 * one 18-byte record per glyph (code, x range, top, bottom, advance and outline offset, as
 * little-endian 16-bit values), then a single outline that every record points at. The tests cover
 * binary-search lookup, metrics derived from the records, damaged images that must fail or lose
 * only the bad outlines, ascent fallbacks, and loading by name through the engine's files, whose
 * names the last test clears afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_font.h"
#include "tests/render/render_fixture.h"
#include "tests/vecdraw/outline_builder.h"

namespace RE50 {
namespace {

// Metrics are in font units where 128 make one: an advance of 128 reads back as 1.0, and a top of
// -1280 (above the baseline) gives an ascent of 10.
struct TGlyphSpec {
  uint32_t code = 0;
  int16_t top = 0;
  int16_t bottom = 0;
  int16_t advance = 128;
};

// Writes the low byte first; bits above the low 16 are dropped by the casts, so 32-bit values go
// in as two calls.
void PutU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// An "MVC4" image with one small square outline shared by every glyph.
std::vector<uint8_t> MakeFont(const std::vector<TGlyphSpec>& glyphs) {
  std::vector<uint8_t> image = {'M', 'V', 'C', '4', static_cast<uint8_t>(glyphs.size()),
                                static_cast<uint8_t>(glyphs.size() >> 8), 0, 0, 0, 0, 0, 0};
  // The outline starts right after the records: four glyphs give 12 + 18 * 4 = 84.
  const uint32_t outline = static_cast<uint32_t>(12 + 18 * glyphs.size());
  for (const TGlyphSpec& glyph : glyphs) {
    PutU16(image, glyph.code & 0xFFFF);
    PutU16(image, glyph.code >> 16);
    PutU16(image, 0);                                   // min x
    PutU16(image, 128);                                 // max x
    PutU16(image, static_cast<uint16_t>(glyph.top));
    PutU16(image, static_cast<uint16_t>(glyph.bottom));
    PutU16(image, static_cast<uint16_t>(glyph.advance));
    PutU16(image, outline & 0xFFFF);
    PutU16(image, outline >> 16);
  }
  const std::vector<uint8_t> square = UnitSquare();
  image.insert(image.end(), square.begin(), square.end());
  return image;
}

std::vector<uint8_t> BuiltinFont() {
  return std::vector<uint8_t>(BuiltinFontData(), BuiltinFontData() + BuiltinFontSize());
}

TEST(MiniVecFontTest, LooksUpCodesByBinarySearch) {
  TMiniVecFont font;
  // Codes are listed in ascending order, which a binary search relies on.
  ASSERT_TRUE(font.Load(MakeFont({{32}, {65}, {87, -1280}, {121}})));
  EXPECT_EQ(font.GetCount(), 4);
  EXPECT_EQ(font.FindGlyph(87), 2);
  EXPECT_EQ(font.FindGlyph(66), -1);
  EXPECT_EQ(font.FindGlyph(32), 0);
  EXPECT_EQ(font.FindGlyph(121), 3);
  EXPECT_EQ(font.FindGlyph(0xFFFFFFFFu), -1);
  EXPECT_EQ(font.GetFlag(), 0);
  EXPECT_FLOAT_EQ(font.GetScale(), 1.0f);
  // Indexes outside 0 to count - 1 read as neutral values: zero advance and x, scale 1, no
  // outline.
  for (int32_t outside : {-1, 4}) {
    EXPECT_EQ(font.GlyphAdvance(outside), 0.0f);
    EXPECT_EQ(font.GlyphMinX(outside), 0.0f);
    EXPECT_EQ(font.GlyphScale(outside), 1.0f);
    EXPECT_EQ(font.GlyphData(outside), nullptr);
  }
  EXPECT_FLOAT_EQ(font.GlyphAdvance(1), 1.0f);
  EXPECT_FLOAT_EQ(font.GlyphMaxX(1), 1.0f);
}

TEST(MiniVecFontTest, FitScalesFromTheLineBox) {
  // 'W' sets the ascent of 10; nothing reaches below the baseline.
  TMiniVecFont font;
  ASSERT_TRUE(font.Load(MakeFont({{65, -1280, 0}, {66, -1600, 0}, {87, -1280, 0}, {95, 0, 600}})));
  EXPECT_FLOAT_EQ(font.GetAscent(), 10.0f);
  EXPECT_FLOAT_EQ(font.GetDescent(), 0.0f);  // '_' does not count
  EXPECT_FLOAT_EQ(font.LineGap(), 0.8f);
  // Here 10 * 0.15 / 0.8 = 1.875.
  EXPECT_FLOAT_EQ(font.LineScale(true), 10.0f * 0.15f / 0.8f);
  EXPECT_FLOAT_EQ(font.GlyphScale(0), 1.0f);
  // 'B' rises 1600 / 128 = 12.5, past the ascent of 10 set by 'W', and reads back a scale of 0.95.
  EXPECT_NEAR(font.GlyphScale(1), 0.95f, 1e-6f);
  EXPECT_LT(font.GlyphScale(3), 1.0f);  // the underscore's depth exceeds the space below
}

// Files that must load as an empty font, or keep only what is sound.
TEST(MiniVecFontTest, HostileImagesFailCleanly) {
  std::vector<uint8_t> good = MakeFont({{65, -1000}, {87, -1280}});
  // Copies the good image and overwrites bytes from position `at` onward.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> copy = good;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<ptrdiff_t>(at));
    return copy;
  };
  std::vector<uint8_t> truncated = good;
  truncated.resize(good.size() - 3);  // the shared outline loses its end
  std::vector<uint8_t> badOpcode = good;
  // The outline starts at 12 + 36 = 48; byte 51 follows the layer op, the fill op and its colour,
  // so this replaces the first Move opcode.
  badOpcode[12 + 36 + 3] = 0x99;
  struct TCase {
    const char* name;
    std::vector<uint8_t> image;
    bool loads;
    int32_t count;
    int32_t withOutline;
  };
  // The two offset cases patch bytes 14 to 17 of the first record, its outline offset: that glyph
  // loses its outline while the second keeps the shared one. A truncated or bad outline costs both
  // glyphs theirs, since they share it.
  const std::vector<TCase> cases = {
      {"empty", {}, false, 0, 0},
      {"three bytes", {'M', 'V', 'C'}, false, 0, 0},
      {"magic only", {'M', 'V', 'C', '4'}, false, 0, 0},
      {"wrong magic", patched(0, {'M', 'V', 'C', '3'}), false, 0, 0},
      {"count past the image", patched(4, {5, 0}), false, 0, 0},
      {"count 65535", patched(4, {0xFF, 0xFF}), false, 0, 0},
      {"offset past the image", patched(12 + 14, {0xFF, 0xFF, 0xFF, 0x7F}), true, 2, 1},
      {"offset into the records", patched(12 + 14, {12, 0, 0, 0}), true, 2, 1},
      {"outline without end", truncated, true, 2, 0},
      {"unknown opcode", badOpcode, true, 2, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMiniVecFont font;
    EXPECT_EQ(font.Load(c.image), c.loads);
    EXPECT_EQ(font.GetCount(), c.count);
    int32_t withOutline = 0;
    for (int32_t i = 0; i < font.GetCount(); ++i) {
      if (font.GlyphData(i) != nullptr) {
        ++withOutline;
        EXPECT_GT(font.GlyphDataLength(i), 0u);
      }
    }
    EXPECT_EQ(withOutline, c.withOutline);
    // A failed load leaves no glyphs, so 'A' is found only when the image loaded.
    EXPECT_EQ(font.FindGlyph(65), c.count > 0 ? 0 : -1);
  }
}

TEST(MiniVecFontTest, FontsWithoutAUsableWGetASaneAscent) {
  struct TCase {
    const char* name;
    std::vector<TGlyphSpec> glyphs;
    float ascent;
  };
  // Without a 'W', 'A' at 1000 / 128 sets the ascent, although code 0x100 rises to -5000; a 'W'
  // whose top lies below the baseline is passed over for 'A' at 640 / 128 = 5; glyphs that never
  // leave the baseline give 1.
  const std::vector<TCase> cases = {
      {"no W: the tallest ASCII glyph", {{65, -1000, 0}, {0x100, -5000, 0}, {103, -500, 300}}, 1000 / 128.0f},
      {"W above nothing", {{65, -640, 0}, {87, 200, 0}}, 5.0f},
      {"only flat glyphs", {{32, 0, 0}, {45, 0, 0}}, 1.0f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMiniVecFont font;
    ASSERT_TRUE(font.Load(MakeFont(c.glyphs)));
    EXPECT_FLOAT_EQ(font.GetAscent(), c.ascent);
    // Whatever the ascent, each glyph's scale stays above 0 and at most 1.
    for (int32_t i = 0; i < font.GetCount(); ++i) {
      const float scale = font.GlyphScale(i);
      EXPECT_TRUE(scale > 0.0f && scale <= 1.0f) << i << " " << scale;
    }
  }
}

// The font our tool made from DejaVu Sans, as compiled into the program.
TEST(MiniVecFontTest, GeneratedDefaultFont) {
  TMiniVecFont font;
  ASSERT_TRUE(font.Load(BuiltinFont()));
  for (uint32_t code = 32; code <= 255; ++code) {
    // Jumps from 127 to 160, so the loop checks 32 to 126 and 160 to 255.
    if (code == 127) code = 160;
    EXPECT_GE(font.FindGlyph(code), 0) << code;
  }
  EXPECT_GE(font.FindGlyph(0x20AC), 0);  // the euro sign
  EXPECT_EQ(font.FindGlyph(0x4E00), -1);
  // Every glyph of the built-in font carries an outline.
  for (int32_t i = 0; i < font.GetCount(); ++i) {
    EXPECT_NE(font.GlyphData(i), nullptr) << i;
  }
  // DejaVu's em of 2048 units is 16 font units here: 'W' stands 1493 units
  // tall, '|' reaches 483 below the baseline and 'A' advances 1401.
  EXPECT_NEAR(font.GetAscent(), 1493.0f / 128.0f, 1e-4f);
  EXPECT_NEAR(font.GetDescent(), 483.0f / 128.0f, 1e-4f);
  const int32_t a = font.FindGlyph('A');
  EXPECT_NEAR(font.GlyphAdvance(a), 1401.0f / 128.0f, 1e-4f);
  EXPECT_LT(font.GlyphMinX(a), font.GlyphMaxX(a));
  EXPECT_FLOAT_EQ(font.GlyphScale(a), 1.0f);
  const int32_t space = font.FindGlyph(' ');
  EXPECT_GT(font.GlyphAdvance(space), 0.0f);
  // Outlines: one fill layer in colour 1 and no colour of their own.
  const uint8_t* outline = font.GlyphData(a);
  EXPECT_EQ(outline[0], kOutlineLayer);
  EXPECT_EQ(outline[1], kOutlineFill);
  EXPECT_EQ(outline[2], 1);
  // Steps op by op using each opcode's length, so operand bytes are never read as opcodes.
  for (size_t at = 0; at < font.GlyphDataLength(a); at += OutlineOpLength(outline[at])) {
    EXPECT_NE(outline[at], kOutlineColor);
  }

  // The build put the same bytes into the program's assets folder.
  std::ifstream file(RE50_DEFAULT_FONT, std::ios::binary);
  const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
  EXPECT_EQ(onDisk, BuiltinFont());
}

TEST(MiniVecFontTest, LoadsThroughTheEngineFiles) {
  TLogCapture log;
  RegisterBuiltinFont();
  TMiniVecFont font;
  EXPECT_TRUE(font.LoadFile(kDefaultFontName));
  EXPECT_GT(font.GetCount(), 200);
  TMiniVecFont missing;
  EXPECT_FALSE(missing.LoadFile("fonts/none.mvec"));
  EXPECT_TRUE(log.Contains("ERROR: Vector font fonts/none.mvec not found"));
  // The header claims nine glyphs, but the whole file is six bytes long, so loading must fail.
  const uint8_t junk[] = {'M', 'V', 'C', '4', 9, 0};
  AddMemoryFile("fonts/junk.mvec", junk, sizeof junk);
  // Reuses the object whose previous load failed; a second failure still leaves it empty.
  EXPECT_FALSE(missing.LoadFile("fonts/junk.mvec"));
  EXPECT_EQ(missing.GetCount(), 0);
  // Removes the names this test registered.
  ClearNameMap();
}

}  // namespace
}  // namespace RE50
