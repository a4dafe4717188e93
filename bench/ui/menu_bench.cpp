// The title screen's change cost as the player meets it: the game's own
// start-up and callbacks over a copy of the staged assets in a window (under
// Xvfb without a display), then, inside a frame of the running game, the
// title screen swapped in again and again: its script run, its windows
// built and initialised, one frame updated and drawn. Against the 100 ms a
// screen change may take before the player notices a stall.
#include <benchmark/benchmark.h>

#include "bench/support/bench_game.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"

namespace {

constexpr double kScreenChangeBudgetMs = 100.0;

void BM_TitleScreenChange(benchmark::State& state) {
  RE50::TWindowScript* script = RE50::GameWindowManager()->GetScript();
  for (auto _ : state) {
    const uint32_t before = RE50::FindOnTopScreen("mainmenu")->GetSerial();
    script->DoLuaString("SwapToModal('scripts/mainmenu.lua')");
    RE50::GameFrame();
    RE50::TWindow* after = RE50::FindOnTopScreen("mainmenu");
    if (after == nullptr || after->GetSerial() == before) {
      state.SkipWithError("the title screen was not built again");
      break;
    }
  }
  state.counters["budget_ms"] = kScreenChangeBudgetMs;
}
BENCHMARK(BM_TitleScreenChange)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  return RE50::RunBenchmarksInGame(argc, argv);
}
