// Each screen's first frame as the player meets it, and a busy level frame,
// against the 16.7 ms frame ("ms_per_frame", "budget_share": 1 is the whole
// frame): the game's own start-up and callbacks over a
// copy of the staged assets, in the engine's window with the OpenGL renderer
// (under Xvfb without a display). Inside a frame of the running game each
// screen's script is swapped in again and again (its script run, its windows
// built and initialised, the first frame updated, drawn and presented); the
// level is the shipped "lair1" of the first plan, and beside it the largest
// boards with the most kinds of token of the later plans. The busy frame is
// "lair1" in play: its board kept moving and sixty sparkles flying to the HUD.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/game/busy_level.h"
#include "bench/support/bench_engine.h"
#include "bench/support/bench_game.h"
#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/level/gamescreen.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/ui/game_message.h"

namespace {

// Two seconds of play before the busy frames: the board has come in, the
// sparkles' scripts are loaded and their pools filled.
constexpr int kFramesBeforeThePlay = 120;

void SwapTo(const std::string& script) {
  RE50::GameWindowManager()->GetScript()->DoLuaString(("SwapToModal('" + script + "')").c_str());
}

// The modal window the screens take turns in: the title menu's dialog,
// just above the root screen.
RE50::TModalWindow* ScreensDialog() {
  const std::vector<RE50::TModalWindow*> stack = RE50::GameWindowManager()->ModalStack();
  return stack.size() >= 2 ? stack[stack.size() - 2] : nullptr;
}

// Nothing above the screen: the tips a screen shows on the player's first
// visit closed and the comics the map queues clicked away, as the player
// does, so that a swap replaces the screen. SwapToModal swaps the windows of
// the top modal window: swapped under a tip or a comic, the next screen was
// built in the popup dialog or the movie screen, and the screen it was to
// replace stayed alive beneath it for the rest of the run (a level beneath a
// level doubled the busy frame's cost). Done when nothing has stood above
// the screen for half a second; false when the tips and comics waiting have
// not changed for ten seconds. A first level brings a dozen tips, each with
// its fades and the gap after it, so no limit on the whole.
bool ClearAboveTheScreen() {
  using Clock = std::chrono::steady_clock;
  TPopupManager* popups = GetPopupManager();
  TMoviePlayer* movies = GetMoviePlayer();
  const auto waiting = [&] {
    return (popups != nullptr ? popups->QueueSize() : 0) + (movies != nullptr ? movies->QueueSize() : 0) +
           RE50::GameWindowManager()->ModalStack().size();
  };
  Clock::time_point quiet = Clock::now();
  Clock::time_point moved = quiet;
  size_t before = waiting();
  while (Clock::now() - quiet < std::chrono::milliseconds(500)) {
    if (waiting() != before) {
      before = waiting();
      moved = Clock::now();
    }
    const bool tip = popups != nullptr && (popups->IsShowing() || popups->QueueSize() > 0 || popups->IsDialogOpen());
    const bool comic = movies != nullptr && (movies->IsPlaying() || movies->QueueSize() > 0);
    if (Clock::now() - moved > std::chrono::seconds(10)) {
      const RE50::TModalWindow* top = RE50::GameWindowManager()->GetTopModal();
      std::fprintf(stderr, "screens_bench: still above the screen after ten seconds:%s%s window \"%s\"\n",
                   tip ? " a tip," : "", comic ? " a comic," : "",
                   top != nullptr ? top->GetName().CStr() : "(none)");
      return false;
    }
    if (tip || comic || RE50::GameWindowManager()->GetTopModal() != ScreensDialog()) {
      if (tip) popups->ClosePopup(0);
      if (comic) movies->Stop();
      quiet = Clock::now();
    }
    RE50::GameFrame();
  }
  return true;
}

// The program's resident memory in megabytes (VmRSS of /proc/self/status).
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0.0;
}

// The level the level screens open, and its plan.
struct TLevelChoice {
  const char* plan = "plan1";
  const char* level = "lair1";
};

void ChooseLevel(const TLevelChoice& choice) {
  GetGameSession()->SetCurrentPlan(choice.plan);
  GetGameSession()->SetCurrentLevel(choice.level);
}

// Back to the title once a tip or comic that came up meanwhile is closed.
void BackToTitle() {
  ClearAboveTheScreen();
  SwapTo("scripts/mainmenu.lua");
  RE50::GameFrame();
}

// The screen swapped in over the title, the tips and comics above both
// closed; false, with the benchmark skipped, when one stays.
bool OpenScreen(benchmark::State& state, const std::string& script, const TLevelChoice& choice = {}) {
  if (ClearAboveTheScreen()) {
    ChooseLevel(choice);
    SwapTo(script);
    RE50::GameFrame();
    if (ClearAboveTheScreen()) return true;
  }
  state.SkipWithError("a tip or comic would not close");
  return false;
}

// The script's first frame; "window" names the screen's main window, which
// must be new after every swap.
void BM_ScreenFirstFrame(benchmark::State& state, const std::string& script, const char* window,
                         const TLevelChoice& choice) {
  if (!OpenScreen(state, script, choice)) return;
  {
    // The figures of the measured frames alone.
    const RE50::TFrameClock clock(state);
    for (auto _ : state) {
      RE50::TWindow* before = RE50::FindOnTopScreen(window);
      const uint32_t serial = before != nullptr ? before->GetSerial() : 0;
      SwapTo(script);
      RE50::GameFrame();
      RE50::TWindow* after = RE50::FindOnTopScreen(window);
      if (after == nullptr || after->GetSerial() == serial) {
        state.SkipWithError((script + " did not build its window '" + window + "' again").c_str());
        break;
      }
    }
  }
  // The whole program with the screen up (the benchmark's own share is small).
  state.counters["rss_mb"] = ResidentMb();
  BackToTitle();
}

// Each screen's script and the name of its main window.
struct TScreenCase {
  const char* name;
  const char* script;
  const char* window;
};
constexpr TScreenCase kScreens[] = {
    {"title", "scripts/mainmenu.lua", "mainmenu"},
    {"map", "scripts/mapmenu.lua", "map"},
    {"briefing", "scripts/planmenu.lua", "briefing"},
    {"planscreen", "scripts/planscreen.lua", "planmetamenu"},
    {"level_lair1", "scripts/level.lua", "gamescreen"},
    {"levelend", "scripts/levelend.lua", "levelenddialog"},
    {"hiscores", "scripts/hiscore.lua", "hiscores"},
    {"credits", "scripts/credits.lua", "credits"},
};

// The level screen's first frame of more levels than "lair1": the largest
// boards with the most kinds of token (eight, the most of any level).
constexpr TLevelChoice kMoreLevels[] = {{"plan2", "lab3"}, {"plan3", "harbour3"}, {"plan4", "tower4"}};

// The level screen is still on the modal stack (a tip may stand above it).
bool LevelIsUp(const TGamescreen* screen) {
  for (RE50::TModalWindow* modal : RE50::GameWindowManager()->ModalStack()) {
    if (modal->FindChild("gamescreen") == screen) return true;
  }
  return false;
}

void BM_BusyLevelFrame(benchmark::State& state) {
  if (!OpenScreen(state, "scripts/level.lua")) return;
  TGamescreen* screen = CastToGamescreen(RE50::FindOnTopScreen("gamescreen"));
  if (screen == nullptr || screen->GetBoard() == nullptr) {
    state.SkipWithError("the level did not start");
    return;
  }
  // The level runs on: no clock, no end.
  SendGeneralMsg(screen, "add-time", 1000000000);
  TBusyLevel busy(*screen);
  // The first matches made and their tips closed before the measured play.
  for (int i = 0; i < kFramesBeforeThePlay; ++i) {
    busy.Keep();
    RE50::GameFrame();
  }
  if (!ClearAboveTheScreen()) {
    state.SkipWithError("a tip or comic would not close");
    return;
  }
  {
    // Each measured frame moves the game on by one frame of the 60 Hz
    // display, as the player's frames do. The effects and the board run in
    // engine time: frames taken back to back ran fewer particle steps than
    // the player's, and frames slowed by a busy machine ran up to four steps
    // each, whose cost slowed the next frame in turn (the figure doubled
    // with the load, whatever ran before).
    RE50::TManualTimer gameTime(RE50::GetTimer());
    int64_t frame = 0;
    const RE50::TFrameClock clock(state);
    for (auto _ : state) {
      busy.Keep();
      gameTime.Advance(static_cast<uint32_t>((frame + 1) * 1000 / 60 - frame * 1000 / 60));
      ++frame;
      RE50::GameFrame();
    }
  }
  if (!LevelIsUp(screen)) {
    state.SkipWithError("the level left the screen while measured");
  }
  state.counters["shuffles"] = static_cast<double>(busy.Shuffles());
  state.counters["sparkles_launched"] = static_cast<double>(busy.SparklesLaunched());
  state.counters["rss_mb"] = ResidentMb();
  BackToTitle();
}

}  // namespace

int main(int argc, char** argv) {
  for (const TScreenCase& screen : kScreens) {
    benchmark::RegisterBenchmark((std::string("BM_ScreenFirstFrame/") + screen.name).c_str(), BM_ScreenFirstFrame,
                                 std::string(screen.script), screen.window, TLevelChoice{})
        ->Unit(benchmark::kMillisecond);
  }
  for (const TLevelChoice& level : kMoreLevels) {
    benchmark::RegisterBenchmark((std::string("BM_ScreenFirstFrame/level_") + level.level).c_str(),
                                 BM_ScreenFirstFrame, std::string("scripts/level.lua"), "gamescreen", level)
        ->Unit(benchmark::kMillisecond);
  }
  // Last, as the player meets it: after the other screens have come and gone.
  benchmark::RegisterBenchmark("BM_BusyLevelFrame", BM_BusyLevelFrame)->Unit(benchmark::kMillisecond);
  return RE50::RunBenchmarksInGame(argc, argv);
}
