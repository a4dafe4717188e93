// Text through the engine's own start-up: strings files found by the engine,
// the engine's font table, and a marked-up sample drawn with OpenGL under
// Xvfb and saved as a screenshot.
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
#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/vecdraw/mini_vec_font.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 160;

std::string Row(const std::string& label, const std::string& text) {
  return "<Row><Cell><Data ss:Type=\"String\">" + label +
         "</Data></Cell><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>\n";
}

std::string Sheet(const std::string& rows) {
  return "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n" + rows +
         "</Table></Worksheet></Workbook>\n";
}

bool TextGameInit(const char* commandLine) {
  GetEngine()->SetDisplay(kWidth, kHeight, false, false, 0);
  return RecordInit(commandLine);
}

struct TPixels {
  int32_t lit = 0;
  int32_t red = 0;    // the outline pen
  int32_t green = 0;  // the highlighted link
  int32_t white = 0;
};

// The text drawn at (8, 8) on black into a render target of the display's
// size, saved under the name; its pixels row by row (empty when the target
// could not be drawn).
std::vector<uint32_t> DrawOnBlack(const TRichText& text, const char* saveAs, bool& saved) {
  std::vector<uint32_t> pixels;
  std::shared_ptr<TTexture> target = TTexture::CreateTarget(kWidth, kHeight, true, kTextureRenderTarget);
  TRenderer& renderer = TRenderer::Instance();
  if (!target || !renderer.BeginRenderTarget(target)) {
    return pixels;
  }
  renderer.FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
  if (renderer.Begin2d()) {
    text.Draw(TVec2(8.0f, 8.0f), kHeight, 1.0f, 1.0f, true);
    renderer.End2d();
  }
  renderer.EndRenderTarget();
  uint32_t* locked = nullptr;
  int32_t pitch = 0;
  if (target->Lock(locked, pitch, 1)) {
    for (int32_t y = 0; y < kHeight; ++y) {
      pixels.insert(pixels.end(), locked + y * pitch, locked + y * pitch + kWidth);
    }
    target->Unlock();
  }
  saved = target->Save(saveAs, 1.0f);
  return pixels;
}

TPixels Count(const std::vector<uint32_t>& pixels) {
  TPixels out;
  for (uint32_t pixel : pixels) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if ((pixel & 0xFFFFFF) == 0) continue;
    ++out.lit;
    out.red += r > 150 && g < 80 && b < 80 ? 1 : 0;
    out.green += g > 150 && r < 80 && b < 80 ? 1 : 0;
    out.white += r > 200 && g > 200 && b > 200 ? 1 : 0;
  }
  return out;
}

TEST_F(EngineTest, MarkedUpSampleFromTheStringsFileDrawnWithOpenGL) {
  WriteFile(AssetsFolder() / "strings.xml",
            Sheet(Row("sample",
                      "&lt;b&gt;Bold&lt;/b&gt; &lt;i&gt;italic&lt;/i&gt; &lt;u&gt;under&lt;/u&gt;"
                      "&lt;br&gt;&lt;outline color='ff0000' size='2'&gt;Outlined&lt;/outline&gt; "
                      "&lt;a id='go' color='00ff00'&gt;%1%&lt;/a&gt;&lt;cursor&gt;") +
                  Row("link", "old link")));
  WriteFile(UserFolder() / "strings_extra.xml", Sheet(Row("link", "Go on")));

  TString sample;
  TString link;
  bool defaultIsBuiltin = false;
  bool highlighted = false;
  bool saved = false;
  std::vector<uint32_t> pixels;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    TStringTable* strings = GetStringTable();
    link = strings->Format("link");
    sample = strings->Format("sample", link);
    TFontManager* fonts = GetFontManager();
    defaultIsBuiltin = fonts != nullptr && fonts->GetFont("") == fonts->GetFont("__DEFAULT");

    TRichText text(sample, kWidth - 20, kHeight, 0, "", 28, TColor(1, 1, 1, 1));
    const TTextLine& second = *text.Lines().at(1);
    for (const TTextRun& run : second.runs) {
      if (run.linkId == "go") {
        highlighted = text.HighlightLinkAt(TPoint(second.anchorX + run.startX + 2 +
                                                      static_cast<int32_t>(second.offsetX),
                                                  text.Lines()[0]->height + 10));
      }
    }
    pixels = DrawOnBlack(text, "user:rich_text_sample.png", saved);
  };
  GameRecord().quitAfterUpdates = 2;
  LoadSettings();
  ASSERT_EQ(EngineMain("", 1, &TextGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);
  EXPECT_STREQ(link.CStr(), "Go on");  // the user's file wins
  EXPECT_NE(sample.FindString("<a id='go' color='00ff00'>Go on</a>"), -1);
  EXPECT_TRUE(defaultIsBuiltin);
  EXPECT_TRUE(highlighted);
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(UserFolder() / "rich_text_sample.png"), 1000u);
  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(IndexOfPrefix(log, "ERROR"), -1);
  EXPECT_EQ(IndexOfPrefix(log, " #####"), -1);

  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
  const TPixels counted = Count(pixels);
  EXPECT_GT(counted.lit, 2000);
  EXPECT_GT(counted.white, 500);
  EXPECT_GT(counted.red, 200);    // the outline
  EXPECT_GT(counted.green, 200);  // the link drawn in its own colour
}

// The blank columns between the clusters of lit pixels on one pixel row,
// from left to right.
std::vector<int32_t> Gaps(const std::vector<uint32_t>& pixels, int32_t y) {
  std::vector<int32_t> gaps;
  int32_t lastLit = -1;
  for (int32_t x = 0; x < kWidth; ++x) {
    if ((pixels[static_cast<size_t>(y * kWidth + x)] & 0xFFu) < 0x40u) {
      continue;
    }
    if (lastLit >= 0 && x > lastLit + 1) {
      gaps.push_back(x - lastLit - 1);
    }
    lastLit = x;
  }
  return gaps;
}

// A link shows its own colour without the pointer over it; upright glyphs
// after slanted ones stand as far from them, halfway up, as upright glyphs
// stand from each other.
TEST_F(EngineTest, LinksShowTheirColourAndUprightTextFollowsItalicWithoutAGap) {
  std::vector<uint32_t> link;
  std::vector<uint32_t> slanted;
  bool saved = false;
  int32_t baseline = 0;
  int32_t lineTop = 0;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    TRichText linkText("<a id='go' color='00ff00'>Go on</a>", kWidth - 20, kHeight, 0, "", 28, TColor(1, 1, 1, 1));
    link = DrawOnBlack(linkText, "user:link.png", saved);
    TRichText mixed("<i>lll</i>lll", kWidth - 20, kHeight, 0, "", 40, TColor(1, 1, 1, 1));
    slanted = DrawOnBlack(mixed, "user:italic.png", saved);
    if (!mixed.Lines().empty()) {
      baseline = 8 + mixed.Lines()[0]->baseline / 4;
      lineTop = 8;
    }
  };
  GameRecord().quitAfterUpdates = 2;
  LoadSettings();
  ASSERT_EQ(EngineMain("", 1, &TextGameInit, &RecordEvent, &RecordDraw, &RecordUpdate, &RecordShutdown, true), 0);
  ASSERT_EQ(link.size(), static_cast<size_t>(kWidth * kHeight));
  const TPixels counted = Count(link);
  EXPECT_GT(counted.green, 200);
  EXPECT_EQ(counted.white, 0);

  ASSERT_EQ(slanted.size(), static_cast<size_t>(kWidth * kHeight));
  ASSERT_GT(baseline, lineTop);
  // Halfway up the stems of "l".
  const std::vector<int32_t> gaps = Gaps(slanted, (baseline + lineTop + 8) / 2);
  ASSERT_EQ(gaps.size(), 5u) << ::testing::PrintToString(gaps);
  // Between upright stems, and from the last slanted one to the first upright one.
  const int32_t upright = gaps[3];
  EXPECT_LE(gaps[2], upright + 2) << ::testing::PrintToString(gaps);
  EXPECT_GE(gaps[2], upright - 2) << ::testing::PrintToString(gaps);
}

// Markup past what the picture can show draws as the largest size that
// can: an outline of 10000 as one of 32, a font of 10000 as one of 600 (a
// corner of its glyph on this target), an outline wider than its font's
// size as one of that size.
TEST_F(EngineTest, HugeMarkupSizesDrawAsTheirBoundsWithOpenGL) {
  const struct {
    const char* huge;
    const char* bound;
  } cases[] = {
      {"<font size='40'><outline color='ff0000' size='10000'>abcde</outline>",
       "<font size='40'><outline color='ff0000' size='32'>abcde</outline>"},
      {"<font size='10000'>Wa</font>", "<font size='600'>Wa</font>"},
      {"<font size='8'><outline color='ff0000' size='32'>abcde words</outline>",
       "<font size='8'><outline color='ff0000' size='8'>abcde words</outline>"},
  };
  std::vector<std::vector<uint32_t>> huge(std::size(cases));
  std::vector<std::vector<uint32_t>> bound(std::size(cases));
  bool saved = false;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
      TRichText hugeText(cases[i].huge, kWidth - 20, kHeight, 0, "", 28, TColor(1, 1, 1, 1));
      huge[i] = DrawOnBlack(hugeText, ("user:huge" + std::to_string(i) + ".png").c_str(), saved);
      TRichText boundText(cases[i].bound, kWidth - 20, kHeight, 0, "", 28, TColor(1, 1, 1, 1));
      bound[i] = DrawOnBlack(boundText, "user:bound.png", saved);
    }
  };
  GameRecord().quitAfterUpdates = 2;
  LoadSettings();
  ASSERT_EQ(EngineMain("", 1, &TextGameInit, &RecordEvent, &RecordDraw, &RecordUpdate, &RecordShutdown, true), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].huge);
    ASSERT_EQ(huge[i].size(), static_cast<size_t>(kWidth * kHeight));
    const TPixels counted = Count(huge[i]);
    EXPECT_GT(counted.lit, 1000);
    EXPECT_LT(counted.lit, kWidth * kHeight / 2);  // the outline does not fill the picture
    EXPECT_TRUE(huge[i] == bound[i]);
  }
}

}  // namespace
}  // namespace RE50
