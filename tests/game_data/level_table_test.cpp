// Levels read by name from the level file, with their masks and lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/level_table.h"
#include "tests/game_data/game_data_fixture.h"

namespace RE50 {
namespace {

using LevelTableTest = GameDataTest;

// Rows of the whole 15 x 15 grid: what each cell should hold, from the
// given rows and 0 everywhere else.
using TGrid = std::vector<std::vector<int32_t>>;

// Checks all 15x15 cells against the expected rows; any cell outside the given rows must be 0.
// Cells are indexed [column][row], so rows[r][c] is compared with cells[c][r]; for example, rows
// {{1, 2}} expects cells[1][0] == 2.
void ExpectCells(const TLevelDefinition& level, const TGrid& rows, const std::string& what) {
  for (int32_t row = 0; row < kLevelGridSize; ++row) {
    for (int32_t column = 0; column < kLevelGridSize; ++column) {
      int32_t expected = 0;
      if (static_cast<size_t>(row) < rows.size() && static_cast<size_t>(column) < rows[row].size()) {
        expected = rows[row][column];
      }
      EXPECT_EQ(level.cells[column][row], expected) << what << " column " << column << " row " << row;
    }
  }
}

// Mask values fill the grid row by row and start over when they run out: '1,2' on a 2x2 grid gives
// rows 1,2 and 1,2. An empty value reads 0, values past the last cell are dropped, "x" reads 0 and
// "9y" reads 9. A zero width or a missing mask leaves every cell at 0.
TEST_F(LevelTableTest, MasksFillTheGridRowByRowAndRepeat) {
  struct Case {
    const char* what;
    std::string attributes;
    TGrid rows;
  };
  const std::vector<Case> cases = {
      {"one value on 3x2", "gridw='3' gridh='2' mask='1'", {{1, 1, 1}, {1, 1, 1}}},
      {"two values on 2x2", "gridw='2' gridh='2' mask='1,2'", {{1, 2}, {1, 2}}},
      {"empty value between commas", "gridw='3' gridh='1' mask='5,,7'", {{5, 0, 7}}},
      {"extra values ignored", "gridw='2' gridh='1' mask='3,4,5,6'", {{3, 4}}},
      {"non-numbers read 0", "gridw='3' gridh='1' mask='x,-2,9y'", {{0, -2, 9}}},
      {"gridw 0", "gridw='0' gridh='3' mask='1'", {}},
      {"no mask", "gridw='3' gridh='3'", {}},
      {"the widest and tallest grid", "gridw='15' gridh='15' mask='1'",
       TGrid(kLevelGridSize, std::vector<int32_t>(kLevelGridSize, 1))},
  };
  for (const Case& c : cases) {
    // Each case rewrites the file and builds its own table, so no earlier case's level can be
    // found.
    WriteAsset("data/leveldata.xml", "<levels><level name='a' " + c.attributes + "/></levels>");
    TLevelTable table("data/leveldata.xml");
    std::unique_ptr<TLevelDefinition> level = table.GetLevel("a");
    ASSERT_NE(level, nullptr) << c.what;
    ExpectCells(*level, c.rows, c.what);
  }
}

// Checks which parts of the file are read. The level element's tag does not matter, so "stage" is
// read as a level. A leading "+" or trailing text on a number is skipped ('+100' is 100, '50px' is
// 50). Inside <upgrades> and <tokens>, only <upgrade> and <token> elements are listed, and missing
// or non-numeric odds read 0.
TEST_F(LevelTableTest, AttributesListsAndTheFirstOfARepeatedName) {
  WriteAsset("data/leveldata.xml",
             "<levels>"
             "<level name='other'/>"
             "<stage name='lair' x='10' y='20' w='790' h='580' music='lair' bg='bg/lair' image='img/lair'"
             " gridx='300' gridy='+100' gridw='8' gridh='7' blocksize='50px' time='180' mask='3'>"
             "<upgrades active='2'><upgrade name='hammer' token='hammercharge' odds='4'/>"
             "<note name='skipped'/><upgrade name='clock' token='clockcharge' odds='x'/></upgrades>"
             "<tokens><token name='red' odds='30'/><other name='skipped' odds='1'/><token name='blue'/></tokens>"
             "</stage>"
             "<level name='lair' time='1'/>"
             "</levels>");
  TLevelTable* table = TLevelTable::Create("data/leveldata.xml");
  // Create builds the singleton only once; a second call with another file name returns the same
  // table, which keeps the first file name.
  ASSERT_EQ(TLevelTable::Create("data/else.xml"), table);
  EXPECT_EQ(GetLevelTable()->FileName(), TString("data/leveldata.xml"));
  std::unique_ptr<TLevelDefinition> level = table->GetLevel("lair");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->name, TString("lair"));
  EXPECT_EQ(level->x, 10);
  EXPECT_EQ(level->y, 20);
  EXPECT_EQ(level->w, 790);
  EXPECT_EQ(level->h, 580);
  EXPECT_EQ(level->music, TString("lair"));
  EXPECT_EQ(level->bg, TString("bg/lair"));
  EXPECT_EQ(level->image, TString("img/lair"));
  EXPECT_EQ(level->gridx, 300);
  EXPECT_EQ(level->gridy, 100);
  EXPECT_EQ(level->gridw, 8);
  EXPECT_EQ(level->gridh, 7);
  EXPECT_EQ(level->blocksize, 50);
  EXPECT_EQ(level->time, 180);  // the first "lair", not the second
  EXPECT_EQ(level->mask, TString("3"));
  EXPECT_EQ(level->activeUpgrades, 2);
  EXPECT_EQ(level->upgradeNames, (std::vector<TString>{"hammer", "clock"}));
  EXPECT_EQ(level->upgradeTokens, (std::vector<TString>{"hammercharge", "clockcharge"}));
  EXPECT_EQ(level->upgradeOdds, (std::vector<int32_t>{4, 0}));
  EXPECT_EQ(level->tokenNames, (std::vector<TString>{"red", "blue"}));
  EXPECT_EQ(level->tokenOdds, (std::vector<int32_t>{30, 0}));
  // LevelNames lists every level element in file order, repeats included, while GetLevel takes the
  // first one with the name.
  EXPECT_EQ(table->LevelNames(), (std::vector<TString>{"other", "lair", "lair"}));

  std::unique_ptr<TLevelDefinition> other = table->GetLevel("other");
  ASSERT_NE(other, nullptr);
  // A level with no <upgrades> or <tokens> element has 0 active draws and empty lists.
  EXPECT_EQ(other->activeUpgrades, 0);
  EXPECT_TRUE(other->upgradeNames.empty());
  EXPECT_TRUE(other->upgradeTokens.empty());
  EXPECT_TRUE(other->upgradeOdds.empty());
  EXPECT_TRUE(other->tokenNames.empty());
  // Each lookup reads the file again and gives the caller its own record.
  EXPECT_NE(table->GetLevel("other").get(), other.get());
}

// The mask is read 15 values a row, and the level screen counts the time
// down in 32-bit milliseconds: levels past either are not played at all.
TEST_F(LevelTableTest, GridsPastFifteenAndHugeTimesAreRefused) {
  // A null fault means the level must load. Time is given in seconds: 2147483 s is 2147483000 ms,
  // just under 2147483647, so it is accepted, while 3000000 s is 3000000000 ms and is refused. The
  // value '99999999999' is reported as 2147483647, the largest 32-bit value.
  const struct {
    const char* attributes;
    const char* fault;  // null: read
  } cases[] = {
      {"gridw='16' gridh='8' time='60'", "level 'a' has a 16x8 grid"},
      {"gridw='8' gridh='16' time='60'", "level 'a' has a 8x16 grid"},
      {"gridw='40' gridh='1' time='60'", "level 'a' has a 40x1 grid"},
      {"gridw='8' gridh='8' time='3000000'", "level 'a' has time 3000000"},
      {"gridw='8' gridh='8' time='99999999999'", "level 'a' has time 2147483647"},
      {"gridw='15' gridh='15' time='2147483'", nullptr},
  };
  for (const auto& c : cases) {
    WriteAsset("data/leveldata.xml", std::string("<levels><level name='a' mask='1' ") + c.attributes + "/></levels>");
    TLevelTable table("data/leveldata.xml");
    TString refusal;
    // Passing a TString pointer fills it with the reason a level is refused; on success it stays
    // empty.
    std::unique_ptr<TLevelDefinition> level = table.GetLevel("a", &refusal);
    if (c.fault == nullptr) {
      EXPECT_NE(level, nullptr) << c.attributes;
      EXPECT_TRUE(refusal.IsEmpty()) << c.attributes;
      continue;
    }
    EXPECT_EQ(level, nullptr) << c.attributes;
    EXPECT_NE(std::string(refusal.CStr()).find(c.fault), std::string::npos) << refusal.CStr();
    EXPECT_NE(LogText().find(std::string("ERROR: game data data/leveldata.xml: ") + c.fault), std::string::npos)
        << LogText();
    // A refused level stays refused when no reason is asked for, so the check does not depend on
    // the pointer.
    EXPECT_EQ(table.GetLevel("a"), nullptr) << "also without asking why";
  }
}

// The board adds a token entry for every "active" draw, and works out each
// slot's place from the origin and the block size: a level drawing more
// upgrades than it lists, or with a slot or its board off the window, is not
// played.
TEST_F(LevelTableTest, UpgradeDrawsPastTheListAndSlotsOrBoardsOffTheWindowAreRefused) {
  const std::string twoUpgrades =
      "<upgrade name='hammer' token='hammercharge' odds='4'/><upgrade name='clock' token='clockcharge' odds='3'/>";
  // Twelve rows of slots, then three of holes.
  std::string twelveRows;
  // Builds 225 comma-separated values: the first 180 (12 rows of 15) are 1 and the last 45 are 0.
  // With block size 50, row 12 would start at y = 12 x 50 = 600, just off the 600-high window, so
  // the mask must leave it without slots for the level to load.
  for (int i = 0; i < kLevelGridSize * kLevelGridSize; ++i) {
    twelveRows += std::string(i ? "," : "") + (i < 12 * kLevelGridSize ? "1" : "0");
  }
  // A null fault means the level must load; otherwise the refusal must match the fault exactly.
  const struct {
    std::string attributes;
    const char* active;
    std::string upgrades;  // inside <upgrades>
    const char* fault;     // null: read
  } cases[] = {
      {"gridw='3' gridh='3' blocksize='50'", "2000000000", twoUpgrades,
       "level 'a' has active 2000000000, more than the 2 upgrades it lists"},
      {"gridw='3' gridh='3' blocksize='50'", "3", twoUpgrades, "level 'a' has active 3, more than the 2 upgrades it lists"},
      {"gridw='3' gridh='3' blocksize='50'", "1", "", "level 'a' has active 1, more than the 0 upgrades it lists"},
      {"gridw='3' gridh='3' blocksize='50'", "2", twoUpgrades, nullptr},
      {"gridw='3' gridh='3' blocksize='50'", "-5", "", nullptr},
      {"gridw='3' gridh='3' blocksize='300000000'", "0", "", "level 'a' has block size 300000000; 600 at the most"},
      {"gridw='1' gridh='1' blocksize='600' gridx='799' gridy='599'", "0", "", nullptr},
      {"gridw='3' gridh='3' blocksize='50' gridx='-1'", "0", "",
       "level 'a' has its grid at (-1, 0), outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' gridy='2000000000'", "0", "",
       "level 'a' has its grid at (0, 2000000000), outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' gridx='750'", "0", "",
       "level 'a' puts slot (1, 0) at (800, 0), outside the 800x600 window"},
      {"gridw='15' gridh='15' blocksize='50'", "0", "",
       "level 'a' puts slot (0, 12) at (0, 600), outside the 800x600 window"},
      {"gridw='15' gridh='15' blocksize='50' mask='" + twelveRows + "'", "0", "", nullptr},
      // No board is built on a block size of 0 or less; the board says so.
      {"gridw='3' gridh='3' blocksize='-2000000000'", "0", "", nullptr},
      // The board's own window lies inside the game's, edges included.
      {"gridw='3' gridh='3' blocksize='50' x='0' y='0' w='800' h='600'", "0", "", nullptr},
      {"gridw='3' gridh='3' blocksize='50' x='200' y='80' w='600' h='520'", "0", "", nullptr},
      {"gridw='3' gridh='3' blocksize='50' x='-2147483000' w='800' h='600'", "0", "",
       "level 'a' has its board at x=-2147483000 y=0 w=800 h=600, outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' x='2147483000' w='2147483000' h='600'", "0", "",
       "level 'a' has its board at x=2147483000 y=0 w=2147483000 h=600, outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' x='1' w='800' h='600'", "0", "",
       "level 'a' has its board at x=1 y=0 w=800 h=600, outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' y='100' w='800' h='501'", "0", "",
       "level 'a' has its board at x=0 y=100 w=800 h=501, outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' y='-1' w='800' h='600'", "0", "",
       "level 'a' has its board at x=0 y=-1 w=800 h=600, outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' x='10' w='-5' h='600'", "0", "",
       "level 'a' has its board at x=10 y=0 w=-5 h=600, outside the 800x600 window"},
      {"gridw='3' gridh='3' blocksize='50' w='800' h='-2147483648'", "0", "",
       "level 'a' has its board at x=0 y=0 w=800 h=-2147483648, outside the 800x600 window"},
  };
  for (const auto& c : cases) {
    // Adds mask='1' unless the case brings its own mask, so the grid has slots whose places are
    // checked.
    const std::string mask = c.attributes.find("mask=") == std::string::npos ? " mask='1'" : "";
    WriteAsset("data/leveldata.xml", "<levels><level name='a' time='60' " + c.attributes + mask +
                                         "><upgrades active='" + c.active + "'>" + c.upgrades +
                                         "</upgrades></level></levels>");
    TLevelTable table("data/leveldata.xml");
    TString refusal;
    std::unique_ptr<TLevelDefinition> level = table.GetLevel("a", &refusal);
    if (c.fault == nullptr) {
      EXPECT_NE(level, nullptr) << c.attributes << ": " << refusal.CStr();
      continue;
    }
    EXPECT_EQ(level, nullptr) << c.attributes;
    // This test compares the refusal exactly, where the one above only looks for a substring.
    EXPECT_EQ(std::string(refusal.CStr()), c.fault);
    EXPECT_NE(LogText().find(std::string("ERROR: game data data/leveldata.xml: ") + c.fault), std::string::npos)
        << LogText();
  }
}

// The table is built before the file exists; a failed read logs "could not be read" and gives no
// level. Each later GetLevel reads the file again, so the writes below are picked up. A root other
// than <levels> gives no levels and no names, a compressed file is read like plain XML, and names
// match case by case, so "Lair" and "" find nothing.
TEST_F(LevelTableTest, NoLevelForUnknownNamesAndUnreadableFiles) {
  TLevelTable table("data/leveldata.xml");
  EXPECT_EQ(table.GetLevel("lair"), nullptr);
  EXPECT_NE(LogText().find("ERROR: game data data/leveldata.xml could not be read"), std::string::npos);
  WriteAsset("data/leveldata.xml", "<plans><level name='lair'/></plans>");
  EXPECT_EQ(table.GetLevel("lair"), nullptr);
  EXPECT_TRUE(table.LevelNames().empty());
  WriteAsset("data/leveldata.xml", BuildCompressedXml("<levels><level name='lair' time='5'/></levels>"));
  EXPECT_EQ(table.GetLevel("Lair"), nullptr);
  EXPECT_EQ(table.GetLevel(""), nullptr);
  ASSERT_NE(table.GetLevel("lair"), nullptr);
  EXPECT_EQ(table.GetLevel("lair")->time, 5);
}

}  // namespace
}  // namespace RE50
