/*
 * Draws laid-out rich text through the shared vector drawer, and answers layout queries on it.
 * Each setter stores its value and calls Relayout only when the value differs. Draw walks lines_
 * from the first visible line and places each in viewport space. For each run, DrawRun makes an
 * outline pass and then a glyph pass, and adds underline and caret bars. Drawing stops once the
 * drawer's sent-pixel count passes a budget that grows with the square of the scale. GetBounds,
 * LinkAt and LinesThatFit read the same lines and runs, and EscapeRichText adds the backslashes
 * that DrawRun strips.
 */
#include "core/ui/rich_text.h"

#include <algorithm>
#include <cmath>

#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/ui/font_manager.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "core/vecdraw/mini_vec_font.h"
#include "core/vecdraw/outline.h"

namespace RE50 {
namespace {

// Rotations this close to none are snapped to an exact identity. DrawRun then skips rotation
// through its sine test, and SetRotation does not relayout for float noise.
constexpr float kRotationTolerance = 1e-5f;

// What one text may draw: this many times the pixels of the 800x600
// picture, at its scale. Ordinary text covers part of the picture about
// once; only glyphs stacked in one place (by tabs or pads) come near, and
// past the bound they show nothing that is not shown already.
constexpr double kMaxDrawnPictures = 16.0;
// At scale 1 the bound is 16 × 480000 = 7,680,000 pixels; at scale 2 it is four times that.
constexpr double kPicturePixels = 800.0 * 600.0;

// A unit square, drawn at any size through the drawer's two scales for the
// underline and caret bars. It is static so that its address, which keys
// the drawer's run cache, belongs to this shape alone.
constexpr uint8_t kUnitSquare[] = {
    kOutlineLayer, kOutlineFill, 1,
    kOutlineMove, 0, 0, 0, 0,
    kOutlineLine, 128, 0, 0, 0,
    kOutlineLine, 128, 0, 128, 0,
    kOutlineLine, 0, 0, 128, 0,
    kOutlineLine, 0, 0, 0, 0,
    kOutlineEnd,
};

TString NameOrDefault(const TString& name) {
  return name.IsEmpty() ? TString(TFontManager::kBuiltinName) : name;
}

// The comparison is exact on floats, so any change of a component relays out.
bool SameColor(const TColor& a, const TColor& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

int32_t HyphenGlyph(const TMiniVecFont& font) {
  // A soft hyphen is drawn with the font's own glyph when it has one, else with '-'. The result is
  // negative when the font has neither.
  const int32_t own = font.FindGlyph(kSoftHyphen);
  return own >= 0 ? own : font.FindGlyph('-');
}

TRichText::TRichText(const TString& text, int32_t wrapWidth, int32_t boxHeight, int32_t flags,
                     const TString& fontName, int32_t size, const TColor& color, TFontManager* fonts)
    : text_(text),
      wrapWidth_(wrapWidth),
      boxHeight_(boxHeight),
      fontName_(NameOrDefault(fontName)),
      size_(size),
      color_(color),
      flags_(flags),
      fonts_(fonts) {
  // The layout is made at construction, so queries and Draw work at once.
  Relayout();
}

TRichText::~TRichText() = default;

void TRichText::SetText(const TString& text) {
  if (text != text_) {
    text_ = text;
    Relayout();
  }
}

void TRichText::SetFontName(const TString& name) {
  const TString chosen = NameOrDefault(name);
  if (chosen != fontName_) {
    fontName_ = chosen;
    Relayout();
  }
}

void TRichText::SetFontSize(int32_t size) {
  if (size != size_) {
    size_ = size;
    Relayout();
  }
}

void TRichText::SetColor(const TColor& color) {
  if (!SameColor(color, color_)) {
    color_ = color;
    Relayout();
  }
}

void TRichText::SetFlags(int32_t flags) {
  if (flags != flags_) {
    flags_ = flags;
    Relayout();
  }
}

void TRichText::SetSize(int32_t wrapWidth, int32_t boxHeight) {
  if (wrapWidth != wrapWidth_ || boxHeight != boxHeight_) {
    wrapWidth_ = wrapWidth;
    boxHeight_ = boxHeight;
    Relayout();
  }
}

void TRichText::SetRotation(float degrees, int32_t originX, int32_t originY) {
  const float radians = degrees * 3.14159265358979f / 180.0f;
  float cosine = std::cos(radians);
  float sine = std::sin(radians);
  // A rotation such as 360 degrees gives values within the tolerance, so it also becomes the
  // identity.
  if (std::fabs(cosine - 1.0f) < kRotationTolerance && std::fabs(sine) < kRotationTolerance) {
    cosine = 1.0f;
    sine = 0.0f;
  }
  // The comparison is made after snapping, so rotating from 0 to 360 does not relayout.
  if (cosine != cosine_ || sine != sine_ || originX != rotationOriginX_ ||
      originY != rotationOriginY_) {
    cosine_ = cosine;
    sine_ = sine;
    rotationOriginX_ = originX;
    rotationOriginY_ = originY;
    Relayout();
  }
}

void TRichText::Draw(const TVec2& position, float clipHeight, float scale, float alpha,
                     bool absolute, const std::shared_ptr<TTexture>& target) const {
  // A negative scale draws nothing; a zero scale still runs through the loop.
  if (scale < 0.0f) {
    return;
  }
  TVec2 base = position;
  float positionScale = 1.0f;
  // A relative draw is offset by the viewport's top-left and the letterbox. An absolute draw, or
  // one with no renderer, uses the position as given.
  if (!absolute && TRenderer::HasInstance()) {
    TRenderer& renderer = TRenderer::Instance();
    const TRect viewport = renderer.GetViewport();
    base.x += static_cast<float>(viewport.left);
    base.y += static_cast<float>(viewport.top);
    const TPoint letterbox = renderer.GetLetterboxOffset();
    base.x += static_cast<float>(letterbox.x);
    base.y += static_cast<float>(letterbox.y);
    float viewportScale = 1.0f;
    // When the renderer reports a viewport scale, both the text scale and the anchor positions
    // grow by it, and the base is rounded to whole pixels.
    if (renderer.GetViewportScale(viewportScale)) {
      scale *= viewportScale;
      positionScale = viewportScale;
      base.x = std::round(base.x);
      base.y = std::round(base.y);
    }
  }

  TZtMiniVecDraw& drawer = TZtMiniVecDraw::Instance();
  drawer.cosine = cosine_;
  drawer.sine = sine_;
  // The drawer is shared, so its rotation and effect are set anew on every Draw.
  drawer.SetEffect(base.x, base.y, target);

  const double bound = kMaxDrawnPictures * kPicturePixels * static_cast<double>(scale) * scale;
  // The min keeps the conversion to uint64_t in range. The budget is measured from the drawer's
  // running count at this moment.
  const uint64_t stopAt = drawer.SentPixels() + static_cast<uint64_t>(std::min(bound, 1e18));
  bool within = true;
  const int32_t firstLine = static_cast<int32_t>(firstVisibleLine_);
  const float fraction = firstVisibleLine_ - static_cast<float>(firstLine);
  float y = static_cast<float>(verticalAnchor_) * positionScale + scale * verticalOffset_ -
            scale * static_cast<float>(size_) * fraction;
  for (size_t i = static_cast<size_t>(std::max(firstLine, 0)); i < lines_.size() && within; ++i) {
    const TTextLine& line = *lines_[i];
    // A line is drawn only when scale × (y + size_) lies between 0 and clipHeight.
    const float test = scale * (y + static_cast<float>(size_));
    if (test >= 0.0f && test <= clipHeight) {
      const float penX = static_cast<float>(line.anchorX) * positionScale + scale * line.offsetX;
      const float baselineY =
          y + scale * (static_cast<float>(line.baseline) / 4.0f + line.wideOutline);
      for (const TTextRun& run : line.runs) {
        // The outline pass runs only for runs with an outline. If it runs out of budget, the
        // short-circuit skips the glyph pass, and within turns false.
        within = (run.outlineSize <= 0.0f ||
                  DrawRun(run, line, penX, baselineY, scale, alpha, true, stopAt)) &&
                 DrawRun(run, line, penX, baselineY, scale, alpha, false, stopAt);
        // The break ends this line's runs, and within being false also ends the line loop.
        if (!within) {
          LogOnce(TString::Format("Rich text: a text drawing more than %d times the picture's pixels "
                                  "is drawn no further",
                                  static_cast<int32_t>(kMaxDrawnPictures)));
          break;
        }
      }
    }
    // y advances for clipped lines too, so later lines keep their places.
    y += (static_cast<float>(lineSpacing_) + static_cast<float>(line.height)) * scale;
  }
  // The flush sends whatever the drawer still holds, including after an early stop.
  drawer.Flush();
}

bool TRichText::DrawRun(const TTextRun& run, const TTextLine& line, float lineX, float baselineY,
                        float scale, float alpha, bool outlinePass, uint64_t stopAt) const {
  // A run with no font or no scale draws nothing and counts as within the budget.
  if (run.font == nullptr || run.scale <= 0.0f) {
    return true;
  }
  TZtMiniVecDraw& drawer = TZtMiniVecDraw::Instance();
  const TMiniVecFont& font = *run.font;
  // A link shows in its own colour (the font's when the link names none),
  // not only while the pointer is over it.
  const TColor glyphColor = run.linkId.NotEmpty() ? run.linkColor : run.color;
  // Bold widens the strokes by a share of the size, but never by less than
  // half a pixel: the drawer's pen strokes thinner than that leave stray
  // coverage along the baseline at small sizes.
  const float boldPen = (run.bold != 0 || font.GetFlag() != 0)
                            ? std::max(0.5f, static_cast<float>(run.size) * scale * 0.0125f * font.GetScale())
                            : 0.0f;
  if (outlinePass) {
    // In the outline pass the pen is widened by the outline size, and colour slot 1 is
    // transparent. In the glyph pass both slots take the glyph colour.
    drawer.pens[0] = run.outlineSize * scale + boldPen;
    drawer.PackColor(255, run.outlineColor, alpha);
    drawer.PackColor(1, TColor(0, 0, 0, 0), alpha);
  } else {
    drawer.pens[0] = boldPen;
    drawer.PackColor(255, glyphColor, alpha);
    drawer.PackColor(1, glyphColor, alpha);
  }
  // The second pen is zeroed in both passes.
  drawer.pens[1] = 0.0f;
  drawer.italic = run.italic;
  drawer.scaleX = drawer.scaleY = run.scale * scale;

  // Quarter pixels from the draw origin, before rotation.
  const auto place = [&](float x, float y, int32_t& outX, int32_t& outY) {
    if (sine_ != 0.0f) {
      const float dx = x - static_cast<float>(rotationOriginX_);
      const float dy = y - static_cast<float>(rotationOriginY_);
      x = static_cast<float>(rotationOriginX_) + dx * cosine_ - dy * sine_;
      y = static_cast<float>(rotationOriginY_) + dx * sine_ + dy * cosine_;
    }
    // Coordinates become whole quarter pixels: x = 10.3 gives lround(41.2) = 41.
    outX = static_cast<int32_t>(std::lround(x * 4.0f));
    outY = static_cast<int32_t>(std::lround(y * 4.0f));
  };

  // Each run starts where the layout put it, so drawing and hit testing
  // agree even where tabs, italic shifts and overhangs moved the pen.
  float pen = lineX + scale * (run.penStart - line.firstGlyphAdjust) / 4.0f;
  const float runStart = pen;
  const float wideExtra = run.wide != 0 ? 2.0f * run.outlineSize * scale : 0.0f;
  // The clamp keeps the index inside codes_ even if run.last is past its end.
  const int32_t end = std::min(run.last, static_cast<int32_t>(codes_.size()) - 1);
  bool within = true;
  for (int32_t i = run.first; i <= end; ++i) {
    uint32_t c = codes_[static_cast<size_t>(i)];
    // A backslash is not drawn; the code after it is drawn as it stands, so "\<" shows "<". A
    // backslash that is the last code is drawn itself.
    if (c == '\\' && i < static_cast<int32_t>(codes_.size()) - 1) {
      c = codes_[static_cast<size_t>(++i)];
    }
    const int32_t glyph = c == kSoftHyphen ? HyphenGlyph(font) : font.FindGlyph(c);
    // Codes without a glyph neither draw nor move the pen.
    if (glyph < 0) {
      continue;
    }
    // The budget is checked before each glyph, so a run can pass the bound by at most the pixels
    // of its last glyph.
    if (drawer.SentPixels() >= stopAt) {
      within = false;
      break;
    }
    int32_t x = 0;
    int32_t y = 0;
    place(pen, baselineY, x, y);
    drawer.DrawShape(font.GlyphData(glyph), x, y, font.GlyphDataLength(glyph));
    // The advance is in font units, scaled to pixels like unit below, and widened by twice the
    // outline for wide runs.
    pen += font.GlyphAdvance(glyph) * run.scale * scale / 4.0f + wideExtra;
  }

  // Italic and the pen are reset, so the bars below and later users of the shared drawer are not
  // slanted or stroked.
  drawer.italic = 0;
  drawer.pens[0] = 0.0f;
  if (!within) {
    return false;
  }
  const float unit = run.scale * scale / 4.0f;  // pixels per font unit
  const auto bar = [&](float left, float top, float width, float height) {
    // Bars are drawn only in the glyph pass, and empty bars are skipped.
    if (width <= 0.0f || height <= 0.0f || outlinePass) {
      return;
    }
    // The unit square is stretched to the bar's size through the two scales, given in quarter
    // pixels.
    drawer.scaleX = width * 4.0f;
    drawer.scaleY = height * 4.0f;
    int32_t x = 0;
    int32_t y = 0;
    place(left, top, x, y);
    drawer.DrawShape(kUnitSquare, x, y, sizeof(kUnitSquare));
  };
  if (run.underline != 0) {
    // The underline is at least 1 pixel thick; size 32 at scale 1 gives 2 pixels.
    const float thickness = std::max(1.0f, static_cast<float>(run.size) * scale / 16.0f);
    // The underline runs from the run's start to the pen after its last glyph, 0.4 of the descent
    // below the baseline.
    bar(runStart, baselineY + font.GetDescent() * unit * 0.4f, pen - runStart, thickness);
  }
  if (run.caret != 0) {
    // The caret stands at the pen after the last glyph. It spans the ascent to the descent, with
    // half a scale unit added at each end, and is at least 1 pixel wide.
    const float top = baselineY - font.GetAscent() * unit - 0.5f * scale;
    const float bottom = baselineY + font.GetDescent() * unit + 0.5f * scale;
    bar(pen, top, std::max(1.0f, 2.0f * scale), bottom - top);
  }
  return true;
}

// The horizontal extent comes from the first run's startX and the last run's endX of each line
// from the first visible one on; lines without runs are skipped. With no runs at all, left and
// right stay 0.
void TRichText::GetBounds(TRect& bounds, float scale) const {
  bool any = false;
  float left = 0.0f;
  float right = 0.0f;
  for (size_t i = static_cast<size_t>(std::max(static_cast<int32_t>(firstVisibleLine_), 0));
       i < lines_.size(); ++i) {
    const TTextLine& line = *lines_[i];
    if (line.runs.empty()) {
      continue;
    }
    const float lineLeft = scale * static_cast<float>(line.runs.front().startX) +
                           static_cast<float>(line.anchorX) + scale * line.offsetX;
    const float lineRight =
        scale * (static_cast<float>(line.runs.back().endX) + line.offsetX) + static_cast<float>(line.anchorX);
    left = any ? std::min(left, lineLeft) : lineLeft;
    right = any ? std::max(right, lineRight) : lineRight;
    any = true;
  }
  bounds.left = static_cast<int32_t>(left);
  bounds.right = static_cast<int32_t>(right);
  // The vertical extent comes from the anchor and the total layout height, not from the lines
  // walked.
  bounds.top = verticalAnchor_ + static_cast<int32_t>(scale * verticalOffset_);
  bounds.bottom = bounds.top + static_cast<int32_t>(scale * static_cast<float>(totalHeight_));
}

TString TRichText::LinkAt(const TPoint& point) const {
  // Hit testing works in unscaled layout units, starting from the first visible line.
  float y = static_cast<float>(verticalAnchor_) + verticalOffset_;
  const float px = static_cast<float>(point.x);
  const float py = static_cast<float>(point.y);
  for (size_t i = static_cast<size_t>(std::max(static_cast<int32_t>(firstVisibleLine_), 0));
       i < lines_.size(); ++i) {
    const TTextLine& line = *lines_[i];
    // A line's band includes the spacing above it, [y − spacing, y + height), so a point in the
    // gap hits the line below.
    if (y - static_cast<float>(lineSpacing_) <= py && py < y + static_cast<float>(line.height)) {
      for (const TTextRun& run : line.runs) {
        const float start = static_cast<float>(line.anchorX + run.startX) + line.offsetX;
        const float end = static_cast<float>(line.anchorX + run.endX) + line.offsetX;
        if (start <= px && px < end) {
          // The first run containing x wins. A run that is not a link returns its empty id, so no
          // link is found there.
          return run.linkId;
        }
      }
    }
    y += static_cast<float>(lineSpacing_) + static_cast<float>(line.height);
  }
  return TString();
}

bool TRichText::HighlightLinkAt(const std::optional<TPoint>& point) {
  const TString link = point.has_value() ? LinkAt(*point) : TString();
  // The result is true only when the highlighted link changes, so callers redraw only then;
  // nullopt clears the highlight.
  if (link == highlightedLink_) {
    return false;
  }
  highlightedLink_ = link;
  return true;
}

int32_t TRichText::LinesThatFit(float scale) const {
  float sum = 0.0f;
  // Lines are summed from the last one backwards, and the result is the index of the first line of
  // the tail that fits. For example, three lines of height 10 with spacing 2 and a box of 25 give
  // sums 12, 24 and 36, which passes 25 at i = 1, so the result is 1. The result is 0 when
  // everything fits.
  for (size_t i = lines_.size(); i > 0; --i) {
    sum += scale * (static_cast<float>(lines_[i - 1]->height) + static_cast<float>(lineSpacing_));
    if (sum > static_cast<float>(boxHeight_)) {
      return static_cast<int32_t>(i);
    }
  }
  return 0;
}

TString EscapeRichText(const TString& text) {
  TString escaped;
  const int32_t length = text.Length();
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t c = text.CharAt(i);
    // These are the two characters the drawing treats specially; "a<b" becomes "a\<b".
    if (c == '<' || c == '\\') {
      escaped.AppendChar('\\');
    }
    escaped.AppendChar(c);
  }
  return escaped;
}

}  // namespace RE50
