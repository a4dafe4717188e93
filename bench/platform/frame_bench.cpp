// Empty frames per second: frame-move, clear and present of an 800 by 600
// window with vertical sync off. Run under a display (xvfb-run -a for the
// software renderer).
#include <benchmark/benchmark.h>

#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"

namespace RE50 {
namespace {

void EmptyFrame(benchmark::State& state) {
  TPlatform platform("", 1, true);
  if (!platform.Framework().IsInitialised()) {
    state.SkipWithError("no display");
    return;
  }
  platform.RegisterFrameworkCallbacks();
  platform.SetDisplayMode(800, 600, false, false, 0);
  if (!platform.Framework().HasDevice()) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  platform.Framework().StopTimer();
  platform.Framework().Device().SetSwapInterval(0);
  for (auto _ : state) {
    platform.Framework().FrameStep();
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace RE50
