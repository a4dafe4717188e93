/*
 * Loads a vector font image held in memory: a header tagged "MVC4" with a little-endian 16-bit
 * glyph count, followed by fixed-size glyph records of a code, horizontal extent, top, bottom,
 * advance and outline offset. Load checks the sizes, measures every outline, takes ascent and
 * descent from ASCII glyphs, and gives each glyph a fit scale that shrinks it into the line box.
 * Glyph lookups search the codes by halves, so the records must be sorted by code. Clearing or
 * destroying a loaded font makes the drawer forget its cached shapes.
 */
#include "core/vecdraw/mini_vec_font.h"

#include <algorithm>
#include <cstring>

#include "core/base/engine_string.h"
#include "core/files/file.h"
#include "core/log/log.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "core/vecdraw/outline.h"

namespace RE50 {

namespace {

// Byte offsets inside one record; the code and the outline offset are read as 32-bit values, the
// others as 16-bit outline values.
constexpr size_t kCodeOffset = 0;
constexpr size_t kMinXOffset = 4;
constexpr size_t kMaxXOffset = 6;
constexpr size_t kTopOffset = 8;
constexpr size_t kBottomOffset = 10;
constexpr size_t kAdvanceOffset = 12;
constexpr size_t kOutlineOffset = 14;

// Little-endian; the caller must make sure four bytes are readable.
uint32_t ReadUint32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

TMiniVecFont::~TMiniVecFont() {
  if (!data_.empty()) {
    TZtMiniVecDraw::ForgetCachedShapes();
  }
}

void TMiniVecFont::Clear() {
  if (!data_.empty()) {
    TZtMiniVecDraw::ForgetCachedShapes();
  }
  data_.clear();
  count_ = 0;
  codes_.clear();
  fitScales_.clear();
  outlineLengths_.clear();
  ascent_ = 0.0f;
  descent_ = 0.0f;
  flag_ = 0;
  scale_ = 1.0f;
}

bool TMiniVecFont::Load(std::vector<uint8_t> image) {
  Clear();
  // Clear runs first, so a rejected image leaves the font empty rather than half loaded.
  if (image.size() < kHeaderSize || std::memcmp(image.data(), "MVC4", 4) != 0) {
    LogWrite("ERROR: Not a vector font (no MVC4 header)");
    return false;
  }
  const size_t count = static_cast<size_t>(image[4] | (image[5] << 8));
  // Dividing the spare bytes avoids an overflowing product; with room for three records past the
  // header, a count of four is refused.
  if (count > (image.size() - kHeaderSize) / kRecordSize) {
    LogWrite(TString::Format("ERROR: Vector font claims %d glyphs but holds %d bytes",
                             static_cast<int32_t>(count), static_cast<int32_t>(image.size())));
    return false;
  }
  data_ = std::move(image);
  count_ = static_cast<int32_t>(count);
  codes_.resize(count);
  outlineLengths_.assign(count, 0);
  int32_t broken = 0;
  for (int32_t i = 0; i < count_; ++i) {
    codes_[i] = ReadUint32(Record(i) + kCodeOffset);
    const uint32_t offset = ReadUint32(Record(i) + kOutlineOffset);
    // An offset past the image, or an outline that MeasureOutline gives zero length, leaves the
    // length 0; the glyph is still counted but GlyphData returns null for it.
    if (offset < data_.size()) {
      outlineLengths_[i] =
          static_cast<uint32_t>(MeasureOutline(data_.data() + offset, data_.size() - offset));
    }
    if (outlineLengths_[i] == 0) {
      ++broken;
    }
  }
  if (broken > 0) {
    LogWrite(TString::Format("ERROR: Vector font has %d glyphs with a broken outline", broken));
  }

  // Descenders of ASCII set the space below the baseline; the underscore
  // sits lower than the text it underlines and would widen every line.
  descent_ = 0.0f;
  for (int32_t i = 0; i < count_; ++i) {
    // Bottoms grow downward from the baseline, so the largest bottom is the descent.
    if (codes_[i] < 128 && codes_[i] != '_') {
      descent_ = std::max(descent_, RecordInt16(i, kBottomOffset) / kOutlineUnit);
    }
  }
  ascent_ = ChooseAscent();

  // LineScale reads ascent_ and descent_, so these sums must come after both are set.
  const float above = ascent_ + LineScale(true);
  const float below = descent_ + LineScale(false);
  fitScales_.assign(count, 1.0f);
  for (int32_t i = 0; i < count_; ++i) {
    // t and b are the glyph's reach above and below as shares of the room there; tops are
    // negative, hence the minus. With room 10 above, a top of 12 units gives t = 1.2 and a scale
    // of about 0.83.
    const float t = above > 0.0f ? -(RecordInt16(i, kTopOffset) / kOutlineUnit) / above : 0.0f;
    const float b = below > 0.0f ? (RecordInt16(i, kBottomOffset) / kOutlineUnit) / below : 0.0f;
    if (t > 1.0f || b > 1.0f) {
      fitScales_[i] = 1.0f / std::max(t, b);
    }
  }
  return true;
}

bool TMiniVecFont::LoadFile(const TString& name) {
  // Clearing before opening drops the old font even when the file turns out to be missing.
  Clear();
  TFile file;
  if (!file.Open(name, kOpenRead)) {
    LogWrite(TString::Format("ERROR: Vector font %s not found", name.CStr()));
    return false;
  }
  const int32_t size = file.Size();
  if (size <= 0 || size > kMaxFileSize) {
    LogWrite(TString::Format("ERROR: Vector font %s has a size of %d bytes", name.CStr(), size));
    return false;
  }
  std::vector<uint8_t> image(static_cast<size_t>(size));
  // A short read is refused rather than parsed.
  if (file.Read(image.data(), size) != size) {
    LogWrite(TString::Format("ERROR: Vector font %s could not be read", name.CStr()));
    return false;
  }
  if (!Load(std::move(image))) {
    LogWrite(TString::Format("ERROR: Vector font %s is broken", name.CStr()));
    return false;
  }
  return true;
}

// The top of 'W' sets the ascent when it lies above the baseline.
float TMiniVecFont::ChooseAscent() const {
  const int32_t w = FindGlyph('W');
  if (w >= 0) {
    const float ascent = -RecordInt16(w, kTopOffset) / kOutlineUnit;
    if (ascent > 0.0f) {
      return ascent;
    }
  }
  // Without a usable 'W' the tallest ASCII glyph stands in for it, and a
  // font of flat glyphs still gets a line box of one unit.
  float tallest = 0.0f;
  for (int32_t i = 0; i < count_; ++i) {
    if (codes_[i] < 128) {
      tallest = std::max(tallest, -RecordInt16(i, kTopOffset) / kOutlineUnit);
    }
  }
  return tallest > 0.0f ? tallest : 1.0f;
}

int16_t TMiniVecFont::RecordInt16(int32_t index, size_t offset) const {
  return ReadOutlineInt16(Record(index) + offset);
}

// Returns -1 when the code is absent or the font is empty.
int32_t TMiniVecFont::FindGlyph(uint32_t code) const {
  int32_t low = 0;
  int32_t high = count_ - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    if (codes_[middle] == code) {
      return middle;
    }
    if (codes_[middle] < code) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

const uint8_t* TMiniVecFont::GlyphData(int32_t index) const {
  if (!IsGlyph(index) || outlineLengths_[index] == 0) {
    return nullptr;
  }
  // Only reached for a glyph whose outline was measured, so the offset lies inside the image.
  return data_.data() + ReadUint32(Record(index) + kOutlineOffset);
}

size_t TMiniVecFont::GlyphDataLength(int32_t index) const {
  // Zero both for an unknown index and for a broken outline.
  return IsGlyph(index) ? outlineLengths_[index] : 0;
}

float TMiniVecFont::GlyphAdvance(int32_t index) const {
  return IsGlyph(index) ? RecordInt16(index, kAdvanceOffset) / kOutlineUnit : 0.0f;
}

float TMiniVecFont::GlyphMinX(int32_t index) const {
  return IsGlyph(index) ? RecordInt16(index, kMinXOffset) / kOutlineUnit : 0.0f;
}

float TMiniVecFont::GlyphMaxX(int32_t index) const {
  return IsGlyph(index) ? RecordInt16(index, kMaxXOffset) / kOutlineUnit : 0.0f;
}

float TMiniVecFont::GlyphTop(int32_t index) const {
  return IsGlyph(index) ? RecordInt16(index, kTopOffset) / kOutlineUnit : 0.0f;
}

float TMiniVecFont::GlyphBottom(int32_t index) const {
  return IsGlyph(index) ? RecordInt16(index, kBottomOffset) / kOutlineUnit : 0.0f;
}

float TMiniVecFont::GlyphScale(int32_t index) const {
  return IsGlyph(index) ? fitScales_[index] : 1.0f;
}

// Room added above or below the glyphs, as a share of ascent plus descent divided by the line gap.
float TMiniVecFont::LineScale(bool above) const {
  return (ascent_ + descent_) * (above ? kSpaceAbove : kSpaceBelow) / LineGap();
}

}  // namespace RE50
