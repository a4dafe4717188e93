// The game as a player meets it on a desktop: in a window, under a window
// manager that gives a window the focus on a click (openbox), beside another
// program's window, the mouse moved and clicked through the X server. Clicks act where the player aims: beside the
// board's cells and on the top bar they choose no token, a press begun on
// the level's Quit and let go on the board swaps nothing, and the click that
// gives the game's window the focus back acts as any other click.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/engine/engine.h"
#include "core/services/engine_services.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/board/board_model.h"
#include "game/board/game_token.h"
#include "game/board/gameboard.h"
#include "game/data/plan_table.h"
#include "game/entry/game_callbacks.h"
#include "game/level/gamescreen.h"
#include "game/menus/options_window.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/desktop.h"
#include "tests/support/game_area.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/program_steps.h"
#include "tests/support/staged_game.h"
#include "tests/support/x_hand.h"

namespace RE50 {
namespace {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;
// The other program's window: the bottom right corner of the 1280x1024
// screen, clear of the game's window, which stands in its middle.
const TRect kOtherPlace(1070, 880, 1270, 1010);

THostFramework& Framework() { return GetEngine()->GetPlatform()->Framework(); }

using TSlotPair = std::pair<TSlot, TSlot>;

// What a run saw, read by the test after the game has ended.
struct TDesktopRun {
  // The game's event callback: the last left press and release it heard
  // (in the game's coordinates), and how many releases.
  TPoint pressHeard{-1, -1};
  TPoint releaseHeard{-1, -1};
  int releases = 0;
  // The last bare move it heard: where it draws the pointer and lights what
  // is under it.
  TPoint moveHeard{-1, -1};
  // Every frame: the stage of the run, and per stage whether the board had
  // a token chosen and which pairs of slots it was asked to swap.
  int stage = 0;
  bool chosen[2] = {false, false};
  std::vector<TSlotPair> swapsAsked[2];
  bool leaveLevelAsked = false;
  // Noted by the steps.
  int32_t scoreBefore = -1;
  int32_t scoreAfter = -1;
  TSlot firstAfter{-1, -1};
  int32_t stateAfter = -1;
  bool optionsOpen = false;
  bool pauseGone = false;
  bool heldAfter = true;
  TRect boardPlace;  // the board's place the frame before
  std::vector<uint32_t> shot;
  bool windowManager = true;
  // The level's clock as its pause came up, and on the first frame after
  // the pause had gone; whether the game's window had the keyboard focus.
  int32_t clockPaused = -1;
  int32_t clockGoneOn = -1;
  bool focusedAfter = false;
  TSlot hoverAfterPause{-1, -1};
};
TDesktopRun gRun;
TProgramSteps gSteps(900);
// The other program's window, for the steps to click on.
TOtherXWindow* gOther = nullptr;

// The level's board, also under a dialog; null without a level.
TGameboard* Board() { return WindowCast<TGameboard>(FindInDialogs("gameboard")); }

int32_t LevelScore() {
  auto* screen = WindowCast<TGamescreen>(FindOnTop("gamescreen"));
  return screen != nullptr ? screen->GetScore() : -1;
}

TPoint Middle(const TRect& rect) { return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }

// The point of the game where a slot's cell has its middle.
TPoint SlotMiddle(TSlot slot) {
  TGameboard* board = Board();
  const TRect origin = board->GetScreenRect();
  const TSlot at = board->Board().SlotToScreen(slot);
  return TPoint(origin.left + at.x, origin.top + at.y);
}

bool Heard(const TPoint& heard, const TPoint& point) {
  return std::abs(heard.x - point.x) <= 1 && std::abs(heard.y - point.y) <= 1;
}

bool DesktopEvent(TEvent* event) {
  if (event != nullptr && event->type == kEventLeftDown) {
    gRun.pressHeard = TPoint(event->x, event->y);
  }
  if (event != nullptr && event->type == kEventLeftUp) {
    gRun.releaseHeard = TPoint(event->x, event->y);
    ++gRun.releases;
  }
  if (event != nullptr && event->type == kEventMouseMove) {
    gRun.moveHeard = TPoint(event->x, event->y);
  }
  return OnSystemEvent(event);
}

// The level's clock in milliseconds, also under a dialog; -1 without a level.
int32_t LevelClock() {
  auto* screen = WindowCast<TGamescreen>(FindInDialogs("gamescreen"));
  return screen != nullptr ? screen->GetTimeLeft() : -1;
}

// What the board does this frame, noted for the stage.
void WatchTheBoard() {
  TGameboard* gameboard = Board();
  if (gameboard == nullptr) {
    return;
  }
  const TBoardModel& board = gameboard->Board();
  const int32_t state = board.GetSelectionState();
  const int32_t next = board.NextSelectionState();
  if (state != kSelectNone || (next != -1 && next != kSelectNone)) {
    gRun.chosen[gRun.stage] = true;
  }
  if (state == kSelectSwap || next == kSelectSwap) {
    const TSlotPair pair(board.FirstSelected(), board.SecondSelected());
    std::vector<TSlotPair>& seen = gRun.swapsAsked[gRun.stage];
    if (std::find(seen.begin(), seen.end(), pair) == seen.end()) {
      seen.push_back(pair);
    }
  }
}

void DesktopUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  WatchTheBoard();
  // A first-visit tip is closed as a player would; the level's question
  // about leaving is noted and answered no (its second button).
  if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing()) {
    const bool leaving = popups->Front() != nullptr && popups->Front()->msg == TString("leavelevel");
    gRun.leaveLevelAsked = gRun.leaveLevelAsked || leaving;
    popups->ClosePopup(leaving ? 2 : 1);
  }
  AdvanceRun(gSteps);
}

// A click of the hand at a point of the game, and whether the game has
// heard its release there.
void ClickAt(const TPoint& point) { HandThroughX("click", point); }
bool ClickHeard(const TPoint& point) { return Heard(gRun.releaseHeard, point); }

// The game in a window of its size, clear of the other program's: 'F' asked
// once the title is up.
std::vector<TProgramStep> IntoAWindow() {
  return {
      {"the title", [] { return OnScreen("mainmenu") && ActiveOnTop("options") && NoPopupShownOrQueued(); },
       [] { PressKey(SDLK_f); }},
      {"the game in a window",
       [] {
         const TPoint drawable = Framework().Window().DrawableSize();
         return !GetGameSession()->IsFullScreen() && drawable.x == kW && drawable.y == kH;
       },
       [] {
         int left = 0;
         int top = 0;
         SDL_GetWindowPosition(Framework().Window().Handle(), &left, &top);
         const TRect other = gOther->Place();
         // The window manager's frame stands around the window.
         EXPECT_TRUE(left + kW + 40 < other.left || top + kH + 40 < other.top)
             << "the game's window at " << left << "," << top << " meets the other program's at " << other.left
             << "," << other.top;
       }},
  };
}

// A new player's first level of the first plan, in play: its clock running,
// its board come to rest, no tip over it.
std::vector<TProgramStep> IntoTheFirstLevel() {
  std::vector<TProgramStep> steps = IntoAWindow();
  steps.push_back({"the title in a window", [] { return OnScreen("mainmenu") && NoPopupShownOrQueued(); },
                   [] {
                     RunLua("CreateNewUser('Ann')");
                     GetGameSession()->SetCurrentLevel(GetPlanTable()->FindPlan("plan1")->LevelNameAt(0));
                     RunLua("SwapToModal('scripts/level.lua')");
                   }});
  // The board waits a while before it slides in: its place holds still
  // then too, off the window. It is aimed at once its entry is over, with no
  // tip showing or waiting to show over it.
  steps.push_back({"the level in play, its board slid in and at rest",
                   [] {
                     TGameboard* board = Board();
                     auto* screen = WindowCast<TGamescreen>(FindOnTop("gamescreen"));
                     if (board == nullptr || screen == nullptr || screen->GetTimeLeft() <= 0) {
                       return false;
                     }
                     const TRect place = board->GetScreenRect();
                     const bool resting = place == gRun.boardPlace;
                     gRun.boardPlace = place;
                     return resting && BoardSlidIn(board->Board()) && OnScreen("gamescreen") &&
                            NoPopupShownOrQueued() && (board->Board().GetStatus() & 1) == 0 &&
                            board->Board().GetSelectionState() == kSelectNone;
                   },
                   [] {
                     gRun.scoreBefore = LevelScore();
                     // Every cell on the game's picture, which the window shows whole.
                     const TRect place = Board()->GetScreenRect();
                     EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= kW && place.bottom <= kH)
                         << "the board at " << place.left << "," << place.top << "-" << place.right << ","
                         << place.bottom;
                   }});
  return steps;
}

// The tokens of both slots can be swapped.
bool Swappable(TSlot a, TSlot b) {
  TGameboard* board = Board();
  if (board == nullptr) {
    return false;
  }
  for (TSlot slot : {a, b}) {
    const TGameToken* token = board->Board().TokenAt(slot);
    if (token == nullptr || !token->IsSwappable() || token->IsBonus()) {
      return false;
    }
  }
  return true;
}

class DesktopProgramTest : public StagedGameTest {
 protected:
  void SetUp() override { SetUpDesktop(true); }
  // The desktop, under a window manager or with none (the X server alone
  // gives the focus, to whom a program asks).
  void SetUpDesktop(bool withWindowManager) {
    StagedGameTest::SetUp();
    if (withWindowManager) {
      ASSERT_TRUE(windowManager_.Start()) << windowManager_.Error();
    }
    ASSERT_TRUE(other_.Open(kOtherPlace)) << "the other program's window was not shown";
    if (!withWindowManager) {
      // Where an earlier run left it has no say.
      other_.FocusToThePointer();
    }
    gOther = &other_;
    gRun = TDesktopRun();
    gRun.windowManager = withWindowManager;
  }
  // The run's steps, played until the last; false when it stopped before.
  bool Play(std::vector<TProgramStep> steps) {
    gSteps.Set(std::move(steps));
    EXPECT_EQ(RunGame({.event = &DesktopEvent, .update = &DesktopUpdate}), 0);
    EXPECT_EQ(gSteps.Next(), gSteps.Count()) << "the run stopped at " << gSteps.WaitingFor();
    return gSteps.Next() == gSteps.Count();
  }

 private:
  TDesktopWindowManager windowManager_;
  TOtherXWindow other_;
};

// Beside column 0 (half a block left of its cells) and on the top bar above
// row 0 (half a block above the cells, on the bar's counters), two clicks
// each: the board chooses no token and swaps nothing. The same tokens
// clicked on themselves swap.
TEST_F(DesktopProgramTest, ClicksOutsideTheCellsChooseNoTokenAndTheTokensThemselvesSwap) {
  static const TSlot kColumn0Row0{0, 0}, kColumn0Row1{0, 1}, kColumn3Row0{3, 0}, kColumn4Row0{4, 0};
  // Half a block outside the cell, beside it or above it.
  static const auto outside = [](TSlot slot, int32_t dx, int32_t dy) {
    const int32_t block = Board()->Board().BlockSize();
    const TPoint middle = SlotMiddle(slot);
    return TPoint(middle.x + dx * block, middle.y + dy * block);
  };
  std::vector<TProgramStep> steps = IntoTheFirstLevel();
  steps.push_back({"swappable tokens in column 0 and row 0",
                   [] { return Swappable(kColumn0Row0, kColumn0Row1) && Swappable(kColumn3Row0, kColumn4Row0); },
                   [] {
                     // The bar spans the screen's top 72 pixels; the cells begin below it.
                     const TPoint above = outside(kColumn3Row0, 0, -1);
                     EXPECT_LT(above.y, 72) << "the point above row 0 is on the top bar";
                   }});
  for (const auto& [what, a, b, dx, dy] :
       {std::tuple{"beside column 0", kColumn0Row0, kColumn0Row1, -1, 0},
        std::tuple{"on the top bar above row 0", kColumn3Row0, kColumn4Row0, 0, -1}}) {
    // The points are worked out once the level is up.
    const TSlot first = a, second = b;
    const int32_t x = dx, y = dy;
    steps.push_back({std::string(what) + ": the board at rest",
                     [] { return (Board()->Board().GetStatus() & 1) == 0 && !GetPopupManager()->IsShowing(); },
                     [first, x, y] { ClickAt(outside(first, x, y)); }});
    steps.push_back({std::string(what) + ": the first click heard",
                     [first, x, y] { return ClickHeard(outside(first, x, y)); },
                     [second, x, y] { ClickAt(outside(second, x, y)); }});
    steps.push_back({std::string(what) + ": the second click heard",
                     [second, x, y] { return ClickHeard(outside(second, x, y)); }, nullptr});
  }
  steps.push_back({"the clicks outside taken", [] { return true; },
                   [] {
                     gRun.scoreAfter = LevelScore();
                     gRun.shot = ReadGameArea();
                     gRun.stage = 1;
                   }});
  for (const auto& [what, a, b] : {std::tuple{"column 0's tokens", kColumn0Row0, kColumn0Row1},
                                   std::tuple{"row 0's tokens", kColumn3Row0, kColumn4Row0}}) {
    const TSlot first = a, second = b;
    steps.push_back({std::string(what) + ": swappable, the board at rest",
                     [first, second] {
                       return Swappable(first, second) && (Board()->Board().GetStatus() & 1) == 0 &&
                              Board()->Board().GetSelectionState() == kSelectNone && !GetPopupManager()->IsShowing();
                     },
                     [first] { ClickAt(SlotMiddle(first)); }});
    steps.push_back({std::string(what) + ": the first chosen",
                     [first] { return Board()->Board().GetSelectionState() == kSelectFirst &&
                                      Board()->Board().FirstSelected() == first; },
                     [second] { ClickAt(SlotMiddle(second)); }});
    steps.push_back({std::string(what) + ": the swap asked",
                     [first, second] {
                       const std::vector<TSlotPair>& seen = gRun.swapsAsked[1];
                       return std::find(seen.begin(), seen.end(), TSlotPair(first, second)) != seen.end();
                     },
                     nullptr});
  }
  const bool played = Play(std::move(steps));
  SaveGameAreaShot(gRun.shot, kW, kH, std::filesystem::path(RE50_SHOT_FOLDER) / "clicks-outside-the-cells.png");
  ASSERT_TRUE(played);
  EXPECT_FALSE(gRun.chosen[0]) << "a click outside the cells chose a token";
  EXPECT_TRUE(gRun.swapsAsked[0].empty()) << "a click outside the cells asked for a swap";
  EXPECT_EQ(gRun.scoreAfter, gRun.scoreBefore);
}

// A token and its right-hand neighbour, both swappable, found by
// FindASwappablePair.
TSlotPair gPair;

bool FindASwappablePair() {
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x + 1 < TBoardModel::kSize; ++x) {
      if (Swappable(TSlot{x, y}, TSlot{x + 1, y})) {
        gPair = TSlotPair(TSlot{x, y}, TSlot{x + 1, y});
        return true;
      }
    }
  }
  return false;
}

// A token chosen, then the level's Quit pressed, the pointer carried off it
// onto the chosen token's neighbour and let go there: no swap, no question,
// the choice kept. A click on the neighbour then swaps.
TEST_F(DesktopProgramTest, AReleaseOnTheBoardAfterAPressOnQuitSwapsNothing) {
  static TSlotPair& pair = gPair;
  std::vector<TProgramStep> steps = IntoTheFirstLevel();
  steps.push_back({"a token with a swappable neighbour", &FindASwappablePair,
                   [] { ClickAt(SlotMiddle(pair.first)); }});
  steps.push_back({"the token chosen",
                   [] {
                     return Board()->Board().GetSelectionState() == kSelectFirst &&
                            Board()->Board().FirstSelected() == pair.first && ActiveOnTop("quit");
                   },
                   [] { HandThroughX("mousedown", Middle(FindOnTop("quit")->GetScreenRect())); }});
  steps.push_back({"Quit pressed", [] { return Heard(gRun.pressHeard, Middle(FindOnTop("quit")->GetScreenRect())); },
                   [] { HandThroughX("mouseup", SlotMiddle(pair.second)); }});
  steps.push_back({"let go on the neighbour", [] { return ClickHeard(SlotMiddle(pair.second)); },
                   [] {
                     gRun.firstAfter = Board()->Board().FirstSelected();
                     gRun.stateAfter = Board()->Board().GetSelectionState();
                     gRun.scoreAfter = LevelScore();
                     gRun.stage = 1;
                     ClickAt(SlotMiddle(pair.second));
                   }});
  steps.push_back({"the swap asked by the click on the neighbour", [] {
                     const std::vector<TSlotPair>& seen = gRun.swapsAsked[1];
                     return std::find(seen.begin(), seen.end(), pair) != seen.end();
                   },
                   nullptr});
  ASSERT_TRUE(Play(std::move(steps)));
  EXPECT_TRUE(gRun.swapsAsked[0].empty()) << "the release after the press on Quit asked for a swap";
  EXPECT_EQ(gRun.scoreAfter, gRun.scoreBefore);
  EXPECT_EQ(gRun.stateAfter, kSelectFirst) << "the choice stays";
  EXPECT_EQ(gRun.firstAfter, pair.first);
  EXPECT_FALSE(gRun.leaveLevelAsked) << "Quit let go off itself asks nothing";
}

// The other program takes the focus, the game pauses: clicked, under a
// window manager; with none, the program takes it itself (as `xdotool
// windowfocus` gives it).
TProgramStep FocusToTheOtherWindow(const char* where) {
  return {std::string("the game in play ") + where, [] { return gAppActive; },
          [] {
            if (gRun.windowManager) {
              HandThroughXAtScreen("click", Middle(gOther->Place()));
            } else {
              gOther->TakeFocus();
            }
          }};
}

std::string ShotSuffix() { return gRun.windowManager ? "openbox" : "no-window-manager"; }

// The focus taken by the other program, with a window manager and without.
class FocusProgramTest : public DesktopProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { SetUpDesktop(GetParam()); }
};

// On the title: the other window takes the focus, the small pause shows;
// one click on Options gives the game the focus back and opens Options.
TEST_P(FocusProgramTest, OnTheTitleOneClickOnOptionsBringsTheWindowBackAndOpensIt) {
  static TPoint options;
  std::vector<TProgramStep> steps = IntoAWindow();
  steps.push_back({"the title in a window",
                   [] { return OnScreen("mainmenu") && ActiveOnTop("options") && NoPopupShownOrQueued(); },
                   [] { options = Middle(FindOnTop("options")->GetScreenRect()); }});
  steps.push_back(FocusToTheOtherWindow("on the title"));
  steps.push_back({"the focus gone, the pause shown", [] { return !gAppActive && FindOnTop("resume") != nullptr; },
                   [] { ClickAt(options); }});
  steps.push_back({"the focus back and the click heard", [] { return gAppActive && ClickHeard(options); }, nullptr});
  steps.push_back({"Options open", [] { return WindowCast<TOptions>(FindOnTop("options")) != nullptr; },
                   [] { gRun.optionsOpen = true; }});
  steps.push_back({"Options drawn", [] { return true; }, [] { gRun.shot = ReadGameArea(); }});
  const bool played = Play(std::move(steps));
  SaveGameAreaShot(gRun.shot, kW, kH,
                   std::filesystem::path(RE50_SHOT_FOLDER) / (std::string("focus-click-title-") + ShotSuffix() + ".png"));
  EXPECT_TRUE(played);
  EXPECT_TRUE(gRun.optionsOpen);
}

// How long the level's pause stands before the click that goes on.
constexpr std::chrono::milliseconds kPauseHeld{3000};

// A click of the hand at a point of the screen a while from now, from a
// thread of its own: the game's loop runs on meanwhile (a game in the
// background draws no frame, and so takes no step of the run).
class TLaterClick {
 public:
  ~TLaterClick() { Join(); }
  void At(const TPoint& screenPoint, std::chrono::milliseconds after) {
    Join();
    thread_ = std::thread([screenPoint, after] {
      std::this_thread::sleep_for(after);
      const std::string command = HandCommand("click", screenPoint);
      if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the X server did not take: " << command;
      }
    });
  }
  void Join() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  std::thread thread_;
};
TLaterClick gLaterClick;

// In a level: the other program takes the focus, the level's pause asks for
// a click; one click on it gives the game the focus back and goes on. The
// click is spent on the pause: no token under it is chosen. The level's
// clock stood as long as the pause showed: it goes on where it stopped, in
// a window that has the focus and draws.
TEST_P(FocusProgramTest, InALevelOneClickBringsTheWindowBackAndGoesOn) {
  static TPoint resume;
  std::vector<TProgramStep> steps = IntoTheFirstLevel();
  steps.push_back(FocusToTheOtherWindow("in the level"));
  steps.push_back({"the focus gone, the level's pause shown",
                   [] {
                     auto* label = WindowCast<TText>(FindOnTop("label"));
                     return !gAppActive && FindOnTop("resume") != nullptr && label != nullptr &&
                            label->GetText() == TString("Paused - click to go on");
                   },
                   [] {
                     gRun.clockPaused = LevelClock();
                     resume = Middle(FindOnTop("resume")->GetScreenRect());
                     // The pause stands a while, the game in the background
                     // drawing nothing, before the click: the hand's own
                     // thread waits, while the game's loop runs on.
                     gLaterClick.At(GameToScreen(resume), kPauseHeld);
                   }});
  steps.push_back({"the focus back and the click heard", [] { return gAppActive && ClickHeard(resume); }, nullptr});
  steps.push_back({"the pause gone, the level in play",
                   [] { return FindOnTop("resume") == nullptr && OnScreen("gamescreen"); },
                   [] {
                     gRun.clockGoneOn = LevelClock();
                     gRun.focusedAfter = Framework().Window().HasKeyboardFocus();
                     gRun.pauseGone = true;
                     gRun.stateAfter = Board()->Board().GetSelectionState();
                   }});
  steps.push_back({"the level drawn", [] { return true; }, [] { gRun.shot = ReadGameArea(); }});
  const bool played = Play(std::move(steps));
  gLaterClick.Join();
  SaveGameAreaShot(gRun.shot, kW, kH,
                   std::filesystem::path(RE50_SHOT_FOLDER) / (std::string("focus-click-level-") + ShotSuffix() + ".png"));
  EXPECT_TRUE(played);
  EXPECT_TRUE(gRun.pauseGone);
  EXPECT_TRUE(gRun.focusedAfter) << "the game went on without the keyboard's focus";
  EXPECT_EQ(gRun.stateAfter, kSelectNone);
  EXPECT_FALSE(gRun.chosen[0]) << "the click that went on chose a token";
  // The clock goes on with the frames drawn once the pause has gone (one
  // or two, slow ones on a loaded machine), none of the pause's time.
  EXPECT_GT(gRun.clockPaused, 0);
  EXPECT_LT(gRun.clockPaused - gRun.clockGoneOn, 1000) << "the level's clock ran under the pause";
}

INSTANTIATE_TEST_SUITE_P(Desktops, FocusProgramTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "UnderOpenbox" : "WithNoWindowManager");
                         });

// A token pressed and held as another program takes the focus (the game's
// pause covers the press), the hand letting go while the focus is away; then
// one click on the token's neighbour brings the window back and goes on. That
// click is a new press: the held one ended with the focus, so the bare moves
// over the two tokens afterwards drag nothing.
TEST_F(DesktopProgramTest, APressHeldAsTheFocusGoesEndsAndTheClickThatComesBackIsNew) {
  static TSlotPair& pair = gPair;
  std::vector<TProgramStep> steps = IntoTheFirstLevel();
  steps.push_back({"a token with a swappable neighbour", &FindASwappablePair,
                   [] { HandThroughX("mousedown", SlotMiddle(pair.first)); }});
  steps.push_back({"the token pressed and chosen",
                   [] {
                     return Heard(gRun.pressHeard, SlotMiddle(pair.first)) && Board()->Board().IsMouseHeld() &&
                            Board()->Board().NextSelectionState() != kSelectNone;
                   },
                   [] { gOther->TakeFocus(); }});
  steps.push_back({"the focus gone, the level's pause shown",
                   [] { return !gAppActive && FindOnTop("resume") != nullptr; },
                   [] {
                     HandThroughX("mouseup", SlotMiddle(pair.first));
                     ClickAt(SlotMiddle(pair.second));
                   }});
  steps.push_back({"the focus back, the pause gone",
                   [] { return gAppActive && ClickHeard(SlotMiddle(pair.second)) && FindOnTop("resume") == nullptr; },
                   [] {
                     gRun.stage = 1;
                     HandThroughX(nullptr, SlotMiddle(pair.first));
                     HandThroughX(nullptr, SlotMiddle(pair.second));
                   }});
  steps.push_back({"the bare moves heard", [] { return Board()->Board().HoveredSlot() == pair.second; },
                   [] {
                     gRun.heldAfter = Board()->Board().IsMouseHeld();
                     gRun.scoreAfter = LevelScore();
                   }});
  ASSERT_TRUE(Play(std::move(steps)));
  EXPECT_FALSE(gRun.heldAfter) << "the press held as the focus went still holds";
  EXPECT_TRUE(gRun.swapsAsked[1].empty()) << "a bare move dragged";
  EXPECT_EQ(gRun.scoreAfter, gRun.scoreBefore);
}

// The token farthest from the pair, neither of them nor beside either,
// that a click chooses; false when none is.
TSlot gFar{-1, -1};

bool FindAFarToken() {
  const auto apart = [](TSlot a, TSlot b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); };
  int32_t best = 2;
  gFar = TSlot{-1, -1};
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
      const TSlot slot{x, y};
      const TGameToken* token = Board()->Board().TokenAt(slot);
      const int32_t distance = std::min(apart(slot, gPair.first), apart(slot, gPair.second));
      if (token != nullptr && token->IsSwappable() && !token->IsBonus() && distance > best) {
        best = distance;
        gFar = slot;
      }
    }
  }
  return gFar.x >= 0;
}

bool BoardAtRestWithNoChoice() {
  TGameboard* board = Board();
  return board != nullptr && (board->Board().GetStatus() & 1) == 0 &&
         board->Board().GetSelectionState() == kSelectNone && board->Board().NextSelectionState() <= kSelectNone &&
         NoPopupShownOrQueued();
}

// The pointer rests on a token; Pause; the hand moves onto a far corner
// token while the game hears nothing; Pause again; a click there with no
// move. The click acts under the hand: the far token is chosen, and a click
// on the first token's neighbour then swaps nothing. Before that, the same
// two tokens clicked in play swap (the control).
TEST_F(DesktopProgramTest, AfterThePauseKeyAClickActsWhereTheHandIs) {
  static TSlotPair& pair = gPair;
  static int releasesBefore = 0;
  std::vector<TProgramStep> steps = IntoTheFirstLevel();
  steps.push_back({"a token with a swappable neighbour", &FindASwappablePair,
                   [] { ClickAt(SlotMiddle(pair.first)); }});
  steps.push_back({"the token chosen",
                   [] { return Board()->Board().GetSelectionState() == kSelectFirst &&
                               Board()->Board().FirstSelected() == pair.first; },
                   [] { ClickAt(SlotMiddle(pair.second)); }});
  steps.push_back({"the control's swap asked",
                   [] {
                     const std::vector<TSlotPair>& seen = gRun.swapsAsked[0];
                     return std::find(seen.begin(), seen.end(), pair) != seen.end();
                   },
                   [] { gRun.stage = 1; }});
  steps.push_back({"the board at rest again, a pair and a far token",
                   [] { return BoardAtRestWithNoChoice() && FindASwappablePair() && FindAFarToken(); },
                   [] { HandThroughX(nullptr, SlotMiddle(pair.first)); }});
  steps.push_back({"the pointer resting on the token", [] { return Board()->Board().HoveredSlot() == pair.first; },
                   [] { PressKey(SDLK_PAUSE); }});
  steps.push_back({"paused", [] { return Framework().IsPaused(); },
                   [] { HandThroughX(nullptr, SlotMiddle(gFar)); }});
  steps.push_back({"the hand on the far token during the pause", [] { return Framework().IsPaused(); },
                   [] { PressKey(SDLK_PAUSE); }});
  steps.push_back({"the pause over", [] { return !Framework().IsPaused(); },
                   [] {
                     gRun.hoverAfterPause = Board()->Board().HoveredSlot();
                     releasesBefore = gRun.releases;
                     HandButtonThroughX("click");
                   }});
  steps.push_back({"the click with no move heard", [] { return gRun.releases > releasesBefore; },
                   [] {
                     gRun.firstAfter = Board()->Board().FirstSelected();
                     gRun.stateAfter = Board()->Board().GetSelectionState();
                     ClickAt(SlotMiddle(pair.second));
                   }});
  steps.push_back({"the click on the neighbour heard", [] { return ClickHeard(SlotMiddle(pair.second)); },
                   [] { gRun.scoreAfter = LevelScore(); }});
  steps.push_back({"a frame after it", [] { return true; }, nullptr});
  ASSERT_TRUE(Play(std::move(steps)));
  EXPECT_EQ(gRun.hoverAfterPause, gFar) << "the game did not hear where the hand went during the pause";
  EXPECT_EQ(gRun.stateAfter, kSelectFirst);
  EXPECT_EQ(gRun.firstAfter, gFar) << "the click chose where the pointer stood before the pause";
  EXPECT_TRUE(gRun.swapsAsked[1].empty()) << "the click on the neighbour swapped a pair the player never aimed at";
}

// The window changing under a still hand: started in a window, switched
// from full screen to a window and back, moved. Each time the hand rests where
// the title's Options will stand; once the change is over, the game has heard
// the pointer there (it draws it on Options), and a click with no move opens
// Options. SDL's record of the pointer still held the place read against the
// window as it was before, and the click acted there.
class StillHandProgramTest : public DesktopProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { SetUpDesktop(GetParam()); }
};

struct TStillHandRun {
  TPoint optionsInFullScreen{-1, -1};  // on the screen
  TPoint optionsInWindow{-1, -1};
  TPoint windowPlace{-1, -1};
  TPoint movedFrom{-1, -1};
  std::vector<std::string> opened;  // the changes after which the click opened Options
  std::vector<std::string> pressesOff;
};
TStillHandRun gStill;

TRect OptionsRect() { return FindOnTop("options")->GetScreenRect(); }


TPoint WindowPlace() {
  int left = 0;
  int top = 0;
  SDL_GetWindowPosition(Framework().Window().Handle(), &left, &top);
  return TPoint(left, top);
}

// The screen's point that shows the middle of the title's Options now.
TPoint OptionsOnTheScreen() { return GameToScreen(Middle(OptionsRect())); }

bool SamePlace(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

bool Inside(const TRect& rect, const TPoint& point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The title after a change: in full screen or a window as asked, nothing
// over it, and the game has heard the pointer on Options, where the hand
// rests.
bool TitleWithThePointerOnOptions(bool fullScreen) {
  if (!OnScreen("mainmenu") || !ActiveOnTop("options") || !NoPopupShownOrQueued() ||
      GetGameSession()->IsFullScreen() != fullScreen) {
    return false;
  }
  const TPoint drawable = Framework().Window().DrawableSize();
  const TPoint desktop = Framework().Window().DesktopSize();
  const bool sized = fullScreen ? drawable.x == desktop.x && drawable.y == desktop.y
                                : drawable.x == kW && drawable.y == kH;
  return sized && Inside(OptionsRect(), gRun.moveHeard);
}

// The game's point under the X server's pointer, worked out here from the
// window's size alone: the picture as large as fits with its shape kept
// (letterbox, on by default), centred. The framework's own mapping is not
// asked, so a wrong scale or bar would show.
TPoint GamePointUnderTheXPointer() {
  const TPoint window = Framework().Window().DrawableSize();
  const TPoint pointer = Framework().Window().PointerPosition();
  const double scale = std::min(window.x / double(kW), window.y / double(kH));
  const double left = (window.x - kW * scale) / 2;
  const double top = (window.y - kH * scale) / 2;
  return TPoint(static_cast<int32_t>((pointer.x - left) / scale), static_cast<int32_t>((pointer.y - top) / scale));
}

// A click where the hand rests, after the change named: the game heard the
// pointer where the X server has it.
std::function<void()> ClickWithNoMove(const char* change) {
  return [change] {
    const TPoint under = GamePointUnderTheXPointer();
    EXPECT_LE(std::abs(gRun.moveHeard.x - under.x), 1) << change;
    EXPECT_LE(std::abs(gRun.moveHeard.y - under.y), 1) << change;
    gStill.opened.push_back(std::string("clicked after ") + change);
    HandButtonThroughX("click");
  };
}

// Options opened by that click, on the button itself: closed again.
TProgramStep OptionsOpened(const char* change) {
  return {std::string("Options opened by the click after ") + change,
          [] { return WindowCast<TOptions>(FindOnTop("options")) != nullptr; },
          [change] {
            gStill.opened.back() = change;
            PressKey(SDLK_ESCAPE);
          }};
}

TEST_P(StillHandProgramTest, AClickWithNoMoveAfterTheWindowChangedActsOnWhatTheHandRestsOn) {
  gStill = TStillHandRun();
  std::vector<TProgramStep> steps;
  // Full screen at first; F: a window.
  steps.push_back({"the title in full screen",
                   [] { return OnScreen("mainmenu") && ActiveOnTop("options") && NoPopupShownOrQueued() &&
                               GetGameSession()->IsFullScreen(); },
                   [] {
                     gStill.optionsInFullScreen = OptionsOnTheScreen();
                     PressKey(SDLK_f);
                   }});
  steps.push_back({"the title in a window",
                   [] {
                     const TPoint drawable = Framework().Window().DrawableSize();
                     return OnScreen("mainmenu") && ActiveOnTop("options") && NoPopupShownOrQueued() &&
                            !GetGameSession()->IsFullScreen() && drawable.x == kW && drawable.y == kH;
                   },
                   [] {
                     gStill.windowPlace = WindowPlace();
                     gStill.optionsInWindow = OptionsOnTheScreen();
                     // The hand where Options stands in full screen, then F.
                     HandThroughXAtScreen(nullptr, gStill.optionsInFullScreen);
                     PressKey(SDLK_f);
                   }});
  steps.push_back({"full screen again, the pointer heard on Options", [] { return TitleWithThePointerOnOptions(true); },
                   ClickWithNoMove("the switch to full screen")});
  steps.push_back(OptionsOpened("the switch to full screen"));
  steps.push_back({"the title in full screen again",
                   [] { return OnScreen("mainmenu") && ActiveOnTop("options") && NoPopupShownOrQueued(); },
                   [] {
                     HandThroughXAtScreen(nullptr, gStill.optionsInWindow);
                     PressKey(SDLK_f);
                   }});
  steps.push_back({"a window again, the pointer heard on Options", [] { return TitleWithThePointerOnOptions(false); },
                   ClickWithNoMove("the switch to a window")});
  steps.push_back(OptionsOpened("the switch to a window"));
  // The window moved up and to the left by another program (as the desktop
  // moves it when the player drags its title bar), the hand already where
  // Options will be.
  steps.push_back({"the title in a window again",
                   [] { return OnScreen("mainmenu") && ActiveOnTop("options") && NoPopupShownOrQueued(); },
                   [] {
                     gStill.movedFrom = WindowPlace();
                     const TPoint options = OptionsOnTheScreen();
                     HandThroughXAtScreen(nullptr, TPoint(options.x - 100, options.y - 80));
                     MoveTheWindowThroughX(TPoint(gStill.movedFrom.x - 100, gStill.movedFrom.y - 80));
                   }});
  steps.push_back({"the window moved, the pointer heard on Options",
                   [] { return !SamePlace(WindowPlace(), gStill.movedFrom) && TitleWithThePointerOnOptions(false); },
                   ClickWithNoMove("the window's move")});
  steps.push_back(OptionsOpened("the window's move"));
  steps.push_back({"the title once more", [] { return OnScreen("mainmenu") && ActiveOnTop("options"); },
                   [] {
                     // Where the next start's window opens: where the switch put it.
                     SDL_SetWindowPosition(Framework().Window().Handle(), gStill.windowPlace.x, gStill.windowPlace.y);
                   }});
  ASSERT_TRUE(Play(std::move(steps)));
  EXPECT_EQ(gStill.opened, (std::vector<std::string>{"the switch to full screen", "the switch to a window",
                                                     "the window's move"}));

  // Started again: in a window now, which opens under the hand resting
  // where Options stood in the window.
  ASSERT_EQ(std::system(HandCommand(nullptr, gStill.optionsInWindow).c_str()), 0);
  gRun.moveHeard = TPoint(-1, -1);
  gStill.opened.clear();
  std::vector<TProgramStep> restart;
  restart.push_back({"the title in a window at the start, the pointer heard on Options",
                     [] { return TitleWithThePointerOnOptions(false); }, ClickWithNoMove("the start")});
  restart.push_back(OptionsOpened("the start"));
  restart.push_back({"Options closed", [] { return OnScreen("mainmenu"); }, nullptr});
  ASSERT_TRUE(Play(std::move(restart)));
  EXPECT_EQ(gStill.opened, std::vector<std::string>{"the start"});
}

INSTANTIATE_TEST_SUITE_P(Desktops, StillHandProgramTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "UnderOpenbox" : "WithNoWindowManager");
                         });

}  // namespace
}  // namespace RE50
