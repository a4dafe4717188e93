/*
 * Tests the board model and its token picker against small token and upgrade tables written as
 * assets. The picker tests check how a draw maps to a kind by its odds, that odds are summed past
 * the int range, and that one seed gives one sequence. BoardModelTest writes both XML tables in
 * SetUp, loads them into the shared TBoardTables and resets std::rand, so each test builds its
 * boards from the same start. Each test then builds levels from MakeLevel and checks geometry,
 * matching, cell codes, refused levels, fills without a line of three, the picker a level yields,
 * and rebuilding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/board/board_model.h"
#include "game/board/token_picker.h"
#include "game/data/data_file.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "tests/board/board_test_support.h"
#include "tests/game_data/game_data_fixture.h"

namespace RE50 {
namespace {

// Kinds 0..3 components, 4 wildcard, 5 brick, 6 a charge for every mode, 7 a
// charge barred from relaxed play.
constexpr const char* kTokens = R"(<tokens>
  <token name="a" type="component" component="chemical" sprite="tokens/a"/>
  <token name="b" type="component" component="monster" sprite="tokens/b"/>
  <token name="c" type="component" component="mechanical" sprite="tokens/c"/>
  <token name="d" type="component" component="coins" sprite="tokens/d"/>
  <token name="wild" type="wildcard" sprite="tokens/w"/>
  <token name="brick" type="brick" sprite="tokens/k"/>
  <token name="hammercharge" type="charge" chargetype="hammer" sprite="tokens/h"/>
  <token name="clockcharge" type="charge" chargetype="clock" sprite="tokens/t"/>
</tokens>)";

// The clock upgrade is marked nonrelax, which PickerOfALevel relies on to drop the clock charge
// from relaxed play.
constexpr const char* kUpgrades = R"(<upgrades>
  <upgrade id="hammer"/>
  <upgrade id="clock" nonrelax="1"/>
</upgrades>)";

// The values follow the order of the tokens in kTokens; kHammer and kClock are charge token kinds,
// not upgrade ids.
constexpr int32_t kA = 0, kB = 1, kC = 2, kD = 3, kWild = 4, kBrick = 5, kHammer = 6, kClock = 7;

// Fills a width x height rectangle from (0, 0) with one cell code; cells outside it keep what
// TLevelDefinition starts them with. The grid origin (100, 50) and block size 40 are what
// Geometry's screen positions are worked from.
TLevelDefinition MakeLevel(int32_t width, int32_t height, int32_t code = 1) {
  TLevelDefinition level;
  level.name = "fixture";
  level.gridx = 100;
  level.gridy = 50;
  level.blocksize = 40;
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) level.cells[x][y] = code;
  }
  level.tokenNames = {"a", "b", "c", "d"};
  level.tokenOdds = {10, 10, 10, 10};
  return level;
}

class BoardModelTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    WriteAsset("data/tokens.xml", kTokens);
    WriteAsset("data/upgradedata.xml", kUpgrades);
    m_tables.tokens = TTokenTable::Load("data/tokens.xml");
    m_tables.upgrades = TUpgradeTable::Load("data/upgradedata.xml");
    // Eight entries, one for each kind 0..7 named above.
    ASSERT_EQ(m_tables.tokens->Size(), 8);
    // Resets the C library's random state before every test, so any draw that depends on std::rand
    // repeats from run to run.
    std::srand(1);
  }

  TBoardTables m_tables;
};

TEST(TokenPickerTest, DrawsMapToKindsByTheirOdds) {
  TTokenPicker picker;
  EXPECT_EQ(picker.Pick(), -1);  // nothing to deal
  picker.Add(7, 3);
  picker.Add(8, 0);   // never dealt
  picker.Add(9, -2);  // never dealt
  picker.Add(5, 2);
  picker.Add(6, 4);
  // 3 + 2 + 4 = 9: kinds 8 and 9, with zero and negative odds, are neither summed nor listed.
  EXPECT_EQ(picker.Total(), 9);
  EXPECT_EQ(picker.Kinds(), (std::vector<int32_t>{7, 5, 6}));
  // The first kind wins a = 0..odds0, one value more than its odds; the last
  // one value fewer.
  const struct {
    int64_t a;
    int32_t kind;
  } cases[] = {{0, 7}, {3, 7}, {4, 5}, {5, 5}, {6, 6}, {8, 6}};
  for (const auto& c : cases) EXPECT_EQ(picker.KindForDraw(c.a), c.kind) << "a=" << c.a;
  // Only the three listed kinds ever come out, never 8 or 9.
  for (int i = 0; i < 200; ++i) {
    const int32_t kind = picker.Pick();
    EXPECT_TRUE(kind == 7 || kind == 5 || kind == 6) << kind;
  }
}

TEST(TokenPickerTest, OddsPastIntAreSummedWithoutOverflow) {
  TTokenPicker picker;
  picker.Add(1, 2'000'000'000);
  picker.Add(2, 2'000'000'000);
  // Each odd fits an int32 but their sum of 4,000,000,000 does not, so the total must be held in
  // 64 bits.
  EXPECT_EQ(picker.Total(), 4'000'000'000LL);
  // The last possible draw falls to the second kind, proving the upper half of the range is
  // reached.
  EXPECT_EQ(picker.KindForDraw(3'999'999'999LL), 2);
  bool sawSecond = false;
  // Stops at the first pick of kind 2; Pick itself must draw over the whole 64-bit total to get
  // there.
  for (int i = 0; i < 64 && !sawSecond; ++i) sawSecond = picker.Pick() == 2;
  EXPECT_TRUE(sawSecond);
}

TEST(TokenPickerTest, OneSeedOneSequence) {
  TTokenPicker first, second;
  for (TTokenPicker* picker : {&first, &second}) {
    picker->Add(1, 5);
    picker->Add(2, 5);
    picker->Add(3, 5);
    // Seeded after the kinds are added; equal kinds, odds and seed must give the same 50 picks.
    picker->Seed(42);
  }
  for (int i = 0; i < 50; ++i) ASSERT_EQ(first.Pick(), second.Pick());
}

TEST_F(BoardModelTest, Geometry) {
  TBoardModel board(m_tables);
  // Before any build there are no cells, so any point maps to the empty slot (-1, -1).
  EXPECT_EQ(board.ScreenToSlot(100, 50), (TSlot{-1, -1}));  // nothing built yet
  TLevelDefinition level = MakeLevel(3, 3);
  level.cells[1][0] = 0;  // a hole
  ASSERT_TRUE(board.BuildBoard(level));
  EXPECT_EQ(board.SlotToScreen(0, 0), (TSlot{100, 50}));
  // Slot (2, 1) sits at 100 + 2 * 40, 50 + 1 * 40 = (180, 90); SlotToScreen returns the screen
  // point in a TSlot.
  EXPECT_EQ(board.SlotToScreen(2, 1), (TSlot{180, 90}));
  // Each cell spans half a block (20) either side of its slot's position:
  // the cells cover x 80..199 and y 30..149.
  const struct {
    int32_t px, py;
    TSlot slot;
  } cases[] = {
      {100, 50, {0, 0}},  {80, 30, {0, 0}},    {119, 69, {0, 0}},  {120, 70, {1, 1}},  {140, 90, {1, 1}},
      {180, 90, {2, 1}},  {199, 149, {2, 2}},
      // Just outside the cells on every side, and far outside.
      {79, 50, {-1, -1}}, {100, 29, {-1, -1}}, {79, 29, {-1, -1}}, {41, -9, {-1, -1}}, {200, 50, {-1, -1}},
      {100, 150, {-1, -1}}, {INT32_MIN, INT32_MIN, {-1, -1}}, {INT32_MAX, INT32_MAX, {-1, -1}},
      // Over the hole: no cell holds the point.
      {140, 50, {-1, -1}},
  };
  // For example 119 is still cell 0 (80..119) while 120 begins cell 1; the extreme INT32 points
  // must also map to none.
  for (const auto& c : cases) EXPECT_EQ(board.ScreenToSlot(c.px, c.py), c.slot) << c.px << "," << c.py;
}

TEST_F(BoardModelTest, KindsAndSlotsMatch) {
  TBoardModel board(m_tables);
  const struct {
    int32_t a, b;
    bool match;
  } kinds[] = {{kA, kA, true},         {kA, kB, false},    {kA, kWild, true},   {kWild, kB, true},
               {kWild, kWild, true},   {kBrick, kBrick, false}, {kBrick, kWild, false}, {kHammer, kHammer, true}};
  // A wildcard matches a component and itself but never a brick; a brick matches nothing, not even
  // a brick; a charge matches its own kind.
  for (const auto& c : kinds) EXPECT_EQ(board.TokensMatch(c.a, c.b), c.match) << c.a << "~" << c.b;

  // One row of three, so (0, 1) has no slot and cannot match.
  ASSERT_TRUE(board.BuildBoard(MakeLevel(3, 1)));
  board.SetTokenKind({0, 0}, kA);
  board.SetTokenKind({1, 0}, kA);
  EXPECT_TRUE(board.SlotsMatch({0, 0}, {1, 0}));
  EXPECT_FALSE(board.SlotsMatch({0, 0}, {0, 1}));  // a hole
  board.TokenAt(1, 0)->SetFlag(kTokenBonus, true);
  EXPECT_FALSE(board.SlotsMatch({0, 0}, {1, 0}));
  board.TokenAt(1, 0)->SetFlag(kTokenBonus, false);
  board.TokenAt(1, 0)->SetFlag(kTokenGone, true);
  EXPECT_FALSE(board.SlotsMatch({0, 0}, {1, 0}));
  board.SetTokenKind({1, 0}, kA);  // refilling clears gone
  board.TokenAt(1, 0)->SetFlag(kTokenFrozen, true);
  EXPECT_TRUE(board.SlotsMatch({0, 0}, {1, 0}));  // ice does not stop a match
}

// A token with a pending next state reports -1 whatever its current state is; a next state of 0
// counts as pending.
TEST_F(BoardModelTest, PendingStateReadsMinusOne) {
  TBoardToken token;
  token.state = 3;
  EXPECT_EQ(token.GetState(), 3);
  token.nextState = 0;
  EXPECT_EQ(token.GetState(), -1);
}

// Every token set is filled under 50 seeds on a 15 x 15 board; a failure prints the board's Dump
// to show the line.
TEST_F(BoardModelTest, FilledBoardsHaveNoLineOfThree) {
  struct Case {
    const char* name;
    std::vector<const char*> names;
    std::vector<int32_t> odds;
  };
  const Case cases[] = {
      {"components", {"a", "b", "c", "d"}, {10, 10, 10, 10}},
      {"with wildcards", {"a", "b", "c", "wild"}, {10, 10, 10, 3}},
      {"three kinds and bricks", {"a", "b", "c", "brick"}, {10, 10, 10, 2}},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 50; ++seed) {
      TLevelDefinition level = MakeLevel(15, 15);
      level.tokenNames.assign(c.names.begin(), c.names.end());
      level.tokenOdds = c.odds;
      TBoardModel board(m_tables);
      board.SeedPicker(seed);
      ASSERT_TRUE(board.BuildBoard(level));
      EXPECT_EQ(board.SlotCount(), 225);
      EXPECT_FALSE(HasLineOfThree(board, *m_tables.tokens)) << c.name << " seed " << seed << "\n"
                                                             << board.Dump().CStr();
    }
  }
}

// Cell code bits as the checks read them: 1 makes a slot, 2 colours it, 4 freezes its token and 8
// empties it.
TEST_F(BoardModelTest, CellCodesColourFreezeAndEmpty) {
  TLevelDefinition level = MakeLevel(4, 1);
  level.cells[0][0] = 1 + 2;
  level.cells[1][0] = 1 + 4;
  level.cells[2][0] = 1 + 8;
  level.cells[3][0] = 1 + 4 + 8;  // emptied after freezing: the ice goes
  // Column 4 is left out of the rectangle, and code 2 + 4 without 1 makes no slot at (5, 0), so
  // the count stays 4.
  level.cells[5][0] = 2 + 4;      // no slot without 1
  TBoardModel board(m_tables);
  ASSERT_TRUE(board.BuildBoard(level));
  EXPECT_EQ(board.SlotCount(), 4);
  EXPECT_TRUE(board.IsColored(0, 0));
  EXPECT_EQ(board.CountColoredCells(), 1);
  EXPECT_TRUE(board.TokenAt(1, 0)->IsFrozen());
  EXPECT_FALSE(board.TokenAt(1, 0)->IsGone());
  EXPECT_TRUE(board.TokenAt(2, 0)->IsGone());
  EXPECT_TRUE(board.TokenAt(3, 0)->IsGone());
  EXPECT_FALSE(board.TokenAt(3, 0)->IsFrozen());
  EXPECT_EQ(board.TokenAt(5, 0), nullptr);
  EXPECT_TRUE(board.HasFrozenTokens());
  // Showing a kind asks each token to settle, so the board is busy until
  // its first step.
  EXPECT_EQ(board.GetStatus(), 3);
}

// A zero or negative block size refuses the build, logs it and leaves no slots; the empty mask is
// accepted with nothing to do.
TEST_F(BoardModelTest, RefusedAndEmptyLevels) {
  {
    TBoardModel board(m_tables);
    ASSERT_TRUE(board.BuildBoard(MakeLevel(0, 0)));  // an all-zero mask
    EXPECT_EQ(board.SlotCount(), 0);
    EXPECT_EQ(board.GetStatus(), 0);
    EXPECT_EQ(board.CountColoredCells(), 0);
  }
  for (int32_t blockSize : {0, -40}) {
    TBoardModel board(m_tables);
    TLevelDefinition level = MakeLevel(3, 3);
    level.blocksize = blockSize;
    EXPECT_FALSE(board.BuildBoard(level));
    EXPECT_NE(LogText().find("the board is not built"), std::string::npos);
    EXPECT_EQ(board.SlotCount(), 0);
    EXPECT_EQ(board.ScreenToSlot(10, 10), (TSlot{-1, -1}));
  }
  {
    // No kind the table knows: the slots stay empty instead of holding -1.
    TBoardModel board(m_tables);
    TLevelDefinition level = MakeLevel(3, 3);
    // "nosuch" is unknown and "a" has zero odds, so the picker has no kind to deal and every slot
    // starts gone.
    level.tokenNames = {"nosuch", "a"};
    level.tokenOdds = {10, 0};
    ASSERT_TRUE(board.BuildBoard(level));
    EXPECT_EQ(board.SlotCount(), 9);
    EXPECT_TRUE(board.TokenAt(1, 1)->IsGone());
    EXPECT_NE(LogText().find("level fixture deals no token kind"), std::string::npos);
  }
}

TEST_F(BoardModelTest, LevelsThatCannotAvoidALineStillFill) {
  // One or two kinds on an 8 x 8 board cannot avoid a line, yet every slot must still be filled.
  const std::vector<std::vector<const char*>> kindSets = {{"a", "b"}, {"wild"}, {"a"}};
  for (const auto& names : kindSets) {
    TLevelDefinition level = MakeLevel(8, 8);
    level.tokenNames.assign(names.begin(), names.end());
    level.tokenOdds.assign(names.size(), 10);
    TBoardModel board(m_tables);
    ASSERT_TRUE(board.BuildBoard(level));
    for (int32_t x = 0; x < 8; ++x) {
      for (int32_t y = 0; y < 8; ++y) EXPECT_FALSE(board.TokenAt(x, y)->IsGone());
    }
  }
  // Said once per fill, not once per slot.
  const std::string log = LogText();
  size_t lines = 0;
  // Counts each occurrence by searching again from one past the last hit; three builds must give
  // three lines.
  for (size_t at = log.find("cannot fill slot"); at != std::string::npos; at = log.find("cannot fill slot", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, kindSets.size()) << log;
}

TEST_F(BoardModelTest, PickerOfALevel) {
  const auto kindsOf = [&](TLevelDefinition level, bool relaxed) {
    // Copies the tables so each build can set relaxed play on its own.
    TBoardTables tables = m_tables;
    tables.relaxed = relaxed;
    TBoardModel board(tables);
    EXPECT_TRUE(board.BuildBoard(level));
    std::vector<std::pair<int32_t, int32_t>> kinds;
    for (size_t i = 0; i < board.Picker().Kinds().size(); ++i) {
      kinds.emplace_back(board.Picker().Kinds()[i], board.Picker().Odds()[i]);
    }
    return kinds;
  };
  using Kinds = std::vector<std::pair<int32_t, int32_t>>;
  TLevelDefinition level = MakeLevel(2, 2);
  level.tokenNames = {"a", "nosuch", "b", "clockcharge", "c"};
  level.tokenOdds = {5, 5, 0, 7, 3};
  // "nosuch" is dropped as unknown and "b" for its zero odds, leaving a 5, clockcharge 7 and c 3
  // in level order.
  EXPECT_EQ(kindsOf(level, false), (Kinds{{kA, 5}, {kClock, 7}, {kC, 3}}));
  EXPECT_EQ(kindsOf(level, true), (Kinds{{kA, 5}, {kC, 3}}));  // a nonrelax charge while relaxed

  // Two active upgrades and one usable candidate: it is dealt twice.
  level.tokenNames = {"a"};
  level.tokenOdds = {5};
  level.activeUpgrades = 2;
  // When relaxed, clock is barred by nonrelax and ghost's token is unknown, so hammer alone fills
  // both active upgrades.
  level.upgradeNames = {"clock", "hammer", "ghost"};
  level.upgradeTokens = {"clockcharge", "hammercharge", "nosuch"};
  level.upgradeOdds = {4, 6, 9};
  EXPECT_EQ(kindsOf(level, true), (Kinds{{kA, 5}, {kHammer, 6}, {kHammer, 6}}));
  // Not relaxed, two upgrade kinds are still dealt beside "a"; which ones is not checked.
  EXPECT_EQ(kindsOf(level, false).size(), 3u);
}

TEST_F(BoardModelTest, OneSeedOneBoardAndASecondBuildStartsAfresh) {
  TLevelDefinition level = MakeLevel(9, 9);
  level.cells[4][4] = 0;
  TBoardModel first(m_tables), second(m_tables);
  first.SeedPicker(7);
  second.SeedPicker(7);
  ASSERT_TRUE(first.BuildBoard(level));
  ASSERT_TRUE(second.BuildBoard(level));
  // The same seed and level must give identical dumps, hole at (4, 4) included.
  EXPECT_EQ(std::string(first.Dump().CStr()), second.Dump().CStr());

  // Code 1 + 2 makes every slot coloured, so the rebuild must count all 9 and forget the 9 x 9
  // board's slots such as (5, 5).
  TLevelDefinition smaller = MakeLevel(3, 3, 1 + 2);
  ASSERT_TRUE(first.BuildBoard(smaller));
  EXPECT_EQ(first.SlotCount(), 9);
  EXPECT_EQ(first.TokenAt(5, 5), nullptr);
  EXPECT_EQ(first.CountColoredCells(), 9);
  EXPECT_EQ(first.Picker().Kinds().size(), 4u);  // not the first build's kinds again
}

}  // namespace
}  // namespace RE50
