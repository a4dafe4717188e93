// The player's record and the plans' progress in the "playerdata" text.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "tests/game_data/game_data_fixture.h"

namespace RE50 {
namespace {

class PlayerDataTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    WriteAsset("data/plandata.xml",
               "<plans><plan id='first' lives='5'/><plan/><plan id='second'/></plans>");
    m_plans = TPlanTable::Load("data/plandata.xml", nullptr);
    m_player = CreatePlayerData();
  }

  // As left by the player read before: lives 8, relaxed, a win, and plan
  // "second" current with a score of 900.
  void LeaveAnotherPlayer() {
    m_player->SetLives(8);
    m_player->SetRelaxed(true);
    m_player->AddWin();
    m_plans->ResetAllProgress();
    m_plans->FindPlan("second")->SetState(1);
    m_plans->FindPlan("second")->SetScore(900);
  }

  TPlanTable* m_plans = nullptr;
  TPlayerData* m_player = nullptr;
};

TString WriteText(const TPlayerData& player) {
  TString text;
  player.Write(text);
  return text;
}

TEST_F(PlayerDataTest, WriteReadWriteGivesTheSameText) {
  // As after reading a stored text: the id-less entry has a progress too.
  m_plans->ResetAllProgress();
  m_player->SetLives(12);
  m_player->SetRelaxed(true);
  m_player->AddLevelPlayed();
  m_player->AddLevelPlayed();
  m_player->AddPartPurchased();
  m_player->AddWin();
  m_player->AddLevelLoss();
  TPlanDefinition& first = *m_plans->FindPlan("first");
  first.SetState(2);
  first.SetNextLevel(3);
  first.SetScore(4500);
  first.SetHasExecuted(true);
  first.SetComponentCount(1, 17);
  first.SetComponentCount(3, -4);
  first.AddPart("ray");
  first.AddPart("dome");
  m_plans->FindPlan("second")->SetState(1);
  const TString text = WriteText(*m_player);

  EXPECT_NE(std::string(text.CStr()).find("<player version=\"1\" lives=\"12\" relaxed=\"1\" levelsplayed=\"2\" "
                                          "partspurchased=\"1\" wins=\"1\" levellosses=\"1\" />"),
            std::string::npos)
      << text.CStr();
  EXPECT_NE(std::string(text.CStr()).find("<PLAN ID=\"\" state=\"0\""), std::string::npos) << text.CStr();

  DestroyPlayerData();
  m_plans->ResetAllProgress();
  TPlayerData* fresh = CreatePlayerData();
  fresh->Read(text);
  EXPECT_EQ(fresh->GetLives(), 12);
  EXPECT_TRUE(fresh->IsRelaxed());
  EXPECT_EQ(fresh->GetLevelsPlayed(), 2);
  EXPECT_EQ(fresh->GetPartsPurchased(), 1);
  EXPECT_FALSE(fresh->HasNoWins());
  EXPECT_EQ(fresh->GetLevelLosses(), 1);
  EXPECT_EQ(first.GetState(), 2);
  EXPECT_EQ(first.GetNextLevel(), 3);
  EXPECT_EQ(first.GetScore(), 4500);
  EXPECT_TRUE(first.HasExecuted());
  EXPECT_EQ(first.GetComponentCount(1), 17);
  EXPECT_EQ(first.GetComponentCount(3), -4);
  EXPECT_EQ(first.Progress()->parts, (std::vector<TString>{"ray", "dome"}));
  EXPECT_EQ(m_plans->CurrentPlanName(), TString("second"));
  EXPECT_EQ(WriteText(*fresh), text);
}

TEST_F(PlayerDataTest, PlayerAttributesReadAsTheirNumbers) {
  struct Case {
    const char* attributes;
    int32_t lives;
    bool relaxed;
    int32_t levelsPlayed;
  };
  const Case cases[] = {
      {"lives='3' relaxed='1' levelsplayed='4'", 3, true, 4},
      {"lives='3' relaxed='2'", 3, false, 0},  // only 1 is relaxed
      {"relaxed='0'", 0, false, 0},           // no lives: 0
      {"lives=' -7x' levelsplayed='99999999999'", 0, false, INT32_MAX},  // lives below 0 read as 0
      {"lives='abc' relaxed='1.0'", 0, true, 0},
  };
  for (const Case& c : cases) {
    m_player->SetLives(50);
    m_player->Read(TString::Format("<player %s/>", c.attributes));
    EXPECT_EQ(m_player->GetLives(), c.lives) << c.attributes;
    EXPECT_EQ(m_player->IsRelaxed(), c.relaxed) << c.attributes;
    EXPECT_EQ(m_player->GetLevelsPlayed(), c.levelsPlayed) << c.attributes;
  }
}

// Stored lives never leave 0..99: a file edited by hand or damaged must not
// bring a count that overflows when a level is lost or a life is won.
TEST_F(PlayerDataTest, StoredLivesAreKeptWithinZeroToNinetyNineOnRead) {
  const struct {
    const char* lives;
    int32_t read;
  } cases[] = {{"1000", 99},       {"100", 99}, {"99", 99}, {"42", 42}, {"0", 0},
               {"-3", 0},          {"99999999999", 99},     {"-99999999999", 0},
               {"2147483647", 99}, {"-2147483648", 0}};
  for (const auto& c : cases) {
    m_player->SetLives(5);
    m_player->Read(TString::Format("<player lives='%s'/>", c.lives));
    EXPECT_EQ(m_player->GetLives(), c.read) << c.lives;
    m_player->SetLives(m_player->GetLives() - 1);  // a level lost
    EXPECT_EQ(m_player->GetLives(), c.read - 1) << c.lives;
  }
}

TEST_F(PlayerDataTest, SetLivesKeepsBelowOneHundred) {
  const struct {
    int32_t given;
    int32_t stored;
  } cases[] = {{150, 99}, {100, 99}, {99, 99}, {0, 0}, {-5, -5}};
  for (const auto& c : cases) {
    m_player->SetLives(c.given);
    EXPECT_EQ(m_player->GetLives(), c.stored) << c.given;
  }
  m_player->SetLivesFull();
  EXPECT_EQ(m_player->GetLives(), 30);
}

// A new player's empty text: his lives and progress are set by whoever
// made him, so only the counters start again.
TEST_F(PlayerDataTest, EmptyTextZeroesTheCountersOnly) {
  m_player->SetLives(8);
  m_player->SetRelaxed(true);
  m_player->AddLevelPlayed();
  m_player->AddPartPurchased();
  m_player->AddWin();
  m_player->AddLevelLoss();
  m_plans->FindPlan("first")->SetState(1);
  EXPECT_TRUE(m_player->Read(""));
  EXPECT_EQ(m_player->GetLives(), 8);
  EXPECT_TRUE(m_player->IsRelaxed());
  EXPECT_EQ(m_player->GetLevelsPlayed(), 0);
  EXPECT_EQ(m_player->GetPartsPurchased(), 0);
  EXPECT_TRUE(m_player->HasNoWins());
  EXPECT_EQ(m_player->GetLevelLosses(), 0);
  EXPECT_EQ(m_plans->CurrentPlanName(), TString("first"));
}

// A text cut short is this player's own as far as it goes; nothing of the
// player loaded before remains.
TEST_F(PlayerDataTest, CutTextIsTakenAsFarAsItGoes) {
  const struct {
    const char* text;
    int32_t lives;
    bool relaxed;
    int32_t wins;
    const char* currentPlan;
  } cases[] = {
      {"<player lives='80' wins='3'/><plans><PLAN ID='first' state='1'/><PLAN ID='second' sta", 80, false, 3,
       "first"},
      {"<player lives='80' relaxed='1'/><pla", 80, true, 0, ""},
      {"<player lives='80' relaxed='1' wins='2'/><plans><PLAN ID='first' state='1'>", 80, true, 2, "first"},
      {"<plans>", 0, false, 0, ""},
      {"<playe", 0, false, 0, ""},
  };
  for (const auto& c : cases) {
    LeaveAnotherPlayer();
    EXPECT_FALSE(m_player->Read(c.text)) << c.text;
    EXPECT_EQ(m_player->GetLives(), c.lives) << c.text;
    EXPECT_EQ(m_player->IsRelaxed(), c.relaxed) << c.text;
    EXPECT_EQ(m_player->GetWins(), c.wins) << c.text;
    EXPECT_EQ(m_plans->CurrentPlanName(), TString(c.currentPlan)) << c.text;
    EXPECT_EQ(m_plans->FindPlan("second")->GetScore(), 0) << c.text;
  }
  EXPECT_NE(LogText().find("ERROR: player data could not be read"), std::string::npos);
}

// A tag damaged after its name (an attribute without its "=", a quote after
// a value without quotes, a "/" that does not close it) keeps the element
// and its attributes before the damage, as the parser reads the whole text
// up to its error: the player's lives and wins before the damage in his own
// tag, the plans' progress before a damaged plan's tag and that plan's
// score before the damage in it. Nothing of the player loaded before
// remains.
TEST_F(PlayerDataTest, ATagDamagedAfterItsNameKeepsWhatCameBeforeTheDamage) {
  const std::string player = "<player version=\"1\" lives=\"80\" relaxed=\"1\" wins=\"3\" />";
  const std::string first =
      "<PLAN ID=\"first\" state=\"2\" nextlevel=\"3\" score=\"4200\"><parts><part name=\"ray\" /></parts></PLAN>";
  const std::string plans = "<plans>" + first + "<PLAN ID=\"second\" state=\"1\" score=\"900\" /></plans>";
  const struct {
    const char* what;
    std::string text;
    int32_t lives;
    bool relaxed;
    int32_t wins;
    int32_t firstScore;
    const char* currentPlan;
  } cases[] = {
      {"an attribute without \"=\" after lives and wins in the player's tag",
       "<player version=\"1\" lives=\"80\" wins=\"3\" levellosses relaxed=\"1\" />" + plans, 80, false, 3, 0, ""},
      {"a quote after a value without quotes in the player's tag",
       "<player version=1 lives=80 wins=3 relaxed=1' />" + plans, 80, false, 3, 0, ""},
      {"a slash that does not close the player's tag",
       "<player lives=\"80\" relaxed=\"1\" wins=\"3\" /x>" + plans, 80, true, 3, 0, ""},
      {"a quote after a value without quotes in a plan's tag",
       player + "<plans><PLAN ID=\"first\" score=4200 state=2\" nextlevel=\"3\" /></plans>", 80, true, 3, 4200, ""},
      {"an attribute without \"=\" in the second plan's tag",
       player + "<plans>" + first + "<PLAN ID=\"second\" state=\"1\" bonus score=\"900\" /></plans>", 80, true, 3,
       4200, "second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LeaveAnotherPlayer();
    EXPECT_FALSE(m_player->Read(TString(c.text.c_str())));
    EXPECT_EQ(m_player->GetLives(), c.lives);
    EXPECT_EQ(m_player->IsRelaxed(), c.relaxed);
    EXPECT_EQ(m_player->GetWins(), c.wins);
    EXPECT_EQ(m_plans->FindPlan("first")->GetScore(), c.firstScore);
    EXPECT_EQ(m_plans->FindPlan("second")->GetScore(), 0);
    EXPECT_EQ(m_plans->CurrentPlanName(), TString(c.currentPlan));
    const TString kept = WriteText(*m_player);

    // The same as what the parser alone builds of the whole text, read from
    // nothing.
    TiXmlDocument whole;
    whole.Parse(c.text.c_str());
    EXPECT_TRUE(whole.Error());
    TiXmlPrinter printer;
    whole.Accept(&printer);
    m_player->SetLives(0);
    m_player->SetRelaxed(false);
    m_plans->ResetAllProgress();
    EXPECT_TRUE(m_player->Read(printer.CStr())) << printer.CStr();
    EXPECT_EQ(WriteText(*m_player), kept);
  }
}

TEST_F(PlayerDataTest, StoredComponentIdsOutsideTheArrayAreIgnored) {
  m_player->Read(
      "<player lives='1'/><plans><PLAN ID='first' state='1'><components>"
      "<component count='11' id='7'/><component count='12' id='-1'/><component count='13' id='4'/>"
      "<component count='14' id='99999999999'/><component count='2' id='2'/></components>"
      "<parts><part name='ray'/><part name='ray'/><part/></parts></PLAN></plans>");
  const TPlanDefinition& first = *m_plans->FindPlan("first");
  for (int32_t code = 0; code < kComponentCount; ++code) {
    EXPECT_EQ(first.GetComponentCount(code), code == 2 ? 2 : 0) << code;
  }
  EXPECT_EQ(first.Progress()->parts, (std::vector<TString>{"ray", ""}));
  EXPECT_EQ(first.GetLives(), 0);  // the element's lives, even when missing
}

TEST_F(PlayerDataTest, TheSingletonIsMadeOnceAndPreferenceDefaultsAreKnown) {
  EXPECT_EQ(CreatePlayerData(), m_player);
  EXPECT_EQ(GetPlayerData(), m_player);
  DestroyPlayerData();
  EXPECT_EQ(GetPlayerData(), nullptr);
  const struct {
    const char* key;
    bool perUser;
    int32_t defaultInt;
  } cases[] = {{"curuser", false, -1}, {"fullscreen", false, 1}, {"letterbox", false, 1},
               {"soundlevel", true, 750}, {"musiclevel", true, 750}, {"soundoff", true, 0},
               {"userGameState", true, 0}};
  for (const auto& c : cases) {
    const TPreferenceKey* key = FindPreferenceKey(c.key);
    ASSERT_NE(key, nullptr) << c.key;
    EXPECT_TRUE(key->isInt) << c.key;
    EXPECT_EQ(key->perUser, c.perUser) << c.key;
    EXPECT_EQ(key->defaultInt, c.defaultInt) << c.key;
  }
  for (const char* text : {"name", "playerdata", "currentplan", "currentlevel", "Tips"}) {
    ASSERT_NE(FindPreferenceKey(text), nullptr) << text;
    EXPECT_FALSE(FindPreferenceKey(text)->isInt) << text;
    EXPECT_STREQ(FindPreferenceKey(text)->defaultText, "") << text;
  }
  EXPECT_EQ(FindPreferenceKey("tips"), nullptr);
}

}  // namespace
}  // namespace RE50
