// The title screen's change cost as the player meets it: the game's own
// start-up and callbacks over a copy of the staged assets in a window (under
// Xvfb without a display), then, inside a frame of the running game, the
// title screen swapped in again and again: its script run, its windows
// built and initialised, one frame updated and drawn. Against the 100 ms a
// screen change may take before the player notices a stall.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/entry/game_callbacks.h"
#include "game/session/default_settings.h"

namespace {

constexpr double kScreenChangeBudgetMs = 100.0;
constexpr int kUpdatesToWaitForTheMenu = 600;

benchmark::State* gState = nullptr;
std::string gError;
int gUpdates = 0;
bool gMeasured = false;

RE50::TWindowManager* Manager() {
  return RE50::GetWindowManager(RE50::GetEngine());
}

RE50::TWindow* TitleMenu() {
  RE50::TModalWindow* top = Manager() != nullptr ? Manager()->GetTopModal() : nullptr;
  return top != nullptr ? top->FindChild("mainmenu") : nullptr;
}

void Measure() {
  RE50::TWindowScript* script = Manager()->GetScript();
  for (auto _ : *gState) {
    const uint32_t before = TitleMenu()->GetSerial();
    script->DoLuaString("SwapToModal('scripts/mainmenu.lua')");
    OnGameUpdate(0.016f);
    OnGameDraw();
    RE50::TWindow* after = TitleMenu();
    if (after == nullptr || after->GetSerial() == before) {
      gError = "the title screen was not built again";
      break;
    }
  }
}

void BenchUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  if (gMeasured) {
    return;
  }
  ++gUpdates;
  if (TitleMenu() != nullptr) {
    Measure();
  } else if (gUpdates < kUpdatesToWaitForTheMenu) {
    return;
  } else {
    gError = "the title menu never appeared";
  }
  gMeasured = true;
  RE50::PostQuit(0);
}

// A scratch program folder with the staged assets and the player's folders,
// so that the player's own preferences stay untouched.
std::filesystem::path MakeProgramFolder() {
  char pattern[] = "/tmp/re50-menu-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    return {};
  }
  const std::filesystem::path root = pattern;
  std::filesystem::create_directories(root / "prog");
  std::filesystem::create_directories(root / "data");
  std::filesystem::copy(RE50_STAGED_ASSETS, root / "prog" / "assets", std::filesystem::copy_options::recursive);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("HOME", root.c_str(), 1);
  return root;
}

void BM_TitleScreenChange(benchmark::State& state) {
  const std::filesystem::path root = MakeProgramFolder();
  if (root.empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(root / "prog");
  RE50::LoadSettingsXml();
  RE50::SetConfig("programdir", ((root / "prog").string() + "/").c_str());
  SetDefaultSettings();
  gState = &state;
  const int32_t exitCode =
      RE50::EngineMain("", 1, &OnGameInit, &OnSystemEvent, &OnGameDraw, &BenchUpdate, &OnGameShutdown, true);
  std::filesystem::current_path(saved);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  if (!gMeasured && gError.empty()) {
    gError = "the game ended before the title menu (exit code " + std::to_string(exitCode) + ")";
  }
  if (!gError.empty()) {
    state.SkipWithError(gError.c_str());
    return;
  }
  state.counters["budget_ms"] = kScreenChangeBudgetMs;
}
BENCHMARK(BM_TitleScreenChange)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
