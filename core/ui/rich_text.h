#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"

namespace RE50 {

class TFontManager;
class TMiniVecFont;
class TTexture;

// One stretch of a line with one format. Every tag ends the current run.
struct TTextRun {
  const TMiniVecFont* font = nullptr;     // the font drawn with
  const TMiniVecFont* ownFont = nullptr;  // set while the fallback font stands in
  float scale = 0.0f;       // quarter pixels per font unit
  int32_t size = 0;         // pixels; 0 for a run without characters
  int32_t lineHeight = 0;   // quarter pixels; 0 for a run without characters
  TColor color;
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t caret = 0;
  int32_t first = 0;  // character indices in the text; last is -2 while open
  int32_t last = -2;
  int32_t startX = 0;  // pixels
  int32_t endX = 0;
  float italicShift = 0.0f;  // quarter pixels the pen moved at the run's start
  float penStart = 0.0f;     // quarter pixels from the line start where its first glyph goes
  TString linkId;
  TColor linkColor;
  float outlineSize = 0.0f;  // pixels
  TColor outlineColor;
  uint8_t wide = 0;
  int32_t tabPos = 0;  // quarter pixels from the line start; 0 = none
  int32_t fontDepth = 0;
  bool hasCharacters = false;
};

// One laid-out line: a shared record, so that a caller may keep one while
// the text is laid out again.
struct TTextLine {
  int32_t height = 0;       // pixels
  float wideOutline = 0.0f;  // largest outline of wide-tracked runs
  int32_t baseline = 0;      // quarter pixels
  int32_t anchorX = 0;       // pixels: the line starts at anchor + offset
  float offsetX = 0.0f;
  float firstGlyphAdjust = 0.0f;  // quarter pixels
  std::vector<TTextRun> runs;
};

// What the markup has set so far; reset by every layout. The two stacks
// hold 32 entries; deeper pushes are counted but not stored (their changes
// are dropped), so that every pop still matches its push.
struct TMarkupState {
  static constexpr int32_t kStackSize = 32;
  struct TFontEntry {
    TString face;
    int32_t size = 0;
    TColor color;
  };

  std::array<TFontEntry, kStackSize> fonts;
  int32_t fontDepth = 0;
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  std::array<int32_t, kStackSize> alignments{};
  int32_t alignDepth = 0;
  TString linkId;
  TColor linkColor{0, 0, 0, 0};
  float outlineSize = 0.0f;
  TColor outlineColor{0, 0, 0, 0};
  uint8_t wide = 0;

  void Reset(const TString& face, int32_t size, const TColor& color);
  const TFontEntry& TopFont() const { return fonts[std::min(fontDepth, kStackSize - 1)]; }
  // Null while the depth is past the stack (changes are then dropped).
  TFontEntry* WritableTopFont() { return fontDepth < kStackSize ? &fonts[fontDepth] : nullptr; }
  void PushFont();
  void PopFont();
  int32_t TopAlignment() const { return alignments[std::min(alignDepth, kStackSize - 1)]; }
  void PushAlignment(int32_t alignment);
  void PopAlignment();
};

// Text with a small HTML-like markup laid out in lines of vector-font glyphs
// and drawn. Tags: "br" (pad), "/p", "a" (id, color), "/a", "b", "i", "u"
// and their closings, "cursor", "center", "left", "right" and their
// closings, "font" (size, color, face), "/font", "outline" (color, track,
// size), "/outline", "tab" (pos). A backslash makes the next character
// literal. Layout positions are quarter pixels; every change of an input
// lays the whole text out again, and drawing only walks the stored lines.
class TRichText {
 public:
  // Flags.
  static constexpr int32_t kCenter = 1;
  static constexpr int32_t kRight = 2;
  static constexpr int32_t kVCenter = 4;
  static constexpr int32_t kBottom = 8;
  static constexpr int32_t kNoWrap = 16;

  // An empty font name is the built-in font. Fonts come from the given
  // manager, or the engine's when none is given.
  TRichText(const TString& text, int32_t wrapWidth, int32_t boxHeight, int32_t flags,
            const TString& fontName, int32_t size, const TColor& color,
            TFontManager* fonts = nullptr);
  ~TRichText();
  TRichText(const TRichText&) = delete;
  TRichText& operator=(const TRichText&) = delete;

  // Each setter lays the text out again only when the value changes.
  void SetText(const TString& text);
  void SetFontName(const TString& name);
  void SetFontSize(int32_t size);
  void SetColor(const TColor& color);
  void SetFlags(int32_t flags);
  void SetSize(int32_t wrapWidth, int32_t boxHeight);
  void SetRotation(float degrees, int32_t originX, int32_t originY);
  // Stored without a new layout.
  void SetLineSpacing(int32_t pixels) { lineSpacing_ = pixels; }
  int32_t GetLineSpacing() const { return lineSpacing_; }
  void SetFirstVisibleLine(float line) { firstVisibleLine_ = line; }
  float GetFirstVisibleLine() const { return firstVisibleLine_; }

  const TString& GetText() const { return text_; }
  const TString& GetFontName() const { return fontName_; }
  int32_t GetFontSize() const { return size_; }
  const TColor& GetColor() const { return color_; }
  int32_t GetFlags() const { return flags_; }
  TFontManager* Fonts() const;

  // Draws the lines with the text's top-left corner at position. Lines are
  // drawn while they lie within the clip height; alpha scales every colour.
  // Unless absolute, the position is moved by the renderer's 2D origin (and
  // the letterbox on the screen). With a target the glyphs are written into
  // its pixels instead of the screen.
  void Draw(const TVec2& position, float clipHeight, float scale, float alpha, bool absolute,
            const std::shared_ptr<TTexture>& target = nullptr) const;

  void GetBounds(TRect& bounds, float scale) const;
  // The link id under a point in the text's own coordinates; empty for none.
  TString LinkAt(const TPoint& point) const;
  // Highlights the link under the point (none: no link); true when the
  // highlighted link changed.
  bool HighlightLinkAt(const std::optional<TPoint>& point);
  const TString& HighlightedLink() const { return highlightedLink_; }

  int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
  // Walking back from the last line, the 1-based position of the first line
  // that no longer fits the box height at that scale (0 when all fit): the
  // first visible line that shows the end of the text.
  int32_t LinesThatFit(float scale) const;
  const std::vector<std::shared_ptr<TTextLine>>& Lines() const { return lines_; }
  int32_t TotalHeight() const { return totalHeight_; }
  int32_t VerticalAnchor() const { return verticalAnchor_; }
  float VerticalOffset() const { return verticalOffset_; }

 private:
  class TLayout;
  void Relayout();
  // False when the drawer has sent the pixels given (the text's bound)
  // before the run's end.
  bool DrawRun(const TTextRun& run, const TTextLine& line, float penX, float baselineY, float scale,
               float alpha, bool outlinePass, uint64_t stopAt) const;

  TString text_;
  std::vector<uint32_t> codes_;  // the text's code points, as laid out
  TMarkupState markup_;
  int32_t verticalAnchor_ = 0;
  int32_t totalHeight_ = 0;
  int32_t wrapWidth_ = 0;
  int32_t boxHeight_ = 0;
  float cosine_ = 1.0f;
  float sine_ = 0.0f;
  int32_t rotationOriginX_ = 0;
  int32_t rotationOriginY_ = 0;
  int32_t lineSpacing_ = 0;
  std::vector<std::shared_ptr<TTextLine>> lines_;
  TString fontName_;
  int32_t size_ = 0;
  TColor color_;
  float firstVisibleLine_ = 0.0f;
  float verticalOffset_ = 0.0f;
  TString highlightedLink_;
  int32_t flags_ = 0;
  TFontManager* fonts_ = nullptr;
};

constexpr uint32_t kSoftHyphen = 0xAD;
// The glyph a soft hyphen is drawn with: its own, else the hyphen's; -1
// when the font has neither.
int32_t HyphenGlyph(const TMiniVecFont& font);

// Text from outside (typed names, names from the hiscore server) made safe
// to show as rich text: a backslash before every "<" and "\", so it can
// never become markup.
TString EscapeRichText(const TString& text);

}  // namespace RE50
