// The layout half of TRichText: the markup parser and the line breaker.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/engine/engine.h"
#include "core/log/log.h"
#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_font.h"

namespace RE50 {
namespace {

constexpr size_t kMaxTagLength = 128;

enum class TTag {
  kNone, kBreak, kParagraphEnd, kLink, kLinkEnd, kBold, kBoldEnd, kItalic, kItalicEnd,
  kUnderline, kUnderlineEnd, kCursor, kCenter, kCenterEnd, kLeft, kLeftEnd, kRight, kRightEnd,
  kFont, kFontEnd, kOutline, kOutlineEnd, kTab,
};

// Recognised by prefix, in this order, so "br" wins over "b".
constexpr struct {
  std::string_view name;
  TTag tag;
} kTags[] = {
    {"br", TTag::kBreak},        {"/p", TTag::kParagraphEnd},   {"a", TTag::kLink},
    {"/a", TTag::kLinkEnd},      {"b", TTag::kBold},            {"/b", TTag::kBoldEnd},
    {"i", TTag::kItalic},        {"/i", TTag::kItalicEnd},      {"u", TTag::kUnderline},
    {"/u", TTag::kUnderlineEnd}, {"cursor", TTag::kCursor},     {"center", TTag::kCenter},
    {"/center", TTag::kCenterEnd}, {"left", TTag::kLeft},       {"/left", TTag::kLeftEnd},
    {"right", TTag::kRight},     {"/right", TTag::kRightEnd},   {"font", TTag::kFont},
    {"/font", TTag::kFontEnd},   {"outline", TTag::kOutline},   {"/outline", TTag::kOutlineEnd},
    {"tab", TTag::kTab},
};

// A tag's collected text (after "<"): spaces dropped outside quotes, lower
// case except from "=" to the next space.
struct TParsedTag {
  TTag tag = TTag::kNone;
  std::string text;
  size_t next = 0;  // index after the tag

  // The value of an attribute found anywhere in the tag: between the first
  // double quote after its name (else single quote) and the next one.
  bool Attribute(std::string_view name, std::string& value) const {
    const size_t at = text.find(name);
    if (at == std::string::npos) {
      return false;
    }
    size_t open = text.find('"', at);
    if (open == std::string::npos) {
      open = text.find('\'', at);
    }
    if (open == std::string::npos) {
      return false;
    }
    size_t close = text.find('"', open + 1);
    if (close == std::string::npos) {
      close = text.find('\'', open + 1);
    }
    if (close == std::string::npos) {
      return false;
    }
    value = text.substr(open + 1, close - open - 1);
    return true;
  }
};

bool ParseTag(const std::vector<uint32_t>& chars, size_t position, TParsedTag& out) {
  if (chars[position] != '<') {
    return false;
  }
  out.text.clear();
  bool quoted = false;
  bool keepCase = false;
  size_t at = position + 1;
  bool closed = false;
  for (; at < chars.size(); ++at) {
    const uint32_t c = chars[at];
    if (c == '>') {
      ++at;
      closed = true;
      break;
    }
    if (out.text.size() >= kMaxTagLength) {
      closed = true;
      break;
    }
    if (c == '"' || c == '\'') {
      quoted = !quoted;
    }
    if (c == ' ' && !quoted) {
      keepCase = false;
      continue;
    }
    if (c == '=') {
      keepCase = true;
    }
    if (keepCase) {
      char bytes[4];
      out.text.append(bytes, static_cast<size_t>(Utf8Encode(c, bytes)));
    } else {
      out.text += c > 127 ? '\0' : static_cast<char>(ToLowerChar(c));
    }
  }
  if (!closed) {
    return false;
  }
  out.next = at;
  out.tag = TTag::kNone;
  for (const auto& known : kTags) {
    if (std::string_view(out.text).substr(0, known.name.size()) == known.name) {
      out.tag = known.tag;
      break;
    }
  }
  return true;
}

// Hexadecimal with an optional "#"; eight characters (the "#" counted) are
// RRGGBBAA, any other length RRGGBB with full alpha.
TColor ParseColor(const std::string& value, bool allowAlpha) {
  const char* digits = value.c_str() + (value.empty() || value[0] != '#' ? 0 : 1);
  const unsigned long number = std::strtoul(digits, nullptr, 16);
  const auto channel = [&](int shift) { return static_cast<float>((number >> shift) & 0xFF) / 255.0f; };
  if (allowAlpha && value.size() == 8) {
    return TColor(channel(24), channel(16), channel(8), channel(0));
  }
  return TColor(channel(16), channel(8), channel(0), 1.0f);
}

int32_t ParseInt(const std::string& value) {
  return TString(value.c_str()).ToInt();
}

// Sizes and positions from markup are bounded far past any screen, so the
// sums of line heights and pen positions made of them stay inside int32.
constexpr int32_t kMaxMarkupNumber = 10000;

int32_t ParseBoundedInt(const std::string& value) {
  return std::clamp(ParseInt(value), -kMaxMarkupNumber, kMaxMarkupNumber);
}

// Not a number reads as 0.
float ParseBoundedFloat(const std::string& value) {
  const float number = TString(value.c_str()).ToFloat();
  return number >= 0.0f ? std::min(number, static_cast<float>(kMaxMarkupNumber)) : 0.0f;
}

// What the markup can ask of the drawing is bounded by what a screen shows:
// a font taller than the 800x600 picture, or an outline wider than a few
// tens of pixels, shows nothing more, while its cost to draw follows the
// number (the outline is every glyph's pen).
constexpr int32_t kMaxMarkupFontSize = 600;
constexpr float kMaxMarkupOutlineSize = 32.0f;

// A markup size past its cap is drawn at the cap; the first of each kind is
// logged.
template <typename T>
T CappedMarkupSize(T size, T cap, const char* what) {
  if (size > cap) {
    LogOnce(TString::Format("Rich text: a markup %s above %d pixels is drawn at %d", what,
                            static_cast<int32_t>(cap), static_cast<int32_t>(cap)));
    return cap;
  }
  return size;
}

int32_t MarkupFontSize(const std::string& value) {
  return CappedMarkupSize(std::max(ParseBoundedInt(value), 0), kMaxMarkupFontSize, "font size");
}

float MarkupOutlineSize(const std::string& value) {
  return CappedMarkupSize(ParseBoundedFloat(value), kMaxMarkupOutlineSize, "outline size");
}

// An outline wider than its letters are tall shows as one blot along the
// line however wide it grows, while each glyph costs the square of its
// width to draw: the outline is bounded by its run's font size too.
float OutlineOfSize(float outline, int32_t size) {
  const float bound = static_cast<float>(std::max(size, 0));
  if (outline > bound) {
    LogOnce("Rich text: a markup outline wider than its font's size is drawn at that size");
    return bound;
  }
  return outline;
}

// A pad taller than the picture shows nothing more: the lines after it are
// off the picture either way.
constexpr int32_t kMaxMarkupPad = kMaxMarkupFontSize;

int32_t MarkupPad(const std::string& value) {
  return CappedMarkupSize(ParseBoundedInt(value), kMaxMarkupPad, "pad");
}

// What a break point brings back: the markup as it was there.
struct TMarkupSnapshot {
  std::vector<TMarkupState::TFontEntry> fonts;
  int32_t fontDepth = 0;
  uint8_t bold = 0, italic = 0, underline = 0, wide = 0;
  TString linkId;
  TColor linkColor;
  float outlineSize = 0.0f;
  TColor outlineColor;

  void Take(const TMarkupState& state) {
    fontDepth = state.fontDepth;
    fonts.assign(state.fonts.begin(),
                 state.fonts.begin() + std::min(state.fontDepth, TMarkupState::kStackSize - 1) + 1);
    bold = state.bold;
    italic = state.italic;
    underline = state.underline;
    wide = state.wide;
    linkId = state.linkId;
    linkColor = state.linkColor;
    outlineSize = state.outlineSize;
    outlineColor = state.outlineColor;
  }
  void Restore(TMarkupState& state) const {
    std::copy(fonts.begin(), fonts.end(), state.fonts.begin());
    state.fontDepth = fontDepth;
    state.bold = bold;
    state.italic = italic;
    state.underline = underline;
    state.wide = wide;
    state.linkId = linkId;
    state.linkColor = linkColor;
    state.outlineSize = outlineSize;
    state.outlineColor = outlineColor;
  }
};

int32_t QuarterToPixels(float pen) {
  return static_cast<int32_t>(std::lround(pen)) / 4;
}

}  // namespace

void TMarkupState::Reset(const TString& face, int32_t size, const TColor& color) {
  *this = TMarkupState();
  fonts[0] = TFontEntry{face, size, color};
  alignments[0] = -1;
}

void TMarkupState::PushFont() {
  if (fontDepth + 1 < kStackSize) {
    fonts[fontDepth + 1] = fonts[fontDepth];
  }
  ++fontDepth;
}

void TMarkupState::PopFont() {
  fontDepth = std::max(fontDepth - 1, 0);
}

void TMarkupState::PushAlignment(int32_t alignment) {
  ++alignDepth;
  if (alignDepth < kStackSize) {
    alignments[alignDepth] = alignment;
  }
}

void TMarkupState::PopAlignment() {
  alignDepth = std::max(alignDepth - 1, 0);
}

// One layout pass over the text.
class TRichText::TLayout {
 public:
  TLayout(TRichText& text, TFontManager* fonts) : text_(text), fonts_(fonts) {}

  void Run() {
    TMarkupState& markup = text_.markup_;
    markup.Reset(text_.fontName_, text_.size_, text_.color_);
    fallback_ = fonts_ != nullptr ? fonts_->GetFont(kDefaultFontName) : nullptr;
    chars_.clear();
    for (const char* at = text_.text_.CStr(); *at != '\0';) {
      chars_.push_back(Utf8Decode(at));
      at += std::max(Utf8ByteCount(at, 1), 1);
    }
    size_t position = 0;
    while (position < chars_.size()) {
      position = LayoutLine(position);
    }
  }

 private:
  struct TBreakPoint {
    bool set = false;
    size_t position = 0;  // the space or the hyphen
    float pen = 0.0f;     // before it
    float penWith = 0.0f;  // with the hyphen drawn
    size_t runCount = 0;  // runs of the line when it was met
    TMarkupSnapshot markup;
  };

  const TMiniVecFont* FontOf(const TString& face) {
    return fonts_ != nullptr ? fonts_->GetFont(face) : nullptr;
  }

  // Opens a run at the pen with the markup's current state.
  void OpenRun(size_t first, bool useFallback) {
    const TMarkupState& markup = text_.markup_;
    const TMarkupState::TFontEntry& entry = markup.TopFont();
    TTextRun run;
    run.ownFont = FontOf(entry.face);
    run.font = useFallback ? fallback_ : run.ownFont;
    if (!useFallback) {
      run.ownFont = nullptr;
    }
    run.size = entry.size;
    run.color = entry.color;
    run.bold = markup.bold;
    run.italic = markup.italic;
    run.underline = markup.underline;
    run.linkId = markup.linkId;
    run.linkColor = markup.linkColor;
    run.outlineSize = OutlineOfSize(markup.outlineSize, run.size);
    run.outlineColor = markup.outlineColor;
    run.wide = markup.wide;
    run.fontDepth = markup.fontDepth;
    run.first = static_cast<int32_t>(first);
    if (run.font != nullptr) {
      const float em = run.font->GetAscent() + run.font->GetDescent();
      run.scale = em > 0.0f ? TMiniVecFont::LineGap() * static_cast<float>(run.size) * 4.0f / em : 0.0f;
      if (run.italic != previousItalic_) {
        // The slant leans a glyph's foot left by a third of the descent and
        // its head right by a third of its height. Into italic the pen clears
        // the foot; out of it, the lean at half the ascent: clearing the
        // whole head of the tallest glyph left a gap wider than a space at
        // the baseline after every italic run.
        run.italicShift = run.scale / 3.0f *
                          (previousItalic_ != 0 ? run.font->GetAscent() / 2.0f : run.font->GetDescent());
        pen_ += run.italicShift;
      }
    }
    previousItalic_ = run.italic;
    run.startX = QuarterToPixels(pen_);
    run.penStart = pen_;
    line_->runs.push_back(run);
  }

  TTextRun& Current() { return line_->runs.back(); }

  static float Advance(const TTextRun& run, int32_t glyph) {
    float advance = run.font->GlyphAdvance(glyph);
    if (run.wide != 0 && run.scale > 0.0f) {
      advance += run.outlineSize * 8.0f / run.scale;
    }
    return advance;
  }

  // A soft hyphen ends the run and is remembered as a break point; it is
  // drawn only when the line breaks there.
  void RecordHyphen(size_t at, TBreakPoint& hyphen) {
    CloseRun(at);
    const TTextRun& run = Current();
    hyphen.set = false;
    if (run.font != nullptr) {
      const int32_t glyph = HyphenGlyph(*run.font);
      if (glyph >= 0) {
        hyphen.set = true;
        hyphen.position = at;
        hyphen.pen = pen_;
        hyphen.penWith = pen_ + carry_ + Advance(run, glyph) * run.scale;
        hyphen.runCount = line_->runs.size();
        hyphen.markup.Take(text_.markup_);
      }
    }
    OpenRun(at + 1, false);
  }

  void CloseRun(size_t end) {
    TTextRun& run = Current();
    run.last = static_cast<int32_t>(end) - 1;
    run.endX = QuarterToPixels(pen_);
  }

  void SetRunMetrics(TTextRun& run) {
    if (!run.hasCharacters || run.font == nullptr) {
      run.size = run.hasCharacters ? run.size : 0;
      run.lineHeight = 0;
      if (!run.hasCharacters) {
        return;
      }
    }
    if (run.font != nullptr) {
      run.lineHeight =
          static_cast<int32_t>((run.font->GetAscent() + run.font->LineScale(true)) * run.scale);
    }
  }

  // Lays out one line from position; answers where the next one starts.
  size_t LayoutLine(size_t position) {
    auto line = std::make_shared<TTextLine>();
    line_ = line.get();
    pen_ = 0.0f;
    carry_ = 0.0f;
    previousItalic_ = 0;
    bool firstGlyph = true;
    bool alignTagSeen = false;
    int32_t pad = 0;
    TBreakPoint space;
    TBreakPoint hyphen;
    size_t charactersOnLine = 0;
    size_t next = chars_.size();
    TMarkupState& markup = text_.markup_;
    const bool wrap = (text_.flags_ & kNoWrap) == 0;

    OpenRun(position, false);
    size_t at = position;
    bool ended = false;
    while (!ended && at < chars_.size()) {
      TParsedTag tag;
      if (ParseTag(chars_, at, tag)) {
        CloseRun(at);
        bool endsLine = false;
        bool countsAsCharacter = false;
        ApplyTag(tag, endsLine, countsAsCharacter, alignTagSeen, pad);
        if (countsAsCharacter) {
          Current().hasCharacters = true;
        }
        at = tag.next;
        if (endsLine) {
          next = at;
          ended = true;
          break;
        }
        OpenRun(at, false);
        continue;
      }

      uint32_t c = chars_[at];
      size_t advanceTo = at + 1;
      if (c == '\\' && at + 1 < chars_.size()) {
        c = chars_[at + 1];
        advanceTo = at + 2;
      }
      if (c == '\n' && advanceTo == at + 1) {
        Current().hasCharacters = true;
        CloseRun(at);
        next = advanceTo;
        ended = true;
        break;
      }
      if (c == ' ') {
        space.set = true;
        space.position = at;
        space.pen = pen_;
        space.runCount = line_->runs.size();
        space.markup.Take(markup);
        hyphen.set = false;
      }

      if (c == kSoftHyphen && advanceTo == at + 1) {
        RecordHyphen(at, hyphen);
        at = advanceTo;
        continue;
      }

      TTextRun* run = &Current();
      const TMiniVecFont* own = run->ownFont != nullptr ? run->ownFont : run->font;
      if (own == nullptr) {
        if (!missingFontLogged_) {
          LogFormat("ERROR: FONT missing in text when attempting to render string %s.", text_.text_);
          missingFontLogged_ = true;
        }
        at = advanceTo;
        continue;
      }
      const bool ownHas = own->FindGlyph(c) >= 0;
      const bool usingFallback = run->ownFont != nullptr;
      if (usingFallback && ownHas) {
        CloseRun(at);
        OpenRun(at, false);
        run = &Current();
      } else if (!usingFallback && !ownHas) {
        if (fallback_ == nullptr || fallback_->FindGlyph(c) < 0) {
          at = advanceTo;  // neither font has it
          continue;
        }
        CloseRun(at);
        OpenRun(at, true);
        run = &Current();
      }
      const TMiniVecFont& font = *run->font;
      const int32_t glyph = font.FindGlyph(c);
      const float advance = Advance(*run, glyph);
      const float extent = font.GlyphMaxX(glyph);

      const float penBefore = pen_;
      const float carryBefore = carry_;
      const float adjustBefore = line_->firstGlyphAdjust;
      const bool hadCharacters = run->hasCharacters;
      pen_ += carry_;
      if (firstGlyph) {
        const float adjust = 4.0f - font.GlyphMinX(glyph) * run->scale;
        pen_ += adjust;
        run->penStart += adjust;
        line_->firstGlyphAdjust = adjust;
      }
      if (advance < extent) {
        pen_ += extent * run->scale;
        carry_ = (advance - extent) * run->scale;
      } else {
        pen_ += advance * run->scale;
        carry_ = 0.0f;
      }
      run->hasCharacters = true;
      ++charactersOnLine;

      if (wrap && std::lround(pen_ + 4.0f) > static_cast<long>(text_.wrapWidth_) * 4) {
        if (hyphen.set) {
          line_->runs.resize(hyphen.runCount);
          TTextRun hyphenRun = line_->runs.back();
          hyphenRun.first = hyphenRun.last = static_cast<int32_t>(hyphen.position);
          hyphenRun.startX = QuarterToPixels(hyphen.pen);
          hyphenRun.italicShift = 0.0f;
          hyphenRun.penStart = hyphen.pen;
          hyphenRun.tabPos = 0;
          hyphenRun.caret = 0;
          hyphenRun.hasCharacters = true;
          pen_ = hyphen.penWith;
          hyphenRun.endX = QuarterToPixels(pen_);
          line_->runs.push_back(hyphenRun);
          hyphen.markup.Restore(markup);
          next = hyphen.position + 1;
          ended = true;
          break;
        }
        if (space.set && space.pen != 0.0f) {
          line_->runs.resize(space.runCount);
          pen_ = space.pen;
          CloseRun(space.position);
          space.markup.Restore(markup);
          next = space.position + 1;
          ended = true;
          break;
        }
        if (charactersOnLine > 1) {
          pen_ = penBefore;
          carry_ = carryBefore;
          if (firstGlyph) {
            run->penStart -= line_->firstGlyphAdjust - adjustBefore;
          }
          line_->firstGlyphAdjust = adjustBefore;
          run->hasCharacters = hadCharacters;
          CloseRun(at);
          next = at;
          ended = true;
          break;
        }
        CloseRun(advanceTo);
        next = advanceTo;
        ended = true;
        break;
      }
      firstGlyph = false;
      at = advanceTo;
    }
    if (!ended) {
      CloseRun(chars_.size());
      next = chars_.size();
    }
    FinishLine(std::move(line), alignTagSeen, pad);
    return next;
  }

  void ApplyTag(const TParsedTag& tag, bool& endsLine, bool& countsAsCharacter, bool& alignTagSeen,
                int32_t& pad) {
    TMarkupState& markup = text_.markup_;
    std::string value;
    switch (tag.tag) {
      case TTag::kBreak:
        if (tag.Attribute("pad", value)) {
          pad = MarkupPad(value);
        }
        endsLine = countsAsCharacter = true;
        break;
      case TTag::kParagraphEnd:
        endsLine = countsAsCharacter = true;
        break;
      case TTag::kLink:
        if (tag.Attribute("id", value)) {
          markup.linkId = TString::FromBytes(value.data(), value.size());
        }
        markup.linkColor =
            tag.Attribute("color", value) ? ParseColor(value, false) : markup.TopFont().color;
        break;
      case TTag::kLinkEnd:
        markup.linkId = TString();
        markup.linkColor = markup.TopFont().color;
        break;
      case TTag::kBold:
      case TTag::kBoldEnd:
        markup.bold = tag.tag == TTag::kBold ? 1 : 0;
        break;
      case TTag::kItalic:
      case TTag::kItalicEnd:
        markup.italic = tag.tag == TTag::kItalic ? 1 : 0;
        break;
      case TTag::kUnderline:
      case TTag::kUnderlineEnd:
        markup.underline = tag.tag == TTag::kUnderline ? 1 : 0;
        break;
      case TTag::kCursor: {
        TTextRun& run = Current();
        run.caret = 1;
        if (!run.hasCharacters) {
          pen_ -= run.italicShift;
          run.italicShift = 0.0f;
          run.startX = QuarterToPixels(pen_);
          run.endX = run.startX;
          run.penStart = pen_;
        }
        countsAsCharacter = true;
        break;
      }
      case TTag::kCenter:
      case TTag::kLeft:
      case TTag::kRight:
        markup.PushAlignment(tag.tag == TTag::kCenter ? 1 : tag.tag == TTag::kRight ? 2 : 0);
        endsLine = alignTagSeen = true;
        break;
      case TTag::kCenterEnd:
      case TTag::kLeftEnd:
      case TTag::kRightEnd:
        markup.PopAlignment();
        endsLine = alignTagSeen = true;
        break;
      case TTag::kFont: {
        markup.PushFont();
        if (TMarkupState::TFontEntry* entry = markup.WritableTopFont()) {
          if (tag.Attribute("size", value)) {
            entry->size = MarkupFontSize(value);
          }
          if (tag.Attribute("color", value)) {
            entry->color = ParseColor(value, true);
          }
          if (tag.Attribute("face", value)) {
            entry->face = TString::FromBytes(value.data(), value.size());
          }
        }
        break;
      }
      case TTag::kFontEnd:
        markup.PopFont();
        break;
      case TTag::kOutline:
        if (tag.Attribute("color", value)) {
          markup.outlineColor = ParseColor(value, false);
        }
        if (tag.Attribute("track", value)) {
          if (value == "wide") {
            markup.wide = 1;
          } else if (value == "narrow") {
            markup.wide = 0;
          }
        } else {
          markup.wide = 0;
        }
        markup.outlineSize = tag.Attribute("size", value) ? MarkupOutlineSize(value) : 2.0f;
        break;
      case TTag::kOutlineEnd:
        markup.outlineSize = 0.0f;
        markup.outlineColor = TColor(0, 0, 0, 0);
        markup.wide = 0;
        break;
      case TTag::kTab:
        if (tag.Attribute("pos", value)) {
          const int32_t position = ParseBoundedInt(value);
          if (position != 0) {
            Current().tabPos = position * 4;
            pen_ = static_cast<float>(position * 4);
            carry_ = 0.0f;
          }
        }
        break;
      case TTag::kNone:
        break;
    }
  }

  void FinishLine(std::shared_ptr<TTextLine> line, bool alignTagSeen, int32_t pad) {
    int32_t largestSize = 0;
    for (TTextRun& run : line->runs) {
      SetRunMetrics(run);
      largestSize = std::max(largestSize, run.size);
      line->baseline = std::max(line->baseline, run.lineHeight);
      if (run.wide != 0) {
        line->wideOutline = std::max(line->wideOutline, run.outlineSize);
      }
    }
    // The text's own size is the caller's, not bounded like the markup's.
    const int64_t height =
        int64_t{largestSize} + pad + static_cast<int64_t>(2.0f * line->wideOutline);
    if (height < 0) {
      // A negative pad may pull the next line up over this one, but not
      // above it: lines never run upward, so the total height only grows.
      LogOnce("Rich text: a negative markup pad takes back at most its line's height");
    }
    line->height = static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX));
    const int32_t width = QuarterToPixels(pen_);
    int32_t alignment = pendingAlignment_;
    if (alignment < 0) {
      alignment = (text_.flags_ & kCenter) != 0 ? 1 : (text_.flags_ & kRight) != 0 ? 2 : 0;
    }
    if (alignment == 1) {
      line->anchorX = text_.wrapWidth_ / 2;
      line->offsetX = -static_cast<float>(width) / 2.0f;
    } else if (alignment == 2) {
      line->anchorX = text_.wrapWidth_ - 1;
      line->offsetX = -static_cast<float>(width);
    }
    line->offsetX += line->firstGlyphAdjust / 4.0f + 0.5f;
    if (alignTagSeen) {
      pendingAlignment_ = text_.markup_.TopAlignment();
    }
    // Many bounded lines could still pass int32 together.
    text_.totalHeight_ = static_cast<int32_t>(
        std::min<int64_t>(int64_t{text_.totalHeight_} + line->height, INT32_MAX));
    text_.lines_.push_back(std::move(line));
  }

  TRichText& text_;
  TFontManager* fonts_;
  const TMiniVecFont* fallback_ = nullptr;
  std::vector<uint32_t>& chars_ = text_.codes_;
  TTextLine* line_ = nullptr;
  float pen_ = 0.0f;
  float carry_ = 0.0f;
  uint8_t previousItalic_ = 0;
  int32_t pendingAlignment_ = -1;
  bool missingFontLogged_ = false;
};

void TRichText::Relayout() {
  lines_.clear();
  totalHeight_ = 0;
  TLayout(*this, Fonts()).Run();
  if ((flags_ & kVCenter) != 0) {
    verticalAnchor_ = boxHeight_ / 2;
    verticalOffset_ = -static_cast<float>(totalHeight_) / 2.0f;
  } else if ((flags_ & kBottom) != 0) {
    verticalAnchor_ = boxHeight_;
    verticalOffset_ = -static_cast<float>(totalHeight_);
  } else {
    verticalAnchor_ = 0;
    verticalOffset_ = 0.0f;
  }
}

TFontManager* TRichText::Fonts() const {
  return fonts_ != nullptr ? fonts_ : GetFontManager();
}

}  // namespace RE50
