// Hiscore replies: ParseScores of a 500-row scores reply (the reply's head,
// the online table's entries, the own index) against TinyXML parsing the
// same text alone; and the client's reading of a reply just under its size
// limit that puts its bytes into attributes of one element, beside a plain
// reply of rows of the same size (with TinyXML's own cost for attributes on
// one element at a few counts, which grows with their square).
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

// One element with the given number of attributes, inside a scores reply.
std::string ManyAttributeReply(int attributes) {
  std::string text = "<hiscore><scores><score";
  for (int i = 0; i < attributes; ++i) {
    text += " a" + std::to_string(i) + "=''";
  }
  return text + "/></scores></hiscore>";
}

// Score rows up to the given size.
std::string PlainReplyOfSize(size_t bytes) {
  std::string text = "<hiscore><scores>";
  const std::string tail = "</scores></hiscore>";
  for (int row = 0; text.size() + tail.size() < bytes; ++row) {
    text += "<score name='p" + std::to_string(row) + "' score='" + std::to_string(row) + "' rank='" +
            std::to_string(row + 1) + "'/>";
  }
  return text + tail;
}

// Just under the client's reply limit.
constexpr int kReplyAttributes = 95000;

void ParseReply(benchmark::State& state, const std::string& reply, bool expectRead) {
  const TString text = reply.c_str();
  THiscoreImpl impl("YmVuY2hrZXkxMg==", false);
  if (reply.size() > kMaxHiscoreReplyBytes) {
    state.SkipWithError("the reply is over the client's limit");
    return;
  }
  for (auto _ : state) {
    if (impl.ParseScores(text) != expectRead) {
      state.SkipWithError("the reply was not read as expected");
      break;
    }
    benchmark::DoNotOptimize(impl.onlineTable.entries.data());
  }
  state.counters["bytes"] = static_cast<double>(reply.size());
}

void BM_ParseManyAttributeReply(benchmark::State& state) {
  ParseReply(state, ManyAttributeReply(kReplyAttributes), false);
}
BENCHMARK(BM_ParseManyAttributeReply)->Unit(benchmark::kMillisecond);

void BM_ParsePlainReplyOfTheSameSize(benchmark::State& state) {
  ParseReply(state, PlainReplyOfSize(ManyAttributeReply(kReplyAttributes).size()), true);
}
BENCHMARK(BM_ParsePlainReplyOfTheSameSize)->Unit(benchmark::kMillisecond);

void BM_TinyXmlAttributesOnOneElement(benchmark::State& state) {
  const std::string reply = ManyAttributeReply(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(reply.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.RootElement());
  }
  state.counters["bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_TinyXmlAttributesOnOneElement)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
