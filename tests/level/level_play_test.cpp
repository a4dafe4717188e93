// A level played through the game's own wiring: the screens' coroutine
// opens the game's "scripts/level.lua" (with its top bar and the level-end
// dialog's script) over the game's window types; the level is won by a
// swap on the board, or lost when its time runs out; the level-end dialog
// covers it at once, and once closed the plan screen (or, without one, the
// map) takes the level's place.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/gamestate/game_state_lua.h"
#include "core/hiscores/hiscores.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/board/board_model.h"
#include "game/board/gameboard.h"
#include "game/fx/upgrade_effects.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/levelend/level_end_dialog.h"
#include "game/levelend/level_result.h"
#include "game/session/game_session.h"
#include "tests/level/level_fixture.h"

namespace RE50 {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::filesystem::path(RE50_SOURCE_ASSETS) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A 5 x 5 level of a, b, c with a coloured middle cell.
std::string PlayLevel(const std::string& name, int seconds) {
  std::string mask;
  for (int i = 0; i < 25; ++i) mask += std::string(i ? "," : "") + (i == 12 ? "3" : "1");
  return "<level name='" + name + "' x='200' y='100' w='300' h='300' gridx='20' gridy='20' gridw='5' gridh='5'"
         " blocksize='40' time='" + std::to_string(seconds) + "' mask='" + mask +
         "'><upgrades active='1'><upgrade name='hammer' token='hammercharge' odds='0'/></upgrades><tokens>"
         "<token name='a' odds='10'/><token name='b' odds='10'/><token name='c' odds='10'/></tokens></level>";
}

class LevelPlayTest : public LevelTest {
 protected:
  bool withPlanScreen = true;

  LevelPlayTest() { levels = PlayLevel("first", 120) + PlayLevel("second", 2); }
  void BeforeEngine() override {
    LevelTest::BeforeEngine();
    for (const char* script :
         {"scripts/level.lua", "scripts/screenkit.lua", "scripts/ask.lua", "scripts/levelend.lua",
          "scripts/hud/topbar.lua"}) {
      WriteFile(AssetsFolder() / script, ReadSource(script));
    }
    WriteFile(AssetsFolder() / "scripts" / "mapmenu.lua", "MakeDialog{ Window{ name='mapstub', w=10, h=10 } }");
    if (withPlanScreen) {
      WriteFile(AssetsFolder() / "scripts" / "planscreen.lua", "MakeDialog{ Window{ name='planstub', w=10, h=10 } }");
    }
  }
  void SetUp() override {
    LevelTest::SetUp();
    // As the game-state service does when the engine starts it.
    RegisterGameStateLuaFunctions();
  }
  // The level opened as a screen's button opens the next screen: the call
  // goes into the screens' parked coroutine, which waits in the level's
  // dialog.
  void Play(const char* level) {
    GetGameSession()->SetCurrentLevel(level);
    Manager().GetScript()->DoLuaString("DoModal('scripts/level.lua')");
    for (int i = 0; i < 5 && CastToGamescreen(Manager().GetTopModal()->FindChild("gamescreen")) == nullptr; ++i) {
      Step(16);
    }
    screen = CastToGamescreen(Manager().GetTopModal()->FindChild("gamescreen"));
    if (screen == nullptr) {
      for (const std::string& line : Log()) ADD_FAILURE() << line;
    }
    ASSERT_NE(screen, nullptr);
    levelModal = Manager().GetTopModal();
  }
  TLevelEndDialog* Dialog() {
    return WindowCast<TLevelEndDialog>(Manager().GetTopModal()->FindChild("levelenddialog"));
  }
  // No run anywhere; one swap of (2,1) and (2,2) makes a run of "b" across
  // the coloured middle cell, its last: the level is won and its dialog up.
  void WinWithOneSwap() {
    for (int i = 0; i < 100 && screen->GetBoardCheck() == 0; ++i) Step(16);
    ASSERT_GE(screen->GetBoardCheck(), 1);
    TBoardModel& model = screen->GetBoard()->Board();
    for (int32_t x = 0; x < 5; ++x) {
      for (int32_t y = 0; y < 5; ++y) model.SetTokenKind(TSlot{x, y}, (x + 2 * y) % 3);
    }
    model.SetTokenKind(TSlot{4, 2}, 1);
    Step(16);
    model.SetSelectedSlots(TSlot{2, 1}, TSlot{2, 2});
    model.SetNextSelectionState(kSelectSwap);
    for (int i = 0; i < 600 && Dialog() == nullptr; ++i) Step(16);
    ASSERT_NE(Dialog(), nullptr) << "no level-end dialog; stopped " << model.IsStopped() << " select "
                                 << model.GetSelectionState() << " overlay "
                                 << screen->GetUpgradeEffects()->GetFadeState() << " ended " << screen->HasEnded()
                                 << " check " << screen->GetBoardCheck() << " tiles " << screen->AreTilesCleared()
                                 << "\n" << model.Dump().CStr();
  }
  // The dialog's continue button does what its command does, in its dialog.
  void Continue() {
    ASSERT_NE(Manager().GetTopModal()->FindChild("continuebutton"), nullptr);
    Manager().RunScriptOnWindow(Manager().GetTopModal(), "CloseWindow('continue')");
    Run(200);
  }
  void TearDown() override {
    screen = nullptr;
    LevelTest::TearDown();
  }

  TModalWindow* levelModal = nullptr;
};

TEST_F(LevelPlayTest, ASwapThatClearsTheLastTileWinsAndTheDialogLeadsToThePlanScreen) {
  ASSERT_NO_FATAL_FAILURE(Play("first"));
  TGameboard* board = screen->GetBoard();
  ASSERT_NE(board, nullptr);
  ASSERT_NE(screen->GetTopBar(), nullptr);
  ASSERT_NE(screen->GetInventoryBar(), nullptr);
  ASSERT_NE(screen->GetHost(), nullptr);
  const int32_t timeBefore = screen->GetTimeLeft();
  ASSERT_NO_FATAL_FAILURE(WinWithOneSwap());
  EXPECT_TRUE(LevelResult().levelWon);
  EXPECT_GT(screen->GetScore(), 0);
  EXPECT_EQ(Plan()->GetNextLevel(), 1);
  EXPECT_GT(Plan()->GetScore(), 0);
  // The plan's score went to the hiscores.
  RE50::TZtHiscores* hiscores = GetGameSession()->GetHiscores();
  ASSERT_GT(hiscores->GetScoreTable(true), 0);
  int32_t logged = -1;
  ASSERT_TRUE(hiscores->GetScoreEntry(true, 0, nullptr, nullptr, nullptr, &logged, nullptr));
  EXPECT_EQ(logged, Plan()->GetScore());
  // The board's cleared coloured cell marked the other mode's tip as seen.
  EXPECT_TRUE(Popups().IsTipSeen("firstcoloredcell-relax"));
  EXPECT_LT(screen->GetTimeLeft(), timeBefore);
  // The dialog covers the level: its clock stands.
  const int32_t timeAtEnd = screen->GetTimeLeft();
  Run(500);
  EXPECT_EQ(screen->GetTimeLeft(), timeAtEnd);
  ASSERT_NO_FATAL_FAILURE(Continue());
  EXPECT_EQ(Manager().GetTopModal(), levelModal);
  EXPECT_NE(levelModal->FindChild("planstub"), nullptr);
  EXPECT_EQ(levelModal->FindChild("gamescreen"), nullptr);
}

// A level's score goes to the table of the mode it was played in: for a
// player in relaxed mode the Relaxed table (a Scheming win is the case
// above).
TEST_F(LevelPlayTest, ARelaxedWinIsFiledUnderRelaxed) {
  GetPlayerData()->SetRelaxed(true);
  ASSERT_NO_FATAL_FAILURE(Play("first"));
  ASSERT_TRUE(screen->IsRelaxed());
  ASSERT_NO_FATAL_FAILURE(WinWithOneSwap());
  RE50::TZtHiscores* hiscores = GetGameSession()->GetHiscores();
  EXPECT_EQ(hiscores->GetScoreTable(true), 0) << "nothing under Scheming";
  hiscores->SetOption(RE50::TZtHiscores::kOptionGameMode, GetGameSession()->GetZTGameModeName(1));
  int32_t logged = -1;
  ASSERT_TRUE(hiscores->GetScoreEntry(true, 0, nullptr, nullptr, nullptr, &logged, nullptr));
  EXPECT_EQ(logged, screen->GetScore());
}

TEST_F(LevelPlayTest, RunningOutOfTimeCostsALifeOnce) {
  ASSERT_NO_FATAL_FAILURE(Play("second"));  // two seconds
  EXPECT_EQ(GetPlayerData()->GetLives(), 3);
  for (int i = 0; i < 400 && Dialog() == nullptr; ++i) Step(16);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_FALSE(LevelResult().levelWon);
  EXPECT_FALSE(LevelResult().gameOver);
  EXPECT_EQ(GetPlayerData()->GetLives(), 2);
  Run(2000);
  EXPECT_EQ(GetPlayerData()->GetLives(), 2);
  ASSERT_NO_FATAL_FAILURE(Continue());
  EXPECT_NE(levelModal->FindChild("planstub"), nullptr);
}

class LevelPlayWithoutPlanScreenTest : public LevelPlayTest {
 protected:
  LevelPlayWithoutPlanScreenTest() { withPlanScreen = false; }
};

TEST_F(LevelPlayWithoutPlanScreenTest, TheLevelFallsBackToTheMapAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Play("second"));
  for (int i = 0; i < 400 && Dialog() == nullptr; ++i) Step(16);
  ASSERT_NE(Dialog(), nullptr);
  ASSERT_NO_FATAL_FAILURE(Continue());
  EXPECT_NE(levelModal->FindChild("mapstub"), nullptr);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("scripts/planscreen.lua is missing") != std::string::npos;
  }));
}

}  // namespace
}  // namespace RE50
