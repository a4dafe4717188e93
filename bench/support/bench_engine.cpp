/*
 * Runs Google Benchmark inside the engine's main loop. RunBenchmarksInEngine stores the size and
 * the prepare callback in gRun and hands EngineMain callbacks of which only update does work: on
 * the first frame it runs prepare, then the benchmarks, then posts a quit carrying the result.
 * EngineFrame and TFrameClock let a benchmark drive frames and measure them.
 */
#include "bench/support/bench_engine.h"

#include <chrono>
#include <cstdio>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/services/engine_services.h"
#include "core/ui/window_manager.h"
#include "platform/platform.h"

namespace RE50 {
namespace {

// One frame at 60 per second, about 16.67 ms; budget_share divides by it.
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

struct TBenchRun {
  int32_t width = 0;
  int32_t height = 0;
  std::function<bool()> prepare;
  int32_t result = 0;
  bool ran = false;
};

TBenchRun gRun;

bool BenchInit(const char*) {
  GetEngine()->SetDisplay(gRun.width, gRun.height, false, false, 0);
  return true;
}

bool BenchEvent(TEvent*) { return true; }
void BenchDraw() {}

// The first update: the engine, its window and its renderer are all up.
void BenchUpdate(float) {
  // Only the first update runs the benchmarks; every later one returns at once.
  if (gRun.ran) {
    return;
  }
  gRun.ran = true;
  if (!gRun.prepare()) {
    std::fprintf(stderr, "the benchmark's windows could not be made (see the log)\n");
    gRun.result = 1;
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  PostQuit(gRun.result);
}

void BenchShutdown() {
  if (TWindowManager* manager = GetWindowManager(GetEngine())) {
    manager->DestroyAll();
  }
}

}  // namespace

int RunBenchmarksInEngine(int argc, char** argv, int32_t width, int32_t height, const std::function<bool()>& prepare) {
  benchmark::Initialize(&argc, argv);
  gRun.width = width;
  gRun.height = height;
  gRun.prepare = prepare;
  // The assets are beside the program.
  FixCurrentDirectory();
  const int32_t code = EngineMain("", 1, &BenchInit, &BenchEvent, &BenchDraw, &BenchUpdate, &BenchShutdown, true);
  benchmark::Shutdown();
  // When no update ran, the run fails: EngineMain's code if non-zero, else 1, so a start-up that
  // ends cleanly without a frame still fails.
  return gRun.ran ? gRun.result : (code != 0 ? code : 1);
}

void EngineFrame() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  manager->Update(1.0f / 60.0f);
  manager->Draw();
}

TFrameClock::TFrameClock(benchmark::State& state) : state(state), start(std::chrono::steady_clock::now()) {}

TFrameClock::~TFrameClock() {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double frames = static_cast<double>(state.iterations());
  // With no iterations the counters stay unset instead of dividing by zero. Example: 500 ms over
  // 60 frames gives 8.33 ms per frame and a budget_share of 0.5.
  if (frames > 0) {
    state.counters["ms_per_frame"] = ms / frames;
    state.counters["budget_share"] = ms / frames / kFrameBudgetMs;
  }
}

}  // namespace RE50
