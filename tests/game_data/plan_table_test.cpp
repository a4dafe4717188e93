// Plans read from the plan file and their progress in the player's text.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "core/ui/string_table.h"
#include "game/data/plan_table.h"
#include "tests/game_data/game_data_fixture.h"

namespace RE50 {
namespace {

using PlanTableTest = GameDataTest;

// The five children of <plans> become five entries, whatever their tag, and the <entry> child
// without an id becomes the id-less index 2. Inside <levels> and <parts>, other tags are skipped.
// Among the costs, a later chemical overrides the earlier one, an unknown type such as "gold" is
// dropped, and <price> is not read.
const std::string kPlans =
    "<plans>"
    "<plan id='first' default='1' description='FIRST_DESC' comicswf='m/first.swf' comicpic='c/first' lives='0'>"
    "<levels><level>a</level><note>skipped</note><level>b</level></levels>"
    "<parts>"
    "<part id='ray'><costs><cost type='chemical' value='5'/><cost type='coins' value='2'/>"
    "<cost type='chemical' value='8'/><cost type='gold' value='9'/><price type='monster' value='4'/></costs>"
    "<planart x='10' y='20' disabled='d' disabledhover='dh' enabled='e' enabledhover='eh' enabledclick='ec'"
    " complete='c'/><platformart x='1' y='2' z='3' art='p'/></part>"
    "<part id='dome' name='DOME'/>"
    "<other id='skipped'/>"
    "</parts>"
    "<unlocks><unlock>second</unlock><unlock>third</unlock></unlocks>"
    "</plan>"
    "<plan id='second' default='2' lives='-2' description='plain words'/>"
    "<entry lives='9' default='1'><levels><level>c</level></levels></entry>"
    "<plan id='third'/>"
    "<plan id='fourth' lives='7'/>"
    "</plans>";

// Loads kPlans with a string table holding one row that maps FIRST_DESC to "Build the ray". The
// ASSERT in SetUp stops any test that does not get exactly five entries.
class PlanTableWithStrings : public PlanTableTest {
 protected:
  void SetUp() override {
    PlanTableTest::SetUp();
    WriteAsset("data/plandata.xml", kPlans);
    const std::string rows = "<Row><Cell><Data>FIRST_DESC</Data></Cell><Cell><Data>Build the ray</Data></Cell></Row>";
    m_strings.AddRows(rows.data(), rows.size());
    // Load builds the plan singleton, which the fixture's TearDown destroys after each test.
    m_table = TPlanTable::Load("data/plandata.xml", &m_strings);
    ASSERT_EQ(m_table->Size(), 5);
  }

  TStringTable m_strings;
  TPlanTable* m_table = nullptr;
};

TEST_F(PlanTableWithStrings, PlansPartsAndLivesAsTheFileGivesThem) {
  const TPlanDefinition& first = *m_table->At(0);
  EXPECT_EQ(first.name, TString("first"));
  EXPECT_TRUE(first.isDefault);
  EXPECT_EQ(first.description, TString("Build the ray"));
  EXPECT_EQ(first.comicswf, TString("m/first.swf"));
  EXPECT_EQ(first.comicpic, TString("c/first"));
  EXPECT_EQ(first.levels, (std::vector<TString>{"a", "b"}));
  EXPECT_EQ(first.unlocks, (std::vector<TString>{"second", "third"}));
  ASSERT_EQ(first.parts.size(), 2u);
  const TPlanPart& ray = first.parts[0];
  EXPECT_EQ(ray.name, TString("ray"));  // no name: the id
  // The cost array is indexed by component code: chemical is 0 and coins is 3, so {8, 0, 0, 2}
  // holds the later chemical value 8 and coins 2.
  const int32_t rayCost[kComponentCount] = {8, 0, 0, 2};  // the later chemical, no gold, no "price"
  for (int32_t code = 0; code < kComponentCount; ++code) {
    EXPECT_EQ(ray.cost[code], rayCost[code]) << code;
  }
  EXPECT_EQ(ray.artX, 10);
  EXPECT_EQ(ray.artY, 20);
  const char* art[] = {"d", "dh", "e", "eh", "ec", "c"};
  for (int32_t i = 0; i < TPlanPart::kArtCount; ++i) {
    EXPECT_EQ(ray.art[i], TString(art[i])) << i;
  }
  EXPECT_EQ(ray.platformX, 1);
  EXPECT_EQ(ray.platformY, 2);
  EXPECT_EQ(ray.platformZ, 3);
  EXPECT_EQ(ray.platformArt, TString("p"));
  EXPECT_EQ(first.parts[1].name, TString("DOME"));

  struct Case {
    int32_t index;
    const char* name;
    bool isDefault;
    int32_t lives;
  };
  // Lives of 0, a negative value or none at all fall back to 3. A plan is the default only when
  // default is "1", so "2" does not count. An entry without an id reads nothing else either.
  const Case cases[] = {
      {0, "first", true, 3},    // lives "0"
      {1, "second", false, 3},  // lives "-2", default "2" is not 1
      {2, "", false, 3},        // no id: nothing read
      {3, "third", false, 3},   // no lives
      {4, "fourth", false, 7},
  };
  for (const Case& c : cases) {
    const TPlanDefinition& plan = *m_table->At(c.index);
    EXPECT_EQ(plan.name, TString(c.name)) << c.index;
    EXPECT_EQ(plan.isDefault, c.isDefault) << c.index;
    EXPECT_EQ(plan.lives, c.lives) << c.index;
  }
  // A description that is no label reads as the table's missing text.
  EXPECT_EQ(m_table->At(1)->description, TString(TStringTable::kMissingText));
  // Without a description attribute the text stays empty rather than becoming the missing text.
  EXPECT_EQ(m_table->At(3)->description, TString());
  const TPlanDefinition& idless = *m_table->At(2);
  EXPECT_TRUE(idless.levels.empty());
  // An entry without an id has no progress record, and the accessors below rely on that.
  EXPECT_EQ(idless.Progress(), nullptr);
  EXPECT_EQ(m_table->At(3)->GetLives(), 3);
  EXPECT_EQ(m_table->At(4)->GetLives(), 7);
}

TEST_F(PlanTableWithStrings, FindingPlansNeverLandsOnTheIdlessEntry) {
  // FindPlan matches ids exactly and case-sensitively.
  EXPECT_EQ(m_table->FindPlan("second"), m_table->At(1));
  EXPECT_EQ(m_table->FindPlan("Second"), nullptr);
  EXPECT_EQ(m_table->FindPlan("nothing"), nullptr);
  // A new player's "currentplan" is empty; the id-less entry has no levels
  // for the level screen to count.
  EXPECT_EQ(m_table->FindPlan(""), nullptr);
  // An index outside 0..Size()-1 gives null rather than an entry.
  EXPECT_EQ(m_table->At(5), nullptr);
  EXPECT_EQ(m_table->At(-1), nullptr);
  // Load returns the already loaded table, ignoring the new file name and string table.
  EXPECT_EQ(TPlanTable::Load("data/other.xml", nullptr), m_table);
}

TEST_F(PlanTableWithStrings, ProgressAccessorsStatesAndResets) {
  EXPECT_EQ(m_table->CurrentPlanName(), TString());
  EXPECT_FALSE(m_table->AllPlansComplete());
  TPlanDefinition& second = *m_table->FindPlan("second");
  TPlanDefinition& idless = *m_table->At(2);
  // Without a progress the accessors answer nothing and change nothing.
  idless.SetState(2);
  idless.SetComponentCount(0, 5);
  idless.AddPart("x");
  EXPECT_EQ(idless.GetState(), 0);
  EXPECT_EQ(idless.GetComponentCount(0), 0);
  EXPECT_FALSE(idless.HasPart("x"));
  EXPECT_FALSE(idless.CanAffordPart(nullptr));

  second.SetState(TPlanProgress::kCurrent);
  // Both second (index 1) and third (index 3) are current, and CurrentPlanName answers with
  // "second", the first in table order.
  m_table->At(3)->SetState(TPlanProgress::kCurrent);
  EXPECT_EQ(m_table->CurrentPlanName(), TString("second"));

  TPlanDefinition& first = *m_table->FindPlan("first");
  first.SetState(TPlanProgress::kComplete);
  first.SetScore(900);
  first.SetNextLevel(1);
  first.SetHasExecuted(true);
  first.AddPart("ray");
  // The same part added twice is stored once, as the parts size of 1 below shows.
  first.AddPart("ray");
  first.SetComponentCount(0, 8);
  first.SetComponentCount(3, 1);
  // Component codes 4 and -1 are outside the table and are ignored; GetComponentCount(4) stays 0.
  first.SetComponentCount(4, 99);
  first.SetComponentCount(-1, 99);
  // The ray costs chemical 8 and coins 2: with 8 chemical and 1 coin it cannot be afforded, and
  // raising coins to 2 makes it affordable.
  EXPECT_FALSE(first.CanAffordPart(&first.parts[0]));
  first.SetComponentCount(3, 2);
  EXPECT_TRUE(first.CanAffordPart(&first.parts[0]));
  EXPECT_EQ(first.GetComponentCount(4), 0);
  EXPECT_EQ(first.Progress()->parts.size(), 1u);
  EXPECT_EQ(first.LevelNameAt(1), TString("b"));
  // An index past the last level gives an empty name.
  EXPECT_EQ(first.LevelNameAt(2), TString());
  EXPECT_EQ(first.NumLevels(), 2);
  first.SetLivesFull();
  // SetLivesFull sets lives to 30 here, although this plan falls back to 3 lives.
  EXPECT_EQ(first.GetLives(), 30);

  // Clears score, next level, the executed flag, parts and components, and puts lives back to the
  // plan's 3, but keeps the state.
  first.ClearProgressKeepState();
  EXPECT_EQ(first.GetState(), TPlanProgress::kComplete);
  EXPECT_EQ(first.GetScore(), 0);
  EXPECT_EQ(first.GetNextLevel(), 0);
  EXPECT_FALSE(first.HasExecuted());
  EXPECT_FALSE(first.HasPart("ray"));
  EXPECT_EQ(first.GetComponentCount(0), 0);
  EXPECT_EQ(first.GetLives(), 3);

  // Resetting clears every state, so no plan is current afterwards.
  m_table->ResetAllProgress();
  EXPECT_EQ(first.GetState(), 0);
  EXPECT_EQ(m_table->CurrentPlanName(), TString());
  // The id-less entry ignores SetState, yet AllPlansComplete becomes true, so entries without
  // progress are not counted.
  for (int32_t i = 0; i < m_table->Size(); ++i) {
    m_table->At(i)->SetState(TPlanProgress::kComplete);
  }
  EXPECT_TRUE(m_table->AllPlansComplete());
}

// Progress is stored by plan id: a second plan of one id is refused, so the
// first one's progress is never read into it, nor its own into the first.
TEST_F(PlanTableTest, ASecondPlanOfOneIdIsRefused) {
  // The second 'lair' keeps its slot as an empty entry with no id and no levels, so Size stays 3
  // and 'keep' stays at index 2.
  WriteAsset("data/plandata.xml",
             "<plans><plan id='lair' lives='5'><levels><level>a</level></levels></plan>"
             "<plan id='lair' lives='7'><levels><level>b</level></levels></plan>"
             "<plan id='keep'/></plans>");
  TPlanTable* table = TPlanTable::Load("data/plandata.xml", nullptr);
  ASSERT_EQ(table->Size(), 3);
  EXPECT_EQ(table->At(0)->lives, 5);
  EXPECT_TRUE(table->At(1)->name.IsEmpty());
  EXPECT_TRUE(table->At(1)->levels.empty());
  EXPECT_EQ(table->At(2)->name, TString("keep"));
  ASSERT_EQ(table->Refusals().size(), 1u);
  EXPECT_STREQ(table->Refusals()[0].CStr(), "plan id 'lair' is used by two plans; the second is not read");
  EXPECT_NE(LogText().find("ERROR: game data data/plandata.xml: plan id 'lair' is used by two plans"),
            std::string::npos);

  TiXmlDocument document;
  // Two progress records for 'lair' are both read into the one kept plan; FindPlan still lands on
  // index 0.
  document.Parse("<plans><PLAN ID='lair' state='1' score='40'/><PLAN ID='lair' state='2' score='70'/></plans>");
  table->ReadProgress(*document.FirstChildElement("plans"));
  EXPECT_EQ(table->FindPlan("lair"), table->At(0));
  TString written;
  TiXmlElement plans("plans");
  // WriteProgress writes one PLAN per entry, so the refused copy adds no second 'lair' record.
  table->WriteProgress(plans);
  int lairs = 0;
  for (const TiXmlElement* plan = plans.FirstChildElement("PLAN"); plan != nullptr;
       plan = plan->NextSiblingElement("PLAN")) {
    lairs += std::string(plan->Attribute("ID")) == "lair" ? 1 : 0;
  }
  EXPECT_EQ(lairs, 1) << "one progress record per id";
}

// With no file there are no entries, so AllPlansComplete is true as nothing is left incomplete,
// and there is no current plan.
TEST_F(PlanTableTest, WithoutAFileThereAreNoPlansAndAllAreComplete) {
  TPlanTable* table = TPlanTable::Load("data/plandata.xml", nullptr);
  EXPECT_EQ(table->Size(), 0);
  EXPECT_TRUE(table->AllPlansComplete());
  EXPECT_EQ(table->CurrentPlanName(), TString());
  EXPECT_NE(LogText().find("ERROR: game data data/plandata.xml could not be read"), std::string::npos);
}

// Without a string table, the description attribute is kept as written rather than looked up.
TEST_F(PlanTableTest, WithoutAStringTableDescriptionsStayAsWritten) {
  WriteAsset("data/plandata.xml", "<plans><plan id='a' description='A_DESC'/></plans>");
  EXPECT_EQ(TPlanTable::Load("data/plandata.xml", nullptr)->At(0)->description, TString("A_DESC"));
}

// Progress is matched by ID. The record for 'nothing' has no plan, and ID='' does not reach the
// id-less entry, so index 2 stays at state 0.
TEST_F(PlanTableWithStrings, ProgressElementsFillThePlansTheyName) {
  TiXmlDocument document;
  document.Parse(
      "<plans>"
      "<PLAN ID='first' state='1' nextlevel='1' score='77' lives='4' hasexecuted='1'>"
      "<components><component count='5' id='0'/><c count='6' id='3'/></components>"
      "<parts><part name='ray'/></parts></PLAN>"
      "<PLAN ID='nothing' state='2'/>"
      "<PLAN ID='' state='2'/>"
      "<other ID='fourth' state='2' lives='1'/>"
      "</plans>");
  // second is set to state 2 before the read; reading the text resets it because the text does not
  // name it.
  m_table->FindPlan("second")->SetState(2);
  m_table->ReadProgress(*document.RootElement());
  const TPlanDefinition& first = *m_table->FindPlan("first");
  EXPECT_EQ(first.GetState(), 1);
  EXPECT_EQ(first.GetNextLevel(), 1);
  EXPECT_EQ(first.GetScore(), 77);
  EXPECT_EQ(first.GetLives(), 4);
  EXPECT_TRUE(first.HasExecuted());
  EXPECT_EQ(first.GetComponentCount(0), 5);
  EXPECT_EQ(first.GetComponentCount(3), 6);
  EXPECT_TRUE(first.HasPart("ray"));
  // Plans the text does not name start afresh with their own lives.
  EXPECT_EQ(m_table->FindPlan("second")->GetState(), 0);
  EXPECT_EQ(m_table->FindPlan("second")->GetLives(), 3);
  // After the first "PLAN" every element counts, whatever its tag.
  EXPECT_EQ(m_table->FindPlan("fourth")->GetState(), 2);
  EXPECT_EQ(m_table->FindPlan("fourth")->GetLives(), 1);
  EXPECT_EQ(m_table->At(2)->GetState(), 0);

  TiXmlElement written("plans");
  // One PLAN element is written per entry, in table order; the id-less entry writes an empty ID.
  m_table->WriteProgress(written);
  std::vector<std::string> ids;
  for (const TiXmlElement* plan = written.FirstChildElement(); plan != nullptr; plan = plan->NextSiblingElement()) {
    EXPECT_STREQ(plan->Value(), "PLAN");
    ids.push_back(plan->Attribute("ID"));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "second", "", "third", "fourth"}));
}

}  // namespace
}  // namespace RE50
