// SetState and GetState on the game-state service with three handlers on the
// list (a pass-through handler, a metrics handler, another pass-through), as
// a game with metrics on has it; against a std::map of std::string doing the
// store and the lookup alone. 64 keys in turn.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/gamestate/game_state.h"
#include "core/gamestate/scoutlook_handler.h"
#include "core/settings/settings.h"
#include "platform/platform.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

constexpr int kKeys = 64;

class TPassThrough : public TGameStateHandler {
 public:
  bool HandleEvent(const char*, const char*) override { return false; }
};

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) {
    keys.push_back("state" + std::to_string(i));
  }
  return keys;
}

// The engine and the service, made once for the whole program.
TGameState& Service() {
  static TGameState* service = [] {
    const std::string folder = MakeScratchFolder("re50-gamestate-bench");
    if (!folder.empty()) {
      setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SetConfig("gamename", "GameStateBench");
    TPlatform* platform = CreatePlatform("", 1, true);
    platform->SetupDirectories(platform->gameName);
    new TEngine(platform);
    AddGameStateHandler(new TPassThrough());
    AddGameStateHandler(new TScoutlookHandler());
    AddGameStateHandler(new TPassThrough());
    return TGameState::Instance();
  }();
  return *service;
}

void BM_ServiceSetState(benchmark::State& state) {
  TGameState& service = Service();
  std::vector<TString> keys;
  for (const std::string& key : Keys()) {
    keys.push_back(key.c_str());
  }
  const TString value = "12345";
  size_t i = 0;
  for (auto _ : state) {
    service.SetState(keys[i++ % kKeys], value);
  }
}
BENCHMARK(BM_ServiceSetState);

void BM_ServiceGetState(benchmark::State& state) {
  TGameState& service = Service();
  std::vector<TString> keys;
  for (const std::string& key : Keys()) {
    keys.push_back(key.c_str());
    service.SetState(keys.back(), "12345");
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(service.GetState(keys[i++ % kKeys]));
  }
}
BENCHMARK(BM_ServiceGetState);

void BM_MapSet(benchmark::State& state) {
  std::map<std::string, std::string> map;
  const std::vector<std::string> keys = Keys();
  const std::string value = "12345";
  size_t i = 0;
  for (auto _ : state) {
    map[keys[i++ % kKeys]] = value;
  }
  benchmark::DoNotOptimize(map);
}
BENCHMARK(BM_MapSet);

void BM_MapGet(benchmark::State& state) {
  std::map<std::string, std::string> map;
  const std::vector<std::string> keys = Keys();
  for (const std::string& key : keys) {
    map[key] = "12345";
  }
  size_t i = 0;
  for (auto _ : state) {
    std::string answer = map[keys[i++ % kKeys]];
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_MapGet);

}  // namespace
}  // namespace RE50
