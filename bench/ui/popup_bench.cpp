// The popup manager's frame over a 300-window screen: the frame that lays a
// popup out (picture, title, body and three buttons, placed and labelled)
// and a frame of its fade (the alpha walked over the popup's windows), each
// against the 16.7 ms budget of a 60 Hz frame. The engine's services run
// without a window, the renderer on the recording device; the dialog is
// built by a Lua DisplayDialog of the same shape as the game's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/bench_recording_engine.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/entry/window_types.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"

namespace {

constexpr const char* kDisplayDialog = R"(
function DisplayDialog(t)
  PushModal(t[1])
  local function Btn(n)
    return Button{ name = 'button-' .. n, w = 60, h = 20, Text{ name = 'label', w = 60, h = 20, label = '#' } }
  end
  MakeDialog{ name = t.name,
    Window{ name = 'shade', w = 800, h = 600 },
    StateWindow{ name = 'popup-choice', w = 800, h = 600, default = 'popup',
      Bitmap{ name = 'popup', w = 420, h = 240,
        Window{ name = 'popupwrapper', x = 20, y = 16, w = 380, h = 164 },
        Text{ name = 'popuptitle', x = 20, y = 14, w = 380, h = 22, label = '#' },
        Text{ name = 'popupbody', x = 20, y = 16, w = 380, h = 164, label = '#' },
        AnimSprite{ name = 'popupimage' },
        Window{ name = 'buttonwrapper', x = 20, y = 178, w = 380, h = 50, Btn(1), Btn(2), Btn(3) } } },
    AnimSprite{ name = 'arrow' } }
end
)";

// The engine without a window, a screen of 300 windows, the game's window
// types and a popup manager on a manual timer.
struct TPopupBench {
  TPopupBench() {
    ready = engine.IsReady();
    manager = engine.Manager();
    if (!ready) return;
    RE50::TScreen* screen = engine.Screen();
    for (int i = 0; i < 300; ++i) {
      auto* window = new RE50::TWindow(RE50::TString::Format("w%d", i));
      window->SetPosition((i % 20) * 40, (i / 20) * 40);
      window->SetSize(36, 36);
      screen->AddChild(window);
    }
    RegisterGameWindowTypes(*manager);
    manager->GetScript()->DoLuaString(kDisplayDialog);
    gAppActive = true;
    popups = std::make_unique<TPopupManager>();
  }
  ~TPopupBench() { popups.reset(); }
  // A popup with everything: picture, title, body and three buttons.
  void Queue() {
    TPopupRequest request;
    request.msg = "#Swap two neighbouring tokens to line up three or more of a kind.";
    request.title = "#A tip";
    request.image = "pic.png";
    request.imageAlign = kPopupAlignLeft;
    request.next = "more";
    request.prev = "less";
    request.cancel = true;
    request.arrow = kPopupArrowUp;
    popups->Enqueue(request, false);
  }
  // Two popups waiting, so that the dialog stays open between popups; false
  // (the benchmark skipped) when the engine did not start.
  bool Start(benchmark::State& state) {
    if (!ready) {
      state.SkipWithError("the engine did not start");
      return false;
    }
    Queue();
    Queue();
    return true;
  }
  void Frame(uint32_t ms) {
    engine.Timer().Advance(ms);
    popups->Update();
  }

  RE50::TRecordingEngine engine{800, 600};
  bool ready = false;
  RE50::TWindowManager* manager = nullptr;
  std::unique_ptr<TPopupManager> popups;
};

void BM_PopupLayOutFrame(benchmark::State& state) {
  TPopupBench bench;
  if (!bench.Start(state)) return;
  for (auto _ : state) {
    bench.Frame(400);
    state.PauseTiming();
    if (!bench.popups->IsShowing()) state.SkipWithError("no popup opened");
    bench.Frame(300);
    bench.popups->ClosePopup(2);
    bench.Frame(300);
    bench.Queue();
    state.ResumeTiming();
  }
  state.counters["budget_ms"] = 16.7;
}
BENCHMARK(BM_PopupLayOutFrame)->Unit(benchmark::kMicrosecond);

void BM_PopupFadeFrame(benchmark::State& state) {
  TPopupBench bench;
  if (!bench.Start(state)) return;
  bench.Frame(400);
  if (!bench.popups->IsShowing()) state.SkipWithError("no popup opened");
  // Fades in and out for ever: 1 ms per frame, a close at every full alpha.
  for (auto _ : state) {
    bench.Frame(1);
    if (bench.popups->GetState() == TPopupManager::kShown) {
      state.PauseTiming();
      bench.popups->ClosePopup(2);
      bench.Frame(300);
      bench.Queue();
      bench.Frame(300);
      state.ResumeTiming();
    }
  }
  state.counters["budget_ms"] = 16.7;
}
BENCHMARK(BM_PopupFadeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
