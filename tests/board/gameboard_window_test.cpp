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
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// A level screen stand-in: notes each game message that reaches it.
class TMessageRecorder : public TWindow {
 public:
  bool OnMessage(TMessage* message) override {
    if (const TGeneralMsg* general = CastToGeneralMsg(message)) seen.push_back(general->text.CStr());
    return true;
  }
  int Count(const std::string& text) const { return static_cast<int>(std::count(seen.begin(), seen.end(), text)); }
  std::vector<std::string> seen;
};

class GameboardWindowTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    WriteFile(AssetsFolder() / "data" / "tokens.xml",
              "<tokens><token name='a' type='component' component='chemical' sprite='tokens/a'/>"
              "<token name='b' type='component' component='monster' sprite='tokens/b'/>"
              "<token name='c' type='component' component='mechanical' sprite='tokens/c'/></tokens>");
    WriteFile(AssetsFolder() / "data" / "upgradedata.xml", "<upgrades/>");
  }
  void SetUp() override {
    WidgetTest::SetUp();
    ResetBoardSpeeds();
    TTokenTable::Load("data/tokens.xml");
    TUpgradeTable::Load("data/upgradedata.xml");
    RegisterGameWindowTypes(Manager());
    TRecModal* level = PushDialog("level");
    recorder_ = new TMessageRecorder();
    recorder_->SetName("screen");
    level->AddChild(recorder_);
  }
  void TearDown() override {
    DestroyTokenTable();
    DestroyUpgradeTable();
    WidgetTest::TearDown();
  }
  TGameboard* Build(const std::string& fields) {
    Manager().RunScriptOnWindow(recorder_, ("MakeDialog{ Gameboard{ name='gameboard', " + fields + " } }").c_str());
    TWindow* window = recorder_->FindChild("gameboard");
    EXPECT_NE(window, nullptr);
    return window && window->IsKindOf(&TGameboard::ClassId) ? static_cast<TGameboard*>(window) : nullptr;
  }
  static TLevelDefinition Level() {
    TLevelDefinition level;
    level.name = "window";
    level.x = 100;
    level.y = 40;
    level.w = 300;
    level.h = 300;
    level.gridx = 20;
    level.gridy = 20;
    level.blocksize = 40;
    for (int32_t x = 0; x < 5; ++x) {
      for (int32_t y = 0; y < 5; ++y) level.cells[x][y] = kCellExists;
    }
    level.cells[2][2] = kCellExists | kCellColoured | kCellFrozen;
    level.tokenNames = {"a", "b", "c"};
    level.tokenOdds = {10, 10, 10};
    return level;
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      timer_.Advance(16);
      Frame();
    }
  }
  void Send(TGameboard* board, const char* text, int32_t value = 0) {
    TWindow::DeliverMessage(board, CreateGeneralMsg(text, value, 0, TString()));
  }

  TManualTimer timer_{1000};
  TMessageRecorder* recorder_ = nullptr;
};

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
