// Text against the 16.7 ms frame budget: laying out a 4 KB credits-style
// text with the built-in font, and 10,000 string-table lookups with
// arguments and nested labels. No display.
#include <benchmark/benchmark.h>

#include <string>

#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"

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

}  // namespace
}  // namespace RE50
