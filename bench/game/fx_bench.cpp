// Sixty flying sparkles (ten of each shipped script, trailing particles)
// advanced as the game advances them, by the shared effects task with its
// weak references and step rule, against the same particle systems updated
// in a plain loop by the same 12 ms step. Each iteration is one 16 ms frame.
// And a mouse move over a full 15 x 15 board through the window manager's
// HandleEvent (hit test, the board's hover with its glow and token
// animations), against the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/bench_screen.h"
#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/particles/lua_particle_system.h"
#include "core/render/draw_spec.h"
#include "core/lua/window_style.h"
#include "core/platform/event.h"
#include "core/services/manual_timer.h"
#include "core/ui/modal_window.h"
#include "game/board/gameboard.h"
#include "game/data/level_table.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/fx/fx_sprite.h"
#include "game/fx/game_sparkle.h"

namespace {

constexpr int32_t kSparkles = 60;
constexpr uint32_t kFrameMs = 16;

void UseShippedAssets() {
  static bool done = false;
  if (!done) {
    std::filesystem::current_path(RE50_GAME_DIR);
    RE50::InitFileSystemLocks();
    RE50::ScanAssetFolder("assets", "");
    done = true;
  }
}

// The sparkles as the level screen flies them, each drawn once (which
// starts it) and run for a second so that its trail is at full length.
std::vector<std::shared_ptr<TFxSprite>> FlyingSparkles(TFxSpriteAnimTask& task, RE50::TManualTimer& timer) {
  UseShippedAssets();
  std::vector<std::shared_ptr<TFxSprite>> sparkles;
  for (int32_t i = 0; i < kSparkles; ++i) {
    const char* script = TGameSparkle::kScripts[static_cast<size_t>(i % TGameSparkle::kKinds)];
    std::shared_ptr<TFxSprite> effect = CreateFxSprite(TGameSparkle::kLayer, script, &task);
    effect->GetDrawSpec() = RE50::TDrawSpec(RE50::TVec2(static_cast<float>(10 * i), 300.0f));
    // No particles exist yet, so this draw reaches no renderer.
    effect->Draw(RE50::TDrawSpec(), -1);
    sparkles.push_back(effect);
  }
  for (int32_t frame = 0; frame < 60; ++frame) {
    timer.Advance(kFrameMs);
    task.Run();
  }
  return sparkles;
}

void BM_SparklesBySharedTask(benchmark::State& state) {
  RE50::TManualTimer timer(1000);
  TFxSpriteAnimTask task;
  std::vector<std::shared_ptr<TFxSprite>> sparkles = FlyingSparkles(task, timer);
  int64_t particles = 0;
  for (auto _ : state) {
    timer.Advance(kFrameMs);
    benchmark::DoNotOptimize(task.Run());
  }
  for (const auto& sparkle : sparkles) particles += sparkle->GetSystem().GetParticleCount();
  state.counters["particles"] = static_cast<double>(particles);
  state.counters["effects"] = static_cast<double>(task.Count());
}
BENCHMARK(BM_SparklesBySharedTask)->Unit(benchmark::kMicrosecond);

void BM_SparklesByPlainLoop(benchmark::State& state) {
  RE50::TManualTimer timer(1000);
  TFxSpriteAnimTask task;
  std::vector<std::shared_ptr<TFxSprite>> sparkles = FlyingSparkles(task, timer);
  std::vector<RE50::TLuaParticleSystem*> systems;
  for (const auto& sparkle : sparkles) systems.push_back(&sparkle->GetSystem());
  int64_t particles = 0;
  for (auto _ : state) {
    for (RE50::TLuaParticleSystem* system : systems) system->Update(TFxSpriteAnimTask::kStepMs);
  }
  for (RE50::TLuaParticleSystem* system : systems) particles += system->GetParticleCount();
  state.counters["particles"] = static_cast<double>(particles);
}
BENCHMARK(BM_SparklesByPlainLoop)->Unit(benchmark::kMicrosecond);

// A full board of the shipped tokens as the level screen makes it, under
// the window manager's screen.
struct TBoardScreen {
  TBoardScreen() {
    UseShippedAssets();
    TTokenTable::Load("data/tokens.xml");
    TUpgradeTable::Load("data/upgradedata.xml");
    board = new TGameboard();
    bench.Screen()->AddChild(board);
    const RE50::TWindowStyle noStyle(nullptr);
    board->Init(noStyle);
    board->PostChildrenInit(noStyle);
    TLevelDefinition level;
    level.name = "full";
    level.w = 600;
    level.h = 600;
    level.gridx = 20;
    level.gridy = 20;
    level.blocksize = 36;
    for (auto& column : level.cells) {
      for (int32_t& cell : column) cell = kCellExists;
    }
    level.tokenNames = {"chemical", "monster", "mechanical", "coins", "wildcard"};
    level.tokenOdds = {30, 30, 30, 20, 2};
    board->BuildBoard(level);
  }

  RE50::TBenchScreen bench{800, 600};
  TGameboard* board = nullptr;
};

// Each move lands on the next slot of a sweep, so that every one leaves a
// token and enters another.
RE50::TEvent MoveOver(int64_t step) {
  RE50::TEvent event;
  event.type = RE50::kEventMouseMove;
  event.x = 20 + 36 * static_cast<int32_t>(step % 15);
  event.y = 20 + 36 * static_cast<int32_t>((step / 15) % 15);
  return event;
}

void BM_MouseMoveOverFullBoard(benchmark::State& state) {
  static TBoardScreen screen;
  int64_t step = 0;
  for (auto _ : state) {
    screen.bench.Manager().HandleEvent(MoveOver(step++));
  }
  state.counters["slots"] = screen.board->Board().SlotCount();
}
BENCHMARK(BM_MouseMoveOverFullBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
