// The plan briefing against the 16.7 ms frame budget: its first frame (the
// slide file read, the screen's windows built from Lua, the first tick and
// the first draw) and one tick while it types a 400-character slide. The
// engine's services without a window, the renderer on the recording device
// and engine time moved by hand.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_recording_engine.h"
#include "core/files/memory_file.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/entry/window_types.h"
#include "game/plans/plan_menu.h"
#include "game/session/app_state.h"

namespace {

constexpr double kFrameBudgetMs = 16.7;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kTypedLength = 400;

// Without a session the current plan is empty: the show with the empty id
// is the one read.
std::string SlideFile() {
  std::string text;
  while (static_cast<int>(text.size()) < kTypedLength) {
    text += "The death ray needs chemicals, gears and coins. ";
  }
  text.resize(kTypedLength);
  return "<slides><slideshow id=''><slide cmd='wrentalkon' delay='0'/><slide cmd='talkon' delay='0'/>"
         "<slide text='" + text + "' delay='600000'/></slideshow></slides>";
}

// The briefing's screen as its script makes it, with every part it looks
// for and the villain's six parts.
constexpr const char* kBriefing =
    "MakeDialog{ PlanMenu{ name='briefing', x=0, y=0, w=800, h=600, textspeed=60,"
    " Window{ name='projection', w=360, h=280 },"
    " AnimSprite{ name='slide', animations={ {key='static', next='idle'} } },"
    " AnimSprite{ name='wren', animations={ {key='rest'}, {key='talking1a'}, {key='talking2a'} } },"
    " Text{ name='plantext', x=60, y=470, w=520, h=100, label='#', font={ '__DEFAULT', 20, {1,1,1,1} } },"
    " VxmCharacter{ name='vxmcharacter', x=600, y=300, w=180, h=200,"
    "   AnimSprite{ name='face' }, AnimSprite{ name='eyes' }, AnimSprite{ name='eyebrows' },"
    "   AnimSprite{ name='mouth' }, AnimSprite{ name='hands' }, AnimSprite{ name='glitch' } },"
    " AnimButton{ name='continue', x=610, y=530, label='skip' } } }";

struct TBriefingBench {
  TBriefingBench() {
    manager = engine.IsReady() ? engine.Manager() : nullptr;
    screen = engine.Screen();
    if (manager == nullptr) {
      return;
    }
    RegisterGameWindowTypes(*manager);
    slides = SlideFile();
    RE50::AddMemoryFile(TPlanMenu::kSlidesFile, slides.data(), slides.size());
  }

  TPlanMenu* Build() {
    manager->RunScriptOnWindow(screen, kBriefing);
    return RE50::WindowCast<TPlanMenu>(screen->FindChild("briefing", 1));
  }
  void Drop(TPlanMenu* briefing) {
    screen->RemoveChild(briefing);
    delete briefing;
  }

  RE50::TRecordingEngine engine{kWidth, kHeight};
  RE50::TWindowManager* manager = nullptr;
  RE50::TScreen* screen = nullptr;
  std::string slides;
};

void ReportBudget(benchmark::State& state) {
  state.counters["frame_budget_ms"] = kFrameBudgetMs;
}

void BM_BriefingFirstFrame(benchmark::State& state) {
  TBriefingBench bench;
  if (bench.manager == nullptr) {
    state.SkipWithError("the engine did not start");
    return;
  }
  for (auto _ : state) {
    TPlanMenu* briefing = bench.Build();
    if (briefing == nullptr || briefing->Slides().size() != 3) {
      state.SkipWithError("the briefing was not built with its slides");
      break;
    }
    briefing->OnTaskAnimate();
    bench.manager->Draw();
    state.PauseTiming();
    bench.Drop(briefing);
    state.ResumeTiming();
  }
  ReportBudget(state);
}
BENCHMARK(BM_BriefingFirstFrame)->Unit(benchmark::kMillisecond);

// One 16 ms tick while the text types (about one more character a tick),
// the typed text laid out again each time; the show starts over, outside
// the timing, before the text is complete.
void BM_BriefingTypingTick(benchmark::State& state) {
  TBriefingBench bench;
  TPlanMenu* briefing = bench.manager != nullptr ? bench.Build() : nullptr;
  auto* text = briefing != nullptr ? RE50::WindowCast<RE50::TText>(briefing->FindChild("plantext")) : nullptr;
  if (text == nullptr) {
    state.SkipWithError("the briefing was not built");
    return;
  }
  // The first tick applies the talk commands, the next ones the text.
  for (int i = 0; i < 3; ++i) {
    bench.engine.Timer().Advance(TPlanMenu::kTickPeriodMs);
    briefing->OnTaskAnimate();
  }
  int ticks = 0;
  for (auto _ : state) {
    bench.engine.Timer().Advance(TPlanMenu::kTickPeriodMs);
    briefing->OnTaskAnimate();
    if (++ticks == kTypedLength - 20) {
      state.PauseTiming();
      if (text->GetText().Length() < kTypedLength / 2) {
        state.SkipWithError("the text does not type");
      }
      // A focus loss starts the show again.
      gAppActive = false;
      briefing->Draw();
      gAppActive = true;
      for (int i = 0; i < 3; ++i) {
        bench.engine.Timer().Advance(TPlanMenu::kTickPeriodMs);
        briefing->OnTaskAnimate();
      }
      ticks = 0;
      state.ResumeTiming();
    }
  }
  ReportBudget(state);
}
BENCHMARK(BM_BriefingTypingTick)->Unit(benchmark::kMicrosecond);

}  // namespace
