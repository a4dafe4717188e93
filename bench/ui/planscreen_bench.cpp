// The plan screen against the 16.7 ms frame budget: rebuilding the
// blueprint of a 12-part plan (every part's button and its three pictures
// made again, the textures already cached), as each purchase, tip and build
// end does. The engine's services without a window, the renderer on the
// recording device, the plan data and the pictures as memory files.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_recording_engine.h"
#include "core/files/memory_file.h"
#include "core/image/image_codecs.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/entry/window_types.h"
#include "game/plans/plan_meta_menu.h"
#include "game/session/game_session.h"

namespace {

constexpr double kFrameBudgetMs = 16.7;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kParts = 12;

// A plan of twelve parts: four bought, four affordable, four too dear.
std::string PlanFile() {
  std::string parts;
  for (int i = 0; i < kParts; ++i) {
    const int cost = i < 8 ? 1 : 50;
    parts += "<part id='part" + std::to_string(i) + "'><costs><cost type='coins' value='" + std::to_string(cost) +
             "'/></costs><planart x='" + std::to_string(20 + 60 * i) +
             "' y='100' disabled='art/off' disabledhover='art/offhover' enabled='art/on' enabledhover='art/onhover'"
             " enabledclick='art/onclick' complete='art/done'/><platformart x='0' y='0' z='0' art='art/done'/></part>";
  }
  return "<plans><plan id='big'><levels><level>l1</level></levels><parts>" + parts + "</parts></plan></plans>";
}

constexpr const char* kScreen =
    "MakeDialog{ Window{ name='planwindow', x=0, y=0, w=800, h=250 },"
    " PlanMetaMenu{ name='planmeta', x=0, y=250, w=800, h=350,"
    "   StateWindow{ name='planbutton', w=100, h=40,"
    "     Window{ name='playlevel' }, Window{ name='execute' }, Window{ name='off' } } } }";

constexpr const char* kArt[] = {"art/off.png", "art/offhover.png", "art/on.png", "art/onhover.png",
                                "art/onclick.png", "art/done.png"};

struct TPlanScreenBench {
  TPlanScreenBench() {
    manager = engine.IsReady() ? engine.Manager() : nullptr;
    screen = engine.Screen();
    if (manager == nullptr) {
      return;
    }
    RegisterGameWindowTypes(*manager);
    // One 60 x 60 picture serves every look of every part.
    const std::vector<uint32_t> pixels(60 * 60, 0xff3070b0u);
    RE50::EncodePng(pixels.data(), 60, 60, 60 * 4, png);
    for (const char* name : kArt) {
      RE50::AddMemoryFile(name, png.data(), png.size());
    }
    plans = PlanFile();
    RE50::AddMemoryFile("data/bigplan.xml", plans.data(), plans.size());
    TPlanTable::Load("data/bigplan.xml", nullptr);
    CreatePlayerData();
    CreateGameSession();
    GetGameSession()->SetCurrentPlan("big");
    TPlanDefinition* plan = GetPlanTable()->FindPlan("big");
    plan->SetComponentCount(3, 4);
    for (int i = 0; i < 4; ++i) {
      plan->AddPart(RE50::TString::Format("part%d", i));
    }
  }
  ~TPlanScreenBench() {
    if (manager != nullptr) {
      manager->DestroyAll();
    }
    DestroyGameSession();
    DestroyPlayerData();
    DestroyPlanTable();
  }

  TPlanMetaMenu* Build() {
    manager->RunScriptOnWindow(screen, kScreen);
    return RE50::WindowCast<TPlanMetaMenu>(screen->FindChild("planmeta", 1));
  }

  RE50::TRecordingEngine engine{kWidth, kHeight};
  RE50::TWindowManager* manager = nullptr;
  RE50::TScreen* screen = nullptr;
  std::vector<uint8_t> png;
  std::string plans;
};

void BM_PlanScreenRefreshBlueprint(benchmark::State& state) {
  TPlanScreenBench bench;
  TPlanMetaMenu* planScreen = bench.manager != nullptr ? bench.Build() : nullptr;
  RE50::TWindow* blueprint = bench.screen != nullptr ? bench.screen->FindChild("planwindow", 1) : nullptr;
  if (planScreen == nullptr || blueprint == nullptr) {
    state.SkipWithError("the plan screen was not built");
    return;
  }
  for (auto _ : state) {
    planScreen->RefreshBlueprint();
    state.PauseTiming();
    if (blueprint->GetChildren().Size() != kParts ||
        blueprint->FindChild(TPlanMetaMenu::PlanWindowButtonName(kParts - 1))->GetWidth() != 60) {
      state.SkipWithError("the blueprint was not rebuilt with its pictures");
    }
    // The buttons taken down wait for the manager, as they do between frames.
    bench.manager->DestroyPendingWindows();
    state.ResumeTiming();
  }
  state.counters["frame_budget_ms"] = kFrameBudgetMs;
  state.counters["parts"] = kParts;
}
BENCHMARK(BM_PlanScreenRefreshBlueprint)->Unit(benchmark::kMicrosecond);

}  // namespace
