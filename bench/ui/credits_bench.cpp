// The credits window against the 16.7 ms frame budget: laying out a 4 KB
// credits file in three columns (the window's Init: reading, trimming,
// padding, repeating and the three rich texts), and one scroll frame (its
// Draw on the recording device). The engine's services give the fonts; no
// display.
#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/engine/renderer_seam.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/settings/settings.h"
#include "game/screens/credits_window.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 520;

// Headers, role|name pairs and plain lines, as the game's credits have them.
std::string CreditsFile() {
  std::string text;
  int block = 0;
  while (text.size() < 4096) {
    text += "[Department " + std::to_string(block) + "]\n";
    text += "Lead designer|A. Person\nArtist|B. Person\n  Programmer\t|\tC. Person  \n";
    text += "With thanks to friends and family who made this possible\n\n";
    ++block;
  }
  return text;
}

// The engine with the recording renderer, a credits file in memory and a
// window style over a Lua table, for the length of one benchmark.
struct TCreditsWorld {
  TCreditsWorld() : file(CreditsFile()) {
    root = RE50::MakeScratchFolder("re50-credits-bench");
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RE50::TPlatform* platform = RE50::CreatePlatform("", 1, true);
    platform->SetupDirectories(platform->gameName);
    RE50::SetLogDirectory(platform->userDataFolder);
    new RE50::TEngine(platform);
    RE50::CreateRenderer();
    RE50::StartRendererOnDevice(device, kWidth, kHeight);
    RE50::AddMemoryFile("bench_credits.txt", file.data(), file.size());
    L = luaL_newstate();
    luaL_dostring(L,
                  "return { file = 'bench_credits.txt', time = 60000, columngap = 40, columnwidth = 260, "
                  "fontsize = 20, headercolor = { 1, 0.8, 0.3, 1 } }");
    table = std::make_unique<RE50::TLuaTable>(L);
    style = std::make_unique<RE50::TWindowStyle>(table.get());
  }
  ~TCreditsWorld() {
    style.reset();
    table.reset();
    lua_close(L);
    RE50::ClearNameMap();
    RE50::DestroyEngine();
    RE50::SetLogDirectory("");
    RE50::ClearConfig();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::unique_ptr<TCredits> MakeCredits() const {
    auto credits = std::make_unique<TCredits>();
    credits->SetSize(kWidth, kHeight);
    credits->Init(*style);
    return credits;
  }

  std::string file;
  std::filesystem::path root;
  RE50::TRecordingGfxDevice device{kWidth, kHeight};
  lua_State* L = nullptr;
  std::unique_ptr<RE50::TLuaTable> table;
  std::unique_ptr<RE50::TWindowStyle> style;
};

void BM_LayOutCreditsInThreeColumns(benchmark::State& state) {
  TCreditsWorld world;
  for (auto _ : state) {
    std::unique_ptr<TCredits> credits = world.MakeCredits();
    benchmark::DoNotOptimize(credits->GetLoopLength());
  }
  state.counters["bytes"] = static_cast<double>(world.file.size());
}
BENCHMARK(BM_LayOutCreditsInThreeColumns)->Unit(benchmark::kMillisecond);

void BM_OneCreditsScrollFrame(benchmark::State& state) {
  TCreditsWorld world;
  std::unique_ptr<TCredits> credits = world.MakeCredits();
  RE50::TRenderer& renderer = RE50::TRenderer::Instance();
  for (auto _ : state) {
    renderer.BeginDraw();
    credits->Draw();
    renderer.EndDraw(true);
    // The recording device keeps every call; a real one keeps none.
    state.PauseTiming();
    world.device.ClearCalls();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OneCreditsScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

