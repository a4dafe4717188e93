// One frame of a level as the game makes it (the game's update callback,
// which runs the window tasks, then its draw callback, on the recording
// device): the shipped level "lair1" with its board kept moving (a shuffle
// whenever it settles), the top bar, the inventory bar and sixty sparkles
// flying to the HUD; against the same frame of the board alone, and against
// the 16.7 ms frame ("budget_ms").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/game/busy_level.h"
#include "bench/support/bench_recording_engine.h"
#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/board/gameboard.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/entry/game_callbacks.h"
#include "game/entry/window_types.h"
#include "game/level/gamescreen.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "game/ui/game_message.h"

namespace {

constexpr uint32_t kFrameMs = 16;

// The level screen with its HUD, or with its board alone.
std::string ScreenScript(bool full) {
  std::string script = "MakeDialog{ Gamescreen{ name='gamescreen', Gameboard{ name='gameboard', entrytime=0 },";
  if (full) {
    script +=
        " UpgradeEffects{ name='upgradeeffects', w=800, h=600 }, dofile('scripts/hud/topbar.lua'),"
        " InventoryBar{ x=10, y=520, w=280, h=70, bg='widgets/inventory/bar',"
        "  Window{ name='sparkle-inv-0', x=56, y=16, w=8, h=8 }, Window{ name='sparkle-inv-1', x=96, y=16, w=8, h=8 } },"
        " AnimSprite{ name='vxm', x=90, y=200, animations={ { key='idle', texture='images/levelend/vxm-idle.png',"
        "  default='1' } } },";
  }
  return script + " } }";
}

struct TInGameFolder {
  TInGameFolder() { std::filesystem::current_path(RE50_GAME_DIR); }
};

struct TLevelBench {
  explicit TLevelBench(bool full) {
    ready = engine.IsReady();
    manager = engine.Manager();
    if (!ready) return;
    if (!RE50::FileExists("data/tokens.xml")) RE50::ScanAssetFolder("assets", "");
    RegisterGameWindowTypes(*manager);
    gAppActive = true;
    CreatePlayerData();
    CreateGameSession();
    TSoundTable::Load("data/sounddata.xml");
    TMusicTable::Load("data/musicdata.xml");
    TTokenTable::Load("data/tokens.xml");
    TUpgradeTable::Load("data/upgradedata.xml");
    TLevelTable::Create("data/leveldata.xml");
    TPlanTable::Load("data/plandata.xml", nullptr);
    GetGameSession()->SetCurrentPlan("plan1");
    GetGameSession()->SetCurrentLevel("lair1");
    std::srand(5);
    modal = new RE50::TModalWindow("level");
    manager->PushModal(modal);
    manager->RunScriptOnWindow(modal, ScreenScript(full).c_str());
    screen = CastToGamescreen(modal->FindChild("gamescreen"));
    ready = screen != nullptr && screen->GetBoard() != nullptr;
    if (!ready) return;
    busy = std::make_unique<TBusyLevel>(*screen);
    // The level runs on: no clock, no end.
    SendGeneralMsg(screen, "add-time", 1000000000);
    // Two seconds of play first: the sparkles' scripts loaded and their
    // pools filled, as after the first matches of a level.
    for (int i = 0; i < 125; ++i) {
      if (full) busy->KeepSparklesFlying();
      Frame();
    }
  }
  ~TLevelBench() {
    if (manager != nullptr) manager->DestroyAll();
    DestroyPlanTable();
    DestroyLevelTable();
    DestroyUpgradeTable();
    DestroyTokenTable();
    DestroyMusicTable();
    DestroySoundTable();
    DestroyGameSession();
    DestroyPlayerData();
  }
  void Frame() {
    engine.Timer().Advance(kFrameMs);
    OnGameUpdate(kFrameMs / 1000.0f);
    OnGameDraw();
    engine.Device().ClearCalls();
  }
  bool Start(benchmark::State& state) {
    if (!ready) state.SkipWithError("the level did not start");
    return ready;
  }

  // Made in the staged game's folder, where the engine finds the assets.
  TInGameFolder folder;
  RE50::TRecordingEngine engine{800, 600};
  bool ready = false;
  RE50::TWindowManager* manager = nullptr;
  RE50::TModalWindow* modal = nullptr;
  TGamescreen* screen = nullptr;
  std::unique_ptr<TBusyLevel> busy;
};

void BM_LevelFrame(benchmark::State& state) {
  TLevelBench bench(true);
  if (!bench.Start(state)) return;
  for (auto _ : state) {
    bench.busy->Keep();
    bench.Frame();
  }
  state.counters["budget_ms"] = 16.7;
  state.counters["shuffles"] = static_cast<double>(bench.busy->Shuffles());
  state.counters["sparkles_launched"] = static_cast<double>(bench.busy->SparklesLaunched());
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

void BM_BoardAloneFrame(benchmark::State& state) {
  TLevelBench bench(false);
  if (!bench.Start(state)) return;
  for (auto _ : state) {
    bench.busy->KeepBoardMoving();
    bench.Frame();
  }
  state.counters["budget_ms"] = 16.7;
  state.counters["shuffles"] = static_cast<double>(bench.busy->Shuffles());
}
BENCHMARK(BM_BoardAloneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
