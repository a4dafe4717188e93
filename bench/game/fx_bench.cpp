// Sixty flying sparkles (ten of each shipped script, trailing particles)
// advanced as the game advances them, by the shared effects task with its
// weak references and step rule, against the same particle systems updated
// in a plain loop by the same 12 ms step. Each iteration is one 16 ms frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/particles/lua_particle_system.h"
#include "core/render/draw_spec.h"
#include "core/services/manual_timer.h"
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

}  // namespace
