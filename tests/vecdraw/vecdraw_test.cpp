#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "core/vecdraw/mini_vec_font.h"
#include "core/vecdraw/builtin_font.h"
#include "tests/render/render_fixture.h"
#include "tests/vecdraw/outline_builder.h"

namespace RE50 {
namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;

// The drawer on the renderer's recording device; shapes go into textures
// that keep their pixels (the software path), so every pixel can be read.
class VecDrawTest : public RecordingRendererTest {
 protected:
  void SetUp() override {
    RecordingRendererTest::SetUp();
    drawer = &TZtMiniVecDraw::Instance();
    drawer->PackColor(1, TColor(0, 0, 1, 1), 1.0f);
    drawer->PackColor(255, TColor(1, 0, 0, 1), 1.0f);
    drawer->PackColor(254, TColor(0, 1, 0, 1), 1.0f);
    drawer->copyToTarget = true;
  }
  void TearDown() override {
    TZtMiniVecDraw::DestroyInstance();
    RecordingRendererTest::TearDown();
  }

  static std::shared_ptr<TTexture> Target(uint32_t width, uint32_t height) {
    return TTexture::CreateTarget(width, height, true, kTextureKeepPixels);
  }
  // Pixels row by row, width per row.
  static std::vector<uint32_t> Pixels(TTexture& texture) {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    std::vector<uint32_t> out;
    if (!texture.Lock(pixels, pitch, 1)) {
      ADD_FAILURE() << "lock failed";
      return out;
    }
    for (uint32_t y = 0; y < texture.GetHeight(); ++y) {
      out.insert(out.end(), pixels + y * pitch, pixels + y * pitch + texture.GetWidth());
    }
    texture.Unlock();
    return out;
  }
  static void Fill(TTexture& texture, uint32_t value) {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture.Lock(pixels, pitch, 0));
    for (uint32_t y = 0; y < texture.GetHeight(); ++y) {
      std::fill(pixels + y * pitch, pixels + y * pitch + texture.GetWidth(), value);
    }
    texture.Unlock();
  }
  // Draws one outline at quarter position (x, y) into the target.
  void Draw(const std::shared_ptr<TTexture>& target, const std::vector<uint8_t>& outline,
            int32_t x, int32_t y) {
    drawer->SetEffect(0, 0, target);
    drawer->DrawShape(outline.data(), x, y, outline.size());
    drawer->Flush();
  }
  void SetScale(float scale) {
    drawer->scaleX = scale;
    drawer->scaleY = scale;
  }

  TZtMiniVecDraw* drawer = nullptr;
};

// The bounding box of the pixels that are not zero: left, top, right, bottom (exclusive).
TRect LitBox(const std::vector<uint32_t>& pixels, int32_t width) {
  TRect box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] != 0) {
      const int32_t x = static_cast<int32_t>(i) % width;
      const int32_t y = static_cast<int32_t>(i) / width;
      box = TRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                  std::max(box.bottom, y + 1));
    }
  }
  return box;
}

TEST_F(VecDrawTest, UnitSquareAtScale512FillsA128PixelBlockAtFullCoverage) {
  SetScale(512);
  const std::vector<uint8_t> square = UnitSquare();
  auto target = Target(160, 160);
  Draw(target, square, 16 * 4, 8 * 4);
  const std::vector<uint32_t> pixels = Pixels(*target);
  EXPECT_EQ(drawer->TableColor(3, 16), kBlue);
  const TRect box = LitBox(pixels, 160);
  EXPECT_EQ(box.left, 16);
  EXPECT_EQ(box.top, 8);
  EXPECT_EQ(box.right, 16 + 128);
  EXPECT_EQ(box.bottom, 8 + 128);
  for (int32_t y = 8; y < 136; ++y) {
    for (int32_t x = 16; x < 144; ++x) {
      ASSERT_EQ(pixels[y * 160 + x], kBlue) << x << "," << y;
    }
  }
  // One run per pixel row.
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 1u);
  EXPECT_EQ(drawer->RunCache().RunCount(), 128u);
}

TEST_F(VecDrawTest, SquareAtHalfPixelPhaseGivesHalfCoverageEdges) {
  SetScale(16);  // four pixels a side
  auto target = Target(16, 16);
  drawer->copyToTarget = true;
  Draw(target, UnitSquare(), 4 + 2, 4);  // half a pixel to the right
  const std::vector<uint32_t> pixels = Pixels(*target);
  EXPECT_EQ(pixels[2 * 16 + 1], drawer->TableColor(3, 8));
  EXPECT_EQ(pixels[2 * 16 + 2], drawer->TableColor(3, 16));
  EXPECT_EQ(pixels[2 * 16 + 5], drawer->TableColor(3, 8));
  EXPECT_EQ(pixels[2 * 16 + 6], 0u);
}

TEST_F(VecDrawTest, EdgeWithinOneQuarterRowAddsNothing) {
  SetScale(4);  // one pixel per unit
  // A sliver whose corners all lie in quarter row 0.
  const std::vector<uint8_t> sliver =
      TOutlineBuilder().Layer().Fill(1).Move(0, 0).Line(8, 0.1f).Line(0, 0.2f).Line(0, 0).End().bytes;
  auto target = Target(16, 16);
  Draw(target, sliver, 8, 8);
  EXPECT_EQ(LitBox(Pixels(*target), 16).left, INT32_MAX);
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 1u);
  EXPECT_EQ(drawer->RunCache().RunCount(), 0u);

  // Added to a square, the sliver changes nothing.
  const std::vector<uint8_t> square = TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 3, 3).End().bytes;
  std::vector<uint8_t> both = TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 3, 3).Move(0, 0)
                                  .Line(8, 0.1f).Line(0, 0.2f).Line(0, 0).End().bytes;
  auto alone = Target(16, 16);
  auto together = Target(16, 16);
  Draw(alone, square, 8, 8);
  Draw(together, both, 8, 8);
  EXPECT_EQ(Pixels(*alone), Pixels(*together));
}

TEST_F(VecDrawTest, WholePixelMovesReplayTheCacheAndQuarterMovesRasterizeAgain) {
  SetScale(32);
  const std::vector<uint8_t> shape =
      TOutlineBuilder().Layer().Fill(1).Move(0, 0).Curve(1, 0, 1, 1).Line(0, 1).Line(0, 0).End().bytes;
  auto first = Target(32, 32);
  auto moved = Target(32, 32);
  Draw(first, shape, 4, 4);
  const size_t runs = drawer->RunCache().RunCount();
  Draw(moved, shape, 4 + 3 * 4, 4 + 2 * 4);
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 1u);
  EXPECT_EQ(drawer->RunCache().RunCount(), runs);
  const std::vector<uint32_t> a = Pixels(*first);
  const std::vector<uint32_t> b = Pixels(*moved);
  for (int32_t y = 0; y + 2 < 32; ++y) {
    for (int32_t x = 0; x + 3 < 32; ++x) {
      ASSERT_EQ(a[y * 32 + x], b[(y + 2) * 32 + x + 3]) << x << "," << y;
    }
  }
  Draw(moved, shape, 5, 4);
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 2u);
  // A style change is a new shape too.
  drawer->italic = 1;
  Draw(moved, shape, 5, 4);
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 3u);
}

TEST_F(VecDrawTest, PenMakesACapsuleBehindTheFill) {
  SetScale(4);  // one pixel per unit
  drawer->pens[0] = 2.0f;
  const std::vector<uint8_t> line =
      TOutlineBuilder().Layer().Fill(1).Move(4, 8).Line(14, 8).End().bytes;
  auto target = Target(24, 16);
  Draw(target, line, 0, 0);
  std::vector<uint32_t> pixels = Pixels(*target);
  // Radius 2 around the segment from (4, 8) to (14, 8).
  const TRect box = LitBox(pixels, 24);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 16);
  EXPECT_EQ(box.top, 6);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(pixels[7 * 24 + 9], kRed);
  EXPECT_EQ(pixels[8 * 24 + 9], kRed);

  // A filled box over the middle of the line shows the fill colour.
  const std::vector<uint8_t> both = TOutlineBuilder().Layer().Fill(1).Move(4, 8).Line(14, 8)
                                        .Rect(7, 5, 11, 11).End().bytes;
  auto covered = Target(24, 16);
  Draw(covered, both, 0, 0);
  pixels = Pixels(*covered);
  EXPECT_EQ(pixels[8 * 24 + 9], kBlue);
  EXPECT_EQ(pixels[8 * 24 + 13], kRed);
  // Pen 1 is drawn only together with pen 0.
  drawer->pens[0] = 0.0f;
  drawer->pens[1] = 3.0f;
  auto noPen = Target(24, 16);
  Draw(noPen, line, 0, 0);
  EXPECT_EQ(LitBox(Pixels(*noPen), 24).left, INT32_MAX);
}

TEST_F(VecDrawTest, CalibrationWithEveryCellBlankFallsBackToShortBatches) {
  // The recording device reads back nothing but black.
  EXPECT_FLOAT_EQ(drawer->StartBias(), -0.75f);
  EXPECT_FLOAT_EQ(drawer->EndBias(), -0.75f);
  EXPECT_FLOAT_EQ(drawer->RowBias(), 0.25f);
  EXPECT_EQ(drawer->BatchCapacity(), TZtMiniVecDraw::kSmallBatchVertices);
}

TEST_F(VecDrawTest, ScreenRunsGoToTheRendererAsLineLists) {
  SetScale(512);
  const std::vector<uint8_t> square = UnitSquare();
  ASSERT_TRUE(Renderer().BeginDraw());
  {
    T2dDrawScope scope;
    device.ClearCalls();
    drawer->SetEffect(10.0f, 20.0f, nullptr);
    drawer->DrawShape(square.data(), 0, 0, square.size());
    drawer->Flush();
  }
  Renderer().EndDraw(false);
  int32_t vertices = 0;
  bool firstSeen = false;
  for (const TRecordedDraw& draw : device.Draws()) {
    ASSERT_EQ(draw.type, kPrimLineList);
    ASSERT_EQ(draw.stride, sizeof(TTransformedVertex));
    ASSERT_LE(draw.vertexCount, static_cast<uint32_t>(drawer->BatchCapacity()));
    vertices += static_cast<int32_t>(draw.vertexCount);
    if (!firstSeen) {
      TTransformedVertex pair[2];
      std::memcpy(pair, draw.vertices.data(), sizeof pair);
      // The first row's run: columns [10, 138) on row 20, moved by the biases.
      EXPECT_FLOAT_EQ(pair[0].x, 10 + drawer->StartBias());
      EXPECT_FLOAT_EQ(pair[1].x, 138 + drawer->EndBias());
      EXPECT_FLOAT_EQ(pair[0].y, 20 + drawer->RowBias());
      EXPECT_EQ(pair[0].color, kBlue);
      firstSeen = true;
    }
  }
  EXPECT_EQ(vertices, 2 * 128);
}

// On the screen the clip rectangle bounds what is scan converted: a shape
// wholly outside it is not converted (nor cached), one far larger than it
// only in the rows and columns near it (cached under that cut), and one
// that reaches a little past it whole and cached, as before.
TEST_F(VecDrawTest, ShapesAreConvertedOnlyWhereTheClipShowsThem) {
  const std::vector<uint8_t> square = UnitSquare();
  struct TCase {
    const char* label;
    float pixels;    // the square's side
    int32_t x, y;    // its pixel position
    int32_t rows;    // rows of runs sent
    size_t cached;   // shapes in the run cache after
  } cases[] = {
      {"left of the clip", 128, -300, 10, 0, 0},
      {"below the clip", 128, 10, 120, 0, 0},
      {"100,000 pixels wide and high", 100000, -1000, -1000, 54, 1},
      {"a little past the clip", 32, -10, 30, 22, 1},  // rows 30 to 51 sent
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    drawer->RunCache().Clear();
    SetScale(c.pixels * 4);
    ASSERT_TRUE(Renderer().BeginDraw());
    Renderer().PushClipRect(TRect(0, 0, 100, 50));
    {
      T2dDrawScope scope;
      device.ClearCalls();
      drawer->SetEffect(0.0f, 0.0f, nullptr);
      drawer->DrawShape(square.data(), c.x * 4, c.y * 4, square.size());
      drawer->Flush();
    }
    Renderer().PopClipRect();
    Renderer().EndDraw(false);
    int32_t rows = 0;
    for (const TRecordedDraw& draw : device.Draws()) {
      std::vector<TTransformedVertex> pairs(draw.vertexCount);
      std::memcpy(pairs.data(), draw.vertices.data(), pairs.size() * sizeof(TTransformedVertex));
      for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        ++rows;
        if (c.pixels > 1000) {  // cut to the clip and its band
          EXPECT_GE(pairs[i].y, -2.0f);
          EXPECT_LT(pairs[i].y, 52.0f);
          EXPECT_GE(pairs[i].x, -67.0f);
          EXPECT_LE(pairs[i + 1].x, 167.0f);
        }
      }
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(drawer->RunCache().ShapeCount(), c.cached);
  }
}

// A glyph cut by a small target draws there the pixels it draws on a target
// that holds it whole. Its part is cached under its cut: drawn again in the
// same place it is replayed, while the whole glyph is converted whole.
TEST_F(VecDrawTest, AGlyphCutByTheTargetDrawsTheSamePixelsThere) {
  TMiniVecFont font;
  ASSERT_TRUE(font.Load(std::vector<uint8_t>(BuiltinFontData(), BuiltinFontData() + BuiltinFontSize())));
  const int32_t glyph = font.FindGlyph('A');
  SetScale(64);  // some 200 pixels high
  drawer->copyToTarget = false;
  auto cut = Target(48, 48);
  auto cutAgain = Target(48, 48);
  auto whole = Target(400, 400);
  const auto draw = [&](const std::shared_ptr<TTexture>& target, int32_t offset) {
    drawer->SetEffect(static_cast<float>(offset), static_cast<float>(offset), target);
    drawer->DrawShape(font.GlyphData(glyph), 4 * 100 + 1, 4 * 300 + 2, font.GlyphDataLength(glyph));
    drawer->Flush();
  };
  draw(cut, -120);
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 1u);
  const size_t cutRuns = drawer->RunCache().RunCount();
  draw(cutAgain, -120);
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 1u);
  EXPECT_EQ(drawer->RunCache().RunCount(), cutRuns);
  draw(whole, 0);
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 2u);
  EXPECT_GT(drawer->RunCache().RunCount(), 2 * cutRuns);  // the whole glyph's runs, not the part's
  const std::vector<uint32_t> wholePixels = Pixels(*whole);
  const std::vector<uint32_t> cutPixels = Pixels(*cut);
  EXPECT_TRUE(Pixels(*cutAgain) == cutPixels);
  int32_t lit = 0;
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 48; ++x) {
      const uint32_t pixel = cutPixels[static_cast<size_t>(y * 48 + x)];
      ASSERT_EQ(pixel, wholePixels[static_cast<size_t>((y + 120) * 400 + x + 120)]) << x << "," << y;
      lit += pixel != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 100);  // the window crosses the glyph's strokes
}

// Byte code that must stop, and what is drawn of it: only the square before
// the fault.
TEST_F(VecDrawTest, MalformedOutlinesStopAtTheFault) {
  SetScale(16);
  std::vector<uint8_t> manyColors = TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 1, 1).bytes;
  for (int i = 0; i < 256; ++i) {
    TOutlineBuilder more;
    more.Color(0, 0, 255);
    manyColors.insert(manyColors.end(), more.bytes.begin(), more.bytes.end());
  }
  const std::vector<uint8_t> tail = TOutlineBuilder().Layer().Fill(1).Rect(2, 0, 3, 1).End().bytes;
  manyColors.insert(manyColors.end(), tail.begin(), tail.end());
  struct TCase {
    const char* name;
    std::vector<uint8_t> outline;
  };
  const std::vector<TCase> cases = {
      {"unknown opcode", TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 1, 1).Op(0x42)
                             .Layer().Fill(1).Rect(2, 0, 3, 1).End().bytes},
      {"opcode zero", TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 1, 1).Op(0)
                          .Layer().Fill(1).Rect(2, 0, 3, 1).End().bytes},
      {"colour past 255", manyColors},
      {"fill number past 255", [] {
         std::vector<uint8_t> bytes = TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 1, 1).bytes;
         for (int i = 0; i < 200; ++i) bytes.insert(bytes.end(), {kOutlineColor, 1, 2, 3});
         const std::vector<uint8_t> rest =
             TOutlineBuilder().Layer().Fill(1).Fill(60).Rect(2, 0, 3, 1).End().bytes;
         bytes.insert(bytes.end(), rest.begin(), rest.end());
         return bytes;
       }()},
      {"cut off", TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 1, 1).Layer().Fill(1)
                      .Move(2, 0).Line(3, 0).Byte(kOutlineLine).Byte(0).bytes},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    drawer->RunCache().Clear();
    drawer->PackColor(1, TColor(0, 0, 1, 1), 1.0f);
    auto target = Target(16, 8);
    Draw(target, c.outline, 0, 0);
    const TRect box = LitBox(Pixels(*target), 16);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 4);
  }
}

TEST_F(VecDrawTest, HugeShapesStayInsideTheRowAndColumnLimits) {
  struct TCase {
    float scaleX, scaleY;
    int32_t width, height;
  };
  // Taller than 128 pixels, wider than the coverage rows, and far past both.
  for (const TCase& c : {TCase{16, 2048, 8, 600}, TCase{4 * 2000, 16, 2100, 8},
                         TCase{4e6f, 4e6f, 64, 64}}) {
    drawer->scaleX = c.scaleX;
    drawer->scaleY = c.scaleY;
    auto target = Target(c.width, c.height);
    Draw(target, UnitSquare(), 0, 0);
    const std::vector<uint32_t> pixels = Pixels(*target);
    const TRect box = LitBox(pixels, c.width);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, std::min({c.width, TZtMiniVecDraw::kCoverageOrigin,
                                   static_cast<int32_t>(std::min(c.scaleX / 4, 1e6f))}));
    EXPECT_EQ(box.bottom, std::min<int32_t>(c.height, static_cast<int32_t>(c.scaleY / 4)));
  }
}

TEST_F(VecDrawTest, TargetBlendModes) {
  // Slot 1: red at alpha 0x80; the pixel under it: blue with alpha 0x40.
  drawer->PackColor(1, TColor(1, 0, 0, 128 / 255.0f), 1.0f);
  ASSERT_EQ(drawer->TableColor(3, 16), 0x80FF0000u);
  struct TCase {
    bool copy, accumulate;
    uint32_t expected;
  };
  const uint32_t under = 0x400000FFu;
  for (const TCase& c : {TCase{true, false, 0x80FF0000u},
                         // (src a + dst stored) / (a + stored), alpha added.
                         TCase{false, true, 0xC0AA0055u},
                         // (src a + dst (255 - a)) / 255, alpha kept.
                         TCase{false, false, 0x4080007Fu}}) {
    drawer->copyToTarget = c.copy;
    drawer->accumulateOnTarget = c.accumulate;
    SetScale(16);
    auto target = Target(8, 8);
    Fill(*target, under);
    Draw(target, UnitSquare(), 0, 0);
    EXPECT_EQ(Pixels(*target)[1 * 8 + 1], c.expected) << c.copy << c.accumulate;
  }
}

TEST_F(VecDrawTest, TransparentRunInAccumulateModeKeepsTheRunsAfterIt) {
  // The pen's runs come first in every row and are transparent.
  drawer->PackColor(255, TColor(1, 1, 1, 0), 1.0f);
  drawer->copyToTarget = false;
  drawer->accumulateOnTarget = true;
  drawer->pens[0] = 1.0f;
  SetScale(16);
  auto target = Target(12, 12);
  Draw(target, TOutlineBuilder().Layer().Fill(1).Rect(0.5f, 0.5f, 2, 2).End().bytes, 0, 0);
  const std::vector<uint32_t> pixels = Pixels(*target);
  EXPECT_EQ(pixels[4 * 12 + 4], kBlue);
}

TEST_F(VecDrawTest, FreeingAFontForgetsTheCachedShapes) {
  SetScale(16);  // the glyph lies on the target, so its runs are cached
  auto target = Target(64, 64);
  {
    TMiniVecFont font;
    ASSERT_TRUE(font.Load(std::vector<uint8_t>(BuiltinFontData(),
                                               BuiltinFontData() + BuiltinFontSize())));
    const int32_t glyph = font.FindGlyph('A');
    drawer->SetEffect(0, 0, target);
    drawer->DrawShape(font.GlyphData(glyph), 0, 4 * 40, font.GlyphDataLength(glyph));
    drawer->Flush();
    EXPECT_EQ(drawer->RunCache().ShapeCount(), 1u);
    EXPECT_GT(drawer->RunCache().RunCount(), 10u);
  }
  EXPECT_EQ(drawer->RunCache().ShapeCount(), 0u);
  EXPECT_EQ(drawer->RunCache().RunCount(), 0u);
}

TEST(RunCacheTest, StaysWithinItsBound) {
  TRunCache cache(10);
  TShapeKey a;
  a.outline = reinterpret_cast<const uint8_t*>(&cache);
  TShapeKey b = a;
  b.phaseX = 1;
  TShapeKey c = a;
  c.sine = -0.0f;
  TShapeKey tooLarge = a;
  tooLarge.phaseY = 3;
  cache.Add(a, std::vector<TCoverageRun>(6));
  const TCoverageRun* runs = nullptr;
  size_t count = 0;
  ASSERT_TRUE(cache.Find(a, runs, count));
  EXPECT_EQ(count, 6u);
  // -0 and 0 are one key.
  EXPECT_TRUE(cache.Find(c, runs, count));
  cache.Add(b, std::vector<TCoverageRun>(6));  // passes the bound: all forgotten first
  EXPECT_FALSE(cache.Find(a, runs, count));
  EXPECT_TRUE(cache.Find(b, runs, count));
  EXPECT_EQ(cache.RunCount(), 6u);
  cache.Add(tooLarge, std::vector<TCoverageRun>(11));
  EXPECT_FALSE(cache.Find(tooLarge, runs, count));
  EXPECT_LE(cache.RunCount(), 10u);
}

}  // namespace
}  // namespace RE50
