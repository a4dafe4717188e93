// A full level HUD updated and drawn per frame at 800 x 600 in the engine's
// own window: the top bar (the level scripts' layout) with its time running
// down, so its gauge is rebuilt every tick, a fill meter refilled every
// frame and the game's pointer following a moving mouse; against the 16.7 ms
// frame budget, and against the same screen with nothing changing.
// A display is needed; Xvfb will do.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/bench_engine.h"
#include "core/engine/engine.h"
#include "core/platform/event.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/audio/sound_table.h"
#include "game/entry/window_types.h"
#include "game/hud/custom_cursor.h"
#include "game/ui/game_message.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kLimitMs = 90000;

struct THud {
  TWindow* bar = nullptr;
  TWindow* meter = nullptr;
  TCustomCursor* cursor = nullptr;
  int64_t frame = 0;
};

THud gHud;

bool MakeHud() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  RegisterGameWindowTypes(*manager);
  TSoundTable::Load("data/sounddata.xml");
  manager->RunScriptOnWindow(manager->GetScreen(),
                             "MakeDialog{ dofile('scripts/hud/topbar.lua'),"
                             " FillMeter{ name = 'meter', x = 380, y = 300, w = 44, h = 56, meterY1 = 0, meterY2 = 56,"
                             "   layers = { fill = 'widgets/topbar/fluid-green', fg = 'widgets/topbar/glass' } } }");
  gHud.bar = manager->GetScreen()->FindChild("TOPBARWIDGET");
  gHud.meter = manager->GetScreen()->FindChild("meter");
  if (gHud.bar == nullptr || gHud.meter == nullptr) {
    return false;
  }
  SendGeneralMsg(gHud.bar, "set-lives", 3);
  SendGeneralMsg(gHud.bar, "set-score", 12500);
  gHud.cursor = new TCustomCursor();
  manager->AddOverlayWindow(gHud.cursor);
  SetCustomCursor(gHud.cursor);
  gHud.cursor->SetCursorImage(TString(), TPoint(0, 0));
  for (int frame = 0; frame < 60; ++frame) {
    EngineFrame();
  }
  return gHud.cursor->IsAnimated();
}

void MoveMouse(int64_t frame) {
  TEvent event;
  event.type = kEventMouseMove;
  event.x = static_cast<int32_t>(100 + (frame * 13) % 600);
  event.y = static_cast<int32_t>(200 + (frame * 7) % 300);
  GetWindowManager(GetEngine())->HandleEvent(event);
}

void BM_LevelHudFrame(benchmark::State& state) {
  const TFrameClock clock(state);
  for (auto _ : state) {
    const int64_t frame = gHud.frame++;
    const auto left = static_cast<int32_t>(kLimitMs - (frame * 16) % kLimitMs);
    SendGeneralMsg(gHud.bar, "set-time", left, kLimitMs);
    SendGeneralMsg(gHud.meter, "set-fill", left, kLimitMs);
    MoveMouse(frame);
    gHud.cursor->UpdateCursor();
    EngineFrame();
  }
}
BENCHMARK(BM_LevelHudFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SameScreenStill(benchmark::State& state) {
  const TFrameClock clock(state);
  for (auto _ : state) {
    EngineFrame();
  }
}
BENCHMARK(BM_SameScreenStill)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50

int main(int argc, char** argv) {
  const int code = RE50::RunBenchmarksInEngine(argc, argv, RE50::kWidth, RE50::kHeight, &RE50::MakeHud);
  DestroySoundTable();
  return code;
}
