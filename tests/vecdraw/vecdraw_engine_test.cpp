#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "core/vecdraw/mini_vec_font.h"
#include "core/vecdraw/text_line.h"
#include "tests/engine/engine_fixture.h"
#include "tests/vecdraw/outline_builder.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kBand = 40;
constexpr const char* kSample = "Vexmoor's Villainy: 1 äöü";

bool TextGameInit(const char* commandLine) {
  SetConfig("debugtextcalibration", "1");
  GetEngine()->SetDisplay(kWidth, 240, false, false, 0);
  return RecordInit(commandLine);
}

// The top-left width x height pixels of a render target, row by row.
std::vector<uint32_t> ReadTarget(TTexture& target, int32_t width, int32_t height) {
  std::vector<uint32_t> pixels;
  uint32_t* locked = nullptr;
  int32_t pitch = 0;
  if (target.Lock(locked, pitch, 1)) {
    for (int32_t y = 0; y < height; ++y) {
      pixels.insert(pixels.end(), locked + y * pitch, locked + y * pitch + width);
    }
    target.Unlock();
  }
  return pixels;
}

// What one band of the sample shows.
struct TBand {
  int32_t lit = 0;    // pixels that are not black
  int32_t white = 0;  // pixels of the fill at full strength
  int32_t red = 0;    // pixels where the outline pen shows
  int32_t right = 0;  // one past the rightmost lit column
};

TBand ReadBand(const std::vector<uint32_t>& pixels, int32_t band) {
  TBand out;
  for (int32_t y = band * kBand; y < (band + 1) * kBand; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t rgb = pixels[y * kWidth + x] & 0x00FFFFFFu;
      if (rgb == 0) continue;
      ++out.lit;
      out.white += rgb == 0xFFFFFFu ? 1 : 0;
      const uint32_t red = rgb >> 16, green = (rgb >> 8) & 0xFF;
      out.red += red > 128 && green < 64 ? 1 : 0;
      out.right = std::max(out.right, x + 1);
    }
  }
  return out;
}

// The engine makes the drawer when it sets the display, measures the
// device's lines, finds the built-in font through its files, draws a text
// sample with plain, bold, outlined and italic lines into a render target
// on OpenGL (saved as a screenshot), measures again after a device reset,
// and destroys the drawer at the end.
TEST_F(EngineTest, TextSampleDrawnThroughTheEnginesStartUp) {
  bool madeByDisplay = false;
  bool fontLoaded = false;
  bool saved = false;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> squarePixels;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    madeByDisplay = TZtMiniVecDraw::HasInstance();
    TMiniVecFont font;
    fontLoaded = font.LoadFile(kDefaultFontName);
    std::shared_ptr<TTexture> target =
        TTexture::CreateTarget(kWidth, 4 * kBand, true, kTextureRenderTarget);
    TRenderer& renderer = TRenderer::Instance();
    if (!target || !renderer.BeginRenderTarget(target)) {
      return;
    }
    renderer.FillRect(TRect(0, 0, kWidth, 4 * kBand), TColor(0, 0, 0, 1), nullptr);
    TZtMiniVecDraw& drawer = TZtMiniVecDraw::Instance();
    if (renderer.Begin2d()) {
      drawer.PackColor(1, TColor(1, 1, 1, 1), 1.0f);
      drawer.scaleX = drawer.scaleY = 5.0f;  // 20 pixels to the em
      drawer.SetEffect(4.0f, 0.0f, nullptr);
      const int32_t baseline = 4 * 28;
      DrawTextLine(drawer, font, kSample, 0, baseline);
      drawer.PackColor(255, TColor(1, 1, 1, 1), 1.0f);  // bold: a pen in the text colour
      drawer.pens[0] = 1.0f;
      DrawTextLine(drawer, font, kSample, 0, baseline + 4 * kBand);
      drawer.PackColor(255, TColor(1, 0, 0, 1), 1.0f);  // outline: a red pen behind
      drawer.pens[0] = 2.0f;
      DrawTextLine(drawer, font, kSample, 0, baseline + 8 * kBand);
      drawer.pens[0] = 0.0f;
      drawer.italic = 1;
      DrawTextLine(drawer, font, kSample, 0, baseline + 12 * kBand);
      drawer.italic = 0;
      drawer.Flush();
      renderer.End2d();
    }
    renderer.EndRenderTarget();
    pixels = ReadTarget(*target, kWidth, 4 * kBand);
    saved = target->Save("user:text_sample.png", 1.0f);

    // With the measured biases every run's line lights exactly its pixels:
    // a 16-pixel square at (8, 8) and nothing around it.
    std::shared_ptr<TTexture> square = TTexture::CreateTarget(32, 32, true, kTextureRenderTarget);
    if (square && renderer.BeginRenderTarget(square)) {
      renderer.FillRect(TRect(0, 0, 32, 32), TColor(0, 0, 0, 1), nullptr);
      if (renderer.Begin2d()) {
        const std::vector<uint8_t> outline = UnitSquare();
        drawer.scaleX = drawer.scaleY = 64.0f;
        drawer.SetEffect(8.0f, 8.0f, nullptr);
        drawer.DrawShape(outline.data(), 0, 0, outline.size());
        drawer.Flush();
        renderer.End2d();
      }
      renderer.EndRenderTarget();
      squarePixels = ReadTarget(*square, 32, 32);
    }
    // A new display mode resets the device: the drawer measures again.
    GetEngine()->SetDisplay(kWidth + 40, 240, false, false, 0);
  };
  GameRecord().quitAfterUpdates = 2;
  LoadSettings();
  ASSERT_EQ(EngineMain("", 1, &TextGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);
  EXPECT_FALSE(TZtMiniVecDraw::HasInstance());
  EXPECT_TRUE(madeByDisplay);
  EXPECT_TRUE(fontLoaded);
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(UserFolder() / "text_sample.png"), 1000u);

  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(), "TEXT CALIBRATION pass 1"), 2);
  // Mesa's lines match one of the measured placements.
  EXPECT_GE(IndexOfPrefix(log, "TEXT CALIBRATION SUCCESS"), 0);
  EXPECT_EQ(IndexOfPrefix(log, "ERROR"), -1);

  ASSERT_EQ(squarePixels.size(), 32u * 32u);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
      ASSERT_EQ(squarePixels[y * 32 + x] & 0x00FFFFFFu, inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  }

  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * 4 * kBand));
  const TBand plain = ReadBand(pixels, 0);
  const TBand bold = ReadBand(pixels, 1);
  const TBand outlined = ReadBand(pixels, 2);
  const TBand italic = ReadBand(pixels, 3);
  EXPECT_GT(plain.lit, 1000);
  EXPECT_GT(plain.white, 400);
  EXPECT_EQ(plain.red, 0);
  EXPECT_GT(bold.lit, plain.lit * 5 / 4);
  EXPECT_GT(outlined.red, 500);
  EXPECT_GT(outlined.white, 100);
  EXPECT_GT(italic.lit, plain.lit * 4 / 5);
  EXPECT_LT(italic.lit, plain.lit * 5 / 4);
  EXPECT_GT(italic.right, plain.right);
}

// Straight stems at the sizes the game's texts use, each glyph at every
// quarter-pixel phase, drawn with the biases the drawer measured on the
// device: every row from the glyph's top to its foot has a lit pixel. With
// biases at the edge of the working range, rows of runs that end exactly on
// a pixel boundary went missing and the stems of "l" and "h" broke apart.
TEST_F(EngineTest, StemsStayWholeAtEverySizeAndPhase) {
  // Cells of 20 x 21 pixels: the whole target lies inside the 320 x 240
  // display, which clips every drawing.
  constexpr int32_t kCellWidth = 20;
  constexpr int32_t kCellHeight = 21;
  constexpr const char* kGlyphs[] = {"l", "h", "n", "k"};
  constexpr int32_t kSizes = 11;  // 11 to 21 pixels to the em
  constexpr int32_t kColumns = 4 * 4;  // four glyphs at four phases
  constexpr int32_t kTargetWidth = kColumns * kCellWidth;
  constexpr int32_t kTargetHeight = kSizes * kCellHeight;
  std::vector<uint32_t> pixels;
  float biases[3] = {0.0f, 0.0f, 0.0f};
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    TMiniVecFont font;
    if (!font.LoadFile(kDefaultFontName)) {
      return;
    }
    std::shared_ptr<TTexture> target = TTexture::CreateTarget(kTargetWidth, kTargetHeight, true, kTextureRenderTarget);
    TRenderer& renderer = TRenderer::Instance();
    if (!target || !renderer.BeginRenderTarget(target)) {
      return;
    }
    renderer.FillRect(TRect(0, 0, kTargetWidth, kTargetHeight), TColor(0, 0, 0, 1), nullptr);
    TZtMiniVecDraw& drawer = TZtMiniVecDraw::Instance();
    biases[0] = drawer.StartBias();
    biases[1] = drawer.EndBias();
    biases[2] = drawer.RowBias();
    if (renderer.Begin2d()) {
      drawer.PackColor(1, TColor(1, 1, 1, 1), 1.0f);
      drawer.SetEffect(0.0f, 0.0f, nullptr);
      for (int32_t row = 0; row < kSizes; ++row) {
        drawer.scaleX = drawer.scaleY = static_cast<float>(11 + row) / 4.0f;
        for (int32_t column = 0; column < kColumns; ++column) {
          const int32_t phase = column % 4;
          DrawTextLine(drawer, font, kGlyphs[column / 4], 4 * (column * kCellWidth + 4) + phase,
                       4 * (row * kCellHeight + 18));
        }
      }
      drawer.Flush();
      renderer.End2d();
    }
    renderer.EndRenderTarget();
    pixels = ReadTarget(*target, kTargetWidth, kTargetHeight);
    target->Save("user:stems.png", 1.0f);
  };
  GameRecord().quitAfterUpdates = 2;
  LoadSettings();
  ASSERT_EQ(EngineMain("", 1, &TextGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kTargetWidth * kTargetHeight));
  std::vector<std::string> broken;
  for (int32_t row = 0; row < kSizes; ++row) {
    for (int32_t column = 0; column < kColumns; ++column) {
      // The ink of each row of the cell. A row that lost a run holds less
      // than three quarters of the ink of both rows around it: a straight
      // stem keeps its ink from row to row.
      std::vector<uint32_t> ink;
      for (int32_t y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
        uint32_t sum = 0;
        for (int32_t x = column * kCellWidth; x < (column + 1) * kCellWidth; ++x) {
          sum += pixels[static_cast<size_t>(y * kTargetWidth + x)] & 0xFFu;
        }
        ink.push_back(sum);
      }
      bool whole = std::count_if(ink.begin(), ink.end(), [](uint32_t sum) { return sum > 0; }) > 4;
      for (size_t y = 1; y + 1 < ink.size(); ++y) {
        const uint32_t around = std::min(ink[y - 1], ink[y + 1]);
        whole = whole && !(around > 0 && ink[y] * 4 < around * 3);
      }
      if (!whole) {
        broken.push_back(std::string(kGlyphs[column / 4]) + " at size " + std::to_string(11 + row) + " phase " +
                         std::to_string(column % 4));
      }
    }
  }
  EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken) << " with biases " << biases[0] << " "
                              << biases[1] << " " << biases[2];
}

}  // namespace
}  // namespace RE50
