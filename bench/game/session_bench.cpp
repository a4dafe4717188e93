#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <cstdlib>
#include <filesystem>

#include "core/assets/asset_manager.h"
#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"
#include "platform/platform.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "core/prefs/prefs_db.h"
#include "game/audio/sound_table.h"
#include "platform/host/audio/sound_device.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// Sound effects as the game has them: short in-memory tones, a manager on a
// manual device without its thread, and a table of 30 ids over them.
struct TSoundBench {
  TSoundBench() {
    RE50::RegisterOggDataSourceBuilder();
    RE50::RegisterSoundAssetKinds(assets);
    std::string xml = "<sounds>";
    for (int i = 0; i < 30; ++i) {
      const std::string file = "sfx/tone" + std::to_string(i % 3) + ".ogg";
      xml += "<s id=\"ID" + std::to_string(i) + "\"><f file=\"" + file + "\"/><f file=\"" + file + "\"/></s>";
    }
    xml += "<s id=\"ALIAS\" alias=\"ID7\"/></sounds>";
    for (int i = 0; i < 3; ++i) {
      folder.WriteTone("sfx/tone" + std::to_string(i) + ".ogg", 22050, 1, 4410);
    }
    folder.WriteBytes("data/sounddata.xml", xml);
    folder.Rescan();
    manager = std::make_unique<RE50::TSoundManager>(std::make_unique<RE50::TSoundDevice>(), false);
    table = std::make_unique<TSoundTable>(nullptr);
    table->ReadFile("data/sounddata.xml");
    // Loaded once, as the table's asset map keeps them.
    table->Play("ID0", false);
    table->Play("ID1", false);
    table->Play("ID2", false);
    table->Stop("ID0");
    table->Stop("ID1");
    table->Stop("ID2");
    table->Update();
    manager->Update();
  }
  ~TSoundBench() {
    table.reset();
    manager.reset();
  }

  RE50::TSoundTestFolder folder;
  RE50::TAssetManager assets;
  std::unique_ptr<RE50::TSoundManager> manager;
  std::unique_ptr<TSoundTable> table;
};

// The engine's own start of an effect, for comparison: one instance started
// and ended.
void BM_TSoundPlay(benchmark::State& state) {
  TSoundBench bench;
  std::shared_ptr<RE50::TSound> sound = bench.table->GetSound("sfx/tone0.ogg");
  int64_t played = 0;
  for (auto _ : state) {
    std::shared_ptr<RE50::TSoundInstance> instance = sound->Play(false, 0.0f);
    instance->Kill(0.0f);
    if (++played % 64 == 0) {
      bench.manager->Update();
    }
  }
}
BENCHMARK(BM_TSoundPlay)->Unit(benchmark::kMicrosecond);

// The game's way: by id (through an alias when asked), a random file of
// two, the asset map's lookup and the instance kept, then stopped and
// dropped again.
void BM_TSoundTablePlay(benchmark::State& state) {
  TSoundBench bench;
  const RE50::TString id = state.range(0) != 0 ? "ALIAS" : "ID7";
  int64_t played = 0;
  for (auto _ : state) {
    bench.table->Play(id, false);
    bench.table->Stop(id);
    bench.table->Update();
    if (++played % 64 == 0) {
      bench.manager->Update();
    }
  }
}
BENCHMARK(BM_TSoundTablePlay)->Arg(0)->Arg(1)->ArgName("alias")->Unit(benchmark::kMicrosecond);

// The table's per-frame step with 30 ids of 4 playing instances each, all
// still playing: the cost every frame pays against its 16.7 ms.
void BM_TSoundTableUpdate(benchmark::State& state) {
  TSoundBench bench;
  for (int i = 0; i < 30; ++i) {
    for (int k = 0; k < 4; ++k) {
      bench.table->Play(("ID" + std::to_string(i)).c_str(), true);
    }
  }
  for (auto _ : state) {
    bench.table->Update();
  }
  state.counters["instances"] = 120;
}
BENCHMARK(BM_TSoundTableUpdate)->Unit(benchmark::kMicrosecond);

// One move of a volume slider: the volumes applied from the player's
// preferences, "user:flashvolume.xml" written (replacing the old one on
// disk) and loaded into the string table. The engine's services without a
// window, a player folder of its own; compare with a 16.7 ms frame.
void BM_ApplyVolumes(benchmark::State& state) {
  const std::filesystem::path root = RE50::MakeScratchFolder("re50-session-bench");
  if (root.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SetDefaultSettings();
  RE50::TPlatform* platform = RE50::CreatePlatform("", 1, true);
  platform->SetupDirectories(platform->gameName);
  RE50::SetLogDirectory(platform->userDataFolder);
  new RE50::TEngine(platform);
  {
    RE50::TSoundManager sound(std::make_unique<RE50::TSoundDevice>(), false);
    TGameSession session(nullptr);
    session.CreateNewUser("Ann");
    int32_t level = 0;
    for (auto _ : state) {
      session.GetPrefs()->SetInt("soundlevel", level, RE50::TPrefsDB::kCurrentUser, false);
      session.ApplyVolumes();
      level = (level + 7) % 1000;
    }
  }
  RE50::DestroyEngine();
  RE50::SetLogDirectory("");
  RE50::ClearConfig();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_ApplyVolumes)->Unit(benchmark::kMicrosecond);

}  // namespace
