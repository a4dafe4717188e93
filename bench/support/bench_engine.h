#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace RE50 {

// Runs the program's benchmarks inside the engine's own start-up: a window
// of the size (it needs a display; Xvfb will do), the window manager with
// its screen, and the assets beside the program. "prepare" runs once the
// engine is up, before the benchmarks; false ends the program with code 1.
int RunBenchmarksInEngine(int argc, char** argv, int32_t width, int32_t height, const std::function<bool()>& prepare);

// One frame as the game makes it: the windows updated, then drawn (which
// runs the animation tasks and presents).
void EngineFrame();

// Per-frame figures against the 16.7 ms frame budget, "ms_per_frame" and
// "budget_share" (1 = the whole budget), from the wall time of the
// benchmark's loop: made before the loop, reported when it goes.
class TFrameClock {
 public:
  explicit TFrameClock(benchmark::State& state);
  ~TFrameClock();

 private:
  benchmark::State& state;
  std::chrono::steady_clock::time_point start;
};

}  // namespace RE50
