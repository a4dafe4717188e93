// The top bar under the level-end dialog of a lost level, in the game's
// program over the staged assets, its picture read from the GL back buffer.
// A player who has collected a score and components in plan 1 scores more in
// its first level, then loses it: the clock runs out (with lives left, or on
// the last life) or the player leaves by the level's Quit (also in relaxed
// mode). Under the dialog the bar shows what the player keeps, drawn as the
// plan screen then draws it, not the level's points and components. The
// relax offer over the dialog of a game over is answered no or yes: the
// dialog's text and the bar's lives and clock follow the answer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/services/manual_timer.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/board/board_model.h"
#include "game/board/gameboard.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/entry/game_callbacks.h"
#include "game/hud/top_bar.h"
#include "game/level/gamescreen.h"
#include "game/levelend/level_end_dialog.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/drawn_text.h"
#include "tests/support/game_area.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/staged_game.h"

namespace RE50 {
namespace {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;
// What the player brought into the level: plan 1's score and components
// (each below every part's cost, so that the plan screen forces no
// purchase tip over its bar).
constexpr int32_t kPlanScore = 1220;
constexpr std::array<int32_t, 4> kPlanComponents = {90, 70, 110, 40};
// The bar's counters: the score, the four components (chemical, monster,
// mechanical, coins) and the lives.
constexpr std::array<const char*, 6> kCounters = {"scoretext", "chemicaltext", "monstertext",
                                                  "machinetext", "cointext", "livestext"};
// Scoring moves the player makes before the level is lost.
constexpr int kMoves = 2;
// No run waits longer than this (real time) for what it waits for.
constexpr uint32_t kRunLimitMs = 240000;

THostFramework& Framework() { return GetEngine()->GetPlatform()->Framework(); }
uint64_t FramesRendered() { return Framework().FramesRendered(); }

struct TCase {
  const char* name;
  int32_t lives;
  bool relaxed;
  bool quit;  // false: the clock runs out
  const char* title;  // the dialog's title
  bool planKept;      // false: a game over starts the plan over
  int32_t answer;     // the button that answers a relax offer: 1 yes, 2 no
  const char* text;   // the dialog's text under its title
};

void PrintTo(const TCase& c, std::ostream* out) { *out << c.name; }

// The bar as drawn: each counter's text and its pixels.
struct TBarLook {
  bool seen = false;
  bool clockShown = false;
  std::array<std::string, kCounters.size()> texts;
  std::array<std::vector<uint32_t>, kCounters.size()> pixels;
  std::vector<uint32_t> picture;  // the whole game area
};

struct TRun {
  TCase c{};
  std::unique_ptr<TManualTimer> timer;
  int phase = 0;
  int phaseFrames = 0;
  uint32_t started = 0;
  int movesMade = 0;
  int32_t scoreBeforeMove = -1;  // the score as the last move was made; -1 when none waits
  int moveFrame = 0;
  TSlot second{-1, -1};  // the neighbour still to click
  int32_t levelScore = -1;
  std::array<int32_t, 4> levelComponents{};
  TBarLook play;         // the level being played, before its end
  TBarLook underDialog;  // the level's bar under the level-end dialog
  TBarLook planScreen;   // the plan screen's bar after Continue
  TBarLook lastLook;     // the last frame's look while waiting for it to settle
  uint64_t lookFrame = 0;
  std::string title;
  std::string text;
  int32_t keptScore = -1;
  std::array<int32_t, 4> keptComponents{};
  int32_t livesAfter = -1;
  bool relaxedAfter = false;
};
TRun gRun;

TPlanDefinition* Plan1() { return GetPlanTable()->FindPlan("plan1"); }

// The level screen, also under a dialog; null without one.
TGamescreen* LevelScreen() {
  for (TModalWindow* modal : GetWindowManager(GetEngine())->ModalStack()) {
    if (auto* screen = WindowCast<TGamescreen>(modal != nullptr ? modal->FindChild("gamescreen") : nullptr)) {
      return screen;
    }
  }
  return nullptr;
}

// The plan screen's bar on top.
TWidgetTopBar* PlanScreenBar() {
  TModalWindow* top = TopModal();
  return top != nullptr ? WindowCast<TWidgetTopBar>(top->FindChild("TOPBARWIDGET")) : nullptr;
}

std::vector<uint32_t> Crop(const std::vector<uint32_t>& picture, const TRect& rect) {
  std::vector<uint32_t> part;
  if (picture.size() != static_cast<size_t>(kW) * kH) {
    return part;
  }
  for (int32_t y = std::max(0, rect.top); y < std::min(kH, rect.bottom); ++y) {
    for (int32_t x = std::max(0, rect.left); x < std::min(kW, rect.right); ++x) {
      part.push_back(picture[static_cast<size_t>(y) * kW + x] | 0xff000000u);
    }
  }
  return part;
}

TBarLook LookAt(TWidgetTopBar* bar) {
  TBarLook look;
  if (bar == nullptr) {
    return look;
  }
  look.picture = ReadGameArea();
  look.seen = !look.picture.empty();
  const TWindow* clock = bar->FindChild("timer");
  look.clockShown = clock != nullptr && (clock->GetFlags() & kVisible) != 0;
  for (size_t i = 0; i < kCounters.size(); ++i) {
    TWindow* counter = bar->FindChild(kCounters[i]);
    if (counter == nullptr) {
      look.seen = false;
      continue;
    }
    look.texts[i] = DrawnCharacters(*counter);
    look.pixels[i] = Crop(look.picture, counter->GetScreenRect());
  }
  return look;
}

// The bar once it has settled: the same counters drawn on two frames in a
// row, the second at least two frames after the screen came up. False while
// it has not.
bool Settled(TWidgetTopBar* bar, TBarLook& into) {
  if (FramesRendered() < gRun.lookFrame + 2) {
    return false;
  }
  TBarLook look = LookAt(bar);
  const bool same = look.seen && gRun.lastLook.seen && look.texts == gRun.lastLook.texts &&
                    look.pixels == gRun.lastLook.pixels && look.clockShown == gRun.lastLook.clockShown;
  gRun.lookFrame = FramesRendered();
  if (same) {
    into = std::move(look);
    gRun.lastLook = TBarLook();
    return true;
  }
  gRun.lastLook = std::move(look);
  return false;
}

void Next() {
  ++gRun.phase;
  gRun.phaseFrames = 0;
  gRun.lookFrame = FramesRendered();
  gRun.lastLook = TBarLook();
}

// Tips and questions are closed with a button: the first (the level's
// "Leave this level?" so answered yes), or the one the case answers the
// relax offer over the level-end dialog with; true while one is up.
bool PopupUp(int32_t button = 1) {
  TPopupManager* popups = GetPopupManager();
  if (popups == nullptr || (!popups->IsShowing() && popups->QueueSize() == 0)) {
    return false;
  }
  if (popups->GetState() == TPopupManager::kShown && popups->Front() != nullptr) {
    popups->ClosePopup(button);
  }
  return true;
}

// A player's click on a slot of the board.
void ClickSlot(TGameboard* gameboard, TSlot slot) {
  const TRect origin = gameboard->GetScreenRect();
  const TSlot point = gameboard->Board().SlotToScreen(slot);
  ClickAt(origin.left + point.x, origin.top + point.y);
}

// The first click of a swap that makes a run, as a player does, with the
// neighbour to click once the board has taken it; false when the board is
// not still or offers none.
bool StartMove(TGameboard* gameboard, TSlot& second) {
  TBoardModel& board = gameboard->Board();
  if ((board.GetStatus() & 1) != 0 || board.EntryTimeLeft() > 0 || board.GetSelectionState() != kSelectNone) {
    return false;
  }
  int32_t score = 0;
  int32_t direction = 0;
  TSlot slot;
  board.FindMove(false, score, direction, slot);
  if (slot.x < 0) {
    return false;
  }
  constexpr TSlot kSteps[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  second = TSlot{slot.x + kSteps[direction].x, slot.y + kSteps[direction].y};
  ClickSlot(gameboard, slot);
  return true;
}

bool SparklesFlying(const TGamescreen* screen) {
  for (int32_t kind = 0; kind < TGamescreen::kSparkleKinds; ++kind) {
    if (screen->FlyingSparkles(kind) > 0) {
      return true;
    }
  }
  return false;
}

void Update(float) {
  // Engine time moves by hand: short steps while the player moves, long
  // ones while the level is left to its clock.
  const uint32_t step = gRun.phase == 2 && !gRun.c.quit ? 3000 : 40;
  gRun.timer->Advance(step);
  OnGameUpdate(static_cast<float>(step) / 1000.0f);
  if (gRun.started == 0) {
    gRun.started = SDL_GetTicks();
  }
  if (SDL_GetTicks() - gRun.started > kRunLimitMs && gRun.phase < 9) {
    ADD_FAILURE() << "stuck in phase " << gRun.phase << " on " << TopScreenName();
    gRun.phase = 9;
    CloseTheWindow();
    return;
  }
  ++gRun.phaseFrames;
  switch (gRun.phase) {
    case 9:  // closing: the question it may ask is answered yes
      PopupUp();
      break;
    case 0:  // the title: the player and what plan 1 holds, then its first level
      if (OnScreen("mainmenu")) {
        RunLua("CreateNewUser('Ann')");
        GetPlayerData()->SetLives(gRun.c.lives);
        GetPlayerData()->SetRelaxed(gRun.c.relaxed);
        TPlanDefinition* plan = Plan1();
        plan->SetScore(kPlanScore);
        for (int32_t k = 0; k < 4; ++k) plan->SetComponentCount(k, kPlanComponents[static_cast<size_t>(k)]);
        GetGameSession()->SetCurrentPlan("plan1");
        GetGameSession()->SetCurrentLevel(plan->LevelNameAt(0));
        RunLua("SwapToModal('scripts/level.lua')");
        Next();
      }
      break;
    case 1: {  // the level: a few scoring moves, then the board left still
      if (PopupUp() || !OnScreen("gamescreen")) break;
      TGamescreen* screen = LevelScreen();
      TGameboard* board = screen != nullptr ? screen->GetBoard() : nullptr;
      if (board == nullptr) break;
      const bool still = (board->Board().GetStatus() & 1) == 0 && !SparklesFlying(screen);
      if (gRun.scoreBeforeMove >= 0 && screen->GetScore() > gRun.scoreBeforeMove) {
        ++gRun.movesMade;
        gRun.scoreBeforeMove = -1;
      } else if (gRun.scoreBeforeMove >= 0 && still && gRun.phaseFrames > gRun.moveFrame + 100) {
        // The swap did not take: the selection let go, and another.
        if (board->Board().GetSelectionState() != kSelectNone) {
          const TRect area = board->GetScreenRect();  // a press off the grid
          ClickAt(area.right - 2, (area.top + area.bottom) / 2);
        }
        gRun.scoreBeforeMove = -1;
        gRun.second = TSlot{-1, -1};
      }
      if (gRun.movesMade < kMoves) {
        if (gRun.second.x >= 0 && board->Board().GetSelectionState() == kSelectFirst) {
          ClickSlot(board, gRun.second);
          gRun.second = TSlot{-1, -1};
        } else if (gRun.scoreBeforeMove < 0 && still && gRun.phaseFrames % 10 == 0) {
          const int32_t before = screen->GetScore();
          if (StartMove(board, gRun.second)) {
            gRun.scoreBeforeMove = before;
            gRun.moveFrame = gRun.phaseFrames;
          }
        }
        break;
      }
      if (still && Settled(screen->GetTopBar(), gRun.play)) {
        gRun.levelScore = screen->GetScore();
        for (int32_t k = 0; k < 4; ++k) {
          gRun.levelComponents[static_cast<size_t>(k)] = screen->GetTopBar()->GetComponent(k);
        }
        Next();
      }
      break;
    }
    case 2:  // lost: the clock runs out, or the player leaves
      if (LevelScreen() != nullptr && LevelScreen()->HasEnded()) {
        Next();  // the dialog is up (and a popup over it is the next phase's)
      } else if (PopupUp()) {
        break;
      } else if (gRun.c.quit && OnScreen("gamescreen") && gRun.phaseFrames % 50 == 1) {
        if (TWindow* quit = ReadyButton(TopModal(), "quit")) ClickWindow(quit);
      }
      break;
    case 3: {  // the level-end dialog over the level, its offer answered and taken: the bar under it
      if (PopupUp(gRun.c.answer) || !OnScreen("levelend") || LevelScreen() == nullptr) break;
      auto* dialog = WindowCast<TLevelEndDialog>(FindOnTop("levelenddialog"));
      if (dialog == nullptr || *dialog->GetRelaxAnswer() != 0) break;
      if (Settled(LevelScreen()->GetTopBar(), gRun.underDialog)) {
        if (auto* title = WindowCast<TText>(FindOnTop("levelend-title"))) gRun.title = title->GetText().CStr();
        if (TWindow* text = FindOnTop("levelend-text-failed")) gRun.text = DrawnCharacters(*text);
        Next();
      }
      break;
    }
    case 4:  // Continue
      if (TWindow* next = ReadyButton(TopModal(), "continuebutton")) {
        ClickWindow(next);
        Next();
      }
      break;
    case 5:  // the plan screen, its tips closed: its bar, and what the plan holds
      if (PopupUp() || !OnScreen("planscreen")) break;
      if (Settled(PlanScreenBar(), gRun.planScreen)) {
        const TPlanDefinition* plan = Plan1();
        gRun.keptScore = plan->GetScore();
        for (int32_t k = 0; k < 4; ++k) gRun.keptComponents[static_cast<size_t>(k)] = plan->GetComponentCount(k);
        gRun.livesAfter = GetPlayerData()->GetLives();
        gRun.relaxedAfter = GetPlayerData()->IsRelaxed();
        gRun.phase = 9;
        CloseTheWindow();
      }
      break;
    default:
      break;
  }
}

// The picture as the screen shows it, for a person to look at.
void SaveShot(const std::vector<uint32_t>& pixels, const std::string& name) {
  SaveGameAreaShot(pixels, kW, kH, std::filesystem::path(RE50_SHOT_FOLDER) / name);
}

std::string Line(int32_t value) { return std::to_string(value) + "\n"; }

// Drawn lines as the one line of text they were laid out from.
std::string OneLine(std::string drawn) {
  std::replace(drawn.begin(), drawn.end(), '\n', ' ');
  while (!drawn.empty() && drawn.back() == ' ') drawn.pop_back();
  return drawn;
}

class LevelEndBarProgramTest : public StagedGameTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(LevelEndBarProgramTest, TheBarUnderTheDialogShowsWhatThePlayerKeeps) {
  gRun = TRun();
  gRun.c = GetParam();
  gRun.timer = std::make_unique<TManualTimer>(1000);
  const int32_t exitCode = RunGame({.update = &Update});
  gRun.timer.reset();
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(gRun.phase, 9);
  const std::string name = gRun.c.name;
  SaveShot(gRun.play.picture, name + "-play.png");
  SaveShot(gRun.underDialog.picture, name + "-dialog.png");
  SaveShot(gRun.planScreen.picture, name + "-planscreen.png");

  // The level scored, and its bar drew the level's points and components.
  ASSERT_GT(gRun.levelScore, kPlanScore);
  EXPECT_EQ(gRun.play.texts[0], Line(gRun.levelScore));
  int32_t collected = 0;
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(gRun.play.texts[k + 1], Line(gRun.levelComponents[k])) << kCounters[k + 1];
    collected += gRun.levelComponents[k] - kPlanComponents[k];
  }
  EXPECT_GT(collected, 0);
  EXPECT_EQ(gRun.title, gRun.c.title);
  EXPECT_EQ(OneLine(gRun.text), gRun.c.text);

  // What the plan keeps: as it was before the level, or nothing after a
  // game over.
  EXPECT_EQ(gRun.keptScore, gRun.c.planKept ? kPlanScore : 0);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(gRun.keptComponents[k], gRun.c.planKept ? kPlanComponents[k] : 0) << kCounters[k + 1];
  }

  // Under the dialog the bar draws exactly that, as the plan screen draws it.
  std::array<std::string, kCounters.size()> kept;
  kept[0] = Line(gRun.keptScore);
  for (size_t k = 0; k < 4; ++k) kept[k + 1] = Line(gRun.keptComponents[k]);
  const bool relaxedAfter = gRun.c.relaxed || gRun.c.answer == 1;
  EXPECT_EQ(gRun.relaxedAfter, relaxedAfter);
  kept[5] = relaxedAfter ? "" : Line(gRun.livesAfter);
  EXPECT_EQ(gRun.underDialog.clockShown, !relaxedAfter);
  for (size_t i = 0; i < kCounters.size(); ++i) {
    EXPECT_EQ(gRun.underDialog.texts[i], kept[i]) << kCounters[i];
    EXPECT_EQ(gRun.planScreen.texts[i], kept[i]) << kCounters[i];
    EXPECT_TRUE(gRun.underDialog.pixels[i] == gRun.planScreen.pixels[i])
        << kCounters[i] << ": drawn otherwise under the dialog than on the plan screen";
  }
  // The pixels tell the numbers apart: the score drawn while playing is not
  // the score kept.
  EXPECT_FALSE(gRun.play.pixels[0] == gRun.underDialog.pixels[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LevelEndBarProgramTest,
    ::testing::Values(TCase{"clock", 3, false, false, "Level Lost", true, 2,
                            "The clock ran out. You lose a life, but the plan goes on."},
                      TCase{"lastlife", 1, false, false, "Game Over", false, 2,
                            "That was your last life. The plan starts over, with three fresh lives."},
                      TCase{"lastliferelax", 1, false, false, "Game Over", false, 1,
                            "That was your last life. The plan starts over in relax mode: no clock, and no lives "
                            "to lose."},
                      TCase{"quit", 3, false, true, "Level Abandoned", true, 2,
                            "You walked away from this one. No life lost."},
                      TCase{"relaxedquit", 3, true, true, "Level Abandoned", true, 2,
                            "You walked away from this one. No life lost."}),
    [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace RE50
