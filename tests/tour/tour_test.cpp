// A tour of every screen the game shows a new player, in the game's own
// program over the staged assets, drawn by the OpenGL renderer under Xvfb
// with engine time moved by hand: the title and its pause, options,
// credits, the chooser and the new player's dialog, the map with each plan
// chosen, the briefing, the plan screen with its cost popup and the
// purchase's confirmation, levels with their tips, every upgrade armed, the
// level's pause dialog, the level's end won, lost and quit, the relax game,
// every comic, the hiscores and the submit dialog. Each screen is read back
// from the back buffer and held to the rules every screen keeps
// (screen_checks.h); each is saved as a PNG beside the test, with one
// contact sheet of them all ("contact-sheet.png").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/gamestate/game_state.h"
#include "core/platform/event.h"
#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/ui/modal_window.h"
#include "core/ui/slider.h"
#include "core/ui/string_table.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/board/gameboard.h"
#include "game/data/plan_table.h"
#include "game/data/upgrade_table.h"
#include "game/entry/game_callbacks.h"
#include "game/level/gamescreen.h"
#include "game/movie/movie_player.h"
#include "game/plans/plan_meta_menu.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/ui/game_message.h"
#include "game/ui/state_window.h"
#include "tests/support/program_input.h"
#include "tests/support/staged_game.h"
#include "tests/tour/key_checks.h"
#include "tests/tour/screen_checks.h"
#include "tests/tour/tip_rules.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

// A frame at 25 frames a second; the main loop runs many between two draws
// while the tour waits for a screen.
constexpr uint32_t kFrameMs = 40;
constexpr int kFramesPerLoop = 25;
// A screen is shot once it has stood still this long (buttons come in,
// dialogs fade).
constexpr uint32_t kSettleMs = 500;
// Frames between a mouse move and the shot: the pointer follows.
constexpr int kPointerFrames = 3;
// A screen that does not come within this much engine time is not reached,
// nor one that does not come within this much real time (frames made slowly
// move engine time slowly too).
constexpr uint32_t kStepLimitMs = 120000;
constexpr std::chrono::seconds kStepLimitReal{120};

// Markup in a name is shown as typed wherever the name shows.
const char* const kTourName = "<b>Tess</b>";

// One stop of the tour: once `ready` has held for the settle time (and at
// least `waitMs` since the stop began), the screen is shot (when the stop
// has a name) and `act` moves on.
struct TStep {
  std::string shot;
  std::function<bool()> ready;
  std::function<void()> act;
  uint32_t waitMs = 0;
  bool keepMouse = false;  // the shot is of what the mouse hovers: no pointer check
};

// A shot is two reads of the back buffer: the first with the mouse at a
// place clear of buttons (the shot that is checked and saved), the second
// with the mouse elsewhere, for the pointer. Each read waits for the
// pointer to follow the mouse (moved), then for the next draw (want).
enum class TPhase { kWaiting, kMovedA, kWantA, kMovedB, kWantB };

struct TTour {
  std::unique_ptr<TManualTimer> timer;
  fs::path assets;
  fs::path output;
  std::deque<TStep> steps;
  uint32_t stepSince = 0;
  std::chrono::steady_clock::time_point stepSinceReal{};
  uint32_t readySince = 0;
  bool readyHeld = false;
  TPhase phase = TPhase::kWaiting;
  int phaseFrames = 0;
  // The shot under way and what follows it.
  std::string shotName;
  bool shotKeepsMouse = false;
  std::function<void()> afterShot;
  TScreenShot first;
  std::vector<TShownWindow> firstWindows;
  bool captureWanted = false;
  bool captured = false;
  TScreenShot captureShot;
  std::vector<TShownWindow> captureWindows;
  TPoint mouse{400, 300};
  // Interruptions: popups and comics.
  uint32_t popupSince = 0;
  bool popupSeen = false;
  int popupShots = 0;
  std::string popupScreen;
  uint32_t comicSince = 0;
  std::string comicSeen;
  std::set<std::string> comicsShot;
  // Results.
  std::vector<std::pair<size_t, TScreenFault>> faults;  // with the shot's index
  // Where each window stood in each shot: path -> (shot index, rectangle).
  std::map<std::string, std::vector<std::pair<size_t, TRect>>> placed;
  std::vector<std::string> shotsTaken;
  std::vector<std::vector<uint32_t>> thumbnails;
  // The last stop shot: popups are named after it.
  std::string lastScreen = "start";
  std::string unreached;
  bool finished = false;
  TTipRules tips;
};
TTour* gTour = nullptr;

// --- the player's hands ---

void MoveMouse(TPoint to) {
  gTour->mouse = to;
  TEvent event;
  event.type = kEventMouseMove;
  event.x = to.x;
  event.y = to.y;
  OnSystemEvent(&event);
}

void Click(TWindow* window) {
  if (window != nullptr) {
    const TRect rect = window->GetScreenRect();
    gTour->mouse = TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ClickWindow(window);
  }
}

void ClickPoint(TPoint at) {
  gTour->mouse = at;
  ClickAt(at.x, at.y);
}

void Activate(bool active) {
  TEvent event;
  event.type = kEventActivate;
  event.code = active ? 1 : 0;
  OnSystemEvent(&event);
}

// --- what is up ---

TModalWindow* Top() { return TopModal(); }

bool Shown(const char* name) {
  TWindow* window = FindOnTop(name);
  return window != nullptr && window->IsActive();
}

void ClickOnTop(const char* name) { Click(FindOnTop(name)); }

// No popup shows, waits or fades.
bool PopupsQuiet() {
  TPopupManager* popups = GetPopupManager();
  return popups == nullptr || (popups->QueueSize() == 0 && !popups->IsShowing() && !popups->IsDialogOpen() &&
                               popups->GetState() == TPopupManager::kIdle);
}

bool TitleReady() { return Shown("mainmenu") && Shown("play") && FindOnTop("resume") == nullptr; }

bool MapReady() {
  TWindow* plan1 = FindOnTop("plan1");
  return Shown("map") && plan1 != nullptr && ReadyButton(Top(), "start") != nullptr;
}

TString CurrentPlan() {
  TGameSession* session = GetGameSession();
  return session != nullptr ? session->GetCurrentPlan() : TString();
}

TPlanDefinition* Plan(const TString& id) { return GetPlanTable() != nullptr ? GetPlanTable()->FindPlan(id) : nullptr; }

void ChoosePlan(const char* id) {
  if (TWindow* button = ReadyButton(FindOnTop(id), "on")) {
    Click(button);
  }
}

TWindow* PlanScreenWindow(const char* name) {
  TWindow* screen = FindOnTop("planmetamenu");
  return screen != nullptr && screen->GetParent() != nullptr ? screen->GetParent()->FindChild(name) : nullptr;
}

TWindow* PlayLevelButton() {
  auto* planButton = WindowCast<TStateWindow>(FindOnTop("planbutton"));
  return planButton != nullptr ? ReadyButton(planButton, "playlevel") : nullptr;
}

TGamescreen* Level() { return WindowCast<TGamescreen>(FindOnTop("gamescreen")); }

bool LevelReady() {
  TGamescreen* screen = Level();
  TGameboard* board = WindowCast<TGameboard>(FindOnTop("gameboard"));
  if (screen == nullptr || board == nullptr || screen->HasEnded() || FindOnTop("resume") != nullptr ||
      (board->Board().GetStatus() & 1) != 0) {
    return false;
  }
  // Sparkles fly from matches to the counters over the top bar: the level
  // stands still once they have landed.
  for (int32_t kind = 0; kind < TGamescreen::kSparkleKinds; ++kind) {
    if (screen->FlyingSparkles(kind) > 0) {
      return false;
    }
  }
  return true;
}

void Insert(std::vector<TStep> more);

// The first part the player can afford and has not bought; -1 for none.
int32_t AffordablePart() {
  TPlanDefinition* plan = Plan(CurrentPlan());
  if (plan == nullptr || !Shown("planmetamenu")) {
    return -1;
  }
  for (size_t k = 0; k < plan->parts.size(); ++k) {
    if (!plan->HasPart(plan->parts[k].id) && plan->CanAffordPart(&plan->parts[k])) {
      return static_cast<int32_t>(k);
    }
  }
  return -1;
}

// On the plan screen: what the player can afford is bought (the screen
// holds the level back until then), then the level starts.
TStep BuyThenPlay() {
  TStep step;
  step.ready = [] { return PlayLevelButton() != nullptr || AffordablePart() >= 0; };
  step.act = [] {
    if (const int32_t part = AffordablePart(); part >= 0) {
      Click(PlanScreenWindow(TPlanMetaMenu::PlanWindowButtonName(part).CStr()));
      Insert({BuyThenPlay()});
    } else {
      Click(PlayLevelButton());
    }
  };
  return step;
}

// The level under way is the relax game's, which belongs to no plan.
bool IsRelaxGame() {
  TGameSession* session = GetGameSession();
  return session != nullptr && std::string(session->GetCurrentLevel().CStr()).rfind("relax", 0) == 0;
}

bool LevelEndReady() { return Shown("levelenddialog") && ReadyButton(Top(), "continuebutton") != nullptr; }

// Each count of the level-end tally stands beside its component's icon,
// "x0" as well: a bare count does not say what it counts.
void ExpectTallyIcons(const char* where) {
  for (const char* kind : {"chemical", "monster", "mechanical", "coins"}) {
    EXPECT_TRUE(Shown((std::string("icon-") + kind).c_str())) << where << ": " << kind;
  }
}

// --- the tour's stops ---

void Insert(std::vector<TStep> more) {
  // After the stop under way, which is still at the front.
  gTour->steps.insert(gTour->steps.begin() + 1, more.begin(), more.end());
}

// Full charges for each upgrade of the level, as matched charge tokens
// give them, then each one armed from its slot and let go again.
// The upgrade icons of the inventory bar stand apart, each in its slot.
void ExpectIconsApart(const std::string& where) {
  std::vector<TRect> icons;
  for (int32_t slot = 0; slot < 6; ++slot) {
    TWindow* slotWindow = FindOnTop(("invbutton" + std::to_string(slot)).c_str());
    TWindow* icon = slotWindow != nullptr ? slotWindow->FindChild("icon") : nullptr;
    if (icon == nullptr || !icon->IsActive() || icon->GetWidth() <= 0) continue;
    const TRect rect = icon->GetScreenRect();
    for (const TRect& other : icons) {
      EXPECT_TRUE(rect.right <= other.left || other.right <= rect.left || rect.bottom <= other.top ||
                  other.bottom <= rect.top)
          << where << ": the icon of slot " << slot << " at " << RectText(rect) << " overlaps one at "
          << RectText(other);
    }
    icons.push_back(rect);
  }
  EXPECT_GE(icons.size(), 2u) << where << ": the bar shows its icons";
}

void ArmEveryUpgrade(const std::string& prefix) {
  TGamescreen* screen = Level();
  const TUpgradeTable* upgrades = GetUpgradeTable();
  if (screen == nullptr || upgrades == nullptr) {
    return;
  }
  ExpectIconsApart(prefix);
  std::vector<TStep> more;
  for (int32_t slot = 0; slot < 6; ++slot) {
    const TUpgradeDefinition* upgrade = screen->GetSlot(slot);
    if (upgrade == nullptr) {
      continue;
    }
    SendGeneralMsg(screen, "add-charge", 1000, 0, upgrade->chargetype);
    const std::string use = "invbutton" + std::to_string(slot);
    more.push_back({"", [use] {
                      TWindow* slotWindow = FindOnTop(use.c_str());
                      TWindow* button = slotWindow != nullptr ? slotWindow->FindChild("use") : nullptr;
                      return LevelReady() && button != nullptr && button->IsActive();
                    },
                    [use] { Click(FindOnTop(use.c_str())->FindChild("use")); }});
    more.push_back({prefix + "-armed-" + upgrade->id.CStr(), [] { return Level() != nullptr; },
                    [] { SendGeneralMsg(Level(), "gs-upgrade-off"); }});
  }
  Insert(more);
}

void QueueComics() {
  TMoviePlayer* movies = GetMoviePlayer();
  for (const char* comic : {"plan1", "plan2", "plan3", "plan4", "ending", "thanks"}) {
    movies->QueueMovie("", TString::Format("comics/%s.jpg", comic), "", true);
  }
}

std::vector<TStep> TourSteps() {
  std::vector<TStep> steps;
  auto add = [&steps](std::string shot, std::function<bool()> ready, std::function<void()> act, uint32_t waitMs = 0) {
    steps.push_back({std::move(shot), std::move(ready), std::move(act), waitMs});
  };
  // The title, its small pause, options and credits.
  add("title", TitleReady, [] { Activate(false); });
  add("title-paused", [] { return Shown("resume"); }, [] { Activate(true); });
  for (TKeyStop& stop : TitleKeyStops(TitleReady)) add(stop.shot, stop.ready, stop.act);
  add("", TitleReady, [] { ClickOnTop("options"); });
  add("options", [] { return Shown("options") && Shown("musiclevelslider"); }, [] {
    // A click on a volume's rail takes its knob there.
    if (auto* slider = WindowCast<TSlider>(FindOnTop("sfxlevelslider"))) {
      const TRect rail = slider->GetScreenRect();
      const float before = slider->GetValue();
      const float target = before < 0.5f ? 0.8f : 0.2f;
      ClickPoint(TPoint(rail.left + static_cast<int32_t>(target * static_cast<float>(rail.Width())),
                        (rail.top + rail.bottom) / 2));
      EXPECT_NEAR(slider->GetValue(), target, 0.02f) << "a click on the rail from " << before;
      slider->SetValue(before, false);
    } else {
      ADD_FAILURE() << "the options have no sound slider";
    }
    ClickOnTop("done");
  });
  add("", TitleReady, [] { ClickOnTop("credits"); });
  add("credits", [] { return Shown("credits"); }, [] { ClickPoint(TPoint(400, 300)); }, 2500);
  // A new player.
  add("", TitleReady, [] { ClickOnTop("play"); });
  add("chooser", [] { return Shown("chooser") && Shown("new"); }, [] { ClickOnTop("new"); });
  add("newplayer", [] { return Shown("namefield"); }, [] { TypeText(kTourName); });
  add("newplayer-named", [] { return Shown("namefield") && Shown("ok"); }, [] { ClickOnTop("ok"); });
  add("chooser-oneplayer", [] { return Shown("chooser") && Shown("done"); }, [] { ClickOnTop("done"); });
  // The map as a new player finds it (a locked plan clicked first); then
  // with every plan open, each one chosen in turn.
  add("", MapReady, [] { Click(FindOnTop("plan2")); });
  add("map-newplayer", MapReady, [] {
    for (const char* id : {"plan2", "plan3", "plan4"}) {
      if (TPlanDefinition* plan = Plan(id); plan != nullptr && plan->GetState() == 0) {
        plan->SetState(1);
      }
    }
    ClickOnTop("back");
  });
  add("", TitleReady, [] { ClickOnTop("play"); });
  add("", MapReady, [] { ChoosePlan("plan1"); });
  const char* plans[] = {"plan1", "plan2", "plan3", "plan4"};
  for (int k = 0; k < 4; ++k) {
    const std::string id = plans[k];
    const char* next = plans[(k + 1) % 4];
    add("map-" + id, [id] { return MapReady() && CurrentPlan() == TString(id.c_str()); },
        [next] { ChoosePlan(next); });
  }
  add("", [] { return MapReady() && CurrentPlan() == TString("plan1"); }, [] { Click(ReadyButton(Top(), "start")); });
  // The briefing and the plan screen: the first part's cost under the
  // pointer, bought with the components it costs.
  add("briefing", [] { return Shown("briefing") && ReadyButton(Top(), "continue") != nullptr; },
      [] { Click(ReadyButton(Top(), "continue")); }, 3000);
  add("planscreen", [] {
        TWindow* part = PlanScreenWindow(TPlanMetaMenu::PlanWindowButtonName(0).CStr());
        return Shown("planmetamenu") && part != nullptr && part->GetWidth() > 0;
      },
      [] {
        TPlanDefinition* plan = Plan(CurrentPlan());
        if (plan != nullptr && !plan->parts.empty()) {
          for (int32_t k = 0; k < kComponentCount; ++k) {
            plan->SetComponentCount(k, plan->parts[0].cost[k]);
          }
        }
        TWindow* part = PlanScreenWindow(TPlanMetaMenu::PlanWindowButtonName(0).CStr());
        const TRect rect = part->GetScreenRect();
        MoveMouse(TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
      });
  steps.push_back({"planscreen-cost",
                   [] {
                     TWindow* cost = PlanScreenWindow("costpopup");
                     return cost != nullptr && cost->IsActive();
                   },
                   [] { Click(PlanScreenWindow(TPlanMetaMenu::PlanWindowButtonName(0).CStr())); }, 0, true});
  add("planscreen-bought", [] { return PlayLevelButton() != nullptr; }, [] { Click(PlayLevelButton()); });
  // The first level: its tips, its upgrades, its pause dialog, won.
  add("level", LevelReady, [] { ArmEveryUpgrade("level"); }, 1500);
  for (TKeyStop& stop : LevelKeyStops(LevelReady)) add(stop.shot, stop.ready, stop.act);
  add("", LevelReady, [] { ClickOnTop("pause"); });
  add("level-paused", [] { return Shown("resume"); }, [] { ClickPoint(TPoint(400, 300)); });
  add("", LevelReady, [] { Level()->EndLevelWon(); });
  add("levelend-won", LevelEndReady,
      [] {
        ExpectTallyIcons("levelend-won");
        Click(ReadyButton(Top(), "continuebutton"));
      },
      1000);
  // Again, lost.
  steps.push_back(BuyThenPlay());
  add("", LevelReady, [] { Level()->EndLevelFailed(false); });
  add("levelend-lost", LevelEndReady,
      [] {
        ExpectTallyIcons("levelend-lost");
        Click(ReadyButton(Top(), "continuebutton"));
      },
      1000);
  add("", [] { return Shown("planmetamenu") && ReadyButton(FindOnTop("planmetamenu"), "back") != nullptr; },
      [] { Click(ReadyButton(FindOnTop("planmetamenu"), "back")); });
  // The last plan's first two levels: every other upgrade armed; the
  // first won, the second left through its "Quit".
  add("", MapReady, [] { ChoosePlan("plan4"); });
  add("", [] { return MapReady() && CurrentPlan() == TString("plan4"); }, [] { Click(ReadyButton(Top(), "start")); });
  add("briefing-plan4", [] { return Shown("briefing") && ReadyButton(Top(), "continue") != nullptr; },
      [] { Click(ReadyButton(Top(), "continue")); }, 1500);
  steps.push_back(BuyThenPlay());
  add("level-tower1", LevelReady, [] { ArmEveryUpgrade("level-tower1"); }, 1500);
  add("", LevelReady, [] { Level()->EndLevelWon(); });
  add("", LevelEndReady, [] { Click(ReadyButton(Top(), "continuebutton")); });
  steps.push_back(BuyThenPlay());
  add("level-tower2", LevelReady, [] { ArmEveryUpgrade("level-tower2"); }, 1500);
  // Closing the window during a level asks first (the question is declined).
  add("", LevelReady, [] { CloseTheWindow(); });
  add("", LevelReady, [] { AcceptNextQuitQuestion("leavelevel"); Click(ReadyButton(Top(), "quit")); });
  add("levelend-quit", LevelEndReady,
      [] {
        ExpectTallyIcons("levelend-quit");
        Click(ReadyButton(Top(), "continuebutton"));
      },
      1000);
  add("", [] { return MapReady() || (Shown("planmetamenu") && ReadyButton(FindOnTop("planmetamenu"), "back")); },
      [] {
        if (!MapReady()) {
          Click(ReadyButton(FindOnTop("planmetamenu"), "back"));
        }
      });
  // Every comic the game has, from the map.
  add("", MapReady, [] { QueueComics(); });
  add("", [] { return MapReady() && !GetMoviePlayer()->IsPlaying() && GetMoviePlayer()->QueueSize() == 0; },
      [] {});
  // The relax game from the map, with every upgrade armed.
  add("", MapReady, [] { Click(ReadyButton(Top(), "relax")); });
  add("relax", [] { return LevelReady() && IsRelaxGame(); }, [] { ArmEveryUpgrade("relax"); }, 1500);
  add("", LevelReady, [] { AcceptNextQuitQuestion("leavelevel"); Click(ReadyButton(Top(), "quit")); });
  add("relax-end", LevelEndReady, [] { Click(ReadyButton(Top(), "continuebutton")); }, 1000);
  add("", [] { return MapReady() || (Shown("planmetamenu") && ReadyButton(FindOnTop("planmetamenu"), "back")); },
      [] {
        if (!MapReady()) {
          Click(ReadyButton(FindOnTop("planmetamenu"), "back"));
        }
      });
  // Back on the title: the hiscores and the submit dialog.
  add("", MapReady, [] { Click(ReadyButton(Top(), "back")); });
  add("", TitleReady, [] { ClickOnTop("hiscores"); });
  add("hiscores", [] { return Shown("hiscores") && Shown("close"); }, [] {
    if (Shown("submit")) {
      ClickOnTop("submit");
    } else if (Shown("submitonline")) {
      ClickOnTop("submitonline");
    } else if (TWindowScript* script = GetWindowManager(GetEngine())->GetScript()) {
      // Online hiscores are off on this computer: the dialog as the
      // hiscore screen opens it.
      script->DoLuaString("DoModal(\"scripts/submit.lua\");");
    }
  }, 1000);
  add("submit", [] { return Shown("submitdialog") && Shown("cancel"); }, [] { ClickOnTop("cancel"); });
  add("", [] { return Shown("hiscores") && Shown("view"); }, [] { ClickOnTop("view"); });
  add("hiscores-online", [] { return Shown("error") || Shown("global"); }, [] { ClickOnTop("viewlocal"); });
  add("", [] { return Shown("hiscores") && Shown("privacy"); }, [] { ClickOnTop("privacy"); });
  add("hiscores-privacy", [] { return Shown("hiscores") && Shown("close"); }, [] {});
  add("", [] { return Shown("hiscores") && Shown("close"); }, [] { ClickOnTop("close"); });
  add("title-player", TitleReady, [] {});
  return steps;
}

// --- the run ---

void Finish(const std::string& unreached) {
  if (gTour->finished) {
    return;
  }
  gTour->finished = true;
  gTour->unreached = unreached;
  PostQuit(0);
}

void BeginShot(const std::string& name, bool keepMouse, std::function<void()> after) {
  gTour->shotName = name;
  gTour->shotKeepsMouse = keepMouse;
  gTour->afterShot = std::move(after);
  if (!keepMouse) {
    MoveMouse(FreePoint(ShownWindows(), TPoint(660, 80)));
  }
  gTour->phase = TPhase::kMovedA;
  gTour->phaseFrames = 0;
}

// The level's clock reads at a glance: on the level's own shots, within its
// digits' box the ground is dark and the digits bright (gold digits over the
// green fluid read "2:20" as "8:20"). A fault's text, or "" for a clock that
// reads.
std::string CheckClockDigits(const TScreenShot& shot, const std::vector<TShownWindow>& windows) {
  for (const TShownWindow& entry : windows) {
    // Under a dialog's shade the clock is dimmed on purpose.
    if (entry.window == nullptr || entry.window->GetName() != TString("timetext") ||
        entry.window->GetModalParent() != TopModal()) {
      continue;
    }
    std::vector<int> light;
    for (int32_t y = std::max(0, entry.clip.top); y < std::min(TScreenShot::kHeight, entry.clip.bottom); ++y) {
      for (int32_t x = std::max(0, entry.clip.left); x < std::min(TScreenShot::kWidth, entry.clip.right); ++x) {
        const uint32_t pixel = shot.At(x, y);
        light.push_back((299 * static_cast<int>((pixel >> 16) & 0xff) + 587 * static_cast<int>((pixel >> 8) & 0xff) +
                         114 * static_cast<int>(pixel & 0xff)) / 1000);
      }
    }
    if (light.size() < 100) return "the clock's digits have no room (" + RectText(entry.clip) + ")";
    std::sort(light.begin(), light.end());
    const int ground = light[light.size() / 2];
    const int digits = light[light.size() - light.size() / 20 - 1];
    if (ground > 70 || digits < 190) {
      return "the clock's digits do not stand out: ground " + std::to_string(ground) + ", digits " +
             std::to_string(digits) + " (of 255)";
    }
  }
  return "";
}

void EndShot(const TScreenShot& pointerGone, const std::vector<TShownWindow>& windowsThen) {
  TTour& tour = *gTour;
  const std::string name = std::to_string(tour.shotsTaken.size() + 1);
  const std::string file = std::string(name.size() < 2 ? "0" : "") + name + "-" + tour.shotName + ".png";
  const fs::path path = tour.output / "shots" / file;
  SaveShot(tour.first, path);
  tour.thumbnails.push_back(Thumbnail(tour.first));
  for (TScreenFault& fault : CheckScreen(tour.first, pointerGone, tour.firstWindows, windowsThen, tour.assets)) {
    tour.faults.emplace_back(tour.shotsTaken.size(), std::move(fault));
  }
  if (std::string clock = CheckClockDigits(tour.first, tour.firstWindows); !clock.empty()) {
    TScreenFault fault;
    fault.text = std::move(clock);
    tour.faults.emplace_back(tour.shotsTaken.size(), std::move(fault));
  }
  for (const TShownWindow& entry : tour.firstWindows) {
    tour.placed[entry.path].emplace_back(tour.shotsTaken.size(), entry.rect);
  }
  if (std::getenv("RE50_TOUR_WINDOWS") != nullptr) {
    std::printf("%s:\n%s", tour.shotName.c_str(), DescribeWindows(tour.firstWindows).c_str());
  }
  tour.shotsTaken.push_back(tour.shotName);
  if (tour.shotName.find("-popup") == std::string::npos && tour.shotName.rfind("comic-", 0) != 0) {
    tour.lastScreen = tour.shotName;
  }
  tour.phase = TPhase::kWaiting;
  std::function<void()> after = std::move(tour.afterShot);
  tour.afterShot = nullptr;
  if (after) {
    after();
  }
}

// A tip's arrow pointing up points at the top bar, whose counters and
// clock it speaks of: its tip reaches the bar, not the board below it.
void ExpectArrowOnTheBar(const TPopupRequest& request, const std::string& screen) {
  // The bar lies under the popup's dialog.
  TWindow* bar = nullptr;
  for (TModalWindow* modal : GetWindowManager(GetEngine())->ModalStack()) {
    if (TWindow* found = modal != nullptr ? modal->FindChild("TOPBARWIDGET") : nullptr) bar = found;
  }
  TModalWindow* dialog = GetPopupManager()->GetDialog();
  TWindow* arrow = dialog != nullptr ? dialog->FindChild("arrow") : nullptr;
  if (request.arrow != kPopupArrowUp || bar == nullptr || arrow == nullptr) return;
  const TRect barRect = bar->GetScreenRect();
  const TRect arrowRect = arrow->GetScreenRect();
  EXPECT_LE(arrowRect.top, barRect.bottom + 4) << screen << ": the arrow of \"" << request.msg.CStr()
                                               << "\" ends at y " << arrowRect.top << ", below the bar";
}

// Popups and comics come between the stops: each is shot, then answered
// (the relax offer declined) or clicked away.
bool Interrupt(uint32_t now) {
  TTour& tour = *gTour;
  // Named after the stop it comes before (or the last shot).
  std::string screen = tour.steps.empty() ? "end" : tour.steps.front().shot;
  if (screen.empty()) {
    screen = tour.lastScreen;
  }
  TPopupManager* popups = GetPopupManager();
  if (popups != nullptr && (popups->QueueSize() > 0 || popups->IsShowing())) {
    const bool shown = popups->GetState() == TPopupManager::kShown && popups->GetPopupWindow() != nullptr &&
                       popups->Front() != nullptr;
    if (!shown) {
      tour.popupSeen = false;
      return true;
    }
    if (!tour.popupSeen) {
      tour.popupSeen = true;
      tour.popupSince = now;
    }
    if (now - tour.popupSince < kSettleMs) {
      return true;
    }
    const TStringTable* strings = GetStringTable();
    // The relax offer and the quit question are declined, so the tour goes on.
    const TString& message = popups->Front()->msg;
    const bool question = message == TString("quitconfirm") || message == TString("leavelevel");
    const bool decline = (question && QuitQuestionDeclined(message.CStr())) ||
                         (strings != nullptr && message == strings->Format("offerrelax"));
    auto answer = [decline] {
      if (TPopupManager* manager = GetPopupManager(); manager != nullptr && manager->GetPopupWindow() != nullptr) {
        Click(manager->GetPopupWindow()->FindChild(decline ? "button-2" : "button-1"));
      }
      gTour->popupSeen = false;
    };
    if (tour.popupScreen != screen) {
      tour.popupScreen = screen;
      tour.popupShots = 0;
    }
    ++tour.popupShots;
    ExpectArrowOnTheBar(*popups->Front(), screen);
    tour.tips.Shown(screen + "-popup" + std::to_string(tour.popupShots));
    BeginShot(screen + "-popup" + std::to_string(tour.popupShots), false, answer);
    return true;
  }
  TMoviePlayer* movies = GetMoviePlayer();
  if (movies != nullptr && movies->IsPlaying()) {
    const std::string picture = movies->IsShowingPicture() ? movies->ShownPicture().CStr() : "";
    if (picture.empty()) {
      return true;
    }
    if (tour.comicSeen != picture) {
      tour.comicSeen = picture;
      tour.comicSince = now;
    }
    if (now - tour.comicSince < kSettleMs) {
      return true;
    }
    auto next = [] {
      ClickPoint(TPoint(400, 300));
      gTour->comicSeen.clear();
    };
    if (tour.comicsShot.insert(picture).second) {
      const std::string name = fs::path(picture).stem().string();
      // A new reader is told that a click moves on.
      EXPECT_TRUE(Shown("movieclick")) << "comic " << name;
      BeginShot("comic-" + name, false, next);
    } else {
      next();
    }
    return true;
  }
  return false;
}

void Frame() {
  TTour& tour = *gTour;
  tour.timer->Advance(kFrameMs);
  OnGameUpdate(static_cast<float>(kFrameMs) / 1000.0f);
  tour.tips.Frame();
  const uint32_t now = tour.timer->Now();
  switch (tour.phase) {
    case TPhase::kMovedA:
    case TPhase::kMovedB:
      if (++tour.phaseFrames >= kPointerFrames) {
        tour.captureWanted = true;
        tour.phase = tour.phase == TPhase::kMovedA ? TPhase::kWantA : TPhase::kWantB;
      }
      return;
    case TPhase::kWantA:
    case TPhase::kWantB:
      if (!tour.captured) {
        return;
      }
      tour.captured = false;
      if (tour.phase == TPhase::kWantA) {
        tour.first = std::move(tour.captureShot);
        tour.firstWindows = std::move(tour.captureWindows);
        if (tour.shotKeepsMouse) {
          EndShot(TScreenShot(), {});
        } else {
          // The pointer goes elsewhere for the second shot.
          const TPoint away(tour.mouse.x < 400 ? 620 : 140, tour.mouse.y < 300 ? 460 : 120);
          MoveMouse(FreePoint(tour.firstWindows, away));
          tour.phase = TPhase::kMovedB;
          tour.phaseFrames = 0;
        }
      } else {
        EndShot(tour.captureShot, tour.captureWindows);
      }
      return;
    case TPhase::kWaiting:
      break;
  }
  if (tour.steps.empty()) {
    SaveContactSheet(tour.thumbnails, tour.shotsTaken, tour.output / "contact-sheet.png");
    Finish("");
    return;
  }
  // Checked before the popups and comics between the stops are seen to: a
  // popup that never shows fully would hold the tour as long as a stop that
  // never comes.
  TStep& step = tour.steps.front();
  const auto realNow = std::chrono::steady_clock::now();
  if (tour.stepSinceReal == std::chrono::steady_clock::time_point{}) {
    tour.stepSinceReal = realNow;
  }
  if (now - tour.stepSince > kStepLimitMs || realNow - tour.stepSinceReal > kStepLimitReal) {
    SaveContactSheet(tour.thumbnails, tour.shotsTaken, tour.output / "contact-sheet.png");
    TModalWindow* top = Top();
    TPopupManager* popups = GetPopupManager();
    const double realSeconds = std::chrono::duration<double>(realNow - tour.stepSinceReal).count();
    Finish((step.shot.empty() ? "the stop after \"" + (tour.shotsTaken.empty() ? "" : tour.shotsTaken.back()) + "\""
                              : "\"" + step.shot + "\"") +
           " never came (" + std::to_string((now - tour.stepSince) / 1000) + " s of engine time, " +
           std::to_string(static_cast<int>(realSeconds)) + " s of real time); the top dialog is " +
           (top != nullptr ? top->GetName().CStr() : "none") + ", popups queued " +
           std::to_string(popups != nullptr ? popups->QueueSize() : 0) +
           (popups != nullptr && popups->IsShowing() ? " (one showing)" : ""));
    return;
  }
  if (Interrupt(now)) {
    tour.readyHeld = false;
    return;
  }
  if (!PopupsQuiet() || !step.ready()) {
    tour.readyHeld = false;
    return;
  }
  if (!tour.readyHeld) {
    tour.readyHeld = true;
    tour.readySince = now;
  }
  if (now - tour.readySince < kSettleMs || now - tour.stepSince < step.waitMs) {
    return;
  }
  tour.readyHeld = false;
  // The stop leaves the list only once its action has run: the action may
  // add stops after it.
  auto advance = [] {
    TStep done = std::move(gTour->steps.front());
    if (done.act) {
      done.act();
    }
    gTour->steps.pop_front();
    gTour->stepSince = gTour->timer->Now();
    gTour->stepSinceReal = std::chrono::steady_clock::now();
  };
  if (step.shot.empty()) {
    advance();
  } else {
    BeginShot(step.shot, step.keepMouse, advance);
  }
}

void TourUpdate(float) {
  for (int i = 0; i < kFramesPerLoop && !gTour->finished && !gTour->captureWanted; ++i) {
    Frame();
  }
}

void TourDraw() {
  OnGameDraw();
  if (gTour->captureWanted) {
    gTour->captureWanted = false;
    gTour->captured = true;
    gTour->captureShot = ReadScreen(gTour->mouse);
    gTour->captureWindows = ShownWindows();
  }
}

class ScreenTourTest : public StagedGameTest {
 protected:
  void TearDown() override {
    gTour = nullptr;
    StagedGameTest::TearDown();
  }
};

TEST_F(ScreenTourTest, EveryScreenANewPlayerMeetsKeepsTheScreenRules) {
  TTour tour;
  gTour = &tour;
  tour.timer = std::make_unique<TManualTimer>(1000);
  tour.assets = AssetsFolder();
  tour.output = RE50_TOUR_OUTPUT;
  fs::remove_all(tour.output / "shots");
  fs::create_directories(tour.output / "shots");
  for (TStep& step : TourSteps()) {
    tour.steps.push_back(std::move(step));
  }
  const int32_t code = RunGame({.draw = &TourDraw, .update = &TourUpdate});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(tour.finished);
  EXPECT_EQ(tour.unreached, "") << "the tour could not go on (" << KeyReport() << "); shots taken:\n"
                                << ::testing::PrintToString(tour.shotsTaken);
  // A window off the screen that another shot shows elsewhere was on its
  // way (a board sliding in, held while the level's tips show).
  // Each broken rule once, with the screens it was seen on.
  std::vector<std::pair<std::string, std::string>> faults;
  for (const auto& [shot, fault] : tour.faults) {
    const auto& places = tour.placed[fault.path];
    const bool onItsWay = fault.offScreen && std::any_of(places.begin(), places.end(), [&](const auto& place) {
      return place.first != shot && place.second.left != fault.rect.left && place.second.top == fault.rect.top;
    });
    if (onItsWay) {
      continue;
    }
    auto same = std::find_if(faults.begin(), faults.end(), [&](const auto& seen) { return seen.first == fault.text; });
    if (same == faults.end()) {
      faults.emplace_back(fault.text, tour.shotsTaken[shot]);
    } else {
      same->second += ", " + tour.shotsTaken[shot];
    }
  }
  for (const std::string& fault : tour.tips.Faults()) faults.emplace_back(fault, "the run");
  for (const std::string& fault : CheckPausesDim(tour.thumbnails, tour.shotsTaken)) faults.emplace_back(fault, "");
  std::string report;
  for (const auto& [fault, shots] : faults) {
    report += "  " + fault + "\n      on " + shots + "\n";
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " broken screen rules (shots in "
                              << (tour.output / "shots").string() << "):\n"
                              << report;
  // The scripts behind the screens ran without an error.
  const fs::path log = GameLogPath();
  EXPECT_FALSE(HasLuaError(ReadFile(log))) << ReadFile(log);
  std::printf("%zu screens shot; contact sheet %s\n", tour.shotsTaken.size(),
              (tour.output / "contact-sheet.png").string().c_str());
}

// A tip whose arrow points up points at the top bar (72 high, as
// scripts/hud/topbar.lua makes it): the arrow (48 high, centred on its
// point) reaches into the bar and not only the board below it. Read from
// the data the game ships, since not every such tip comes on the tour.
TEST(TourDataTest, ArrowsPointingUpReachTheTopBar) {
  std::ifstream file(fs::path(RE50_STAGED_ASSETS) / "data" / "popupdata.xml");
  ASSERT_TRUE(file) << RE50_STAGED_ASSETS;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::regex popup(R"re(<popup\s[^>]*>)re");
  const std::regex attribute(R"re((\w+)="([^"]*)")re");
  int arrows = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), popup), end; it != end; ++it) {
    std::map<std::string, std::string> fields;
    const std::string element = it->str();
    for (std::sregex_iterator a(element.begin(), element.end(), attribute); a != end; ++a) {
      fields[(*a)[1].str()] = (*a)[2].str();
    }
    if (fields["arrow"] != "up") continue;
    ++arrows;
    EXPECT_LE(std::stoi(fields["arrowy"]) - 24, 72 - 8) << fields["id"] << ": its arrow ends below the bar";
  }
  EXPECT_GT(arrows, 0);
}

}  // namespace
}  // namespace RE50
