/*
 * Draws shapes and glyphs from an outline byte code at quarter-pixel precision. DrawShape turns an
 * outline into edges (InterpretOutline, AddEdge, AddPenStrokes) and scan-converts them into
 * coverage runs per pixel row (ScanConvert, AddStretch, SweepBuffers). It caches the runs per
 * shape and drawing state, then emits each run as a horizontal line coloured from a per-buffer
 * alpha table. Lines are batched and sent to the renderer as a line list, or blended into a
 * texture SetEffect locked. Instance creates the one instance and calibrates the line biases once.
 */
#include "core/vecdraw/mini_vec_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "core/base/engine_string.h"
#include "core/log/log.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/vecdraw/outline.h"

namespace RE50 {

namespace {

TZtMiniVecDraw* gInstance = nullptr;
// Supplies a rectangle for CalibrateText to clear after calibrating; if it is unset or returns
// false, the clear is skipped.
std::function<bool(TRect&)> gScreenRectSource;

constexpr int32_t kLineList = 2;
constexpr int32_t kNoSlot = -1;
// Quarter columns span the coverage array: kMinQuarter lands in column 0 and kMaxQuarter in column
// kCoverageColumns - 1. The array's extra entry takes AddStretch's write at toColumn + 1.
constexpr int32_t kMinQuarter = -TZtMiniVecDraw::kCoverageOrigin * 4;
constexpr int32_t kMaxQuarter =
    (TZtMiniVecDraw::kCoverageColumns - TZtMiniVecDraw::kCoverageOrigin) * 4 - 1;
constexpr int32_t kMaxQuarterRow = TZtMiniVecDraw::kMaxPixelRows * 4;
constexpr int32_t kCalibrationCells = 128;
// The measuring target: its cells lie along rows 1 and 2 (the probes read
// rows 0 to 3), and a few rows more keep them off the target's lower edge.
// No taller, since the whole target is read back, and the first start waits
// for that read.
constexpr int32_t kCalibrationWidth = 800;
constexpr int32_t kCalibrationHeight = 8;
constexpr uint8_t kPartialAlpha[4] = {17, 40, 73, 128};

uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) {
  return (rgb & 0x00FFFFFFu) | (std::min<uint32_t>(alpha, 255) << 24);
}

// A float quarter position rounded and clipped to the coverage rows.
int32_t QuarterColumn(float x) {
  // Written as !(x > min) so that NaN also lands on kMinQuarter; inside the range, 5.4 gives 5 and
  // 5.5 gives 6.
  if (!(x > static_cast<float>(kMinQuarter))) {
    return kMinQuarter;
  }
  if (x > static_cast<float>(kMaxQuarter)) {
    return kMaxQuarter;
  }
  return static_cast<int32_t>(std::floor(x + 0.5f));
}

// NaN and huge values stop at half the int32 range, so later sums such as FloorRow(y1) - 1 or row
// - lowest cannot overflow.
int32_t FloorRow(float y) {
  if (!(y > static_cast<float>(INT_MIN / 2))) {
    return INT_MIN / 2;
  }
  if (y > static_cast<float>(INT_MAX / 2)) {
    return INT_MAX / 2;
  }
  return static_cast<int32_t>(std::floor(y));
}

// A pixel position moved, kept far inside int32 whatever a clip rectangle
// held, so that the margins and quarters made of it cannot overflow.
int32_t Moved(int32_t position, int32_t by) {
  // 2^28 pixels is 2^30 quarters, still inside int32 when a caller multiplies by 4.
  constexpr int64_t kFar = int64_t{1} << 28;
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{position} + by, -kFar, kFar));
}

int32_t RoundToInt(float value) {
  return static_cast<int32_t>(std::floor(value + 0.5f));
}

}  // namespace

// What the byte code has set up so far while one outline is read.
struct TZtMiniVecDraw::TOutlineState {
  int32_t phaseX = 0;
  int32_t phaseY = 0;
  // Layers 0 and 1 are the two pens, so outline fills start on layer 2; each layer instruction
  // moves up one, at most to 255.
  int32_t layer = 2;
  int32_t colorCount = 0;
  // Colour numbers in fill and stroke instructions count from here, that is, from the colours
  // defined since the current layer began.
  int32_t layerFirstColor = 0;
  int32_t fill = 0;
  int32_t stroke = 0;
  int32_t highestLayer = 0;
  bool full = false;  // the edge limit was reached
};

// Created and calibrated on the first call; without a renderer, RunCalibration turns calibration
// off and leaves the biases unmeasured.
TZtMiniVecDraw& TZtMiniVecDraw::Instance() {
  if (gInstance == nullptr) {
    gInstance = new TZtMiniVecDraw();
    gInstance->CalibrateText();
  }
  return *gInstance;
}

bool TZtMiniVecDraw::HasInstance() {
  return gInstance != nullptr;
}

void TZtMiniVecDraw::DestroyInstance() {
  delete gInstance;
  gInstance = nullptr;
}

void TZtMiniVecDraw::ForgetCachedShapes() {
  if (gInstance != nullptr) {
    gInstance->runCache_.Clear();
  }
}

void TZtMiniVecDraw::SetScreenRectSource(std::function<bool(TRect&)> source) {
  gScreenRectSource = std::move(source);
}

TZtMiniVecDraw::TZtMiniVecDraw() {
  for (TTransformedVertex& vertex : vertices_) {
    vertex.z = 0.1f;
    vertex.rhw = 0.5f;
  }
  // The pens and the text colour get buffers of their own, so that an
  // outline with colours of its own cannot repaint them.
  slotBuffer_.fill(2);
  // Slot 255 (pen 0) uses buffer 0, slot 254 (pen 1) uses buffer 1 and slot 1 uses buffer 3. Every
  // other slot, slot 0 among them, shares buffer 2 and its single colour table.
  slotBuffer_[255] = 0;
  slotBuffer_[254] = 1;
  slotBuffer_[1] = 3;
  // An empty column range, so a buffer starts with nothing to sweep.
  lowColumn_.fill(INT_MAX);
  highColumn_.fill(INT_MIN);
  edges_.reserve(512);
}

TZtMiniVecDraw::~TZtMiniVecDraw() {
  if (target_ && targetPixels_ != nullptr) {
    target_->Unlock();
  }
  if (gInstance == this) {
    gInstance = nullptr;
  }
}

// Coverage counts sixteenths, so 16 reads entry 15 at full alpha. Values past 32 are read as 32,
// and coverage below 1 or a buffer outside 0 to 3 gives 0.
uint32_t TZtMiniVecDraw::TableColor(int32_t buffer, int32_t coverage) const {
  if (buffer < 0 || buffer > 3 || coverage < 1) {
    return 0;
  }
  return colorTables_[buffer][std::min(coverage, 32) - 1];
}

void TZtMiniVecDraw::PackColor(int32_t slot, const TColor& color, float alphaFactor) {
  if (slot < 0 || slot > 255) {
    return;
  }
  TPackedColor packed;
  packed.FromColor(color);
  const float scaled = static_cast<float>(packed.GetAlpha()) * alphaFactor;
  const uint32_t alpha =
      scaled > 0.0f ? static_cast<uint32_t>(std::min(scaled, 255.0f)) : 0u;
  for (int32_t part = 0; part < 4; ++part) {
    partialColors_[slot][part] = WithAlpha(packed.value, alpha * kPartialAlpha[part] / 256);
  }
  // Entry i serves a coverage of i + 1 sixteenths; full coverage keeps the
  // colour's whole alpha (a cap of 255/256 would leave opaque text at 254).
  std::array<uint32_t, 32>& table = colorTables_[slotBuffer_[slot]];
  // With alpha 255, entry 7 gets 127 and entries 15 to 31 all get 255, so overlapping coverage
  // above 16 stays at the colour's alpha.
  for (uint32_t i = 0; i < 32; ++i) {
    table[i] = WithAlpha(packed.value, alpha * std::min<uint32_t>(16 * (i + 1), 256) / 256);
  }
}

bool TZtMiniVecDraw::SetEffect(float x, float y, const std::shared_ptr<TTexture>& target) {
  // Far outside any screen either way; kept small enough to stay an int.
  x = std::clamp(std::isfinite(x) ? x : 0.0f, -1.0e7f, 1.0e7f);
  y = std::clamp(std::isfinite(y) ? y : 0.0f, -1.0e7f, 1.0e7f);
  // Splits into a whole pixel and the quarter within it: x 10.6 gives origin 10 and phase 42 % 4 =
  // 2.
  originX_ = static_cast<int32_t>(x);
  originY_ = static_cast<int32_t>(y);
  originPhaseX_ = static_cast<int32_t>(4.0f * x) % 4;
  originPhaseY_ = static_cast<int32_t>(4.0f * y) % 4;
  if (!target && TRenderer::HasInstance()) {
    if (std::shared_ptr<T2dEffect> effect = TRenderer::Instance().GetDefaultEffect()) {
      effect->SetTexture(nullptr);
    }
  }
  // Switching targets first draws the batch into the old target and unlocks it. If the new target
  // fails to lock, targetPixels_ stays null and later batches for it are dropped.
  if (target != target_) {
    Flush();
    target_ = target;
    if (target_) {
      targetWidth_ = static_cast<int32_t>(target_->GetWidth());
      targetHeight_ = static_cast<int32_t>(target_->GetHeight());
      if (!target_->Lock(targetPixels_, targetPitch_, 0)) {
        targetPixels_ = nullptr;
      }
    }
  }
  return true;
}

void TZtMiniVecDraw::DrawShape(const uint8_t* outline, int32_t x, int32_t y, size_t length) {
  if (outline == nullptr) {
    return;
  }
  // x and y are in quarter pixels from the SetEffect origin. For example, x 9 with phase 2 gives
  // quarter 11, which is pixel column 2 past the origin at phase 3. Phase, scale, pens, italic and
  // rotation all go into the key, so each combination is converted once.
  const int32_t quarterX = x + originPhaseX_;
  const int32_t quarterY = y + originPhaseY_;
  const int32_t pixelX = (quarterX >> 2) + originX_;
  const int32_t pixelY = (quarterY >> 2) + originY_;
  TShapeKey key;
  key.outline = outline;
  key.phaseX = quarterX & 3;
  key.phaseY = quarterY & 3;
  key.scaleX = scaleX;
  key.scaleY = scaleY;
  key.pen0 = pens[0];
  key.pen1 = pens[1];
  key.italic = italic;
  key.cosine = cosine;
  key.sine = sine;

  TRect visible;
  const bool bounded = VisibleRect(visible);
  // A rectangle in quarters from the shape's position, cut to the rows and
  // columns the converter reaches anyway.
  struct TQuarters {
    int32_t left = kMinQuarter, top = -kMaxQuarterRow, right = kMaxQuarter, bottom = kMaxQuarterRow;
  };
  // Pixels from the shape's position, times four and clamped: a rectangle left of 100 for a shape
  // at pixel 90 gives quarter 40.
  const auto quarters = [&](const TRect& rect) {
    const auto cut = [](int32_t pixels, int32_t from, int32_t low, int32_t high) {
      return static_cast<int32_t>(std::clamp<int64_t>((int64_t{pixels} - from) * 4, low, high));
    };
    return TQuarters{cut(rect.left, pixelX, kMinQuarter, kMaxQuarter),
                     cut(rect.top, pixelY, -kMaxQuarterRow, kMaxQuarterRow),
                     cut(rect.right, pixelX, kMinQuarter, kMaxQuarter),
                     cut(rect.bottom, pixelY, -kMaxQuarterRow, kMaxQuarterRow)};
  };
  // Shapes that reach a little past the visible pixels (text scrolling
  // through a clip) are still converted whole and cached; larger ones only
  // within this band around them, and cached under that cut: shapes drawn
  // again in one place (stacked by markup) are then converted once.
  constexpr int32_t kBand = 64;
  TQuarters band;
  TShapeKey cutKey = key;
  if (bounded) {
    band = quarters(TRect(Moved(visible.left, -kBand), Moved(visible.top, -kBand),
                          Moved(visible.right, kBand), Moved(visible.bottom, kBand)));
    cutKey.cutLeft = band.left;
    cutKey.cutTop = band.top;
    cutKey.cutRight = band.right;
    cutKey.cutBottom = band.bottom;
  }
  const TCoverageRun* runs = nullptr;
  size_t count = 0;
  // The whole-shape entry is tried before the cut one; a hit on either skips conversion.
  if (!runCache_.Find(key, runs, count) && !(bounded && runCache_.Find(cutKey, runs, count))) {
    InterpretOutline(outline, length, key.phaseX, key.phaseY);
    // The shape's extent in quarters from its position.
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    for (size_t i = 0; i < edges_.size(); ++i) {
      const TEdge& edge = edges_[i];
      left = i == 0 ? std::min(edge.x0, edge.x1) : std::min({left, edge.x0, edge.x1});
      right = i == 0 ? std::max(edge.x0, edge.x1) : std::max({right, edge.x0, edge.x1});
      top = i == 0 ? edge.y0 : std::min(top, edge.y0);
      bottom = i == 0 ? edge.y1 : std::max(bottom, edge.y1);
    }
    const auto outside = [&](const TQuarters& q) {
      return right < static_cast<float>(q.left) || left >= static_cast<float>(q.right) ||
             bottom < static_cast<float>(q.top) || top >= static_cast<float>(q.bottom);
    };
    const auto inside = [&](const TQuarters& q) {
      return left >= static_cast<float>(q.left) && right < static_cast<float>(q.right) &&
             top >= static_cast<float>(q.top) && bottom < static_cast<float>(q.bottom);
    };
    TQuarters window;
    if (bounded && !edges_.empty()) {
      // Nothing is cached for a shape lying wholly off the visible area, so it is interpreted
      // again each time it is drawn.
      if (outside(quarters(visible))) {
        return;  // nothing of it shows
      }
      // A shape wholly inside the band is converted whole and cached under the plain key. One
      // reaching past the band is cut to it and cached under cutKey.
      window = inside(band) ? TQuarters() : band;
    }
    const bool whole = window.left == kMinQuarter && window.top == -kMaxQuarterRow &&
                       window.right == kMaxQuarter && window.bottom == kMaxQuarterRow;
    freshRuns_.clear();
    // window.bottom is exclusive and ScanConvert's last row is inclusive, hence the - 1.
    ScanConvert(freshRuns_, window.top, window.bottom - 1, window.left, window.right);
    runCache_.Add(whole ? key : cutKey, freshRuns_);
    runs = freshRuns_.data();
    count = freshRuns_.size();
  }
  // Runs are stored relative to the shape; here they move to the pixel position, and rows outside
  // the visible rectangle are skipped. Columns are not cut here.
  for (size_t i = 0; i < count; ++i) {
    const TCoverageRun& run = runs[i];
    const int32_t row = run.row + pixelY;
    if (bounded && (row < visible.top || row >= visible.bottom)) {
      continue;
    }
    const int32_t start = run.start + pixelX;
    const int32_t end = run.end + pixelX;
    const int32_t shown = bounded ? std::min(end, visible.right) - std::max(start, visible.left) : end - start;
    // Counts each run's visible width, and at least one pixel even for a run lying wholly beside
    // the visible columns.
    sentPixels_ += static_cast<uint64_t>(std::max(shown, 1));
    EmitRun(start, end, row, TableColor(run.buffer, run.coverage));
  }
}

// Gives the area that can show, widened by two pixels each way: the whole target when drawing into
// one, else the renderer's clip shifted by the letterbox offset. Returns false, meaning no cut,
// when there is no renderer, the clip is empty or the viewport is scaled.
bool TZtMiniVecDraw::VisibleRect(TRect& rect) const {
  // Runs land up to a pixel off their columns and row by the biases.
  constexpr int32_t kMargin = 2;
  if (target_) {
    rect = TRect(0, 0, targetWidth_, targetHeight_);
  } else if (TRenderer::HasInstance()) {
    const TRenderer& renderer = TRenderer::Instance();
    const TRect clip = renderer.GetClipRect();
    float scale = 1.0f;
    // A host that scales the picture places the clip in its own pixels.
    if (clip.Width() <= 0 || clip.Height() <= 0 || renderer.GetViewportScale(scale)) {
      return false;
    }
    const TPoint letterbox = renderer.GetLetterboxOffset();
    rect = TRect(Moved(clip.left, letterbox.x), Moved(clip.top, letterbox.y),
                 Moved(clip.right, letterbox.x), Moved(clip.bottom, letterbox.y));
  } else {
    return false;
  }
  rect = TRect(Moved(rect.left, -kMargin), Moved(rect.top, -kMargin), Moved(rect.right, kMargin),
               Moved(rect.bottom, kMargin));
  return true;
}

bool TZtMiniVecDraw::InterpretOutline(const uint8_t* outline, size_t length, int32_t phaseX,
                                      int32_t phaseY) {
  // Slot 0, which fill or stroke number 0 selects, is made transparent before any outline colour.
  edges_.clear();
  PackColor(0, TColor(0.0f, 0.0f, 0.0f, 0.0f), 1.0f);
  TOutlineState state;
  state.phaseX = phaseX;
  state.phaseY = phaseY;
  float penX = 0.0f;
  float penY = 0.0f;
  size_t at = 0;
  // Returns true on an end instruction, or on running off the length before the edge limit.
  // Returns false on an unknown or cut-off instruction, a 256th layer or colour, a slot past 255
  // or a full edge list. DrawShape ignores the result and draws whatever edges were made.
  while (at < length && !state.full) {
    const uint8_t* op = outline + at;
    const size_t size = OutlineOpLength(op[0]);
    // Unknown instructions and ones cut off by the end end the outline.
    if (size == 0 || size > length - at) {
      return false;
    }
    at += size;
    switch (op[0]) {
      case kOutlineLayer:
        if (state.layer == 255) {
          return false;
        }
        ++state.layer;
        state.layerFirstColor = state.colorCount;
        state.fill = 0;
        state.stroke = 0;
        break;
      case kOutlineFill:
      case kOutlineStroke: {
        // With five colours defined before the current layer, number 1 selects slot 6, the layer's
        // first own colour.
        const int32_t slot = op[1] == 0 ? 0 : state.layerFirstColor + op[1];
        if (slot > 255) {
          return false;
        }
        (op[0] == kOutlineFill ? state.fill : state.stroke) = slot;
        break;
      }
      case kOutlineColor:
        if (state.colorCount == 255) {
          return false;
        }
        ++state.colorCount;
        PackColor(state.colorCount, TColor(op[1] / 255.0f, op[2] / 255.0f, op[3] / 255.0f, 1.0f),
                  1.0f);
        break;
      case kOutlineMove:
        penX = ReadOutlineInt16(op + 1) / kOutlineUnit;
        penY = ReadOutlineInt16(op + 3) / kOutlineUnit;
        break;
      case kOutlineLine: {
        const float toX = ReadOutlineInt16(op + 1) / kOutlineUnit;
        const float toY = ReadOutlineInt16(op + 3) / kOutlineUnit;
        AddSegment(state, penX, penY, toX, toY);
        penX = toX;
        penY = toY;
        break;
      }
      case kOutlineCurve: {
        const float cx = ReadOutlineInt16(op + 1) / kOutlineUnit;
        const float cy = ReadOutlineInt16(op + 3) / kOutlineUnit;
        const float toX = ReadOutlineInt16(op + 5) / kOutlineUnit;
        const float toY = ReadOutlineInt16(op + 7) / kOutlineUnit;
        const float fromX = penX;
        const float fromY = penY;
        // The quadratic curve becomes three lines at t = 1/3, 2/3 and 1; the last point is taken
        // as given, so the curve ends exactly on it.
        for (int32_t step = 1; step <= 3; ++step) {
          const float t = static_cast<float>(step) / 3.0f;
          const float u = 1.0f - t;
          const float x = step == 3 ? toX : u * u * fromX + 2.0f * t * u * cx + t * t * toX;
          const float y = step == 3 ? toY : u * u * fromY + 2.0f * t * u * cy + t * t * toY;
          AddSegment(state, penX, penY, x, y);
          penX = x;
          penY = y;
        }
        break;
      }
      case kOutlineEnd:
        return true;
      default:
        return false;
    }
  }
  return !state.full;
}

void TZtMiniVecDraw::AddSegment(TOutlineState& state, float x0, float y0, float x1, float y1) {
  // A fill colour takes precedence over the stroke colour, and every segment also gets the pen
  // outlines.
  const int32_t color = state.fill != 0 ? state.fill : state.stroke;
  AddEdge(state, x0, y0, x1, y1, static_cast<uint8_t>(color), static_cast<uint8_t>(state.layer));
  AddPenStrokes(state, x0, y0, x1, y1);
}

void TZtMiniVecDraw::AddEdge(TOutlineState& state, float x0, float y0, float x1, float y1,
                             uint8_t color, uint8_t layer) {
  // At kMaxEdges, further edges are dropped and full makes InterpretOutline stop.
  if (edges_.size() >= kMaxEdges) {
    state.full = true;
    return;
  }
  float points[2][2] = {{x0, y0}, {x1, y1}};
  for (float* point : points) {
    float x = point[0];
    const float y = point[1];
    // Applied in order: shear by a third of y, scale, rotate when sine is nonzero, then add the
    // quarter phase, so the cached runs already include the phase.
    if (italic != 0) {
      x -= y / 3.0f;
    }
    x *= scaleX;
    float sy = y * scaleY;
    if (sine != 0.0f) {
      const float rx = x * cosine - sy * sine;
      sy = x * sine + sy * cosine;
      x = rx;
    }
    point[0] = x + static_cast<float>(state.phaseX);
    point[1] = sy + static_cast<float>(state.phaseY);
  }
  TEdge edge;
  // Each edge is stored top to bottom, and upward keeps the drawn direction for the pens' winding
  // count.
  edge.upward = points[0][1] > points[1][1];
  const int from = edge.upward ? 1 : 0;
  edge.x0 = points[from][0];
  edge.y0 = points[from][1];
  edge.x1 = points[1 - from][0];
  edge.y1 = points[1 - from][1];
  // Edges inside one quarter row cross no sample line and are dropped, as are edges with a
  // non-finite x.
  if (!std::isfinite(edge.x0) || !std::isfinite(edge.x1) || FloorRow(edge.y0) == FloorRow(edge.y1)) {
    return;
  }
  // Pen edges (layers 0 and 1) carry their direction as colour, and fill edges carry their slot.
  edge.color = layer >= 2 ? color : static_cast<uint8_t>(edge.upward ? 1 : 0);
  edge.layer = layer;
  edge.slope = (edge.x1 - edge.x0) / (edge.y1 - edge.y0);
  edges_.push_back(edge);
  state.highestLayer = std::max<int32_t>(state.highestLayer, layer);
}

// Draws each pen as a capsule around the segment: a half circle at the start and one at the end,
// joined by the two sides the closed polygon adds. Pens up to width 2 get 3 points per half
// circle, up to 4 get 5, and wider pens get 7.
void TZtMiniVecDraw::AddPenStrokes(TOutlineState& state, float x0, float y0, float x1, float y1) {
  // Unit half circles in steps of 90, 45 and 30 degrees.
  static const float kAngleSteps[3] = {90.0f, 45.0f, 30.0f};
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A zero-length segment takes the x axis as its direction, so its two caps make a whole circle.
  const float alongX = length > 0.0f ? dx / length : 1.0f;
  const float alongY = length > 0.0f ? dy / length : 0.0f;
  for (int32_t pen = 0; pen < 2; ++pen) {
    const float width = pens[pen];
    if (!(width > 0.0f) || scaleX == 0.0f || scaleY == 0.0f) {
      return;
    }
    const int32_t points = width > 4.0f ? 14 : width > 2.0f ? 10 : 6;
    const float step = kAngleSteps[points == 14 ? 2 : points == 10 ? 1 : 0] * 3.14159265f / 180.0f;
    // Dividing by the scale undoes AddEdge's scaling, so width 1 stays a radius of 4 quarters, one
    // pixel, at any scale.
    const float radiusX = width * 4.0f / scaleX;
    const float radiusY = width * 4.0f / scaleY;
    float polygon[14][2];
    for (int32_t i = 0; i < points; ++i) {
      const bool atStart = i < points / 2;
      const int32_t k = atStart ? i : i - points / 2;
      // Round the start from the left of the segment to its right, then the end back.
      const float angle = (atStart ? 3.14159265f / 2.0f : -3.14159265f / 2.0f) + step * k;
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      const float offsetX = c * alongX - s * alongY;
      const float offsetY = c * alongY + s * alongX;
      polygon[i][0] = (atStart ? x0 : x1) + offsetX * radiusX;
      polygon[i][1] = (atStart ? y0 : y1) + offsetY * radiusY;
    }
    for (int32_t i = 0; i < points; ++i) {
      const float* a = polygon[i];
      const float* b = polygon[(i + 1) % points];
      AddEdge(state, a[0], a[1], b[0], b[1], 0, static_cast<uint8_t>(pen));
    }
  }
}

// Edges are bucketed by first row and kept in an active list sorted by x. Each gap between
// neighbouring edges goes to the buffer of the topmost layer then inside. Every fourth quarter
// row, the buffers are swept into one pixel row of runs.
void TZtMiniVecDraw::ScanConvert(std::vector<TCoverageRun>& runs, int32_t firstRow,
                                 int32_t lastRow, int32_t leftColumn, int32_t rightColumn) {
  if (edges_.empty()) {
    return;
  }
  clipLeft_ = leftColumn;
  clipRight_ = rightColumn;
  int32_t lowest = INT_MAX;
  int32_t highest = INT_MIN;
  uint8_t highestLayer = 0;
  for (const TEdge& edge : edges_) {
    lowest = std::min(lowest, FloorRow(edge.y0));
    // An edge from y0 2.3 to y1 5.0 covers quarter rows 2, 3 and 4, so its last row is
    // FloorRow(y1) - 1.
    highest = std::max(highest, FloorRow(edge.y1) - 1);
    highestLayer = std::max(highestLayer, edge.layer);
  }
  // The row table follows the shape's real extent (cut at the row limit
  // and to the rows asked for), so tall glyphs or large scales cannot index
  // past it.
  lowest = std::max({lowest, -kMaxQuarterRow, firstRow});
  highest = std::min({highest, kMaxQuarterRow - 1, lastRow});
  if (lowest > highest) {
    return;
  }
  lowestRow_ = lowest;
  highestRow_ = highest;
  rowHeads_.assign(static_cast<size_t>(highest - lowest + 1), -1);
  for (size_t i = 0; i < edges_.size(); ++i) {
    TEdge& edge = edges_[i];
    // An edge starting above the first row joins there; its x is worked out from y0 anyway, so
    // only the joining row changes.
    const int32_t first = std::max(FloorRow(edge.y0), lowest);
    if (FloorRow(edge.y1) <= first || first > highest) {
      continue;
    }
    // One singly linked list per starting row, headed in rowHeads_ and chained through nextInRow;
    // -1 ends a list.
    edge.nextInRow = rowHeads_[first - lowest];
    rowHeads_[first - lowest] = static_cast<int32_t>(i);
  }

  std::vector<int32_t>& active = activeEdges_;
  active.clear();
  std::array<uint8_t, 256> layerSlot{};
  int32_t winding[2] = {0, 0};
  for (int32_t row = lowest; row <= highest; ++row) {
    size_t kept = 0;
    for (int32_t index : active) {
      TEdge& edge = edges_[index];
      // Edges whose last row has passed drop out, and the rest step one row along their slope.
      if (FloorRow(edge.y1) > row) {
        edge.x += edge.slope;
        active[kept++] = index;
      }
    }
    active.resize(kept);
    for (int32_t index = rowHeads_[row - lowest]; index >= 0; index = edges_[index].nextInRow) {
      TEdge& edge = edges_[index];
      // Sampled at the middle of the quarter row.
      edge.x = edge.x0 + (static_cast<float>(row) + 0.5f - edge.y0) * edge.slope;
      active.push_back(index);
    }
    // Nearly sorted from the row before: insertion sort.
    for (size_t i = 1; i < active.size(); ++i) {
      const int32_t moving = active[i];
      const float x = edges_[moving].x;
      size_t j = i;
      while (j > 0 && edges_[active[j - 1]].x > x) {
        active[j] = active[j - 1];
        --j;
      }
      active[j] = moving;
    }

    layerSlot.fill(0);
    winding[0] = winding[1] = 0;
    int32_t current = kNoSlot;
    float previousX = 0.0f;
    for (int32_t index : active) {
      const TEdge& edge = edges_[index];
      if (current != kNoSlot) {
        AddStretch(slotBuffer_[current], previousX, edge.x);
      }
      if (edge.layer < 2) {
        // Pens fill by non-zero winding, while fill layers use even-odd, with each crossing
        // switching the layer's colour on or off.
        winding[edge.layer] += edge.upward ? 1 : -1;
      } else {
        layerSlot[edge.layer] = layerSlot[edge.layer] != 0 ? 0 : edge.color;
      }
      current = kNoSlot;
      // The highest layer inside wins, so fills (layer 2 and up) cover pen strokes and pen 1
      // covers pen 0.
      for (int32_t layer = highestLayer; layer >= 0; --layer) {
        if (layer < 2) {
          if (winding[layer] != 0) {
            current = 255 - layer;
            break;
          }
        } else if (layerSlot[layer] != 0) {
          current = layerSlot[layer];
          break;
        }
      }
      previousX = edge.x;
    }
    // Quarter row 3 of each pixel row closes it: quarter rows 8 to 11 make pixel row 2, and -4 to
    // -1 make pixel row -1.
    if ((row & 3) == 3) {
      SweepBuffers(row >> 2, runs);
    }
  }
  // Sweeps a last pixel row the loop left open; buffers already swept are clean and skipped.
  SweepBuffers(highest >> 2, runs);
}

// Adds a span to a buffer's difference row, whose prefix sum later gives each pixel column its
// quarters. Example: from 5 to 14 writes +3, +1, -2 and -2 at pixel columns 1 to 4 past
// kCoverageOrigin. These sum to 3, 4 and 2 for quarters 5-7, 8-11 and 12-13.
void TZtMiniVecDraw::AddStretch(int32_t buffer, float fromX, float toX) {
  // Cut to the conversion window's columns; an empty or reversed span adds nothing.
  const int32_t from = std::max(QuarterColumn(fromX), clipLeft_);
  const int32_t to = std::min(QuarterColumn(toX), clipRight_);
  if (from >= to) {
    return;
  }
  const int32_t fromColumn = (from >> 2) + kCoverageOrigin;
  const int32_t toColumn = (to >> 2) + kCoverageOrigin;
  const int32_t fromPhase = from & 3;
  const int32_t toPhase = to & 3;
  std::array<int16_t, kCoverageColumns + 1>& row = coverage_[buffer];
  row[fromColumn] = static_cast<int16_t>(row[fromColumn] + 4 - fromPhase);
  row[fromColumn + 1] = static_cast<int16_t>(row[fromColumn + 1] + fromPhase);
  row[toColumn] = static_cast<int16_t>(row[toColumn] - (4 - toPhase));
  row[toColumn + 1] = static_cast<int16_t>(row[toColumn + 1] - toPhase);
  lowColumn_[buffer] = std::min(lowColumn_[buffer], fromColumn);
  highColumn_[buffer] = std::max(highColumn_[buffer], toColumn + 1);
  dirty_[buffer] = true;
}

// A running sum gives each column's coverage over the four quarter rows, 16 for a full pixel, and
// columns of equal coverage join into one run. The row is zeroed as it is read, so the next pixel
// row starts clean.
void TZtMiniVecDraw::SweepBuffers(int32_t pixelRow, std::vector<TCoverageRun>& runs) {
  for (int32_t buffer = 0; buffer < 4; ++buffer) {
    if (!dirty_[buffer]) {
      continue;
    }
    std::array<int16_t, kCoverageColumns + 1>& row = coverage_[buffer];
    int32_t sum = 0;
    int32_t runCoverage = 0;
    int32_t runStart = 0;
    const auto finish = [&](int32_t end) {
      if (runCoverage > 0) {
        TCoverageRun run;
        run.start = static_cast<int16_t>(runStart - kCoverageOrigin);
        run.end = static_cast<int16_t>(end - kCoverageOrigin);
        run.row = static_cast<int16_t>(pixelRow);
        // Overlapping spans can pass 16, and the colour tables end at 32.
        run.coverage = static_cast<uint8_t>(std::min(runCoverage, 32));
        run.buffer = static_cast<uint8_t>(buffer);
        runs.push_back(run);
      }
    };
    for (int32_t column = lowColumn_[buffer]; column <= highColumn_[buffer]; ++column) {
      sum += row[column];
      row[column] = 0;
      const int32_t coverage = std::max(sum, 0);
      if (coverage != runCoverage) {
        finish(column);
        runStart = column;
        runCoverage = coverage;
      }
    }
    finish(highColumn_[buffer] + 1);
    lowColumn_[buffer] = INT_MAX;
    highColumn_[buffer] = INT_MIN;
    dirty_[buffer] = false;
  }
}

// Queues a run as one line whose ends are moved by the calibrated biases, so the rasteriser lights
// pixels start to end - 1 of the row. A full batch is drawn at once.
void TZtMiniVecDraw::EmitRun(int32_t start, int32_t end, int32_t row, uint32_t color) {
  TTransformedVertex* pair = &vertices_[batchCount_];
  pair[0].x = static_cast<float>(start) + startBias_;
  pair[1].x = static_cast<float>(end) + endBias_;
  pair[0].y = pair[1].y = static_cast<float>(row) + rowBias_;
  pair[0].color = pair[1].color = color;
  batchCount_ += 2;
  if (batchCount_ >= batchCapacity_) {
    DrawBatch();
  }
}

void TZtMiniVecDraw::DrawBatch() {
  if (batchCount_ == 0) {
    return;
  }
  if (target_) {
    if (targetPixels_ != nullptr) {
      WriteBatchToTarget();
    }
  } else if (TRenderer::HasInstance()) {
    TRenderer::Instance().DrawVertices(kLineList,
                                       TVertexSet::MakeKind3(vertices_.data(), batchCount_));
  }
  batchCount_ = 0;
}

// Takes the biases back off to recover pixel columns, cuts the run to the target and then writes
// it: copied, accumulated, or blended over the pixel's colour while keeping the pixel's alpha.
void TZtMiniVecDraw::WriteBatchToTarget() {
  for (int32_t i = 0; i + 1 < batchCount_; i += 2) {
    const TTransformedVertex& first = vertices_[i];
    const uint32_t color = first.color;
    const uint32_t alpha = color >> 24;
    // A transparent run adds nothing; the runs after it still count.
    if (accumulateOnTarget && alpha == 0) {
      continue;
    }
    const int32_t y = RoundToInt(first.y - rowBias_);
    if (y < 0 || y >= targetHeight_) {
      continue;
    }
    const int32_t from = std::max(RoundToInt(first.x - startBias_), 0);
    const int32_t to = std::min(RoundToInt(vertices_[i + 1].x - endBias_), targetWidth_);
    // The pitch counts pixels, since it steps a uint32_t pointer.
    uint32_t* line = targetPixels_ + static_cast<ptrdiff_t>(y) * targetPitch_;
    for (int32_t x = from; x < to; ++x) {
      uint32_t& pixel = line[x];
      if (copyToTarget) {
        pixel = color;
        continue;
      }
      const uint32_t stored = pixel >> 24;
      uint32_t result = 0;
      if (accumulateOnTarget) {
        // Colours are averaged by alpha and the alphas add: red 200 at alpha 100 over red 50 at
        // alpha 50 gives red 150 at alpha 150.
        const uint32_t total = alpha + stored;
        for (int32_t shift = 0; shift < 24; shift += 8) {
          const uint32_t src = (color >> shift) & 0xFFu;
          const uint32_t dst = (pixel >> shift) & 0xFFu;
          result |= ((src * alpha + dst * stored) / total) << shift;
        }
        result |= std::min<uint32_t>(total, 255) << 24;
      } else {
        for (int32_t shift = 0; shift < 24; shift += 8) {
          const uint32_t src = (color >> shift) & 0xFFu;
          const uint32_t dst = (pixel >> shift) & 0xFFu;
          result |= ((src * alpha + dst * (255 - alpha)) / 255) << shift;
        }
        result |= stored << 24;
      }
      pixel = result;
    }
  }
}

// After this, drawing goes to the renderer until SetEffect names a target again.
void TZtMiniVecDraw::Flush() {
  DrawBatch();
  if (target_) {
    if (targetPixels_ != nullptr) {
      target_->Unlock();
    }
    target_.reset();
    targetPixels_ = nullptr;
  }
}

void TZtMiniVecDraw::CalibrateText() {
  RunCalibration();
  TRect screen;
  if (TRenderer::HasInstance() && gScreenRectSource && gScreenRectSource(screen)) {
    TRenderer::Instance().FillRect(screen, TColor(0.0f, 0.0f, 0.0f, 0.0f), nullptr);
  }
}

// Draws 128 cells, each with its own biases, made of a one-pixel run and a second run one pixel
// right and down. It reads the target back and sets the biases to the middle of those that lit
// exactly the two intended pixels. Without a render target or a free draw block, the biases are
// left as they are.
void TZtMiniVecDraw::RunCalibration() {
  calibrationEnabled_ = true;
  std::shared_ptr<TTexture> texture;
  if (TRenderer::HasInstance()) {
    texture = TTexture::CreateTarget(kCalibrationWidth, kCalibrationHeight, true, kTextureRenderTarget);
  }
  if (!texture) {
    calibrationEnabled_ = false;
    return;
  }
  Flush();
  TRenderer& renderer = TRenderer::Instance();
  const TRect whole(0, 0, kCalibrationWidth, kCalibrationHeight);
  const auto setBiases = [this](int32_t cell) {
    // Cell bits choose the biases: bits 3-4 give the start bias from -1 to -0.25, bits 0-2 the end
    // bias from -1 to 0.75, and cell / 32 the row bias from 0 to 0.75. Cell 45 gives -0.75, 0.25
    // and 0.25.
    startBias_ = static_cast<float>((cell >> 3) & 3) / 4.0f - 1.0f;
    endBias_ = static_cast<float>(cell & 7) / 4.0f - 1.0f;
    rowBias_ = static_cast<float>(cell / 32) / 4.0f;
  };
  renderer.PushViewport(whole);
  renderer.PushClipRect(whole);
  // Inside another draw block the target cannot be drawn: nothing could be
  // measured, so the biases stay as they are.
  if (!renderer.BeginRenderTarget(texture)) {
    renderer.PopClipRect();
    renderer.PopViewport();
    calibrationEnabled_ = false;
    return;
  }
  // The probed rows 0 to 3 start opaque black, so a pixel no line touched reads 0 in its colour
  // bits.
  renderer.FillRect(TRect(0, 0, kCalibrationWidth, 4), TColor(0.0f, 0.0f, 0.0f, 1.0f), nullptr);
  {
    T2dDrawScope scope;
    PackColor(0, TColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    SetEffect(0.0f, 0.0f, nullptr);
    const uint32_t white = TableColor(slotBuffer_[0], 16);
    for (int32_t cell = 0; cell < kCalibrationCells; ++cell) {
      setBiases(cell);
      // Quarter columns 4 + 16 cell .. 7 + 16 cell on quarter row 4, and
      // one pixel right and down on quarter row 8.
      EmitRun(1 + 4 * cell, 2 + 4 * cell, 1, white);
      EmitRun(2 + 4 * cell, 3 + 4 * cell, 2, white);
    }
    // Flushed inside the render target block, so the lines land in the texture.
    Flush();
  }
  renderer.EndRenderTarget();
  renderer.PopClipRect();
  renderer.PopViewport();

  const bool debug = IsEnabled("debugtextcalibration");
  if (debug) {
    LogWrite("TEXT CALIBRATION pass 1");
  }
  // The successful cells of the best brightness; every bias is then set
  // to the middle of the range they span. The first of them lies on the
  // edge of the range, where a run's end falls exactly on a pixel boundary
  // and the driver may round it either way from one run to the next.
  std::vector<int32_t> winners;
  uint32_t bestSum = 0;
  int32_t blank = 0;
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (texture->Lock(pixels, pitch, 1)) {
    for (int32_t cell = 0; cell < kCalibrationCells; ++cell) {
      setBiases(cell);
      const int32_t p = 1 + 4 * cell;
      static const int32_t kProbe[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {0, 0},
                                           {0, 2}, {1, 2}, {2, 2}, {1, 3}};
      uint32_t value[8];
      bool lit[8];
      bool any = false;
      for (int32_t k = 0; k < 8; ++k) {
        // Only the colour bits count, so the target's alpha cannot make a pixel look lit.
        value[k] = pixels[(kProbe[k][1]) * pitch + p + kProbe[k][0]] & 0x00FFFFFFu;
        lit[k] = value[k] != 0;
        any = any || lit[k];
      }
      if (debug) {
        LogWrite(TString::Format(
            "TEXT CALIBRATION PIXELS x1: %f x2: %f y: %f: %08x %08x %08x %08x %08x %08x %08x %08x",
            startBias_, endBias_, rowBias_, value[0], value[1], value[2], value[3], value[4],
            value[5], value[6], value[7]));
      }
      if (!any) {
        ++blank;
        continue;
      }
      // Only the pixel of each run lit: index 1 is (p, 1), index 5 (p+1, 2).
      const bool exact = lit[1] && lit[5] && !lit[0] && !lit[2] && !lit[3] && !lit[4] &&
                         !lit[6] && !lit[7];
      if (!exact) {
        continue;
      }
      if (debug) {
        LogWrite(TString::Format("TEXT CALIBRATION SUCCESS: %f %f %f", startBias_, endBias_,
                                 rowBias_));
      }
      const uint32_t sum = value[1] + value[5];
      // A brighter exact cell replaces all winners so far, and cells of equal brightness join
      // them.
      if (winners.empty() || sum > bestSum) {
        winners.clear();
        bestSum = sum;
      }
      if (sum == bestSum) {
        winners.push_back(cell);
      }
    }
    texture->Unlock();
  }

  if (!winners.empty()) {
    float low[3] = {0.0f, 0.0f, 0.0f};
    float high[3] = {0.0f, 0.0f, 0.0f};
    // Finds, per axis, the lowest and highest bias among the winners; start biases of -0.75 and
    // -0.25 give -0.5.
    for (size_t i = 0; i < winners.size(); ++i) {
      setBiases(winners[i]);
      const float biases[3] = {startBias_, endBias_, rowBias_};
      for (int32_t axis = 0; axis < 3; ++axis) {
        low[axis] = i == 0 ? biases[axis] : std::min(low[axis], biases[axis]);
        high[axis] = i == 0 ? biases[axis] : std::max(high[axis], biases[axis]);
      }
    }
    startBias_ = (low[0] + high[0]) / 2.0f;
    endBias_ = (low[1] + high[1]) / 2.0f;
    rowBias_ = (low[2] + high[2]) / 2.0f;
    if (debug) {
      LogWrite(TString::Format("TEXT CALIBRATION CHOSEN: %f %f %f", startBias_, endBias_, rowBias_));
    }
    return;
  }
  startBias_ = -0.75f;
  endBias_ = -0.75f;
  rowBias_ = 0.25f;
  // With more than 75 of 128 cells blank, calibration runs once more with small batches; the
  // changed capacity stops a third run.
  if (blank > 75 && batchCapacity_ != kSmallBatchVertices) {
    // Some drivers drop lines from long line lists: retry with short batches.
    calibrationEnabled_ = false;
    batchCapacity_ = kSmallBatchVertices;
    RunCalibration();
  }
}

}  // namespace RE50
