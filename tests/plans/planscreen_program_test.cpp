// The plan screen in the game as its program runs it, over the staged
// assets and the game's own callbacks: a new player goes from the title
// through the comics, the map and the briefing to the plan screen, closing
// each first-visit tip on the way with its button, buys the demo plan's three
// parts (the first two confirmed, the third not), watches the minions build
// each, executes the plan (the last open one), clicks through its comic and
// the ending pictures and is back on the title menu.
#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/ui/button.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/data/plan_progress.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/entry/game_callbacks.h"
#include "game/plans/plan_meta_menu.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/ui/anim_button.h"
#include "game/ui/state_window.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/staged_game.h"

namespace {

using RE50::ClickWindow;
using RE50::ReadyButton;
using RE50::TString;
using RE50::WindowCast;

// What the run saw, read by the test after the engine has ended.
struct TPlanRun {
  int phase = 0;
  uint32_t started = 0;
  std::vector<std::string> comics;
  std::vector<std::string> popups;
  std::string buttonOnEntry;
  std::string buttonAfterTip;
  std::string clockUnderTip;
  size_t partsBought = 0;
  std::vector<int32_t> countsAfterPurchase;
  std::vector<std::string> artShown;
  std::string buttonAfterBuild;
  int32_t planState = -1;
  bool executed = false;
  int32_t gameState = -1;
  bool titleAgain = false;
};
TPlanRun gRun;

RE50::TModalWindow* Top() { return RE50::TopModal(); }

TPlanDefinition* DemoPlan() { return GetPlanTable()->FindPlan("plan1"); }

// The demo plan's parts in the order the player buys them.
const char* const kDemoParts[] = {"deathray", "lairgate", "powercore"};
constexpr size_t kDemoPartCount = std::size(kDemoParts);

// Answers a popup fully shown with its first button, keeping its text;
// false when none is up.
bool AnswerPopup() {
  TPopupManager* popups = GetPopupManager();
  if (popups->QueueSize() == 0 && !popups->IsShowing()) {
    return false;
  }
  if (popups->GetState() == TPopupManager::kShown && popups->GetPopupWindow() != nullptr) {
    if (RE50::TWindow* button = popups->GetPopupWindow()->FindChild("button-1")) {
      gRun.popups.push_back(popups->Front()->msg.CStr());
      ClickWindow(button);
    }
  }
  return true;
}

// The plan screen, also under a popup.
TPlanMetaMenu* PlanScreen() {
  for (RE50::TModalWindow* modal : RE50::GetWindowManager(RE50::GetEngine())->ModalStack()) {
    if (auto* screen = WindowCast<TPlanMetaMenu>(modal->FindChild("planmetamenu"))) {
      return screen;
    }
  }
  return nullptr;
}

std::string PlanButtonState(TPlanMetaMenu* screen) {
  auto* button = WindowCast<TStateWindow>(screen->FindChild("planbutton"));
  return button != nullptr ? button->GetState().CStr() : "";
}

// Every part bought so far stands built on the platform.
bool BoughtPartsBuilt(TPlanMetaMenu* screen) {
  for (size_t k = 0; k < gRun.partsBought; ++k) {
    RE50::TWindow* art = screen->GetParent()->FindChild(kDemoParts[k]);
    if (art == nullptr || !art->IsActive()) {
      return false;
    }
  }
  return true;
}

void PlanUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  if (gRun.started == 0) {
    gRun.started = SDL_GetTicks();
  }
  if (SDL_GetTicks() - gRun.started > 90000 && gRun.phase < 9) {
    ADD_FAILURE() << "stuck in phase " << gRun.phase << " under " << (Top() != nullptr ? Top()->GetName().CStr() : "none")
                  << " with " << GetPopupManager()->QueueSize() << " popups";
    gRun.phase = 9;
    RE50::CloseTheWindow();
    return;
  }
  if (gRun.phase > 0 && gRun.phase < 8 && RE50::ClickAwayComic(&gRun.comics)) {
    return;
  }
  switch (gRun.phase) {
    case 0:
      // The title's, the map's and the briefing's first-visit tips are closed
      // with their button before the player goes on.
      if (AnswerPopup()) {
        break;
      }
      if (RE50::OnScreen("mainmenu")) {
        RE50::RunLua("CreateNewUser('Ann') PlayGame()");
        gRun.phase = 1;
      }
      break;
    case 1:
      if (AnswerPopup()) {
        break;
      }
      // The map's first tick, once the comics have gone, brings its tip;
      // the player closes it (above) before going on.
      if (RE50::TWindow* start = ReadyButton(Top(), "start");
          start != nullptr && GetPopupManager()->IsTipSeen("mapscreen")) {
        ClickWindow(start);
        gRun.phase = 2;
      }
      break;
    case 2:
      if (AnswerPopup()) {
        break;
      }
      if (RE50::TWindow* next = ReadyButton(Top(), "continue")) {
        // What the levels would have brought in: exactly the three parts.
        int32_t counts[kComponentCount] = {};
        for (const TPlanPart& part : DemoPlan()->parts) {
          for (int32_t k = 0; k < kComponentCount; ++k) counts[k] += part.cost[k];
        }
        for (int32_t k = 0; k < kComponentCount; ++k) DemoPlan()->SetComponentCount(k, counts[k]);
        ClickWindow(next);
        gRun.phase = 3;
      }
      break;
    case 3:
      if (TPlanMetaMenu* screen = PlanScreen(); screen != nullptr && GetPopupManager()->IsShowing()) {
        gRun.buttonOnEntry = PlanButtonState(screen);
        // The bar under the tip is the plan screen's already: no clock.
        const RE50::TWindow* timer = screen->GetParent()->FindChild("timer");
        gRun.clockUnderTip = timer == nullptr || (timer->GetFlags() & RE50::kVisible) != 0 ? "shown" : "hidden";
        AnswerPopup();
        gRun.phase = 4;
      }
      break;
    case 4: {
      // The next part, once the last one bought stands built.
      TPlanMetaMenu* screen = PlanScreen();
      if (screen == nullptr || AnswerPopup() || PlanButtonState(screen) != "playlevel" || !BoughtPartsBuilt(screen)) {
        break;
      }
      if (gRun.buttonAfterTip.empty()) {
        gRun.buttonAfterTip = PlanButtonState(screen);
      }
      RE50::TWindow* part =
          screen->GetParent()->FindChild(TPlanMetaMenu::PlanWindowButtonName(static_cast<int32_t>(gRun.partsBought)));
      if (part != nullptr && part->GetWidth() > 0) {
        ClickWindow(part);
        gRun.phase = 5;
      }
      break;
    }
    case 5:
      // A confirmation, answered "yes".
      if (AnswerPopup()) {
        break;
      }
      if (DemoPlan()->HasPart(kDemoParts[gRun.partsBought])) {
        ++gRun.partsBought;
        if (gRun.partsBought < kDemoPartCount) {
          gRun.phase = 4;
          break;
        }
        for (int32_t k = 0; k < 4; ++k) gRun.countsAfterPurchase.push_back(DemoPlan()->GetComponentCount(k));
        gRun.phase = 6;
      }
      break;
    case 6: {
      TPlanMetaMenu* screen = PlanScreen();
      if (screen == nullptr || AnswerPopup() || PlanButtonState(screen) != "execute") {
        break;
      }
      gRun.buttonAfterBuild = PlanButtonState(screen);
      gRun.artShown.clear();
      for (const char* id : kDemoParts) {
        RE50::TWindow* art = screen->GetParent()->FindChild(id);
        if (art != nullptr && art->IsActive()) {
          gRun.artShown.push_back(id);
        }
      }
      if (RE50::TWindow* execute = ReadyButton(screen, "execute")) {
        // The other plans were executed before: the demo plan is the last
        // open one, so executing it ends the game.
        for (int32_t k = 0; k < GetPlanTable()->Size(); ++k) {
          if (TPlanDefinition* plan = GetPlanTable()->At(k); plan != DemoPlan()) {
            plan->SetState(TPlanProgress::kComplete);
          }
        }
        ClickWindow(execute);
        gRun.phase = 7;
      }
      break;
    }
    case 7:
      // The plan's comic, then the ending and the thanks over the map, which
      // leaves for the title behind them.
      if (AnswerPopup()) {
        break;
      }
      if (gRun.comics.size() >= 3 && RE50::OnScreen("mainmenu")) {
        gRun.titleAgain = true;
        gRun.planState = DemoPlan()->GetState();
        gRun.executed = DemoPlan()->HasExecuted();
        gRun.gameState = GetGameSession()->GetUserGameState();
        gRun.phase = 8;
      }
      break;
    case 8:
      gRun.phase = 9;
      RE50::CloseTheWindow();
      break;
    default:
      break;
  }
}

class PlanScreenProgramTest : public RE50::StagedGameTest {};

TEST_F(PlanScreenProgramTest, APartIsBoughtBuiltAndThePlanExecutedBackToTheTitle) {
  gRun = TPlanRun();
  const int32_t exitCode = RunGame({.update = &PlanUpdate});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gRun.phase, 9);

  EXPECT_EQ(gRun.buttonOnEntry, "off") << "while the first visit's tip is up";
  EXPECT_EQ(gRun.buttonAfterTip, "playlevel");
  EXPECT_EQ(gRun.clockUnderTip, "hidden") << "the top bar waited for the tip to close";
  // The tips of the first visits, the two first purchases confirmed and the
  // third bought at once; the title's tip does not show again on the return:
  // Ann, made after the first title had shown it, keeps it as read.
  const std::string confirm = "Buy this part? Its components are spent and the minions build it at once.";
  EXPECT_EQ(gRun.popups, (std::vector<std::string>{"TIP_MAINSCREEN", "TIP_MAPSCREEN", "TIP_PLANSCREEN", "TIP_PLANMETASCREEN",
                                                   confirm, confirm, "TIP_FIRSTEXECUTE"}));
  EXPECT_EQ(gRun.partsBought, kDemoPartCount);
  EXPECT_EQ(gRun.countsAfterPurchase, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(gRun.buttonAfterBuild, "execute");
  EXPECT_EQ(gRun.artShown, (std::vector<std::string>(std::begin(kDemoParts), std::end(kDemoParts))))
      << "the built parts on the platform";
  EXPECT_EQ(gRun.comics, (std::vector<std::string>{"comics/intro.jpg", "comics/tutorial.jpg", "comics/plan1.jpg",
                                                   "comics/ending.jpg", "comics/thanks.jpg"}));
  EXPECT_TRUE(gRun.titleAgain);
  EXPECT_EQ(gRun.planState, 2);
  EXPECT_TRUE(gRun.executed);
  EXPECT_EQ(gRun.gameState, 4) << "the end comics have been shown";

  const std::string log = GameLog();
  EXPECT_FALSE(RE50::HasLuaError(log)) << log;
  for (const char* fault : {"Failed to run script", "does not contain", "could not", "passed over",
                            "failed to load", "Window type PlanMetaMenu: not built yet", "Window type MovieScreen: not built yet"}) {
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
  }
}

}  // namespace
