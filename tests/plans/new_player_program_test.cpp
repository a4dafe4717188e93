// A new player's first steps in the game as its program runs them (the
// engine's main loop with the game's own callbacks over the staged assets,
// the pointer and keys through the game's event callback): "Play", a new
// player made in the chooser, "Back" to the title; "Play" again to the map,
// the relax game from the map's "Relax", quitting it, and the map's "Start"
// opening the briefing of the plan selected, and its first level. What the
// screens showed on the way is kept and checked after the engine has ended.
// A second walk moves engine time by hand: the relax game left alone past a
// plan level's whole time, then plan 1's first level left until it is lost.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/services/manual_timer.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "game/data/level_table.h"
#include "game/data/player_data.h"
#include "game/entry/game_callbacks.h"
#include "game/hud/top_bar.h"
#include "game/level/gamescreen.h"
#include "game/level/inventory_bar.h"
#include "game/plans/plan_menu.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/staged_game.h"

namespace {

using RE50::FindOnTop;
using RE50::OnScreen;
using RE50::TopScreenName;
using RE50::TRect;
using RE50::TWindow;

const TRect kScreen(0, 0, 800, 600);

// What a dialog over another screen looked like.
struct TDialogLook {
  bool seen = false;
  bool dimmed = false;  // a shown picture of the dialog covers the whole screen
  std::vector<std::string> outside;      // shown buttons not wholly on the screen
  std::vector<std::string> overlapping;  // pairs of shown buttons that overlap
};

struct TWalk {
  int phase = 0;
  uint32_t started = 0;
  uint32_t phaseFrames = 0;
  TDialogLook chooser;
  TDialogLook newPlayer;
  TDialogLook chooserWithPlayer;
  std::string afterBack;  // the screen after "Back" in the chooser opened by "Play"
  std::vector<std::string> tips;  // every popup text's label as it showed, with the screen under it
  std::string relaxLevel;
  std::string relaxPlan;
  TRect topBar;
  TRect inventoryBar;
  std::vector<std::pair<std::string, TRect>> levelSlots;  // every level's slots, as its board places them
  std::string planAfterRelax;
  std::string briefedPlan;
  bool briefingShown = false;
  int firstLevelTips = 0;  // tips the first level opens with, before the player moves
  int levelTipsFrom = -1;
  int quietFrames = 0;
};
TWalk gWalk;

RE50::TModalWindow* Top() { return RE50::TopModal(); }

// Shown within the top dialog.
bool Shown(const TWindow* window) {
  for (const TWindow* w = window; w != nullptr && w != Top(); w = w->GetParent()) {
    if ((w->GetFlags() & RE50::kVisible) == 0) return false;
  }
  return window != nullptr;
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void Walk(TWindow* window, const std::function<void(TWindow*)>& visit) {
  visit(window);
  for (TWindow* child : window->GetChildren().Items()) Walk(child, visit);
}

// The top dialog as the player sees it: its buttons, and whether a picture
// of it covers the screen (the dimming over the screen below).
TDialogLook Look() {
  TDialogLook look;
  look.seen = true;
  std::vector<TWindow*> buttons;
  Walk(Top(), [&](TWindow* window) {
    if (!Shown(window)) return;
    if (RE50::WindowCast<RE50::TButton>(window) != nullptr) {
      buttons.push_back(window);
    } else if (RE50::WindowCast<RE50::TImage>(window) != nullptr && window->GetScreenRect().ContainsRect(kScreen)) {
      look.dimmed = true;
    }
  });
  for (size_t i = 0; i < buttons.size(); ++i) {
    const TRect rect = buttons[i]->GetScreenRect();
    if (!kScreen.ContainsRect(rect)) look.outside.push_back(buttons[i]->GetName().CStr());
    for (size_t k = i + 1; k < buttons.size(); ++k) {
      if (Overlap(rect, buttons[k]->GetScreenRect())) {
        look.overlapping.push_back(std::string(buttons[i]->GetName().CStr()) + "/" + buttons[k]->GetName().CStr());
      }
    }
  }
  return look;
}

void Next() {
  ++gWalk.phase;
  gWalk.phaseFrames = 0;
}

// Clicks a ready button of the top screen; false while it is not there.
bool Press(const char* name) {
  TWindow* button = FindOnTop(name);
  if (button == nullptr || !Shown(button) || !button->IsActive()) return false;
  RE50::ClickWindow(button);
  return true;
}

bool PressAnim(const char* name) {
  TWindow* button = RE50::ReadyButton(Top(), name);
  if (button == nullptr) return false;
  RE50::ClickWindow(button);
  return true;
}

// Ends a walk that went astray: true once the walk has run past the bound
// (its phase becomes 100 and the window is closed).
bool GaveUp(uint32_t& started, int& phase, uint32_t boundMs) {
  if (started == 0) started = SDL_GetTicks();
  if (SDL_GetTicks() - started <= boundMs || phase >= 100) return false;
  ADD_FAILURE() << "stuck in phase " << phase << " on " << TopScreenName();
  phase = 100;
  RE50::CloseTheWindow();
  return true;
}

// A popup waits in the queue to show: it opens a moment after the last one
// closed, over whatever screen is on top by then.
bool PopupQueued() {
  TPopupManager* popups = GetPopupManager();
  return popups != nullptr && !popups->IsShowing() && popups->QueueSize() > 0;
}

// Tips are read and closed as they come ("OK" or the first button); true
// while one is up. The text's label of each goes to the noting function.
bool TipUp(const std::function<void(const std::string&)>& note) {
  TPopupManager* popups = GetPopupManager();
  if (popups == nullptr || !popups->IsShowing()) return false;
  if (popups->GetState() == TPopupManager::kShown && popups->Front() != nullptr) {
    note(popups->Front()->msg.CStr());
    popups->ClosePopup(1);
  }
  return true;
}

void ProgramUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  if (GaveUp(gWalk.started, gWalk.phase, 150000)) return;
  ++gWalk.phaseFrames;
  // Each tip is noted with its screen. The player goes on only once none
  // waits to show either: a tip queued on one screen (the title's, the
  // briefing's) would come up over the next, and be noted there.
  if (TipUp([](const std::string& msg) { gWalk.tips.push_back(RE50::ScreenUnderPopups() + ": " + msg); }) ||
      PopupQueued()) {
    return;
  }
  // Each screen gets a few frames to settle before the player acts.
  if (Top() == nullptr || gWalk.phaseFrames < 10) return;
  switch (gWalk.phase) {
    case 0:  // the title: "Play"
      if (OnScreen("mainmenu") && Press("play")) Next();
      break;
    case 1:  // the chooser: a new player
      if (OnScreen("chooser")) {
        gWalk.chooser = Look();
        if (Press("new")) Next();
      }
      break;
    case 2:  // the name, then OK
      if (OnScreen("newplayer")) {
        if (!gWalk.newPlayer.seen) {
          gWalk.newPlayer = Look();
          RE50::TypeText("Ann");
        } else if (Press("ok")) {
          Next();
        }
      }
      break;
    case 3:  // the chooser with the player: "Back"
      if (OnScreen("chooser") && Shown(FindOnTop("done"))) {
        gWalk.chooserWithPlayer = Look();
        if (Press("back")) Next();
      }
      break;
    case 4:  // where "Back" led, once things have settled; "Play" again
      if (gWalk.phaseFrames >= 60) {
        gWalk.afterBack = TopScreenName();
        if (gWalk.afterBack == "mainmenu" && Press("play")) {
          Next();
        } else {
          gWalk.phase = 100;
          RE50::CloseTheWindow();
        }
      }
      break;
    case 5:  // the comics, then the map: "Relax"
      if (!RE50::ClickAwayComic() && OnScreen("map") && PressAnim("relax")) Next();
      break;
    case 6:  // the relax game: noted, then quit
      if (auto* screen = RE50::WindowCast<TGamescreen>(FindOnTop("gamescreen"))) {
        gWalk.relaxLevel = GetGameSession()->GetCurrentLevel().CStr();
        gWalk.relaxPlan = GetGameSession()->GetCurrentPlan().CStr();
        Walk(screen, [](TWindow* window) {
          if (RE50::WindowCast<TWidgetTopBar>(window) != nullptr) gWalk.topBar = window->GetScreenRect();
          if (RE50::WindowCast<TInventoryBar>(window) != nullptr) gWalk.inventoryBar = window->GetScreenRect();
        });
        const TLevelTable* levels = GetLevelTable();
        for (const RE50::TString& name : levels->LevelNames()) {
          const std::unique_ptr<TLevelDefinition> level = levels->GetLevel(name);
          const int32_t half = level->blocksize / 2;
          const int32_t left = level->x + level->gridx - half;
          const int32_t top = level->y + level->gridy - half;
          gWalk.levelSlots.emplace_back(name.CStr(), TRect(left, top, left + level->gridw * level->blocksize,
                                                           top + level->gridh * level->blocksize));
        }
        if (PressAnim("quit")) Next();
      }
      break;
    case 7:  // the level's end: continue
      if (OnScreen("levelend")) {
        PressAnim("continuebutton");
      } else if (OnScreen("map") && gWalk.phaseFrames > 30) {
        gWalk.planAfterRelax = GetGameSession()->GetCurrentPlan().CStr();
        if (PressAnim("start")) Next();
      }
      break;
    case 8:  // the briefing, on to the plan screen
      if (RE50::WindowCast<TPlanMenu>(FindOnTop("briefing")) != nullptr) {
        gWalk.briefingShown = true;
        gWalk.briefedPlan = GetGameSession()->GetCurrentPlan().CStr();
        if (PressAnim("continue")) Next();
      }
      break;
    case 9:  // the plan screen: the first level
      if (OnScreen("planscreen") && PressAnim("playlevel")) Next();
      break;
    case 10:  // the first level: the tips it opens with, then done
      if (OnScreen("gamescreen")) {
        if (gWalk.levelTipsFrom < 0) gWalk.levelTipsFrom = static_cast<int>(gWalk.tips.size());
        // The popups were quiet for a while after the first of them (the
        // hint for a player who does not move waits ten seconds more).
        const int seen = static_cast<int>(gWalk.tips.size()) - gWalk.levelTipsFrom;
        if (seen != gWalk.firstLevelTips) {
          gWalk.firstLevelTips = seen;
          gWalk.quietFrames = 0;
        } else if (seen > 0 && ++gWalk.quietFrames > 50) {
          Next();
          RE50::CloseTheWindow();
        }
      }
      break;
    default:
      break;
  }
}

class NewPlayerProgramTest : public RE50::StagedGameTest {};

void ExpectLooksRight(const TDialogLook& look, const char* what) {
  EXPECT_TRUE(look.seen) << what;
  EXPECT_TRUE(look.dimmed) << what << ": the screen under it is not covered";
  EXPECT_TRUE(look.outside.empty()) << what << ": " << ::testing::PrintToString(look.outside);
  EXPECT_TRUE(look.overlapping.empty()) << what << ": " << ::testing::PrintToString(look.overlapping);
}

TEST_F(NewPlayerProgramTest, BackStaysOnTheTitleAndRelaxPlaysTheRelaxGame) {
  gWalk = TWalk();
  const int32_t exitCode = RunGame({.update = &ProgramUpdate});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gWalk.phase, 11);

  // The chooser and the name dialog cover what lies under them, and their
  // own buttons stand apart on the screen.
  ExpectLooksRight(gWalk.chooser, "the chooser");
  ExpectLooksRight(gWalk.newPlayer, "the new-player dialog");
  ExpectLooksRight(gWalk.chooserWithPlayer, "the chooser with a player");
  EXPECT_EQ(gWalk.afterBack, "mainmenu") << "Back in the chooser opened by Play";

  // The title's tip stays with the title.
  for (const std::string& tip : gWalk.tips) {
    EXPECT_TRUE(tip.find("TIP_MAINSCREEN") == std::string::npos || tip.rfind("mainmenu:", 0) == 0) << tip;
  }

  EXPECT_EQ(gWalk.relaxLevel, "relax01");
  EXPECT_EQ(gWalk.relaxPlan, "relax");
  EXPECT_EQ(gWalk.planAfterRelax, "plan1") << "the map selects a plan again after the relax game";
  EXPECT_TRUE(gWalk.briefingShown);
  EXPECT_EQ(gWalk.briefedPlan, "plan1");
  // A new player meets at most three tips before the first level's play.
  EXPECT_GE(gWalk.firstLevelTips, 1);
  EXPECT_LE(gWalk.firstLevelTips, 3) << ::testing::PrintToString(gWalk.tips);
  EXPECT_EQ(std::count_if(gWalk.tips.begin(), gWalk.tips.end(),
                          [](const std::string& tip) { return tip.find("TIP_MAINSCREEN") != std::string::npos; }),
            1)
      << "the first visit of the title only: the new player made there keeps it as read: "
      << ::testing::PrintToString(gWalk.tips);

  // Every level's slots lie between the level screen's top bar and the
  // bottom of the screen, clear of the inventory bar.
  ASSERT_GT(gWalk.topBar.bottom, 0);
  ASSERT_GT(gWalk.inventoryBar.Width(), 0);
  ASSERT_EQ(gWalk.levelSlots.size(), 15u);
  for (const auto& [name, slots] : gWalk.levelSlots) {
    EXPECT_TRUE(TRect(0, gWalk.topBar.bottom, 800, 600).ContainsRect(slots)) << name;
    EXPECT_FALSE(Overlap(slots, gWalk.inventoryBar)) << name;
  }
}

// The relax game and a lost level of plan 1, engine time moved by hand: the
// relax game's clock may stand for longer than a plan level's whole time.
struct THudLook {
  bool seen = false;
  bool timerShown = false;
  bool livesShown = false;
  bool infiniteShown = false;
  std::string lives;
};

struct TRelaxWalk {
  std::unique_ptr<RE50::TManualTimer> timer;
  int phase = 0;
  uint32_t phaseFrames = 0;
  uint32_t started = 0;
  int32_t livesBefore = -1;
  // The relax game.
  bool relaxScreen = false;
  THudLook relaxHud;
  uint32_t relaxLevelMs = 0;  // engine time the relax game ran uncovered
  int32_t relaxTimeLeft = -1;
  int32_t relaxTimeLimit = -1;
  bool relaxEnded = false;
  std::string relaxEnding;  // the level-end dialog's title after leaving it
  std::vector<std::string> relaxTips;
  // After it, on the map.
  bool relaxedAfter = true;
  std::string storedAfter;
  int32_t livesAfterRelax = -1;
  // Plan 1's first level, left alone until its clock runs out.
  THudLook planHud;
  TWidgetTopBar* planBar = nullptr;
  THudLook lostHud;  // the level's bar under the "Level Lost" dialog
  std::string lostTitle;
  int32_t livesAfterLoss = -1;
};
TRelaxWalk gRelax;

THudLook LookAt(TWindow* bar) {
  THudLook look;
  if (bar == nullptr) return look;
  look.seen = true;
  auto shown = [&](const char* name) {
    const TWindow* window = bar->FindChild(name);
    for (const TWindow* w = window; w != nullptr && w != bar; w = w->GetParent()) {
      if ((w->GetFlags() & RE50::kVisible) == 0) return false;
    }
    return window != nullptr;
  };
  look.timerShown = shown("timer");
  look.livesShown = shown("livestext");
  look.infiniteShown = shown("infinite-lives");
  if (auto* text = RE50::WindowCast<RE50::TText>(bar->FindChild("livestext"))) look.lives = text->GetText().CStr();
  return look;
}

TWidgetTopBar* TopBarOf(TWindow* screen) {
  TWidgetTopBar* found = nullptr;
  Walk(screen, [&](TWindow* window) {
    if (auto* bar = RE50::WindowCast<TWidgetTopBar>(window)) found = bar;
  });
  return found;
}

std::string TitleOnTop() {
  auto* title = RE50::WindowCast<RE50::TText>(FindOnTop("levelend-title"));
  return title != nullptr ? title->GetText().CStr() : "";
}

void RelaxNext() {
  ++gRelax.phase;
  gRelax.phaseFrames = 0;
}

void RelaxUpdate(float) {
  // Long frames while a level is left to its clock, short ones elsewhere.
  const bool idleLevel = (gRelax.phase == 6 || gRelax.phase == 11) && OnScreen("gamescreen");
  const uint32_t step = idleLevel ? 3000 : 40;
  gRelax.timer->Advance(step);
  OnGameUpdate(static_cast<float>(step) / 1000.0f);
  // A bound for a walk that went astray, far above its usual minute.
  if (GaveUp(gRelax.started, gRelax.phase, 600000)) return;
  ++gRelax.phaseFrames;
  if (TipUp([](const std::string& msg) {
        if (gRelax.phase == 6 || gRelax.phase == 7) gRelax.relaxTips.push_back(msg);
      })) {
    return;
  }
  if (Top() == nullptr || gRelax.phaseFrames < 10) return;
  switch (gRelax.phase) {
    case 0:
      if (OnScreen("mainmenu") && Press("play")) RelaxNext();
      break;
    case 1:
      if (OnScreen("chooser") && Press("new")) RelaxNext();
      break;
    case 2:
      if (OnScreen("newplayer")) {
        if (gRelax.phaseFrames == 10) {
          RE50::TypeText("Bea");
        } else if (Press("ok")) {
          RelaxNext();
        }
      }
      break;
    case 3:
      if (OnScreen("chooser") && Shown(FindOnTop("done")) && Press("back")) RelaxNext();
      break;
    case 4:
      if (OnScreen("mainmenu") && Press("play")) RelaxNext();
      break;
    case 5:  // the comics, then the map: "Relax"
      if (!RE50::ClickAwayComic() && OnScreen("map") && PressAnim("relax")) {
        gRelax.livesBefore = GetPlayerData()->GetLives();
        RelaxNext();
      }
      break;
    case 6:  // the relax game, left alone past a plan level's whole time
      if (auto* screen = RE50::WindowCast<TGamescreen>(FindOnTop("gamescreen"))) {
        gRelax.relaxScreen = true;
        if (!gRelax.relaxHud.seen) gRelax.relaxHud = LookAt(TopBarOf(screen));
        gRelax.relaxLevelMs += step;
        gRelax.relaxTimeLeft = screen->GetTimeLeft();
        gRelax.relaxTimeLimit = screen->GetTimeLimit();
        gRelax.relaxEnded = screen->HasEnded();
        if (gRelax.relaxEnded || gRelax.relaxLevelMs > 11 * 60 * 1000) RelaxNext();
      } else if (OnScreen("levelend")) {
        gRelax.relaxEnded = true;
        RelaxNext();
      }
      break;
    case 7:  // leave it: one click at a time (the question that follows is
             // answered "Leave" above), then past the level-end dialog
      if (OnScreen("gamescreen")) {
        if (gRelax.phaseFrames % 100 == 10) PressAnim("quit");
      } else if (OnScreen("levelend")) {
        gRelax.relaxEnding = TitleOnTop();
        if (gRelax.phaseFrames % 100 == 10) PressAnim("continuebutton");
      } else if (OnScreen("map")) {
        RelaxNext();
      }
      break;
    case 8:  // the map again: the player's mode and lives as they were; "Start"
      if (OnScreen("map")) {
        gRelax.relaxedAfter = GetPlayerData()->IsRelaxed();
        gRelax.storedAfter = GetGameSession()->GetPlayerDataXml().CStr();
        gRelax.livesAfterRelax = GetPlayerData()->GetLives();
        if (PressAnim("start")) RelaxNext();
      }
      break;
    case 9:
      if (RE50::WindowCast<TPlanMenu>(FindOnTop("briefing")) != nullptr && PressAnim("continue")) RelaxNext();
      break;
    case 10:
      if (OnScreen("planscreen") && PressAnim("playlevel")) RelaxNext();
      break;
    case 11:  // plan 1's first level, left alone until its clock runs out
      if (auto* screen = RE50::WindowCast<TGamescreen>(FindOnTop("gamescreen"))) {
        gRelax.planBar = TopBarOf(screen);
        if (!gRelax.planHud.seen) gRelax.planHud = LookAt(gRelax.planBar);
      } else if (OnScreen("levelend") && gRelax.planBar != nullptr) {
        // The level lies under the dialog until it is closed.
        gRelax.lostHud = LookAt(gRelax.planBar);
        gRelax.lostTitle = TitleOnTop();
        gRelax.livesAfterLoss = GetPlayerData()->GetLives();
        RelaxNext();
        RE50::CloseTheWindow();
      }
      break;
    default:
      break;
  }
}

TEST_F(NewPlayerProgramTest, TheRelaxGameIsRelaxedAndALostLevelShowsTheNewLivesAtOnce) {
  gRelax = TRelaxWalk();
  gRelax.timer = std::make_unique<RE50::TManualTimer>(1000);
  const int32_t exitCode = RunGame({.update = &RelaxUpdate});
  gRelax.timer.reset();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gRelax.phase, 12);

  // The relax game: no clock and no lives on its bar, and its clock stands
  // past a plan level's whole time.
  ASSERT_TRUE(gRelax.relaxScreen);
  ASSERT_TRUE(gRelax.relaxHud.seen);
  EXPECT_FALSE(gRelax.relaxHud.timerShown);
  EXPECT_FALSE(gRelax.relaxHud.livesShown);
  EXPECT_TRUE(gRelax.relaxHud.infiniteShown);
  EXPECT_FALSE(gRelax.relaxEnded);
  EXPECT_GT(gRelax.relaxLevelMs, 11u * 60 * 1000);
  EXPECT_GT(gRelax.relaxTimeLimit, 0);
  EXPECT_EQ(gRelax.relaxTimeLeft, gRelax.relaxTimeLimit);
  // Left by hand: no life lost, and the texts on the way speak of no plan.
  EXPECT_EQ(gRelax.relaxEnding, "Level Abandoned");
  for (const std::string& tip : gRelax.relaxTips) {
    EXPECT_NE(tip, "TIP_FIRSTMATCH") << "the plan's first-match tip in the relax game";
  }
  // The player's own mode and lives are as before, stored so too.
  EXPECT_FALSE(gRelax.relaxedAfter);
  EXPECT_NE(gRelax.storedAfter.find("relaxed=\"0\""), std::string::npos) << gRelax.storedAfter;
  EXPECT_GT(gRelax.livesBefore, 1);
  EXPECT_EQ(gRelax.livesAfterRelax, gRelax.livesBefore);

  // Plan 1 starts with every life, clock and lives shown.
  ASSERT_TRUE(gRelax.planHud.seen);
  EXPECT_TRUE(gRelax.planHud.timerShown);
  EXPECT_TRUE(gRelax.planHud.livesShown);
  EXPECT_EQ(gRelax.planHud.lives, std::to_string(gRelax.livesBefore));
  // Its clock ran out: the dialog says a life is lost, and the bar under it
  // already shows the count left.
  EXPECT_EQ(gRelax.lostTitle, "Level Lost");
  EXPECT_EQ(gRelax.livesAfterLoss, gRelax.livesBefore - 1);
  EXPECT_TRUE(gRelax.lostHud.livesShown);
  EXPECT_EQ(gRelax.lostHud.lives, std::to_string(gRelax.livesAfterLoss));
}

}  // namespace
