// The level screen made by a screen table beside a real board, recording
// HUD widgets and a recorded SendGameMessage: its message table, the clock,
// the board's stillness, the end of a level and the sparkles.
#include <algorithm>
#include <string>
#include <vector>

#include "game/audio/music_table.h"
#include "game/board/gameboard.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/upgrade_table.h"
#include "game/fx/upgrade_effects.h"
#include "game/session/game_session.h"
#include "game/levelend/level_result.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "tests/level/level_fixture.h"

namespace RE50 {
namespace {

// A 5 x 5 level of tokens a, b, c with one coloured cell in the middle
// (none when `coloured` is false).
std::string Level(const std::string& name, int time, const std::vector<std::string>& upgrades = {},
                  bool coloured = true, const std::string& music = "") {
  std::string mask;
  for (int i = 0; i < 25; ++i) mask += std::string(i ? "," : "") + (i == 12 && coloured ? "3" : "1");
  std::string xml = "<level name='" + name + "' x='200' y='80' w='300' h='300' gridx='20' gridy='20' gridw='5'"
                    " gridh='5' blocksize='40' time='" + std::to_string(time) + "' music='" + music + "' mask='" +
                    mask + "'><upgrades active='" + std::to_string(std::min<size_t>(2, upgrades.size())) + "'>";
  for (const std::string& upgrade : upgrades) xml += "<upgrade name='" + upgrade + "' token='x' odds='0'/>";
  return xml + "</upgrades><tokens><token name='a' odds='10'/><token name='b' odds='10'/>"
               "<token name='c' odds='10'/></tokens></level>";
}

class LevelScreenTest : public LevelTest {
 protected:
  LevelScreenTest() {
    levels = Level("first", 120, {"hammer", "clock", "bomb"}) + Level("second", 50) + Level("third", 0) +
             Level("bare", 120, {}, false) + Level("named", 120) + Level("tuned", 120, {}, true, "lairtune") +
             Level("seven", 120, {"hammer", "clock", "bomb", "freezeray", "goggles", "laser", "blackhole"}) +
             Level("unknown", 120, {"hammer", "nosuch", "bomb"}) + Level("twins", 120, {"hammer", "twin"});
  }
  void SetUp() override {
    LevelTest::SetUp();
    Popups().SetObserver([this](const TString& id, bool) { tips.push_back(id.CStr()); });
  }
  int Tips(const std::string& id) const { return static_cast<int>(std::count(tips.begin(), tips.end(), id)); }
  bool Consumed(const char* text, int32_t value = 0, int32_t value2 = 0, const char* text2 = "") {
    TGeneralMsg* message = CreateGeneralMsg(text, value, value2, text2);
    const bool consumed = screen->OnMessage(message);
    delete message;
    return consumed;
  }
  std::vector<std::string> tips;
};

TEST_F(LevelScreenTest, TheMessageTableConsumesAllButThree) {
  ASSERT_NE(Open("first"), nullptr);
  struct TCase {
    const char* name;
    bool consumed;
  };
  const TCase cases[] = {{"score-bonus", true},     {"add-sparkle", true},       {"gs-sparkle-time", true},
                         {"gs-sparkle-hint", true}, {"gs-sparkle-tiles", true},  {"add-time", true},
                         {"add-charge", true},      {"freeze-on", false},        {"reap-bonus", true},
                         {"score-part", true},      {"exploded-component", true}, {"gs-set-tiles", true},
                         {"gs-tile-remove", true},  {"gs-stop", true},           {"unidle-board", true},
                         {"gs-upgrade-off", true},  {"upgrade-trigger", true},   {"upgrade-do", true},
                         {"event-timebomb-explode", true}, {"event-missed-bonus", true},
                         {"gs-ue-visible", false},  {"gs-gameboard-entered", false}, {"set-score", false},
                         {"no-such-message", false}};
  for (const TCase& c : cases) {
    EXPECT_EQ(Consumed(c.name, c.name == std::string("gs-set-tiles") ? 1 : 0), c.consumed) << c.name;
  }
  // Not a game message: left alone.
  TMessage plain(kGeneric, "plain", nullptr);
  EXPECT_FALSE(screen->OnMessage(&plain));
}

TEST_F(LevelScreenTest, TheLevelStartFillsTheHudAndBuildsTheBoard) {
  Plan()->SetScore(250);
  Plan()->SetComponentCount(1, 7);
  ASSERT_NE(Open("first"), nullptr);
  EXPECT_EQ(screen->GetTimeLeft(), 120000);
  EXPECT_EQ(screen->GetScore(), 250);
  EXPECT_EQ(TRecTopBar::log.Count("show-time(1,0;)"), 1);
  EXPECT_EQ(TRecTopBar::log.Count("show-lives(1,0;)"), 1);
  EXPECT_EQ(TRecTopBar::log.Count("show-tiles(1,0;)"), 1);
  EXPECT_EQ(TRecTopBar::log.Count("set-lives(3,0;)"), 1);
  EXPECT_EQ(TRecTopBar::log.Last("set-component"), "set-component(3,0;)");
  EXPECT_GE(TRecTopBar::log.Count("set-component(1,7;)"), 1);
  EXPECT_EQ(TRecTopBar::log.Last("set-tiles"), "set-tiles(1,0;)");
  EXPECT_EQ(TRecInventoryBar::log.Count("set-num-upgrades(5,0;)"), 1);
  EXPECT_EQ(TRecInventoryBar::log.Count("set-upgrade(1,0;clock)"), 1);
  EXPECT_EQ(TRecInventoryBar::log.Count("set-upgrade(3,0;)"), 1);
  ASSERT_NE(Board(), nullptr);
  EXPECT_EQ(Board()->Board().SlotCount(), 25);
  EXPECT_EQ(std::string(GetMusicTable()->GetCurrentId().CStr()), "PLAYLEVEL");
  // The sparkles for the first matches are made over the steps that follow.
  for (int32_t kind = 0; kind < 6; ++kind) EXPECT_EQ(screen->FreeSparkles(kind), 0u) << kind;
  Tick(16);
  size_t made = 0;
  for (int32_t kind = 0; kind < 6; ++kind) made += screen->FreeSparkles(kind);
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, 30u);
  Tick(480);
  for (int32_t kind = 0; kind < 6; ++kind) EXPECT_EQ(screen->FreeSparkles(kind), 5u) << kind;
  for (int32_t kind = 0; kind < 6; ++kind) EXPECT_EQ(screen->FlyingSparkles(kind), 0u) << kind;
}

TEST_F(LevelScreenTest, MusicComesFromTheLevelItsNameOrTheDefault) {
  const std::pair<const char*, const char*> cases[] = {{"tuned", "lairtune"}, {"named", "PLAYLEVEL-named"},
                                                       {"first", "PLAYLEVEL"}};
  for (const auto& [level, music] : cases) {
    ASSERT_NE(Open(level), nullptr);
    EXPECT_EQ(std::string(GetMusicTable()->GetCurrentId().CStr()), music) << level;
    Manager().DoPopModal(modal->GetName());
    modal = nullptr;
    Step(16);
  }
}

TEST_F(LevelScreenTest, SlotsFillWithoutGaps) {
  struct TCase {
    const char* level;
    bool relaxed;
    std::vector<std::string> slots;
  };
  const TCase cases[] = {
      {"seven", false, {"hammer", "clock", "bomb", "freezeray", "goggles", "laser"}},
      {"seven", true, {"hammer", "bomb", "freezeray", "goggles", "laser", ""}},  // only six names are read
      {"unknown", false, {"hammer", "bomb", "", "", "", ""}},
  };
  for (const TCase& c : cases) {
    GetPlayerData()->SetRelaxed(c.relaxed);
    ASSERT_NE(Open(c.level), nullptr);
    for (int32_t slot = 0; slot < 6; ++slot) {
      const TUpgradeDefinition* upgrade = screen->GetSlot(slot);
      EXPECT_EQ(upgrade != nullptr ? upgrade->id.CStr() : "", c.slots[static_cast<size_t>(slot)])
          << c.level << " relaxed " << c.relaxed << " slot " << slot;
    }
    Manager().DoPopModal(modal->GetName());
    modal = nullptr;
    Step(16);
  }
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("upgrade 'nosuch'") != std::string::npos;
  }));
}

TEST_F(LevelScreenTest, ChargesCapAtFullAndShowTheFullTips) {
  ASSERT_NE(Open("twins"), nullptr);
  Deliver("unidle-board");  // the player's first move: tips show at once
  Deliver("add-charge", 900, 0, "hammer");
  EXPECT_EQ(screen->GetCharge(0), 900);
  EXPECT_EQ(screen->GetCharge(1), 900);  // the same charge type charges both
  EXPECT_EQ(Tips("firstchargefull"), 0);
  Deliver("add-charge", 200, 0, "hammer");
  EXPECT_EQ(screen->GetCharge(0), 1000);
  EXPECT_EQ(screen->GetCharge(1), 1000);
  EXPECT_EQ(Tips("firstcharge"), 1);
  EXPECT_EQ(Tips("firstchargefull"), 1);
  EXPECT_EQ(Tips("firstchargefull-hammer"), 1);
  EXPECT_EQ(Tips("firstchargefull-twin"), 1);
  EXPECT_EQ(TRecInventoryBar::log.Last("set-charge"), "set-charge(5,0;)");
  EXPECT_EQ(TRecInventoryBar::log.Count("set-charge(0,1000;)"), 1);
  Deliver("add-charge", 50, 0, "bomb");  // no slot of that charge type
  EXPECT_EQ(screen->GetCharge(0), 1000);
}

TEST_F(LevelScreenTest, TilesClearedOnceAndTheTopBarAlwaysHearsTheCount) {
  ASSERT_NE(Open("first"), nullptr);
  // The board hears "gb-game-over" only when the state changes; its own
  // answer passes on to the screen, which the message log of the top bar
  // does not see, so the board's state tells.
  const std::pair<int32_t, bool> steps[] = {{0, true}, {0, true}, {2, false}, {-1, true}};
  for (const auto& [count, cleared] : steps) {
    Deliver("gs-set-tiles", count);
    EXPECT_EQ(screen->AreTilesCleared(), cleared) << count;
    EXPECT_EQ(Board()->Board().IsGameOver(), cleared) << count;
    // Below 0 the board is counted: one coloured cell.
    EXPECT_EQ(TRecTopBar::log.Last("set-tiles"), "set-tiles(" + std::to_string(count < 0 ? 1 : count) + ",0;)");
  }
  // A cleared board refuses upgrades.
  Deliver("add-charge", 1000, 0, "hammer");
  Deliver("upgrade-do", 0, 0, "hammer");
  EXPECT_EQ(Played("UPGRADEON"), 0u);
  EXPECT_EQ(Played("UPGRADE-DENIED"), 0u);
}

TEST_F(LevelScreenTest, TalliesScoreAndExplodedComponents) {
  ASSERT_NE(Open("first"), nullptr);
  Deliver("unidle-board");  // the player's first move: tips show at once
  Deliver("score-part", 0, 30);  // token a: chemical
  Deliver("score-part", 2, 5);   // token c: coins
  EXPECT_EQ(screen->GetLevelTally(0), 30);
  EXPECT_EQ(screen->GetLevelTally(3), 5);
  EXPECT_EQ(screen->GetScore(), 35);
  EXPECT_EQ(TRecTopBar::log.Last("set-score"), "set-score(35,0;)");
  EXPECT_EQ(Tips("firstmatch"), 1);
  EXPECT_EQ(Tips("firstmatch-a"), 1);
  EXPECT_EQ(Tips("firstmatch-component-chemical"), 1);
  EXPECT_TRUE(Popups().IsTipSeen("firstmatch-relax"));
  Deliver("exploded-component", 0, 50);  // more than the tally
  EXPECT_EQ(screen->GetLevelTally(0), 0);
  EXPECT_EQ(Tips("first-timebomb-explosion"), 1);
  EXPECT_EQ(TRecTopBar::log.Last("set-component"), "set-component(3,5;)");
}

TEST_F(LevelScreenTest, ABonusLifeStopsAtNinetyNine) {
  GetPlayerData()->SetLives(99);
  ASSERT_NE(Open("first"), nullptr);
  Deliver("reap-bonus", 300, 300);
  EXPECT_EQ(GetPlayerData()->GetLives(), 99);
  EXPECT_EQ(Played("LIFE-BONUS-TOKEN"), 1u);
  EXPECT_EQ(TRecTopBar::log.Last("set-lives"), "set-lives(99,0;)");
  EXPECT_EQ(screen->FlyingSparkles(0), 1u);  // the bonus's
}

TEST_F(LevelScreenTest, ArmingAnUpgrade) {
  ASSERT_NE(Open("first"), nullptr);
  // 999 is not full.
  Deliver("add-charge", 999, 0, "hammer");
  Deliver("upgrade-do", 0, 0, "hammer");
  EXPECT_EQ(Played("UPGRADE-DENIED"), 1u);
  EXPECT_TRUE(Board()->Board().ArmedUpgrade().IsEmpty());
  // Full: armed; clicked again: disarmed without a sound.
  Deliver("add-charge", 1, 0, "hammer");
  Deliver("upgrade-do", 0, 0, "hammer");
  EXPECT_EQ(Played("UPGRADEON"), 1u);
  EXPECT_EQ(std::string(Board()->Board().ArmedUpgrade().CStr()), "hammer");
  Deliver("upgrade-do", 0, 0, "hammer");
  EXPECT_TRUE(Board()->Board().ArmedUpgrade().IsEmpty());
  EXPECT_EQ(Played("UPGRADEON"), 1u);
  EXPECT_EQ(Played("UPGRADE-DENIED"), 1u);
  // An overlay effect on screen denies a full slot.
  TUpgradeEffects* overlay = screen->GetUpgradeEffects();
  ASSERT_NE(overlay, nullptr);
  TWindow::DeliverMessage(overlay, CreateGeneralMsg("ue-start", 0, 0, "jumble"));
  ASSERT_TRUE(overlay->IsOverlayShown());
  Deliver("upgrade-do", 0, 0, "hammer");
  EXPECT_EQ(Played("UPGRADE-DENIED"), 2u);
  // In the table, but in no slot of this level: denied, not read outside
  // the charges.
  Deliver("upgrade-do", 0, 0, "laser");
  EXPECT_EQ(Played("UPGRADE-DENIED"), 3u);
  // Not in the table: nothing.
  Deliver("upgrade-do", 0, 0, "nosuch");
  EXPECT_EQ(Played("UPGRADE-DENIED"), 3u);
  // The charge is spent when the board reports the use.
  Deliver("upgrade-trigger", 100, 100, "hammer");
  EXPECT_EQ(screen->GetCharge(0), 0);
}

TEST_F(LevelScreenTest, ArmingWithoutABoardIsDenied) {
  ASSERT_NE(Open("first", "gameboard"), nullptr);
  Deliver("add-charge", 1000, 0, "hammer");
  Deliver("upgrade-do", 0, 0, "hammer");
  EXPECT_EQ(Played("UPGRADE-DENIED"), 1u);
  EXPECT_EQ(Played("UPGRADEON"), 0u);
}

TEST_F(LevelScreenTest, TheAlarmStartsAtFortyFiveSecondsAndAddedTimeSilencesIt) {
  ASSERT_NE(Open("second"), nullptr);  // 50 s
  Deliver("unidle-board");  // the player's first move: tips show at once
  while (screen->GetTimeLeft() > 45000) {
    EXPECT_FALSE(screen->IsAlarmShown()) << screen->GetTimeLeft();
    Step(16);
  }
  Step(16);
  EXPECT_TRUE(screen->IsAlarmShown());
  EXPECT_TRUE(screen->IsAlarmSounding());
  EXPECT_EQ(Played("TIME-ALMOST-UP"), 1u);
  EXPECT_EQ(Played("TIME-ALMOST-UP-LOOP"), 1u);
  EXPECT_EQ(Tips("timealmostup"), 1);
  Deliver("add-time", 10000);
  Tick(16);
  EXPECT_FALSE(screen->IsAlarmShown());
  EXPECT_FALSE(screen->IsAlarmSounding());
  EXPECT_EQ(Played("TIME-ALMOST-UP-LOOP"), 0u);
}

TEST_F(LevelScreenTest, TheAlarmAtExactly45000) {
  ASSERT_NE(Open("second"), nullptr);
  Tick(16);
  Deliver("add-time", 45000 - screen->GetTimeLeft());
  ASSERT_EQ(screen->GetTimeLeft(), 45000);
  Step(16);
  EXPECT_TRUE(screen->IsAlarmShown());
}

TEST_F(LevelScreenTest, AFreezeHoldsTheClock) {
  ASSERT_NE(Open("first"), nullptr);
  Tick(16);
  const int32_t before = screen->GetTimeLeft();
  Deliver("freeze-on", 3000);
  EXPECT_EQ(TRecTopBar::log.Last("time-freeze"), "time-freeze(1,0;)");
  Tick(2992);  // 187 ticks: 2992 ms of the freeze
  EXPECT_EQ(screen->GetTimeLeft(), before);
  Step(16);  // 8 ms of freeze left, 8 ms counted
  EXPECT_EQ(screen->GetTimeLeft(), before - 8);
  EXPECT_EQ(TRecTopBar::log.Last("time-freeze"), "time-freeze(0,0;)");
}

TEST_F(LevelScreenTest, AStillBoardWithoutColouredCellsWinsOnThatTick) {
  ASSERT_NE(Open("bare"), nullptr);
  for (int i = 0; i < 200 && !screen->HasEnded(); ++i) Step(16);
  EXPECT_EQ(Sent(), "levelwon;");
  EXPECT_TRUE(LevelResult().levelWon);
  EXPECT_EQ(Plan()->GetNextLevel(), 1);
  EXPECT_EQ(std::string(GetMusicTable()->GetCurrentId().CStr()), "GAME_WIN");
  Tick(1000);
  EXPECT_EQ(Sent(), "levelwon;");  // one end, though no dialog came
}

TEST_F(LevelScreenTest, NextLevelWrapsAndAPlanWithoutLevelsStaysAtZero) {
  const std::pair<const char*, int32_t> cases[] = {{"plan1", 0}, {"empty", 0}};
  for (const auto& [plan, expected] : cases) {
    GetGameSession()->SetCurrentPlan(plan);
    GetPlanTable()->FindPlan(plan)->SetNextLevel(2);
    ASSERT_NE(Open("bare"), nullptr);
    for (int i = 0; i < 200 && !screen->HasEnded(); ++i) Step(16);
    EXPECT_EQ(GetPlanTable()->FindPlan(plan)->GetNextLevel(), expected) << plan;
    Manager().DoPopModal(modal->GetName());
    modal = nullptr;
    Step(16);
  }
}

TEST_F(LevelScreenTest, NoMoveJumblesAndTheHintComesAfterTenSeconds) {
  ASSERT_NE(Open("first"), nullptr);
  Deliver("unidle-board");  // the player's first move: tips show at once
  for (int i = 0; i < 50 && screen->GetBoardCheck() == 0; ++i) Step(16);
  ASSERT_EQ(screen->GetBoardCheck(), 1);
  Tick(10000 - static_cast<uint32_t>(screen->GetStillTime()));
  EXPECT_EQ(screen->GetBoardCheck(), 1);
  Tick(32);
  EXPECT_EQ(screen->GetBoardCheck(), 2);
  EXPECT_EQ(Tips("firsthint"), 1);
  // Jumble with the overlay: the overlay's jumble, then, once it shows,
  // the board's shuffle.
  const TString before = Board()->Board().Dump();
  screen->Jumble();
  EXPECT_EQ(screen->GetUpgradeEffects()->GetEffectName(), TString("jumble"));
  EXPECT_EQ(Played("SHUFFLE"), 1u);
  EXPECT_EQ(Board()->Board().Dump(), before);
  Tick(3000);
  EXPECT_NE(Board()->Board().Dump(), before);
}

TEST_F(LevelScreenTest, JumbleWithoutTheOverlayShufflesTheBoard) {
  ASSERT_NE(Open("first", "upgradeeffects"), nullptr);
  Tick(32);
  const TString before = Board()->Board().Dump();
  screen->Jumble();
  Tick(32);
  EXPECT_NE(Board()->Board().Dump(), before);
  EXPECT_EQ(Played("SHUFFLE"), 1u);
}

TEST_F(LevelScreenTest, FailuresLivesAndTheGameOver) {
  struct TCase {
    const char* what;
    int32_t lives;
    bool relaxed;
    const char* endgame;  // null: the clock runs out
    const char* sent;
    int32_t livesAfter;
    bool gameOver;
  };
  const TCase cases[] = {
      {"time out", 3, false, nullptr, "lostlife;", 2, false},
      {"last life", 1, false, nullptr, "gameover;", 3, true},
      {"quit", 1, false, "", "manualquit;", 1, false},
      {"quit to plan", 2, false, "plan", "manualquit-plan;", 2, false},
      {"relaxed quit", 2, true, "plan", "gameover;", 2, false},
      {"relaxed time 0", 2, true, nullptr, "gameover;", 2, false},
  };
  for (const TCase& c : cases) {
    Lua("gSent = ''");
    GetPlayerData()->SetLives(c.lives);
    GetPlayerData()->SetRelaxed(c.relaxed);
    Plan()->SetScore(77);
    ASSERT_NE(Open(c.endgame == nullptr ? "third" : "first"), nullptr);  // "third" has no time
    if (c.endgame != nullptr) Deliver("set-endgame", 0, 0, c.endgame);
    Step(16);
    Step(16);
    EXPECT_EQ(Sent(), c.sent) << c.what;
    EXPECT_EQ(GetPlayerData()->GetLives(), c.livesAfter) << c.what;
    EXPECT_EQ(LevelResult().gameOver, c.gameOver) << c.what;
    EXPECT_FALSE(LevelResult().levelWon) << c.what;
    EXPECT_EQ(LevelResult().manualQuit, c.endgame != nullptr) << c.what;
    EXPECT_EQ(Plan()->GetScore(), c.gameOver ? 0 : 77) << c.what;
    // The bar under the level-end dialog already shows the lives left.
    EXPECT_EQ(TRecTopBar::log.Last("set-lives"), "set-lives(" + std::to_string(c.livesAfter) + ",0;)") << c.what;
    Manager().DoPopModal(modal->GetName());
    modal = nullptr;
    Step(16);
  }
}

// A lost level keeps none of its points or components: the bar under the
// level-end dialog shows the plan's score and counts, the ones the plan
// screen shows next (none after a game over, nor from the relax game, which
// no plan holds), also when the board scores a token after the end. The
// plan, the dialog's tally and the lives are as the end leaves them.
TEST_F(LevelScreenTest, ALostLevelLeavesTheBarAtWhatThePlanKeeps) {
  struct TCase {
    const char* what;
    int32_t lives;
    bool relaxed;
    const char* plan;
    const char* endgame;  // null: the clock runs out
    bool planKept;        // false: the plan starts over, or there is none
  };
  const TCase cases[] = {
      {"time out", 3, false, "plan1", nullptr, true},
      {"game over", 1, false, "plan1", nullptr, false},
      {"quit", 1, false, "plan1", "", true},
      {"quit to plan", 2, false, "plan1", "plan", true},
      {"relaxed quit", 2, true, "plan1", "plan", true},
      {"relaxed time 0", 2, true, "plan1", nullptr, true},
      {"relax game quit", 2, false, "relax", "plan", false},
  };
  const int32_t planCounts[4] = {360, 210, 470, 180};
  auto shownComponent = [](int32_t kind) {
    const std::string prefix = "set-component(" + std::to_string(kind) + ",";
    const auto& seen = TRecTopBar::log.seen;
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->rfind(prefix, 0) == 0) return std::stoi(it->substr(prefix.size()));
    }
    return -1;
  };
  for (const TCase& c : cases) {
    GetPlayerData()->SetLives(c.lives);
    GetPlayerData()->SetRelaxed(c.relaxed);
    Plan()->SetScore(1220);
    for (int32_t k = 0; k < 4; ++k) Plan()->SetComponentCount(k, planCounts[k]);
    GetGameSession()->SetCurrentPlan(c.plan);
    ASSERT_NE(Open(c.endgame == nullptr ? "third" : "first"), nullptr);  // "third" has no time
    TRecTopBar::log.Clear();
    Deliver("unidle-board");
    Deliver("score-part", 0, 270);  // token a: chemical
    Deliver("score-part", 2, 90);   // token c: coins
    const int32_t base = c.plan == std::string("plan1") ? 1220 : 0;
    ASSERT_EQ(TRecTopBar::log.Last("set-score"), "set-score(" + std::to_string(base + 360) + ",0;)") << c.what;
    if (c.endgame != nullptr) Deliver("set-endgame", 0, 0, c.endgame);
    Step(16);
    Step(16);
    ASSERT_TRUE(screen->HasEnded()) << c.what;
    Deliver("score-part", 0, 30);  // what a cascade still scores after the end

    const int32_t keptScore = c.planKept ? 1220 : 0;
    EXPECT_EQ(TRecTopBar::log.Last("set-score"), "set-score(" + std::to_string(keptScore) + ",0;)") << c.what;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t kept = c.planKept ? planCounts[k] : 0;
      EXPECT_EQ(shownComponent(k), kept) << c.what << ", kind " << k;
      EXPECT_EQ(screen->GetTopBar()->GetComponent(k), kept) << c.what << ", kind " << k;
      EXPECT_EQ(Plan()->GetComponentCount(k), c.what == std::string("game over") ? 0 : planCounts[k]) << c.what;
      EXPECT_EQ(LevelResult().collected[static_cast<size_t>(k)], 0) << c.what;
    }
    EXPECT_EQ(Plan()->GetScore(), c.what == std::string("game over") ? 0 : 1220) << c.what;
    EXPECT_EQ(TRecTopBar::log.Last("set-lives"), "set-lives(" + std::to_string(GetPlayerData()->GetLives()) + ",0;)")
        << c.what;
    Manager().DoPopModal(modal->GetName());
    modal = nullptr;
    Step(16);
  }
}

// The map's relax game is played relaxed whatever mode the player keeps:
// no clock or lives on the bar, no upgrade barred from relaxed play, the
// relax texts, and a failure costs no life; the player's mode stays.
TEST_F(LevelScreenTest, TheRelaxGameIsRelaxedForAPlayerInNormalMode) {
  GetGameSession()->SetCurrentPlan("relax");
  ASSERT_NE(Open("seven"), nullptr);
  EXPECT_TRUE(screen->IsRelaxed());
  EXPECT_EQ(TRecTopBar::log.Count("show-time(0,0;)"), 1);
  EXPECT_EQ(TRecTopBar::log.Count("show-lives(0,0;)"), 1);
  for (int32_t slot = 0; slot < 6; ++slot) {
    const TUpgradeDefinition* upgrade = screen->GetSlot(slot);
    EXPECT_FALSE(upgrade != nullptr && upgrade->nonrelax) << slot;
  }
  Deliver("unidle-board");
  Deliver("score-part", 0, 30);
  EXPECT_EQ(Tips("firstmatch-relax"), 1);
  EXPECT_EQ(Tips("firstmatch"), 0);
  Manager().DoPopModal(modal->GetName());
  modal = nullptr;
  Step(16);

  ASSERT_NE(Open("third"), nullptr);  // no time: fails on its first tick
  Step(16);
  Step(16);
  EXPECT_EQ(Sent(), "gameover;");
  EXPECT_EQ(GetPlayerData()->GetLives(), 3);
  EXPECT_FALSE(LevelResult().gameOver);
  EXPECT_FALSE(GetPlayerData()->IsRelaxed());
}

TEST_F(LevelScreenTest, AWinAndATimeOutOnOneTickReportTheWin) {
  ASSERT_NE(Open("bare"), nullptr);
  // Time runs out on the tick that the still board is first examined.
  Deliver("add-time", 16 - screen->GetTimeLeft());
  for (int i = 0; i < 200 && !screen->HasEnded(); ++i) Step(16);
  EXPECT_EQ(Sent(), "levelwon;");
}

TEST_F(LevelScreenTest, ALevelTheTableLacksBuildsNothing) {
  ASSERT_NE(Open("nosuchlevel"), nullptr);
  EXPECT_FALSE(screen->HasLevel());
  auto* board = WindowCast<TGameboard>(modal->FindChild("gameboard"));
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Board().SlotCount(), 0);
  Tick(100);
  EXPECT_EQ(Sent(), "");
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("no level 'nosuchlevel'") != std::string::npos;
  }));
}

TEST_F(LevelScreenTest, WithoutTheHostTheLevelStillPlays) {
  ASSERT_NE(Open("first", "vxm"), nullptr);
  Deliver("score-bonus");
  Deliver("gs-tile-remove");
  Deliver("event-missed-bonus");
  Tick(9000);
  EXPECT_EQ(screen->GetHost(), nullptr);
  EXPECT_LT(screen->GetTimeLeft(), 120000);
}

TEST_F(LevelScreenTest, SparklesFlyToTheirTargetsAndReturnToThePool) {
  ASSERT_NE(Open("first"), nullptr);
  Tick(496);  // the pool filled
  TGeneralMsg* message = CreateGeneralMsg("add-sparkle", 0, 0, "");  // token a: chemical, kind 3
  message->point = TPoint(300, 300);
  TWindow::DeliverMessage(screen, message);
  EXPECT_EQ(screen->FlyingSparkles(3), 1u);
  message = CreateGeneralMsg("add-sparkle", 3, 0, "");  // a charge token: to the hammer's slot 0
  message->point = TPoint(300, 300);
  TWindow::DeliverMessage(screen, message);
  EXPECT_EQ(screen->FlyingSparkles(0), 1u);
  message = CreateGeneralMsg("add-sparkle", 4, 0, "");  // no target
  TWindow::DeliverMessage(screen, message);
  EXPECT_EQ(screen->FlyingSparkles(0), 1u);
  Tick(6000);
  EXPECT_EQ(screen->FlyingSparkles(3), 0u);
  EXPECT_EQ(screen->FreeSparkles(3), 5u);
}

TEST_F(LevelScreenTest, TheLuaFunctionsSpeakToTheNewestScreenAndAStaleCallLogs) {
  ASSERT_NE(Open("first"), nullptr);
  Lua("SendGameMsg('set-endgame', 'plan')");
  EXPECT_EQ(Sent(), "manualquit-plan;");
  Lua("gKept = SendGameMsg");
  Manager().DoPopModal(modal->GetName());
  modal = nullptr;
  Step(16);
  Step(16);
  Lua("gKept('set-endgame', '')");
  EXPECT_EQ(Sent(), "manualquit-plan;");
  EXPECT_EQ(LuaGlobalText("SendGameMsg"), "nil");
}

}  // namespace
}  // namespace RE50
