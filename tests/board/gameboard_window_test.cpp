// The board as the level screen gets it: a "Gameboard" window made by a
// screen table inside the engine (recording renderer, hand-moved clock),
// built from a level, stepping on its modal window's clock and passing on
// the game messages it does not keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gamestate/game_state.h"
#include "core/services/manual_timer.h"
#include "core/ui/window_manager.h"
#include "game/board/board_speeds.h"
#include "game/board/gameboard.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/entry/window_types.h"
#include "game/ui/game_message.h"
#include "tests/board/gameboard_fixture.h"

namespace RE50 {
namespace {

TEST_F(GameboardWindowTest, AScreenTableMakesTheBoardWithItsSpeeds) {
  TGameboard* board = Build("fallspeed=120, swapspeed=90");
  ASSERT_NE(board, nullptr);
  EXPECT_STREQ(board->GetClassName(), "TGameboard");
  EXPECT_EQ(BoardSpeeds().fallSpeed, 120);
  EXPECT_EQ(BoardSpeeds().swapSpeed, 90);
  EXPECT_EQ(BoardSpeeds().entryTime, 3000);  // kept where the style says nothing
  ASSERT_TRUE(board->BuildBoard(Level()));
  EXPECT_EQ(board->GetRect().left, 100);
  EXPECT_EQ(board->GetRect().Width(), 300);
  TBoardModel& model = board->Board();
  EXPECT_EQ(model.SlotCount(), 25);
  EXPECT_TRUE(model.TokenAt(2, 2)->IsFrozen());
  // One grid: the window's tokens are the rules' tokens.
  EXPECT_EQ(model.Tokens().size(), 25u);
  EXPECT_TRUE(std::any_of(model.Tokens().begin(), model.Tokens().end(),
                          [&](const auto& token) { return token.get() == model.TokenAt(2, 2); }));
  Steps(3);
  EXPECT_EQ(model.GetStatus(), 2);  // settled, a coloured tile left
  EXPECT_FALSE(Log().empty());
}

TEST_F(GameboardWindowTest, TheMessageTableKeepsSomeAndPassesOthersOn) {
  TGameboard* board = Build("entrytime=0");
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->BuildBoard(Level()));
  Send(board, "freeze-on");
  EXPECT_TRUE(board->Board().IsFrozen());
  EXPECT_EQ(recorder_->Count("freeze-on"), 1);
  Send(board, "freeze-off");
  EXPECT_FALSE(board->Board().IsFrozen());
  EXPECT_EQ(recorder_->Count("freeze-off"), 0);
  Send(board, "gb-stop", 1);
  EXPECT_TRUE(board->Board().IsStopped());
  Send(board, "gb-stop", 0);
  Send(board, "gb-game-over", 1);
  EXPECT_TRUE(board->Board().IsGameOver());
  EXPECT_EQ(recorder_->Count("gb-game-over"), 1);
  Send(board, "gb-do-blackhole");
  EXPECT_EQ(board->Board().TokenAt(0, 0)->IsGone(), true);
  // A slide-in of no length ends at the next step and still says so.
  Send(board, "gb-entry-animation");
  EXPECT_EQ(recorder_->Count("gb-entry-animation"), 1);
  Steps(2);
  EXPECT_EQ(recorder_->Count("gs-gameboard-entered"), 1);
  EXPECT_EQ(board->GetRect().left, 100);
}

TEST_F(GameboardWindowTest, TheSlideInTakesTheEntryTime) {
  TGameboard* board = Build("entrytime=320");
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->BuildBoard(Level()));
  Steps(1);
  Send(board, "gb-entry-animation");
  Steps(1);
  EXPECT_GT(board->GetRect().left, 700);
  Steps(10);
  EXPECT_GT(board->GetRect().left, 100);
  EXPECT_EQ(recorder_->Count("gs-gameboard-entered"), 0);
  Steps(12);
  EXPECT_EQ(board->GetRect().left, 100);
  EXPECT_EQ(recorder_->Count("gs-gameboard-entered"), 1);
}

TEST_F(GameboardWindowTest, DestroyingTheBoardWritesTheGameState) {
  TGameState* state = TGameState::Instance();
  ASSERT_NE(state, nullptr);
  for (const char* stored : {"5", ""}) {
    state->SetState("HighestGameboardLevel", stored);
    state->SetStateInt("gameover", 7);
    TWindow* board = TGameboard::Create();
    delete board;
    EXPECT_EQ(std::string(state->GetState("HighestGameboardLevel").CStr()), *stored ? "5" : "1") << stored;
    EXPECT_EQ(std::string(state->GetState("gameover").CStr()), "0");
  }
}

}  // namespace
}  // namespace RE50
