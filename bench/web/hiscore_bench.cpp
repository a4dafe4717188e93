// Hiscore replies: ParseScores of a 500-row scores reply (the reply's head,
// the online table's entries, the own index) against TinyXML parsing the
// same text alone.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "core/hiscores/hiscore_impl.h"

namespace {

using namespace RE50;

constexpr int kRows = 500;

std::string ScoresReply() {
  std::string text = "<?xml version=\"1.0\"?>\n<hiscore>\n    <scores>\n";
  for (int row = 0; row < kRows; ++row) {
    char line[512];
    std::snprintf(line, sizeof(line),
                  "        <score name=\"player%03d\" data=\"level=%d;time=%d\" ver=\"1.0.%d\" "
                  "guid=\"%08x%08x%08x%08x\" anonymous=\"%s\" score=\"%d\" rank=\"%d\" account=\"%s\" />\n",
                  row, row % 40, row * 7, row % 3, row, row * 31, row * 977, row * 7919, row % 5 == 0 ? "true" : "false",
                  1000000 - row * 100, row + 1, row == 250 ? "true" : "false");
    text += line;
  }
  text += "    </scores>\n</hiscore>\n";
  return text;
}

void BM_ParseScores(benchmark::State& state) {
  const TString reply = ScoresReply().c_str();
  THiscoreImpl impl("YmVuY2hrZXkxMg==", false);
  for (auto _ : state) {
    if (!impl.ParseScores(reply) || impl.onlineTable.Count() != kRows || impl.ownOnlineIndex != 250) {
      state.SkipWithError("the reply was not read");
      break;
    }
    benchmark::DoNotOptimize(impl.onlineTable.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ParseScores)->Unit(benchmark::kMicrosecond);

void BM_TinyXmlParseOnly(benchmark::State& state) {
  const std::string reply = ScoresReply();
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(reply.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.RootElement());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TinyXmlParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
