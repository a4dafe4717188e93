#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {

// A vector font: the image of an ".mvec" file (magic "MVC4") held in memory.
// It finds glyphs by character code, answers their metrics in font units
// (1/128 of the stored integers, y growing downward), derives the font's
// ascent and descent and a per-glyph fit scale, and hands out glyph outlines
// for TZtMiniVecDraw::DrawShape. Every record and outline is checked against
// the image's size when it is loaded, so a broken file yields fewer glyphs,
// never a read outside the image.
class TMiniVecFont {
 public:
  // Shares of the whole line height added above and below a line.
  static constexpr float kSpaceAbove = 0.15f;
  static constexpr float kSpaceBelow = 0.05f;
  static constexpr size_t kHeaderSize = 12;
  static constexpr size_t kRecordSize = 18;
  // Larger files are refused before anything is allocated for them.
  static constexpr int32_t kMaxFileSize = 16 * 1024 * 1024;

  TMiniVecFont() = default;
  // Forgets the drawer's cached runs: they are keyed by outline addresses
  // that die with the image.
  ~TMiniVecFont();
  TMiniVecFont(const TMiniVecFont&) = delete;
  TMiniVecFont& operator=(const TMiniVecFont&) = delete;

  // Takes the file image. A wrong magic or a glyph table larger than the
  // image leaves an empty font (false, with a log line); a glyph whose
  // outline is broken keeps its metrics but has no outline.
  bool Load(std::vector<uint8_t> image);
  // Reads a font file whole through the engine's files (virtual paths and
  // the asset index) and loads it; false for a missing, oversized or
  // broken file, with a log line.
  bool LoadFile(const TString& name);

  float GetAscent() const { return ascent_; }
  float GetDescent() const { return descent_; }
  uint8_t GetFlag() const { return flag_; }
  float GetScale() const { return scale_; }
  int32_t GetCount() const { return count_; }

  // Index of the glyph of a character code, or -1.
  int32_t FindGlyph(uint32_t code) const;
  // The glyph's outline; null outside the glyphs and for a broken outline.
  const uint8_t* GlyphData(int32_t index) const;
  // Bytes of the glyph's outline through its end opcode (0 when GlyphData is null).
  size_t GlyphDataLength(int32_t index) const;
  float GlyphAdvance(int32_t index) const;
  float GlyphMinX(int32_t index) const;
  float GlyphMaxX(int32_t index) const;
  float GlyphTop(int32_t index) const;
  float GlyphBottom(int32_t index) const;
  // 1, or less for a glyph that exceeds the line box.
  float GlyphScale(int32_t index) const;

  // The share of the line height taken by ascent plus descent.
  static float LineGap() { return 1.0f - kSpaceAbove - kSpaceBelow; }
  // Space added above (above set) or below a line, in font units.
  float LineScale(bool above) const;

 private:
  void Clear();
  bool IsGlyph(int32_t index) const { return index >= 0 && index < count_; }
  const uint8_t* Record(int32_t index) const {
    return data_.data() + kHeaderSize + kRecordSize * static_cast<size_t>(index);
  }
  int16_t RecordInt16(int32_t index, size_t offset) const;
  float ChooseAscent() const;

  std::vector<uint8_t> data_;
  int32_t count_ = 0;
  std::vector<uint32_t> codes_;
  std::vector<float> fitScales_;
  std::vector<uint32_t> outlineLengths_;  // 0: no usable outline
  float ascent_ = 0.0f;
  float descent_ = 0.0f;
  uint8_t flag_ = 0;
  float scale_ = 1.0f;
};

}  // namespace RE50
