// The tips of a level as a new player meets them: at most three popups
// before the first move, each about something the board shows; whatever
// else comes up before the first move waits for it; after it the tips come
// one at a time with play between them, the hint's beside its glow; no tip
// lies over the level's end.
#include <algorithm>
#include <string>
#include <vector>

#include "game/board/gameboard.h"
#include "game/data/player_data.h"
#include "game/session/game_session.h"
#include "game/ui/game_message.h"
#include "tests/level/level_fixture.h"

namespace RE50 {
namespace {

// A 5 x 5 level dealing tokens a, b and c, with a coloured cell in the
// middle (so that it is not won while it stands still); "bonus" is listed
// but never dealt, so the board never holds one.
std::string Level(const std::string& name, int time) {
  std::string mask;
  for (int i = 0; i < 25; ++i) mask += std::string(i ? "," : "") + (i == 12 ? "3" : "1");
  return "<level name='" + name + "' x='200' y='80' w='300' h='300' gridx='20' gridy='20' gridw='5' gridh='5'"
         " blocksize='40' time='" + std::to_string(time) + "' mask='" + mask +
         "'><upgrades active='1'><upgrade name='hammer' token='x' odds='0'/></upgrades><tokens>"
         "<token name='a' odds='10'/><token name='b' odds='10'/><token name='c' odds='10'/>"
         "<token name='bonus' odds='0'/></tokens></level>";
}

class LevelTipsTest : public LevelTest {
 protected:
  LevelTipsTest() {
    levels = Level("tipped", 120) + Level("short", 50) + Level("over", 0);
    for (const char* id : {"gamescreen-2", "tokentip-a", "tokentip-b", "tokentip-bonus", "firstcharge",
                           "firstchargefull-hammer", "firsthint", "timealmostup", "timeup", "firstgameover", "bonustoken"}) {
      definitions += std::string("<popup id='") + id + "' msg='#" + id + "'/>";
    }
    definitions += "<popup id='gamescreen' msg='#gamescreen' next='gamescreen-2'/>";
  }
  void SetUp() override {
    LevelTest::SetUp();
    Popups().SetObserver([this](const TString& id, bool) { asked.push_back(id.CStr()); });
  }
  // The level, its board slid in (the slide takes no time here).
  void Start(const char* name) {
    ASSERT_NE(Open(name), nullptr);
    for (int i = 0; i < 10 && screen->GetBoardCheck() == 0; ++i) Step(16);
  }
  void Close() {
    Manager().DoPopModal(modal->GetName());
    modal = nullptr;
    Step(16);
  }
  // Shows and closes every popup that waits; the messages in order.
  std::vector<std::string> ReadAll() {
    std::vector<std::string> shown;
    for (int i = 0; i < 20 && Popups().QueueSize() > 0; ++i) {
      ShowNext();
      // The texts are literal ("#" and the text).
      shown.push_back(ShownMsg().substr(1));
      CloseWith(1);
    }
    return shown;
  }
  bool Asked(const std::string& id) const { return std::count(asked.begin(), asked.end(), id) > 0; }
  // Plays in frames of 16 ms until a popup waits or the level has played
  // `limit` ms; the play it took.
  uint32_t PlayUntilAPopup(uint32_t limit) {
    uint32_t played = 0;
    while (played < limit && Popups().QueueSize() == 0 && !screen->HasEnded()) {
      Step(16);
      played += 16;
    }
    return played;
  }
  // Shows the popup waiting, then closes it; its text.
  std::string ReadOne() {
    ShowNext();
    const std::string shown = ShownMsg().substr(1);
    CloseWith(1);
    return shown;
  }
  std::vector<std::string> asked;
};

TEST_F(LevelTipsTest, ALevelOpensWithAtMostThreePopupsAboutWhatTheBoardShows) {
  Start("tipped");
  // The board's tip is two pages; one special token's fits beside it.
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"gamescreen", "gamescreen-2", "tokentip-a"}));
  EXPECT_EQ(screen->GetTips().OpeningPagesShown(), 3);
  // The tip that did not fit stays unseen; a kind the board does not hold
  // is not spoken of.
  EXPECT_FALSE(Popups().HasPlayerSeenTip("tokentip-b"));
  EXPECT_FALSE(Asked("tokentip-bonus"));
  // The next level opens with the one left over, and nothing seen again.
  Close();
  asked.clear();
  Start("tipped");
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"tokentip-b"}));
  EXPECT_FALSE(Asked("gamescreen"));
}

TEST_F(LevelTipsTest, TipsAskedBeforeTheFirstMoveWaitForIt) {
  struct TCase {
    const char* move;
    const char* text2;
  };
  // A swap or strike ("unidle-board"), a reaped bonus, an upgrade's use,
  // and arming a charged upgrade.
  const TCase cases[] = {{"unidle-board", ""}, {"reap-bonus", ""}, {"upgrade-trigger", "goggles"},
                         {"upgrade-do", "hammer"}};
  for (const TCase& c : cases) {
    GetGameSession()->SetTips("gamescreen,gamescreen-2,tokentip-a,tokentip-b,");
    asked.clear();
    Start("tipped");
    Deliver("add-charge", 1000, 0, "hammer");
    EXPECT_FALSE(Asked("firstchargefull-hammer")) << c.move;
    EXPECT_EQ(Popups().QueueSize(), 0u) << c.move;
    EXPECT_FALSE(screen->GetTips().IsOpen()) << c.move;
    Deliver(c.move, 0, 0, c.text2);
    EXPECT_TRUE(screen->GetTips().IsOpen()) << c.move;
    // One at a time: the second waits for a stretch of play.
    EXPECT_TRUE(Asked("firstcharge")) << c.move;
    EXPECT_FALSE(Asked("firstchargefull-hammer")) << c.move;
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"firstcharge"})) << c.move;
    EXPECT_GE(PlayUntilAPopup(2 * TLevelTips::kGapMs), static_cast<uint32_t>(TLevelTips::kGapMs) - 16) << c.move;
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"firstchargefull-hammer"})) << c.move;
    Close();
  }
}

TEST_F(LevelTipsTest, AnUnchargedUpgradeIsNoFirstMove) {
  GetGameSession()->SetTips("gamescreen,gamescreen-2,tokentip-a,tokentip-b,");
  Start("tipped");
  Deliver("upgrade-do", 0, 0, "hammer");
  EXPECT_EQ(Played("UPGRADE-DENIED"), 1u);
  // Seen as well: the bar shakes the hammer's slot.
  EXPECT_EQ(TRecInventoryBar::log.Count("invbar-denied(0,0;)"), 1);
  EXPECT_FALSE(screen->GetTips().IsOpen());
}

TEST_F(LevelTipsTest, AfterTheFirstMoveTipsComeOneAtATimeWithPlayBetween) {
  GetGameSession()->SetTips("gamescreen,gamescreen-2,tokentip-a,tokentip-b,");
  Start("tipped");
  Deliver("unidle-board");
  // Three things happen at once; one tip shows.
  Deliver("add-charge", 1000, 0, "hammer");
  Deliver("score-bonus");
  EXPECT_EQ(Popups().QueueSize(), 1u);
  EXPECT_EQ(ReadOne(), "firstcharge");
  std::vector<std::string> later;
  for (int i = 0; i < 2; ++i) {
    // The board stands still, so the hint's glow comes meanwhile: its tip
    // would break the gap and is let go, left for another time.
    const uint32_t played = PlayUntilAPopup(2 * TLevelTips::kGapMs);
    EXPECT_GE(played, static_cast<uint32_t>(TLevelTips::kGapMs) - 16) << i;
    EXPECT_LT(played, static_cast<uint32_t>(TLevelTips::kGapMs) + 100) << i;
    ASSERT_EQ(Popups().QueueSize(), 1u) << i;
    later.push_back(ReadOne());
  }
  EXPECT_EQ(later, (std::vector<std::string>{"firstchargefull-hammer", "bonustoken"}));
  EXPECT_FALSE(Asked("firsthint"));
  EXPECT_FALSE(Popups().HasPlayerSeenTip("firsthint"));
  // Each once: asked again, nothing comes until the clock's warning, a tip
  // of its moment that shows as it comes once the gap is played.
  Deliver("score-bonus");
  const int32_t untilWarning = screen->GetTimeLeft() - TGamescreen::kAlarmMs;
  ASSERT_GT(untilWarning, TLevelTips::kGapMs);
  EXPECT_GE(PlayUntilAPopup(2 * TLevelTips::kGapMs), static_cast<uint32_t>(untilWarning));
  EXPECT_EQ(ReadOne(), "timealmostup");
}

TEST_F(LevelTipsTest, TheHintTipComesWithTheGlowAndKeepsClearOfIt) {
  GetGameSession()->SetTips("gamescreen,gamescreen-2,tokentip-a,tokentip-b,");
  Start("tipped");
  Deliver("unidle-board");
  for (int i = 0; i < 1000 && screen->GetBoardCheck() < 2; ++i) Step(16);
  ASSERT_EQ(screen->GetBoardCheck(), 2);
  ASSERT_EQ(Popups().QueueSize(), 1u);
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#firsthint");
  // The glowing token and any neighbour it swaps with lie outside the tip.
  TBoardModel& model = Board()->Board();
  const TPoint hint = model.ScreenPosition(model.HintSlot());
  const TRect glow(hint.x - 40, hint.y - 40, hint.x + 80, hint.y + 80);
  const TRect tip = Popups().GetPopupWindow()->GetScreenRect();
  EXPECT_TRUE(tip.right <= glow.left || glow.right <= tip.left || tip.bottom <= glow.top || glow.bottom <= tip.top)
      << "tip " << tip.left << "," << tip.top << " - " << tip.right << "," << tip.bottom << "; glow at " << hint.x
      << "," << hint.y;
}

TEST_F(LevelTipsTest, TheHintTipWaitsForAPlayerWhoHasMoved) {
  GetGameSession()->SetTips("gamescreen,gamescreen-2,tokentip-a,tokentip-b,");
  Start("tipped");
  for (int i = 0; i < 1000 && screen->GetBoardCheck() < 2; ++i) Step(16);
  ASSERT_EQ(screen->GetBoardCheck(), 2);
  // The glow shows the move; the tip would only cover the board.
  EXPECT_FALSE(Asked("firsthint"));
  Deliver("unidle-board");
  for (int i = 0; i < 1000 && screen->GetBoardCheck() < 2; ++i) Step(16);
  ASSERT_EQ(screen->GetBoardCheck(), 2) << screen->GetStillTime();
  EXPECT_TRUE(Asked("firsthint"));
}

TEST_F(LevelTipsTest, ALevelThatEndsLeavesItsEndToTheLevelEndDialog) {
  GetGameSession()->SetTips("gamescreen,gamescreen-2,tokentip-a,tokentip-b,");
  for (const int32_t lives : {3, 1}) {
    GetPlayerData()->SetLives(lives);
    asked.clear();
    Start("over");
    for (int i = 0; i < 10 && !screen->HasEnded(); ++i) Step(16);
    ASSERT_TRUE(screen->HasEnded()) << lives;
    EXPECT_FALSE(Asked("timeup")) << lives;
    EXPECT_FALSE(Asked("firstgameover")) << lives;
    EXPECT_EQ(Popups().QueueSize(), 0u) << lives;
    Close();
  }
}

TEST_F(LevelTipsTest, TheBoardsTipsGoThroughTheLevel) {
  GetGameSession()->SetTips("gamescreen,gamescreen-2,tokentip-a,tokentip-b,");
  Start("tipped");
  // As the board window passes on its model's tips: up to the level.
  SendGeneralMsg(Board(), "gs-tip", 0, 0, "tokentip-bonus");
  EXPECT_FALSE(Asked("tokentip-bonus"));
  EXPECT_EQ(screen->GetTips().Waiting(), (std::vector<TString>{"tokentip-bonus"}));
  Deliver("unidle-board");
  EXPECT_TRUE(Asked("tokentip-bonus"));
}

}  // namespace
}  // namespace RE50
