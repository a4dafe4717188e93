#include "bench/support/bench_game.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/engine/engine.h"
#include "core/services/engine_services.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/entry/game_callbacks.h"
#include "game/entry/game_start.h"
#include "game/popup/popup_manager.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/window/gl_device.h"
#include "platform/platform.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// Game time, not updates: a slow build (the sanitizers) runs fewer, longer
// updates through the same start-up, and its first update alone may take
// seconds.
constexpr float kSecondsToWaitForTheTitle = 120.0f;
constexpr float kFrameSeconds = 1.0f / 60.0f;

struct TGameRun {
  float seconds = 0.0f;
  bool ran = false;
  int result = 1;
};

TGameRun gRun;

// The title menu with nothing above it. The title shows a new player its
// tip; while the tip stands (or waits for its turn) it is closed as the
// player closes it, so that the benchmarks start on the bare title.
bool TitleStandsAlone() {
  TPopupManager* popups = GetPopupManager();
  if (popups != nullptr && (popups->IsShowing() || popups->QueueSize() > 0 || popups->IsDialogOpen())) {
    // Ignored during the fade-in: asked again on the next update.
    popups->ClosePopup(0);
    return false;
  }
  return FindOnTopScreen("mainmenu") != nullptr;
}

// The game's update; once the title menu stands, the benchmarks.
void BenchUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  if (gRun.ran) {
    return;
  }
  gRun.seconds += elapsedSeconds;
  if (TitleStandsAlone()) {
    benchmark::RunSpecifiedBenchmarks();
    gRun.result = 0;
  } else if (gRun.seconds < kSecondsToWaitForTheTitle) {
    return;
  } else {
    // The scratch folder with the log goes at the end: say what stood instead.
    TWindowManager* manager = GameWindowManager();
    TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    std::fprintf(stderr, "the title menu never appeared alone within %.0f s of game time (on top: %s)\n",
                 kSecondsToWaitForTheTitle, top != nullptr ? top->GetName().CStr() : "nothing");
  }
  gRun.ran = true;
  PostQuit(gRun.result);
}

// A scratch program folder with the staged assets and the player's folders.
std::filesystem::path MakeProgramFolder() {
  const std::filesystem::path root = MakeScratchFolder("re50-game-bench");
  if (root.empty()) {
    return {};
  }
  std::error_code error;
  std::filesystem::create_directories(root / "prog", error);
  std::filesystem::create_directories(root / "data", error);
  std::filesystem::copy(RE50_STAGED_ASSETS, root / "prog" / "assets", std::filesystem::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "the staged assets could not be copied: %s\n", error.message().c_str());
    std::filesystem::remove_all(root, error);
    return {};
  }
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("HOME", root.c_str(), 1);
  return root;
}

}  // namespace

int RunBenchmarksInGame(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::filesystem::path root = MakeProgramFolder();
  if (root.empty()) {
    return 1;
  }
  const std::filesystem::path saved = std::filesystem::current_path();
  const int32_t code =
      RunGame({.programFolder = (root / "prog").c_str(), .allowMultipleInstances = true}, {.update = &BenchUpdate});
  std::filesystem::current_path(saved);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  benchmark::Shutdown();
  if (!gRun.ran) {
    std::fprintf(stderr, "the game ended before the title menu (exit code %d)\n", static_cast<int>(code));
    return 1;
  }
  return gRun.result;
}

TWindowManager* GameWindowManager() {
  return GetWindowManager(GetEngine());
}

TWindow* FindOnTopScreen(const char* name) {
  TWindowManager* manager = GameWindowManager();
  TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
  return top != nullptr ? top->FindChild(name) : nullptr;
}

void GameFrame() {
  OnGameUpdate(kFrameSeconds);
  OnGameDraw();
  // Shown as the frame step shows it: without it the software renderer
  // keeps every frame's drawing queued, and the program's memory grows with
  // the frames measured.
  if (TEngine* engine = GetEngine()) {
    THostFramework& framework = engine->GetPlatform()->Framework();
    framework.PresentFrame();
    framework.Device().BindBackBuffer();
  }
}

}  // namespace RE50
