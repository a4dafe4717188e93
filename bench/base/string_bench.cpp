// TString against std::string on the same data: sharing copies, exact-size
// appends, byte-wise comparison, searches and character-indexed reading.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/engine_string.h"

namespace {

using RE50::TString;

// Mixed text: mostly ASCII with two- and three-byte characters.
std::string MakeText(int64_t chars) {
  std::string text;
  for (int64_t i = 0; i < chars; ++i) {
    if (i % 10 == 7) {
      text += "\xC3\xBC";
    } else if (i % 10 == 3) {
      text += "\xE2\x82\xAC";
    } else {
      text += static_cast<char>('a' + i % 26);
    }
  }
  return text;
}

void BM_CopyTString(benchmark::State& state) {
  const TString text(MakeText(state.range(0)).c_str());
  for (auto _ : state) {
    TString copy = text;
    benchmark::DoNotOptimize(copy.CStr());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyTString)->RangeMultiplier(16)->Range(16, 1 << 20)->Complexity();

void BM_CopyStdString(benchmark::State& state) {
  const std::string text = MakeText(state.range(0));
  for (auto _ : state) {
    std::string copy = text;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyStdString)->RangeMultiplier(16)->Range(16, 1 << 20)->Complexity();

// Appending n pieces of 16 bytes. The engine string grows to exactly the size
// needed, so a loop of appends copies the text each time unless the caller
// reserves first (second argument 1).
void BM_AppendTString(benchmark::State& state) {
  const TString piece("0123456789abcdef");
  const int64_t pieces = state.range(0);
  for (auto _ : state) {
    TString text;
    if (state.range(1)) text.ReserveAtLeast(static_cast<uint32_t>(pieces * 16 + 1));
    for (int64_t i = 0; i < pieces; ++i) text.Append(piece);
    benchmark::DoNotOptimize(text.CStr());
  }
  state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_AppendTString)->ArgsProduct({{8, 64, 512, 4096}, {0, 1}})->ArgNames({"pieces", "reserved"});

void BM_AppendStdString(benchmark::State& state) {
  const std::string piece("0123456789abcdef");
  for (auto _ : state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += piece;
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendStdString)->RangeMultiplier(8)->Range(8, 4096)->ArgName("pieces");

// Two equal texts but for the last character.
void BM_CompareTString(benchmark::State& state) {
  const std::string base = MakeText(state.range(0));
  const TString a((base + "x").c_str());
  const TString b((base + "y").c_str());
  for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompareTString)->Arg(64)->Arg(4096)->Arg(65536);

void BM_CompareStdString(benchmark::State& state) {
  const std::string base = MakeText(state.range(0));
  const std::string a = base + "x";
  const std::string b = base + "y";
  for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompareStdString)->Arg(64)->Arg(4096)->Arg(65536);

// A needle found only at the end of the text.
void BM_FindStringTString(benchmark::State& state) {
  const TString text((MakeText(state.range(0)) + "NEEDLE").c_str());
  const TString needle("NEEDLE");
  for (auto _ : state) benchmark::DoNotOptimize(text.FindString(needle));
  state.SetBytesProcessed(state.iterations() * text.ByteLength());
}
BENCHMARK(BM_FindStringTString)->Arg(64)->Arg(4096)->Arg(65536);

void BM_FindStringStdString(benchmark::State& state) {
  const std::string text = MakeText(state.range(0)) + "NEEDLE";
  const std::string needle("NEEDLE");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FindStringStdString)->Arg(64)->Arg(4096)->Arg(65536);

void BM_FindCharTString(benchmark::State& state) {
  const TString text((MakeText(state.range(0)) + "#").c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.Find('#'));
  state.SetBytesProcessed(state.iterations() * text.ByteLength());
}
BENCHMARK(BM_FindCharTString)->Arg(64)->Arg(4096)->Arg(65536);

void BM_FindCharStdString(benchmark::State& state) {
  const std::string text = MakeText(state.range(0)) + "#";
  for (auto _ : state) benchmark::DoNotOptimize(text.find('#'));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FindCharStdString)->Arg(64)->Arg(4096)->Arg(65536);

// Reading every character by index: the cached index pair makes each step
// constant time, so the time per character stays flat as the text grows.
void BM_SequentialCharAtTString(benchmark::State& state) {
  const TString text(MakeText(state.range(0)).c_str());
  const int32_t length = text.Length();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < length; ++i) sum += text.CharAt(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * length);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SequentialCharAtTString)->RangeMultiplier(16)->Range(256, 1 << 20)->Complexity();

// std::string indexes bytes, not characters: the baseline for a plain loop.
void BM_SequentialIndexStdString(benchmark::State& state) {
  const std::string text = MakeText(state.range(0));
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i) sum += static_cast<unsigned char>(text[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SequentialIndexStdString)->RangeMultiplier(16)->Range(256, 1 << 20)->Complexity();

// Replace with kAll over a text where every tenth character matches; the
// second argument picks forward (0) or backward (1). Linear in the size.
void BM_ReplaceAllTString(benchmark::State& state) {
  const TString text(MakeText(state.range(0)).c_str());
  const uint32_t flags = RE50::kAll | (state.range(1) != 0 ? RE50::kBackward : 0u);
  for (auto _ : state) {
    TString copy = text;
    copy.Replace("\xC3\xBC", "ue", flags);
    benchmark::DoNotOptimize(copy.CStr());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplaceAllTString)->ArgsProduct({{1 << 14, 1 << 16, 1 << 20}, {0, 1}})->ArgNames({"chars", "backward"});

}  // namespace
