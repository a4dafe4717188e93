// Text against the 16.7 ms frame budget: laying out a 4 KB credits-style
// text with the built-in font, 10,000 string-table lookups with arguments
// and nested labels, and drawing markup of growing font and outline sizes
// into an 800x600 target (whose cost must stop following the number once
// the text no longer fits), and markup that stacks letters in one place or
// outlines tiny letters widely (whose cost must follow what shows). No
// display.
#include <benchmark/benchmark.h>

#include <string>

#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "platform/renderer/pixel_texture.h"

namespace RE50 {
namespace {

// Headings, centred names, links and tabs, as a credits screen has them.
std::string CreditsText() {
  std::string text;
  int block = 0;
  while (text.size() < 4096) {
    text += "<center><font size='28' color='ffd040'><b>Department " + std::to_string(block) +
            "</b></font></center>";
    text += "<outline color='202020' size='2'>Lead</outline><tab pos='220'>A. Person<br>"
            "Design and <i>many late nights</i><tab pos='220'>B. Person<br>"
            "<a id='site' color='40ff40'>Visit the studio</a> for everyone who made "
            "this game possible, with thanks to friends and family.<br pad='8'>";
    ++block;
  }
  return text;
}

void BM_LayoutCreditsText(benchmark::State& state) {
  TFontManager fonts;
  const TString text = CreditsText().c_str();
  for (auto _ : state) {
    TRichText laidOut(text, 560, 2000, 0, "", 18, TColor(1, 1, 1, 1), &fonts);
    benchmark::DoNotOptimize(laidOut.LineCount());
  }
  state.counters["bytes"] = static_cast<double>(text.ByteLength());
}
BENCHMARK(BM_LayoutCreditsText)->Unit(benchmark::kMillisecond);

const char kStrings[] =
    "<Workbook>"
    "<Row><Cell><Data>SCORE</Data></Cell><Cell><Data>Score: %1% of %2% (%PCT%)</Data></Cell></Row>"
    "<Row><Cell><Data>PCT</Data></Cell><Cell><Data>100%%</Data></Cell></Row>"
    "<Row><Cell><Data>NAME</Data></Cell><Cell><Data>Player %1% reached level %2% in %3%</Data></Cell></Row>"
    "</Workbook>";

void BM_TenThousandFormats(benchmark::State& state) {
  AddMemoryFile("bench_strings.xml", kStrings, sizeof kStrings - 1);
  TStringTable table;
  table.Load("bench_strings.xml");
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      benchmark::DoNotOptimize(table.Format(i % 2 == 0 ? "SCORE" : "NAME", "1200", "%PCT%", "4:31"));
    }
  }
  ClearNameMap();
}
BENCHMARK(BM_TenThousandFormats)->Unit(benchmark::kMillisecond);

// One text of the markup drawn cold (no cached glyph runs) into an 800x600
// target, as the text of a screen-sized window.
void DrawMarkupCold(benchmark::State& state, const std::string& markup, int32_t flags, int32_t width = 800,
                    int32_t height = 600) {
  TFontManager fonts;
  TRichText text(markup.c_str(), width, height, flags, "", 16, TColor(1, 1, 1, 1), &fonts);
  const std::shared_ptr<TPixelTexture> target = TPixelTexture::Create(width, height, true, false);
  for (auto _ : state) {
    TZtMiniVecDraw::Instance().RunCache().Clear();
    text.Draw(TVec2(0.0f, 0.0f), static_cast<float>(height), 1.0f, 1.0f, true, target);
  }
}

// Five letters in an outline of the argument's size.
void BM_DrawOutlineSize(benchmark::State& state) {
  DrawMarkupCold(state, "<outline size='" + std::to_string(state.range(0)) + "'>abcde</outline>", 0);
}
BENCHMARK(BM_DrawOutlineSize)->Arg(2)->Arg(32)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// A 351-letter word in a font of the argument's size, wrapped (one or a
// few letters a line) and on one line running off the target.
void BM_DrawFontSize(benchmark::State& state) {
  std::string word;
  for (int i = 0; i < 351; ++i) word += static_cast<char>('a' + i % 26);
  DrawMarkupCold(state, "<font size='" + std::to_string(state.range(0)) + "'>" + word + "</font>",
                 state.range(1) != 0 ? TRichText::kNoWrap : 0);
  state.SetLabel(state.range(1) != 0 ? "one line" : "wrapped");
}
BENCHMARK(BM_DrawFontSize)
    ->ArgsProduct({{16, 100, 600, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// 800 letters of size 200 in an outline of 32 stacked in one place: by tabs
// back to the line's start, or by lines padded back up by their height, or
// by tabs on one line in a 100x100 window that cuts every letter.
void BM_DrawStackedLetters(benchmark::State& state) {
  const bool byPads = state.range(0) == 1;
  const bool cut = state.range(0) == 2;
  DrawMarkupCold(state, "<font size='200'><outline size='32'>" +
                            Repeat(byPads ? "W<br pad='-200'>" : "W<tab pos='1'>", 800),
                 cut ? TRichText::kNoWrap : 0, cut ? 100 : 800, cut ? 100 : 600);
  state.SetLabel(byPads ? "negative pads" : cut ? "tabs, cut by a 100x100 window" : "tabs");
}
BENCHMARK(BM_DrawStackedLetters)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 20,000 words of size 2 in an outline of the argument's size (0: none).
void BM_DrawSmallWordsOutlined(benchmark::State& state) {
  const std::string words = Repeat("word ", 20000);
  DrawMarkupCold(state, state.range(0) == 0 ? "<font size='2'>" + words
                                            : "<font size='2'><outline size='" + std::to_string(state.range(0)) +
                                                  "'>" + words, 0);
}
BENCHMARK(BM_DrawSmallWordsOutlined)->Arg(0)->Arg(2)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50
