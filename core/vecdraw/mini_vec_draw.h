#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/math_types.h"
#include "core/render/vertex_set.h"
#include "core/vecdraw/run_cache.h"

namespace RE50 {

class TTexture;

// Draws vector outlines (glyphs of the vector fonts and other shapes in the
// same byte code) with its own anti-aliasing scanline rasterizer: edges are
// scan-converted at four sub-rows per pixel row and quarter-pixel
// precision, the coverage of each pixel (16 levels) becomes runs of
// constant colour, and every run is drawn as one horizontal line through the
// renderer, or written into the pixels of a locked texture (the software
// path). Runs of each shape are cached, so drawing a glyph again at the same
// sub-pixel phase, scale and style only replays them. Because drivers place
// lines differently, the instance measures where its lines land once it is
// made and after every device reset (CalibrateText). A shape wholly outside
// the target (or, on the screen, the clip rectangle) is not scan converted,
// and one cut by it only in the part that shows (cached under its cut, so
// that shapes drawn again in one place are converted once), so a huge shape
// costs the pixels it covers there and no more.
//
// Use: set the style fields, SetEffect (origin and target), DrawShape per
// shape, Flush at the end. Main thread only, inside the renderer's draw
// blocks when drawing to the screen.
class TZtMiniVecDraw {
 public:
  static constexpr int32_t kBatchVertices = 256;
  static constexpr int32_t kSmallBatchVertices = 64;
  static constexpr int32_t kCoverageColumns = 3200;
  static constexpr int32_t kCoverageOrigin = 1600;
  // Shapes reach at most this many pixel rows above and below their
  // position; taller parts are cut off instead of growing the row table.
  static constexpr int32_t kMaxPixelRows = 16384;
  static constexpr size_t kMaxEdges = size_t{1} << 20;

  // The instance, made (and calibrated) on first use.
  static TZtMiniVecDraw& Instance();
  static bool HasInstance();
  static void DestroyInstance();
  // Forgets every cached shape of the instance, if there is one (a font
  // freeing its outlines calls it).
  static void ForgetCachedShapes();
  // Where the root window lies: calibration ends by clearing it, because
  // the device may have shown the test runs.
  static void SetScreenRectSource(std::function<bool(TRect&)> source);

  TZtMiniVecDraw(const TZtMiniVecDraw&) = delete;
  TZtMiniVecDraw& operator=(const TZtMiniVecDraw&) = delete;

  // Style, set directly by the caller before drawing.
  float scaleX = 1.0f;  // outline units to quarter pixels
  float scaleY = 1.0f;
  float cosine = 1.0f;  // rotation, applied when the sine is not 0
  float sine = 0.0f;
  float pens[2] = {0.0f, 0.0f};  // widths in pixels; 0 is off, pen 1 needs pen 0
  uint8_t italic = 0;
  bool copyToTarget = false;       // target pixels become the run colour
  bool accumulateOnTarget = false;  // target alpha adds up

  // Colour slot: its partial colours and the colour table of its coverage
  // buffer. Slots 255 and 254 are the pens, slot 1 the text.
  void PackColor(int32_t slot, const TColor& color, float alphaFactor);
  // The origin (x, y in pixels) and the target: none draws to the screen
  // untextured, a texture is locked and written by the runs. Returns true.
  bool SetEffect(float x, float y, const std::shared_ptr<TTexture>& target);
  // Draws an outline at (x, y) quarter pixels from the origin. An outline
  // from a checked source gives its length; unknown opcodes end it anyway.
  void DrawShape(const uint8_t* outline, int32_t x, int32_t y, size_t length = SIZE_MAX);
  // Draws the pending runs; a target is unlocked and forgotten.
  void Flush();

  // Measures the biases of line starts, ends and rows on the device.
  void CalibrateText();

  // Inspection.
  float StartBias() const { return startBias_; }
  float EndBias() const { return endBias_; }
  float RowBias() const { return rowBias_; }
  int32_t BatchCapacity() const { return batchCapacity_; }
  bool IsCalibrated() const { return calibrationEnabled_; }
  // Pixels of the runs sent so far (at least one a run, cut to the visible
  // columns): what drawing has cost, for a caller that bounds it.
  uint64_t SentPixels() const { return sentPixels_; }
  const TRunCache& RunCache() const { return runCache_; }
  TRunCache& RunCache() { return runCache_; }
  uint32_t TableColor(int32_t buffer, int32_t coverage) const;
  uint32_t PartialColor(int32_t slot, int32_t part) const { return partialColors_[slot][part]; }

 private:
  struct TEdge {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    int32_t nextInRow = -1;
    float x = 0.0f;
    float slope = 0.0f;
    uint8_t color = 0;
    uint8_t layer = 0;
    bool upward = false;
  };
  struct TOutlineState;

  TZtMiniVecDraw();
  ~TZtMiniVecDraw();

  bool InterpretOutline(const uint8_t* outline, size_t length, int32_t phaseX, int32_t phaseY);
  void AddEdge(TOutlineState& state, float x0, float y0, float x1, float y1, uint8_t color,
               uint8_t layer);
  void AddSegment(TOutlineState& state, float x0, float y0, float x1, float y1);
  void AddPenStrokes(TOutlineState& state, float x0, float y0, float x1, float y1);
  // The pixels the runs can land on, widened by a margin for the line
  // biases: the target's, or the clip rectangle on the screen. False when
  // nothing known bounds them.
  bool VisibleRect(TRect& rect) const;
  // Scan converts the edges in quarter rows first..last (cut to the row
  // limit) and quarter columns left..right relative to the shape.
  void ScanConvert(std::vector<TCoverageRun>& runs, int32_t firstRow, int32_t lastRow,
                   int32_t leftColumn, int32_t rightColumn);
  void AddStretch(int32_t buffer, float fromX, float toX);
  void SweepBuffers(int32_t pixelRow, std::vector<TCoverageRun>& runs);
  void EmitRun(int32_t start, int32_t end, int32_t row, uint32_t color);
  void DrawBatch();
  void WriteBatchToTarget();
  void RunCalibration();

  int32_t batchCapacity_ = kBatchVertices;
  std::array<TTransformedVertex, kBatchVertices> vertices_{};
  int32_t batchCount_ = 0;
  std::array<std::array<uint32_t, 4>, 256> partialColors_{};
  std::vector<TEdge> edges_;
  // Scratch kept between shapes so that rasterizing allocates nothing.
  std::vector<int32_t> activeEdges_;
  std::vector<TCoverageRun> freshRuns_;
  std::vector<int32_t> rowHeads_;
  int32_t clipLeft_ = 0;  // quarter columns a stretch is cut to
  int32_t clipRight_ = 0;
  int32_t lowestRow_ = 0;
  int32_t highestRow_ = 0;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  int32_t originPhaseX_ = 0;
  int32_t originPhaseY_ = 0;
  // Coverage differences per column; wider than bytes so that many thin
  // stretches ending in one column cannot wrap.
  std::array<std::array<int16_t, kCoverageColumns + 1>, 4> coverage_{};
  std::array<int32_t, 4> lowColumn_{};
  std::array<int32_t, 4> highColumn_{};
  std::array<bool, 4> dirty_{};
  std::array<std::array<uint32_t, 32>, 4> colorTables_{};
  std::array<uint8_t, 256> slotBuffer_{};
  TRunCache runCache_;
  uint64_t sentPixels_ = 0;
  bool calibrationEnabled_ = false;
  float startBias_ = 0.25f;
  float endBias_ = 0.25f;
  float rowBias_ = 0.25f;
  std::shared_ptr<TTexture> target_;
  uint32_t* targetPixels_ = nullptr;
  int32_t targetWidth_ = 0;
  int32_t targetHeight_ = 0;
  int32_t targetPitch_ = 0;
};

}  // namespace RE50
