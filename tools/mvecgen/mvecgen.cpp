// mvecgen: makes an "MVC4" vector font from an outline font (TrueType,
// OpenType, Type 1: whatever FreeType reads).
//
//   re50_mvecgen <font file> <out.mvec> [--em <units>] [--embed <out.inc>]
//
// Every glyph becomes one fill layer in colour 1 (no colour of its own, so
// the text colour applies), its contours as lines and quadratic curves, each
// contour closed; metrics and coordinates are in 1/128 units with y growing
// downward. --em sets how many font units one em measures (16 by default);
// --embed also writes the font's bytes as a C array body for the program's
// built-in font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/vecdraw/outline.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

using RE50::kOutlineCurve;
using RE50::kOutlineEnd;
using RE50::kOutlineFill;
using RE50::kOutlineLayer;
using RE50::kOutlineLine;
using RE50::kOutlineMove;

// ASCII, Latin-1 and the punctuation that texts of the game reach for.
std::vector<uint32_t> CharacterCodes() {
  // The list comes out in ascending order, which the file's records rely on because they are
  // written in this order.
  std::vector<uint32_t> codes;
  for (uint32_t code = 32; code <= 126; ++code) codes.push_back(code);
  for (uint32_t code = 160; code <= 255; ++code) codes.push_back(code);
  // These codes lie above 255 and ascend, so the whole list stays sorted.
  for (uint32_t code : {0x0152u, 0x0153u, 0x0160u, 0x0161u, 0x0178u, 0x017Du, 0x017Eu, 0x2013u,
                        0x2014u, 0x2018u, 0x2019u, 0x201Au, 0x201Cu, 0x201Du, 0x201Eu, 0x2020u,
                        0x2021u, 0x2022u, 0x2026u, 0x2030u, 0x2039u, 0x203Au, 0x20ACu, 0x2122u}) {
    codes.push_back(code);
  }
  return codes;
}

// One glyph's record, with metrics already scaled to outline units, and its outline byte code.
struct TGlyphOut {
  uint32_t code = 0;
  int16_t minX = 0, maxX = 0, top = 0, bottom = 0, advance = 0;
  std::vector<uint8_t> outline;
};

// Walks a FreeType outline and writes the byte code.
class TOutlineWriter {
 public:
  explicit TOutlineWriter(double scale) : scale_(scale) {}

  // Emits a fill layer header in colour 1, lets FreeType call back into this object for each
  // segment, closes the last contour and ends the code. The result is false when FreeType fails or
  // any coordinate overflowed 16 bits.
  bool Write(FT_Outline& outline, std::vector<uint8_t>& out) {
    out_ = &out;
    out.push_back(kOutlineLayer);
    out.push_back(kOutlineFill);
    out.push_back(1);
    // With shift and delta left at zero, FreeType hands the points over unchanged, in font units
    // because the glyph is loaded with FT_LOAD_NO_SCALE.
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* self) {
      return static_cast<TOutlineWriter*>(self)->MoveTo(*to);
    };
    funcs.line_to = [](const FT_Vector* to, void* self) {
      return static_cast<TOutlineWriter*>(self)->LineTo(*to);
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* self) {
      return static_cast<TOutlineWriter*>(self)->ConicTo(*control, *to);
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to,
                        void* self) {
      return static_cast<TOutlineWriter*>(self)->CubicTo(*c1, *c2, *to);
    };
    // The callbacks always return 0, so an overflow found by Put only shows up here through ok_.
    if (FT_Outline_Decompose(&outline, &funcs, this) != 0 || !ok_) {
      return false;
    }
    // MoveTo only closes the contour before it, so the last contour is closed here.
    Close();
    out.push_back(kOutlineEnd);
    return ok_;
  }

 private:
  struct TPoint {
    double x = 0.0, y = 0.0;
  };

  // Points stay in unscaled font units, so CubicTo's midpoints are exact and rounding happens only
  // once, in Put.
  TPoint Map(const FT_Vector& v) const {
    return {static_cast<double>(v.x), static_cast<double>(v.y)};
  }
  void Put(double x, double y) {
    // Outline units, y down.
    const long ix = std::lround(x * scale_);
    const long iy = std::lround(-y * scale_);
    // Nothing is written for an out-of-range point, but the caller then drops the whole glyph.
    if (ix < INT16_MIN || ix > INT16_MAX || iy < INT16_MIN || iy > INT16_MAX) {
      ok_ = false;
      return;
    }
    for (long value : {ix, iy}) {
      out_->push_back(static_cast<uint8_t>(value & 0xFF));
      out_->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
  }
  void Close() {
    // A closing line is added only when the pen is not already back at the contour's start.
    if (open_ && (current_.x != start_.x || current_.y != start_.y)) {
      out_->push_back(kOutlineLine);
      Put(start_.x, start_.y);
    }
    open_ = false;
  }
  int MoveTo(const FT_Vector& to) {
    Close();
    start_ = current_ = Map(to);
    out_->push_back(kOutlineMove);
    Put(start_.x, start_.y);
    open_ = true;
    return 0;
  }
  int LineTo(const FT_Vector& to) {
    current_ = Map(to);
    out_->push_back(kOutlineLine);
    Put(current_.x, current_.y);
    return 0;
  }
  // current_ moves to the end point, so the next cubic starts and Close compares from there.
  void Quad(const TPoint& control, const TPoint& to) {
    out_->push_back(kOutlineCurve);
    Put(control.x, control.y);
    Put(to.x, to.y);
    current_ = to;
  }
  int ConicTo(const FT_Vector& control, const FT_Vector& to) {
    Quad(Map(control), Map(to));
    return 0;
  }
  // A cubic becomes two quadratics, one per half (close enough for glyphs).
  int CubicTo(const FT_Vector& c1v, const FT_Vector& c2v, const FT_Vector& tov) {
    const TPoint p0 = current_, c1 = Map(c1v), c2 = Map(c2v), p3 = Map(tov);
    auto mid = [](const TPoint& a, const TPoint& b) {
      return TPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    const TPoint ab = mid(p0, c1), bc = mid(c1, c2), cd = mid(c2, p3);
    const TPoint abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
    auto control = [](const TPoint& s, const TPoint& k1, const TPoint& k2, const TPoint& e) {
      return TPoint{(3 * (k1.x + k2.x) - s.x - e.x) / 4, (3 * (k1.y + k2.y) - s.y - e.y) / 4};
    };
    Quad(control(p0, ab, abc, m), m);
    Quad(control(m, bcd, cd, p3), p3);
    return 0;
  }

  // start_ is the current contour's first point, current_ the pen, open_ whether a contour awaits
  // closing, and ok_ is cleared by an overflow.
  double scale_;
  std::vector<uint8_t>* out_ = nullptr;
  TPoint start_;
  TPoint current_;
  bool open_ = false;
  bool ok_ = true;
};

// Little-endian; bits above 16 are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// Rounds to the nearest integer and refuses anything outside int16.
bool Metric(double value, int16_t& out) {
  const long rounded = std::lround(value);
  if (rounded < INT16_MIN || rounded > INT16_MAX) {
    return false;
  }
  out = static_cast<int16_t>(rounded);
  return true;
}

// The bytes go to path.tmp first, and the inner block closes the stream before the rename. If that
// write fails, path is left as it was.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file.good()) {
      std::fprintf(stderr, "mvecgen: cannot write %s\n", temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "mvecgen: cannot replace %s\n", path.c_str());
    return false;
  }
  return true;
}

// Bytes {77, 86} give "77, 86, \n". There is a newline after every 24th byte, and item fits "255,"
// with its terminator.
std::vector<uint8_t> ArrayBody(const std::vector<uint8_t>& bytes) {
  std::string text;
  char item[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(item, sizeof item, "%u,", bytes[i]);
    text += item;
    text += (i % 24 == 23) ? '\n' : ' ';
  }
  text += '\n';
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

constexpr const char* kUsage =
    "usage: re50_mvecgen FONT OUT.mvec [--em UNITS] [--embed OUT.inc]\n"
    "Makes an \"MVC4\" vector font from an outline font (TrueType or OpenType, read with FreeType).\n"
    "  --em UNITS     how many of the font's units one em measures (default 16)\n"
    "  --embed FILE   also writes the font's bytes as a C array body, to compile in\n"
    "The build runs it on DejaVu Sans to make the default font.\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  if (argc < 3) return RE50::PrintUsage(kUsage, false);
  const std::string input = argv[1];
  const std::string output = argv[2];
  double em = 16.0;
  std::string embed;
  // Options are taken in pairs, so a last option without a value is ignored.
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--em") == 0) {
      em = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--embed") == 0) {
      embed = argv[i + 1];
    } else {
      std::fprintf(stderr, "mvecgen: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // The negated test also rejects the NaN or 0 that atof gives for bad text.
  if (!(em > 0.0 && em <= 200.0)) {
    std::fprintf(stderr, "mvecgen: --em must lie in (0, 200]\n");
    return 2;
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "mvecgen: FreeType did not start\n");
    return 1;
  }
  // units_per_EM divides the scale below, so zero is refused.
  if (FT_New_Face(library, input.c_str(), 0, &face) != 0 || face->units_per_EM == 0) {
    std::fprintf(stderr, "mvecgen: cannot read the font %s\n", input.c_str());
    FT_Done_FreeType(library);
    return 1;
  }
  // Converts font units to outline units so that one em measures em × kOutlineUnit.
  const double scale = em * RE50::kOutlineUnit / face->units_per_EM;

  std::vector<TGlyphOut> glyphs;
  bool hasW = false;
  for (uint32_t code : CharacterCodes()) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Glyphs that are unmapped (index 0), fail to load or are not outlines, such as bitmaps, are
    // skipped.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      continue;
    }
    const FT_Glyph_Metrics& metrics = face->glyph->metrics;
    TGlyphOut glyph;
    glyph.code = code;
    TOutlineWriter writer(scale);
    // The first part that fails stops the rest.
    const bool fits =
        writer.Write(face->glyph->outline, glyph.outline) &&
        Metric(metrics.horiBearingX * scale, glyph.minX) &&
        Metric((metrics.horiBearingX + metrics.width) * scale, glyph.maxX) &&
        Metric(-metrics.horiBearingY * scale, glyph.top) &&
        Metric((metrics.height - metrics.horiBearingY) * scale, glyph.bottom) &&
        Metric(metrics.horiAdvance * scale, glyph.advance);
    if (!fits) {
      std::fprintf(stderr, "mvecgen: glyph U+%04X does not fit 16-bit coordinates, left out\n",
                   code);
      continue;
    }
    hasW = hasW || code == 'W';
    glyphs.push_back(std::move(glyph));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!hasW) {
    // The reader takes the font's ascent from 'W'.
    std::fprintf(stderr, "mvecgen: the font has no 'W'\n");
    return 1;
  }

  // Header, records sorted by code (CharacterCodes is ascending), outlines.
  std::vector<uint8_t> file = {'M', 'V', 'C', '4'};
  // The 16-bit glyph count is followed by zero padding up to byte 12.
  PutU16(file, static_cast<uint32_t>(glyphs.size()));
  file.resize(12, 0);
  // Each record is 18 bytes: a 4-byte code, five 2-byte metrics and a 4-byte offset from the
  // file's start. With 3 glyphs the first outline starts at 12 + 54 = 66.
  uint32_t offset = static_cast<uint32_t>(12 + 18 * glyphs.size());
  for (const TGlyphOut& glyph : glyphs) {
    PutU32(file, glyph.code);
    for (int16_t value : {glyph.minX, glyph.maxX, glyph.top, glyph.bottom, glyph.advance}) {
      // The cast to uint16 keeps a negative value's two's-complement bits.
      PutU16(file, static_cast<uint16_t>(value));
    }
    PutU32(file, offset);
    offset += static_cast<uint32_t>(glyph.outline.size());
  }
  // Outlines follow in record order, which keeps the offsets above true.
  for (const TGlyphOut& glyph : glyphs) {
    file.insert(file.end(), glyph.outline.begin(), glyph.outline.end());
  }
  if (!WriteFile(output, file)) {
    return 1;
  }
  // The embedded body is written only after the font file itself succeeds, from the same bytes.
  if (!embed.empty() && !WriteFile(embed, ArrayBody(file))) {
    return 1;
  }
  std::printf("mvecgen: %zu glyphs, %zu bytes\n", glyphs.size(), file.size());
  return 0;
}
