#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "core/log/log.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// Logs into a folder of its own for the length of one benchmark.
class TBenchLogFolder {
 public:
  TBenchLogFolder() {
    m_root = MakeScratchFolder("re50-log-bench");
    if (!m_root.empty()) {
      SetLogDirectory(m_root.c_str());
    }
  }
  ~TBenchLogFolder() {
    SetLogDirectory("");
    if (!m_root.empty()) std::filesystem::remove_all(m_root);
  }

 private:
  std::filesystem::path m_root;
};

// One line per iteration: open, write, cut and close, as every engine line.
void BM_LogWrite(benchmark::State& state) {
  TBenchLogFolder folder;
  const TString message("Texture loaded: ::assets/images/board/token_red.png (64x64)");
  for (auto _ : state) {
    LogWrite(message);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogWrite);

// The same through the formatting helper.
void BM_LogFormat(benchmark::State& state) {
  TBenchLogFolder folder;
  int i = 0;
  for (auto _ : state) {
    LogFormat("ERROR: Failed to load %s (%d)", "::assets/images/board/token_red.png", ++i);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFormat);

// Four threads logging at once through the one writer.
TBenchLogFolder* g_sharedFolder = nullptr;
void BM_LogWriteFourThreads(benchmark::State& state) {
  if (state.thread_index() == 0) g_sharedFolder = new TBenchLogFolder;
  const TString message("Sound thread: stream refilled");
  for (auto _ : state) {
    LogWrite(message);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete g_sharedFolder;
    g_sharedFolder = nullptr;
  }
}
BENCHMARK(BM_LogWriteFourThreads)->Threads(4)->UseRealTime();

// Logging with no folder set: the cost of a dropped line.
void BM_LogWriteOff(benchmark::State& state) {
  SetLogDirectory("");
  const TString message("dropped");
  for (auto _ : state) {
    LogWrite(message);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogWriteOff);

}  // namespace
}  // namespace RE50
