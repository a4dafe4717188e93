// The board playing, headless: runs, scoring, moves and hints, and the step
// on a hand-moved clock over the fixture grids of tests/boards, driven as
// boardsim drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/sprite/sprite.h"
#include "game/board/board_model.h"
#include "game/board/board_speeds.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "tests/game_data/game_data_fixture.h"
#include "tools/boardsim/board_fixture.h"
#include "tools/boardsim/board_printer.h"
#include "tools/boardsim/greedy_choice.h"
#include "tools/boardsim/greedy_player.h"

namespace RE50 {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Output kept in memory.
struct TMemoryStream {
  TMemoryStream() : file(open_memstream(&buffer, &size)) {}
  ~TMemoryStream() {
    std::fclose(file);
    std::free(buffer);
  }
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* file;
};

// The printer over a memory stream, with a choice of the sounds that exist
// and a hook that answers messages as the level screen may, inside the step.
class TRecorder : private TMemoryStream, public TBoardPrinter {
 public:
  explicit TRecorder(TBoardModel& board) : TBoardPrinter(board, file) {}
  void Post(const TString& text, int32_t value, int32_t value2, const TString& text2, TPoint point) override {
    TBoardPrinter::Post(text, value, value2, text2, point);
    if (answer) answer(text.CStr());
  }
  bool HasSound(const TString& alias) override { return (void)alias, allSounds; }
  void MoveBoard(int32_t x, int32_t y) override { moves.emplace_back(x, y); }

  std::vector<std::string> Lines() {
    std::fflush(file);
    std::vector<std::string> lines;
    std::istringstream text(std::string(buffer, size));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // Lines without their time stamp that begin with the prefix.
  std::vector<std::string> Events(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
      const std::string event = line.substr(7);
      if (event.rfind(prefix, 0) == 0) found.push_back(event);
    }
    return found;
  }
  // The board time of the first such line, -1 when none.
  int FirstTime(const std::string& prefix) {
    for (const std::string& line : Lines()) {
      if (line.substr(7).rfind(prefix, 0) == 0) return std::atoi(line.c_str());
    }
    return -1;
  }

  bool allSounds = true;
  std::function<void(const std::string&)> answer;
  std::vector<TPoint> moves;  // where the board was told to stand, in order
};

class BoardCycleTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    WriteAsset("data/tokens.xml", ReadText(std::string(RE50_ASSETS_DIR) + "/data/tokens.xml"));
    WriteAsset("data/upgradedata.xml", ReadText(std::string(RE50_ASSETS_DIR) + "/data/upgradedata.xml"));
    m_tables.tokens = TTokenTable::Load("data/tokens.xml");
    m_tables.upgrades = TUpgradeTable::Load("data/upgradedata.xml");
    ASSERT_GT(m_tables.tokens->Size(), 6);
    ResetBoardSpeeds();
    std::srand(3);
  }
  int32_t Kind(const char* name) const { return m_tables.tokens->IndexOf(name); }
  // A board from fixture text.
  std::unique_ptr<TBoardModel> Board(const std::string& text, bool relaxed = false) {
    TBoardTables tables = m_tables;
    tables.relaxed = relaxed;
    auto board = std::make_unique<TBoardModel>(tables);
    board->SeedPicker(5);
    std::string error;
    EXPECT_TRUE(LoadBoardFixture(text, *board, error)) << error;
    return board;
  }
  std::unique_ptr<TBoardModel> FixtureBoard(const char* file) {
    return Board(ReadText(std::string(RE50_BOARDS_DIR) + "/" + file));
  }
  static std::string Runs(const TRunList& runs) {
    std::string text;
    for (const TRun& run : runs) {
      text += (text.empty() ? "" : " ") + std::to_string(run.front().x) + "," + std::to_string(run.front().y) + "+" +
              std::to_string(run.size());
    }
    return text;
  }
  static std::string Grid(const TBoardModel& board) {
    const std::string dump = board.Dump().CStr();
    return dump.substr(dump.find('\n') + 1);
  }
  static TBoardAction Swap(TSlot a, TSlot b) {
    TBoardAction action;
    action.kind = TBoardAction::kSwap;
    action.first = a;
    action.second = b;
    return action;
  }
  static TBoardAction Ms(int32_t ms) {
    TBoardAction action;
    action.ms = ms;
    return action;
  }
  static TBoardAction Message(const char* name, int32_t value = 0) {
    TBoardAction action;
    action.kind = TBoardAction::kMessage;
    action.message = name;
    action.value = value;
    return action;
  }

  TBoardTables m_tables;
};

constexpr const char* kHeader = "A=chemical B=monster C=mechanical D=coins W=wildcard K=brick H=hammercharge\n";

TEST_F(BoardCycleTest, RunsThroughASlot) {
  const struct {
    const char* row;
    int32_t x;
    const char* runs;
  } cases[] = {
      {"AAA", 0, "0,0+3"},
      {"AWA", 0, "0,0+3"},          // a wildcard inside does not split it
      {"AAWBB", 2, ""},             // from W each side has two
      {"AAWBB", 0, "0,0+3"},        // from the leftmost A: both A and W
      {"AAAWBBB", 3, "0,0+4 3,0+4"},
      {"WWW", 0, "0,0+3"},
      {"AAKAA", 0, ""},             // a brick stops every run
      {"KWAA", 1, "1,0+3"},         // the brick joins no run
      {"KKK", 0, ""},
      {"AB", 0, ""},
  };
  for (const auto& c : cases) {
    auto board = Board(std::string(kHeader) + c.row + "\n");
    TRunList runs;
    board->FindMatchesAt(runs, c.x, 0);
    EXPECT_EQ(Runs(runs), c.runs) << c.row << " from " << c.x;
  }
  // A busy token joins no one else's run but starts its own scan; a column
  // is found after the row.
  auto board = Board(std::string(kHeader) + "AAA\nA\nA\n");
  board->TokenAt(1, 0)->SetNextState(kTokenFalling);
  TRunList runs;
  board->FindMatchesAt(runs, 0, 0);
  EXPECT_EQ(Runs(runs), "0,0+3");  // the column only
  runs.clear();
  board->FindMatchesAt(runs, 1, 0);
  EXPECT_EQ(Runs(runs), "0,0+3");
}

TEST_F(BoardCycleTest, ScoringMessagesAndSounds) {
  const int32_t chemical = Kind("chemical"), coins = Kind("coins"), hammer = Kind("hammercharge");
  {
    // Charges: "add-charge", "score-part", "add-sparkle" per token, "CHARGE"
    // once per call.
    auto board = Board(std::string(kHeader) + "HHH\n");
    TRecorder recorder(*board);
    board->ScoreRuns({{{0, 0}, {1, 0}, {2, 0}}});
    const std::string k = std::to_string(hammer);
    // Each charge token adds its kind's "chargepoints" from the game's data.
    const std::string charge =
        "message add-charge " + std::to_string(board->Tables().tokens->At(hammer)->chargepoints) + " 0 'hammer'";
    EXPECT_EQ(recorder.Events(""),
              (std::vector<std::string>{"sound CHARGE", charge, "message score-part " + k + " 5",
                                        "message add-sparkle " + k + " 0", charge,
                                        "message score-part " + k + " 5", "message add-sparkle " + k + " 0 at 50,0",
                                        charge, "message score-part " + k + " 5",
                                        "message add-sparkle " + k + " 0 at 100,0"}));
  }
  const struct {
    const char* row;
    bool frozen;
    bool relaxed;
    int32_t kind;
    int32_t points;
  } cases[] = {
      {"AAA", false, false, chemical, 10},
      {"AAAA", true, false, chemical, 40},   // frozen board and a run of four
      {"AAAAA", false, false, chemical, 20},
      {"DDDDD", false, true, coins, 36},     // 15 x 2 x 1.2
      {"AAAAA", true, true, chemical, 48},
  };
  for (const auto& c : cases) {
    auto board = Board(std::string(kHeader) + c.row + "\n", c.relaxed);
    board->SetFlag(kBoardFrozen, c.frozen);
    TRecorder recorder(*board);
    TRunList runs;
    board->FindMatchesAt(runs, 0, 0);
    board->ScoreRuns(runs);
    const std::vector<std::string> parts = recorder.Events("message score-part");
    ASSERT_EQ(parts.size(), std::string(c.row).size()) << c.row;
    EXPECT_EQ(parts[0], "message score-part " + std::to_string(c.kind) + " " + std::to_string(c.points)) << c.row;
  }
  {
    // A slot in two runs scores twice; the component's own sound only when
    // the table has it, once per component and call.
    auto board = Board(std::string(kHeader) + "AAA\nA\nA\n");
    TRecorder recorder(*board);
    recorder.allSounds = false;
    TRunList runs;
    board->FindMatchesAt(runs, 0, 0);
    ASSERT_EQ(Runs(runs), "0,0+3 0,0+3");
    board->ScoreRuns(runs);
    EXPECT_EQ(recorder.Events("message score-part").size(), 6u);
    EXPECT_EQ(recorder.Events("sound"), std::vector<std::string>{"sound MATCH"});
    TRecorder named(*board);
    board->ScoreRuns(runs);
    EXPECT_EQ(named.Events("sound"), std::vector<std::string>{"sound MATCH-chemical"});
  }
}

TEST_F(BoardCycleTest, MovesAndHints) {
  // Two swaps of 30 points: the cheapest search keeps the first, the
  // richest takes the later equal one.
  auto board = Board(std::string(kHeader) + "AABACCDC\n");
  int32_t score = 0, direction = 0;
  TSlot slot;
  board->FindMove(false, score, direction, slot);
  EXPECT_EQ(slot, (TSlot{3, 0}));
  EXPECT_EQ(score, 30);
  EXPECT_EQ(direction, 0);
  board->FindMove(true, score, direction, slot);
  EXPECT_EQ(slot, (TSlot{7, 0}));
  EXPECT_TRUE(board->HasPossibleMove());
  EXPECT_TRUE(board->HandleMessage("set-hint", 2, TString()));
  EXPECT_EQ(board->HintSlot(), (TSlot{7, 0}));
  EXPECT_TRUE(board->TokenAt(7, 0)->HasFlag(kTokenHinted));
  board->HandleMessage("set-hint", 0, TString());
  EXPECT_FALSE(board->TokenAt(7, 0)->HasFlag(kTokenHinted));
  EXPECT_EQ(board->HintSlot(), (TSlot{0, 0}));
  // The richer of two different moves.
  auto rich = Board(std::string(kHeader) + "AABADDCD\n");
  rich->FindMove(true, score, direction, slot);
  EXPECT_EQ(slot, (TSlot{7, 0}));
  // Each slot of the run counts the kind that stands there once the swap
  // is undone: 15 + 15 + 10.
  EXPECT_EQ(score, 40);
  rich->FindMove(false, score, direction, slot);
  EXPECT_EQ(slot, (TSlot{3, 0}));

  EXPECT_FALSE(Board(std::string(kHeader) + "ABAB\n")->HasPossibleMove());
  // The only run would come from moving an A into the brick's place, and
  // the pointer cannot pick a brick: no move, so the level shuffles.
  EXPECT_FALSE(Board(std::string(kHeader) + "AAKA\n")->HasPossibleMove());
  EXPECT_EQ(Board(std::string(kHeader) + "AAKA\n")->ShowHint(), (TSlot{-1, -1}));
  // An empty entry slot will be refilled: that is a move.
  EXPECT_TRUE(Board(std::string(kHeader) + "AB.B\n")->HasPossibleMove());
  EXPECT_EQ(Board(std::string(kHeader) + "ABAB\n")->ShowHint(), (TSlot{-1, -1}));
}

TEST_F(BoardCycleTest, ASwapIntoARunMovesLandsAndScores) {
  auto board = FixtureBoard("swap3.txt");
  TRecorder recorder(*board);
  recorder.Run({Swap({1, 0}, {1, 1}), Ms(400)});
  // The first step settles the board, the second swaps.
  EXPECT_EQ(recorder.FirstTime("message unidle-board"), 16);
  EXPECT_EQ(recorder.FirstTime("sound SWAPTOKENS"), 16);
  // Both move 200 ms, land, and the run goes the step after.
  const int scored = recorder.FirstTime("message score-part");
  EXPECT_GE(scored, 216);
  EXPECT_LE(scored, 256);
  EXPECT_EQ(recorder.Events("message score-part").size(), 3u);
  EXPECT_EQ(recorder.Events("sound MATCH-chemical").size(), 1u);
}

TEST_F(BoardCycleTest, ARefusedSwapGoesOutAndBack) {
  auto board = FixtureBoard("refused.txt");
  const std::string before = Grid(*board);
  TRecorder recorder(*board);
  recorder.Run({Swap({0, 0}, {1, 0}), Ms(384)});
  EXPECT_EQ(recorder.Events("sound SWAPTOKENS-NOMATCH").size(), 1u);
  EXPECT_EQ(board->GetStatus() & 1, 1) << "still on the way back";
  recorder.Run({Ms(64)});
  EXPECT_EQ(board->GetStatus(), 0);
  EXPECT_TRUE(recorder.Events("message score-part").empty());
  EXPECT_EQ(Grid(*board), before);
}

TEST_F(BoardCycleTest, TheClawKeepsASwapWithoutARun) {
  auto board = FixtureBoard("refused.txt");
  TRecorder recorder(*board);
  board->HandleMessage("upgrade-on", 0, "claw");
  recorder.Run({Swap({0, 0}, {1, 0}), Ms(300)});
  EXPECT_EQ(recorder.Events("sound SWAPTOKENS-NOMATCH").size(), 0u);
  EXPECT_EQ(recorder.Events(""), (std::vector<std::string>{"message unidle-board 0 0", "sound SWAPTOKENS",
                                                            "message upgrade-trigger 0 0 'claw'",
                                                            "sound UPGRADEDO-claw", "message unidle-board 0 0"}));
  EXPECT_EQ(board->TokenAt(0, 0)->GetKind(), Kind("monster"));
  EXPECT_TRUE(board->ArmedUpgrade().IsEmpty());
}

TEST_F(BoardCycleTest, IceHoldsItsColumnAndTheSlotBelowFillsDiagonally) {
  // No entry while frozen, but falls go on. The token that arrives beside
  // the gap slides on into it: only a token none of whose targets took it
  // comes to rest.
  auto board = FixtureBoard("ice_diagonal.txt");
  TRecorder recorder(*board);
  recorder.Run({Message("freeze-on"), Ms(1500)});
  EXPECT_TRUE(board->TokenAt(1, 1)->IsFrozen());
  EXPECT_EQ(board->TokenAt(1, 2)->GetKind(), Kind("mechanical"));
  EXPECT_TRUE(board->TokenAt(2, 0)->IsGone());
  EXPECT_EQ(board->GetStatus() & 1, 0);
  recorder.Run({Message("freeze-off"), Ms(600)});
  EXPECT_FALSE(board->TokenAt(2, 0)->IsGone());
}

TEST_F(BoardCycleTest, TwoTimebombsSideBySide) {
  auto board = FixtureBoard("timebombs.txt");
  TRecorder recorder(*board);
  recorder.Run({Message("freeze-on"), Ms(9984)});
  EXPECT_FALSE(board->TokenAt(1, 1)->IsArmed());
  EXPECT_TRUE(board->TokenAt(2, 1)->IsArmed());
  EXPECT_TRUE(recorder.Events("message exploded-component").empty());
  for (int i = 0; i < 8 && recorder.Events("message exploded-component").empty(); ++i) recorder.Run({Ms(16)});
  EXPECT_EQ(recorder.Events("message exploded-component").size(), 9u);
  EXPECT_EQ(recorder.Events("sound TIMEBOMB-EXPLODE").size(), 1u);
  EXPECT_EQ(recorder.Events("message event-timebomb-explode"),
            std::vector<std::string>{"message event-timebomb-explode 2 1"});
  EXPECT_FALSE(recorder.Events("tip first-timebomb-trigger").empty());
  for (int32_t x = 1; x <= 3; ++x) {
    for (int32_t y = 0; y <= 2; ++y) EXPECT_TRUE(board->TokenAt(x, y)->IsGone()) << x << "," << y;
  }
  EXPECT_FALSE(board->TokenAt(0, 0)->IsGone());
  EXPECT_TRUE(recorder.Events("message score-part").empty());
}

// Before the player's first move the board fills on its own: a token that
// lands in a line is dealt again, so the level opens with nothing scored;
// after the first move the same landing scores.
TEST_F(BoardCycleTest, ALineLandingBeforeTheFirstMoveIsDealtAgain) {
  TLevelDefinition level;
  level.name = "opening";
  level.blocksize = 50;
  for (int32_t x = 0; x < 3; ++x) level.cells[x][0] = kCellExists;
  level.tokenNames = {"chemical", "coins"};
  level.tokenOdds = {10, 10};
  const int32_t chemical = Kind("chemical");
  for (const bool moved : {false, true}) {
    TBoardModel board(m_tables);
    board.SeedPicker(5);
    ASSERT_TRUE(board.BuildBoard(level));
    EXPECT_TRUE(board.IsOpening());
    TRecorder recorder(board);
    if (moved) board.EndOpening();
    for (int32_t x = 0; x < 3; ++x) {
      board.SetTokenKind({x, 0}, chemical);
      board.TokenAt(x, 0)->SetNextState(kTokenLanded);
    }
    recorder.Run({Ms(32)});
    EXPECT_EQ(recorder.Events("message score-part").size(), moved ? 3u : 0u) << moved;
    EXPECT_EQ(recorder.Events("message add-sparkle").size(), moved ? 3u : 0u) << moved;
    if (!moved) {
      EXPECT_NE(board.TokenAt(0, 0)->GetKind(), chemical);
      EXPECT_FALSE(board.TokenAt(0, 0)->IsGone());
    }
  }
  // The player's swap ends the opening.
  TBoardModel board(m_tables);
  ASSERT_TRUE(board.BuildBoard(level));
  TRecorder recorder(board);
  recorder.Run({Ms(16), Swap({0, 0}, {1, 0}), Ms(32)});
  EXPECT_FALSE(board.IsOpening());
}

TEST_F(BoardCycleTest, ARunOfFiveLeavesABonus) {
  auto board = FixtureBoard("run5.txt");
  TRecorder recorder(*board);
  recorder.Run({Message("freeze-on"), Swap({2, 0}, {2, 1}), Ms(300)});
  EXPECT_EQ(recorder.Events("sound BONUSMATCH").size(), 1u);
  EXPECT_EQ(recorder.Events("message score-bonus").size(), 1u);
  EXPECT_TRUE(board->TokenAt(2, 0)->IsBonus());
  EXPECT_FALSE(board->TokenAt(2, 0)->IsGone());
  EXPECT_TRUE(board->TokenAt(0, 0)->IsGone());
  EXPECT_TRUE(board->TokenAt(4, 0)->IsGone());
  // Two runs of five landing in one step: the sound and "score-bonus" once.
  auto two = Board(std::string(kHeader) + "AAAAA\nBBBBB\n");
  TRecorder twice(*two);
  twice.Run({Message("freeze-on")});
  for (int32_t x = 0; x < 5; ++x) {
    two->TokenAt(x, 0)->SetNextState(kTokenLanded);
    two->TokenAt(x, 1)->SetNextState(kTokenLanded);
  }
  twice.Run({Ms(32)});
  EXPECT_EQ(twice.Events("sound BONUSMATCH").size(), 1u);
  EXPECT_EQ(twice.Events("message score-bonus").size(), 1u);
  // Each run's middle token stays as a bonus (and may have started to fall).
  const auto& tokens = two->Tokens();
  EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(), [](const auto& t) { return t->IsBonus(); }), 2);
  // Relaxed play keeps no bonus token but still plays the sound.
  auto relaxed = Board(std::string(kHeader) + "AAAAA\n", true);
  TRecorder calm(*relaxed);
  calm.Run({Message("freeze-on")});
  for (int32_t x = 0; x < 5; ++x) relaxed->TokenAt(x, 0)->SetNextState(kTokenLanded);
  calm.Run({Ms(32)});
  EXPECT_EQ(calm.Events("sound BONUSMATCH").size(), 1u);
  EXPECT_FALSE(relaxed->TokenAt(2, 0)->IsBonus());
}

TEST_F(BoardCycleTest, AnUnclaimedBonusExpiresOnce) {
  auto board = Board(std::string(kHeader) + "AB+C\n");
  TRecorder recorder(*board);
  recorder.Run({Message("freeze-on"), Ms(4990)});
  EXPECT_TRUE(board->TokenAt(1, 0)->IsBonus());
  recorder.Run({Ms(64)});
  EXPECT_FALSE(board->TokenAt(1, 0)->IsBonus());
  EXPECT_TRUE(board->TokenAt(1, 0)->IsGone());
  EXPECT_EQ(recorder.Events("message event-missed-bonus").size(), 1u);
  EXPECT_EQ(recorder.Events("sound MISSED-BONUS").size(), 1u);
}

TEST_F(BoardCycleTest, AFrozenTokenInARunThawsAndLandsAgain) {
  auto board = FixtureBoard("thaw.txt");
  TRecorder recorder(*board);
  recorder.Run({Message("freeze-on"), Swap({2, 1}, {2, 0}), Ms(600)});
  EXPECT_EQ(recorder.Events("sound FROZEN-REMOVE").size(), 1u);
  EXPECT_EQ(recorder.Events("tip firstfrozenthaw").size(), 1u);
  EXPECT_FALSE(board->TokenAt(1, 1)->IsFrozen());
  EXPECT_FALSE(board->TokenAt(1, 1)->IsGone());
  EXPECT_EQ(board->TokenAt(1, 1)->GetKind(), Kind("chemical"));
  EXPECT_EQ(board->GetStatus() & 1, 0);
}

TEST_F(BoardCycleTest, TheSlideInEndsOnceAndAnEmptyOneAtOnce) {
  for (const int32_t entryTime : {3000, 0, -5}) {
    BoardSpeeds().entryTime = entryTime;
    auto board = FixtureBoard("swap3.txt");
    TRecorder recorder(*board);
    recorder.Run({Message("freeze-on"), Message("gb-entry-animation"), Ms(entryTime > 0 ? 2992 : 16)});
    EXPECT_EQ(recorder.Events("message gs-gameboard-entered").size(), entryTime > 0 ? 0u : 1u) << entryTime;
    recorder.Run({Ms(160)});
    EXPECT_EQ(recorder.Events("message gs-gameboard-entered").size(), 1u) << entryTime;
    EXPECT_EQ(board->EntryTimeLeft(), 0);
  }
}

// The level reader refuses a board outside the window; a board given one
// anyway (a tool, a test) still slides in from the right edge to its home
// without overflowing on the way.
TEST_F(BoardCycleTest, ABoardFarOffSlidesHomeWithoutOverflow) {
  BoardSpeeds().entryTime = 3000;
  TLevelDefinition level;
  level.name = "far";
  level.x = -2147483000;
  level.blocksize = 50;
  for (const char* kind : {"chemical", "monster", "mechanical", "coins"}) {
    level.tokenNames.push_back(kind);
    level.tokenOdds.push_back(1);
  }
  for (int32_t x = 0; x < 4; ++x) {
    for (int32_t y = 0; y < 4; ++y) level.cells[x][y] = kCellExists;
  }
  auto board = std::make_unique<TBoardModel>(m_tables);
  board->SeedPicker(5);
  ASSERT_TRUE(board->BuildBoard(level));
  TRecorder recorder(*board);
  recorder.Run({Message("freeze-on"), Message("gb-entry-animation"), Ms(1504), Ms(1600)});
  // Left all the way, a step at a time, from near the right edge.
  ASSERT_GE(recorder.moves.size(), 3u);
  EXPECT_LE(recorder.moves.front().x, 800);
  EXPECT_GT(recorder.moves.front().x, -100000000);
  for (size_t i = 1; i < recorder.moves.size(); ++i) {
    EXPECT_LT(recorder.moves[i].x, recorder.moves[i - 1].x) << i;
  }
  EXPECT_EQ(recorder.moves.back().x, level.x) << "home";
}

TEST_F(BoardCycleTest, AStoppedBoardCountsThePauseOnItsFirstStep) {
  auto board = FixtureBoard("refused.txt");
  TRecorder recorder(*board);
  recorder.Run({Message("gb-stop", 1), Swap({0, 0}, {1, 0}), Ms(1000)});
  EXPECT_EQ(board->GetSelectionState(), kSelectNone);
  EXPECT_TRUE(recorder.Events("sound").empty());
  // Released, the swap goes out and the first step's elapsed time covers
  // the whole pause, so the leg ends at once.
  recorder.Run({Message("gb-stop", 0), Ms(32)});
  EXPECT_EQ(recorder.Events("sound SWAPTOKENS-NOMATCH").size(), 1u);
}

TEST_F(BoardCycleTest, ShuffleKeepsEveryTokenOnce) {
  auto board = FixtureBoard("timebombs.txt");
  std::multiset<const TGameToken*> before;
  std::multiset<int32_t> kinds;
  for (int32_t x = 0; x < 4; ++x) {
    for (int32_t y = 0; y < 3; ++y) {
      before.insert(board->TokenAt(x, y));
      kinds.insert(board->TokenAt(x, y)->GetKind());
    }
  }
  EXPECT_TRUE(board->HandleMessage("shuffle", 0, TString()));
  std::multiset<const TGameToken*> after;
  std::multiset<int32_t> afterKinds;
  for (int32_t x = 0; x < 4; ++x) {
    for (int32_t y = 0; y < 3; ++y) {
      after.insert(board->TokenAt(x, y));
      afterKinds.insert(board->TokenAt(x, y)->GetKind());
      EXPECT_EQ(board->TokenAt(x, y)->GetState(), -1);  // landed next
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(afterKinds, kinds);
}

TEST_F(BoardCycleTest, AnswersInsideTheStepChangeNothingItWalks) {
  auto board = FixtureBoard("run5.txt");
  TRecorder recorder(*board);
  recorder.answer = [&](const std::string& text) {
    if (text == "score-part") {
      board->HandleMessage("set-hint", 2, TString());
      board->HandleMessage("gb-game-over", 1, TString());
    }
    if (text == "add-sparkle") board->HandleMessage("gb-stop", 0, TString());
  };
  recorder.Run({Swap({2, 0}, {2, 1}), Ms(2000)});
  EXPECT_FALSE(recorder.Events("message score-part").empty());
  EXPECT_TRUE(board->IsGameOver());
}

// Every token sits in exactly one slot and a gone token never shows.
void ExpectSound(const TBoardModel& board, int step) {
  std::set<const TGameToken*> seen;
  for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
    for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
      const TGameToken* token = board.TokenAt(x, y);
      if (!token) continue;
      ASSERT_TRUE(seen.insert(token).second) << "step " << step << " slot " << x << "," << y;
      if (token->IsGone() && !token->IsBonus()) {
        ASSERT_FALSE(token->GetSprite()->IsVisible()) << "step " << step << " slot " << x << "," << y;
      }
    }
  }
  ASSERT_EQ(seen.size(), board.Tokens().size()) << "step " << step;
}

TEST_F(BoardCycleTest, SoakOfRandomSwapsOnTheAuthoredLevels) {
  WriteAsset("data/leveldata.xml", ReadText(std::string(RE50_ASSETS_DIR) + "/data/leveldata.xml"));
  const TLevelTable* levels = TLevelTable::Create("data/leveldata.xml");
  ASSERT_NE(levels, nullptr);
  const std::vector<TString> names = levels->LevelNames();
  ASSERT_FALSE(names.empty());
  constexpr int kSteps = 3000;
  const int perLevel = kSteps / static_cast<int>(names.size());
  for (const TString& name : names) {
    const std::unique_ptr<TLevelDefinition> level = levels->GetLevel(name);
    ASSERT_TRUE(level);
    TBoardModel board(m_tables);
    board.SeedPicker(11);
    ASSERT_TRUE(board.BuildBoard(*level));
    TBoardEvents quiet;
    board.SetEvents(&quiet);
    uint32_t now = 1000;
    for (int step = 0; step < perLevel; ++step) {
      if (step % 8 == 0) {
        const TSlot a{std::rand() % TBoardModel::kSize, std::rand() % TBoardModel::kSize};
        const TSlot b = std::rand() % 2 ? TSlot{a.x + 1, a.y} : TSlot{a.x, a.y + 1};
        if (board.TokenAt(a) && board.TokenAt(b)) {
          board.SetSelectedSlots(a, b);
          board.SetNextSelectionState(kSelectSwap);
        }
      }
      if (step % 500 == 250) board.HandleMessage("shuffle", 0, TString());
      board.Step(now);
      now += 16;
      ExpectSound(board, step);
      if (HasFatalFailure()) return;
    }
  }
}

// Two swaps make a run: three chemicals over a coloured tile at (1, 0), or
// three coins (more points) in row 2. The coloured tile comes first; without
// it, the points decide.
TEST_F(BoardCycleTest, TheGreedyPlayerTakesColouredTilesFirstThenPoints) {
  const std::string grid =
      "A A B C D\n"
      "C D A B C\n"
      "D D C D A\n"
      "B C B A B\n";
  const std::string header = "A=chemical B=monster C=mechanical D=coins\n";
  struct Case {
    std::string text;
    TSlot first;
    TSlot second;
  };
  std::string coloured = grid;
  coloured.replace(2, 1, "A*");
  for (const Case& c : {Case{header + coloured, {2, 0}, {2, 1}}, Case{header + grid, {2, 2}, {3, 2}}}) {
    const auto board = Board(c.text);
    board->Step(1000);
    TGreedyPlayer player(*board, 0);
    TSlot first;
    TSlot second;
    ASSERT_TRUE(player.ChooseSwap(first, second)) << c.text;
    EXPECT_EQ(first.x, c.first.x) << c.text;
    EXPECT_EQ(first.y, c.first.y) << c.text;
    EXPECT_EQ(second.x, c.second.x) << c.text;
    EXPECT_EQ(second.y, c.second.y) << c.text;
  }
}

// Played to the end on the hand-moved clock: the coloured row is cleared
// well within a minute and the matched components are tallied as the level
// screen keeps them; a board of one slot can never be won.
TEST_F(BoardCycleTest, TheGreedyPlayerWinsWhatCanBeWonAndTalliesComponents) {
  const auto board = Board(
      "A=chemical B=monster C=mechanical D=coins\n"
      "A* A* B* C* D*\n"
      "C  D  A  B  C\n"
      "D  D  C  D  A\n"
      "B  C  B  A  B\n");
  TGreedyPlayer player(*board, 500);
  const TPlayResult won = player.Play(60000);
  EXPECT_TRUE(won.won);
  EXPECT_EQ(won.colouredLeft, 0);
  EXPECT_LT(won.ms, 60000u);
  EXPECT_GT(won.moves, 0);
  int32_t tally = 0;
  for (const int32_t points : won.tally) tally += points;
  EXPECT_GE(tally, 30) << "at least one run of three components";

  const auto single = Board("A=chemical B=monster C=mechanical\nA*\n");
  TGreedyPlayer stuck(*single, 500);
  const TPlayResult lost = stuck.Play(5000);
  EXPECT_FALSE(lost.won);
  EXPECT_EQ(lost.colouredLeft, 1);
  EXPECT_EQ(lost.moves, 0);
  EXPECT_GT(lost.shuffles, 0) << "a board without a move is shuffled, as the level screen does";
  EXPECT_GE(lost.ms, 5000u);
}

// A frozen brick holds the bottom row's run apart: no swap can move it, and
// struck by a hammer it lets the chemical above fall into the gap, which
// clears the whole coloured row.
const char* const kHammerBoard =
    "A=chemical B=monster C=mechanical D=coins E=brick\n"
    "B B C B\n"
    "C D B C\n"
    "D C A D\n"
    "A* A* e* A*\n";

// The inventory as the level screen fills it, with each slot's charge.
TUpgradeCharges Inventory(const TBoardTables& tables, const std::vector<TString>& ids,
                          const std::vector<int32_t>& charges) {
  TUpgradeCharges inventory;
  inventory.Fill(ids, tables.upgrades, tables.relaxed);
  for (size_t slot = 0; slot < charges.size(); ++slot) inventory.SetCharge(static_cast<int32_t>(slot), charges[slot]);
  return inventory;
}

// A full upgrade is used where it clears more coloured tiles than the best
// swap; one charge short, or outranked, it waits. Untargeted ones go at once
// when they help.
TEST_F(BoardCycleTest, TheGreedyChoiceUsesAFullUpgradeOnlyWhereItClearsMore) {
  struct Case {
    const char* name;
    const char* board;
    bool relaxed;
    std::vector<TString> slots;
    std::vector<int32_t> charges;
    TGreedyChoice::TKind kind;
    const char* upgrade;  // kUpgrade: the id chosen
    TSlot first;          // kUpgrade: the slot clicked, when it matters
  };
  const std::string single = "A=chemical B=monster\nA*\n";
  // Only the claw's swap over a distance lines up the chemicals.
  const std::string clawBoard =
      "A=chemical B=monster C=mechanical D=coins\n"
      "A* A* B C\n"
      "C  D  C A\n";
  const Case cases[] = {
      {"full hammer", kHammerBoard, false, {"clock", "hammer"}, {0, 1000}, TGreedyChoice::kUpgrade, "hammer", {2, 3}},
      {"hammer one short", kHammerBoard, false, {"clock", "hammer"}, {0, 999}, TGreedyChoice::kSwap, "", {}},
      {"full claw", clawBoard.c_str(), false, {"claw"}, {1000}, TGreedyChoice::kUpgrade, "claw", {2, 0}},
      {"full clock", single.c_str(), false, {"hammer", "clock"}, {0, 1000}, TGreedyChoice::kUpgrade, "clock", {0, 0}},
      {"clock not full", single.c_str(), false, {"clock"}, {975}, TGreedyChoice::kNoMove, "", {}},
      {"freeze ray", single.c_str(), false, {"freezeray"}, {1000}, TGreedyChoice::kUpgrade, "freezeray", {0, 0}},
      // Relaxed, the level clock stands still: nothing to hold.
      {"relaxed freeze ray", single.c_str(), true, {"freezeray"}, {1000}, TGreedyChoice::kNoMove, "", {}},
      // Struck alone, the chemical clears nothing: no swap either.
      {"hammer on one slot", single.c_str(), false, {"hammer"}, {1000}, TGreedyChoice::kNoMove, "", {}},
  };
  for (const Case& c : cases) {
    const auto board = Board(c.board, c.relaxed);
    board->Step(1000);
    const std::string before = Grid(*board);
    const TUpgradeCharges inventory = Inventory(board->Tables(), c.slots, c.charges);
    const TGreedyChoice choice = ChooseMove(*board, inventory);
    EXPECT_EQ(choice.kind, c.kind) << c.name;
    EXPECT_EQ(Grid(*board), before) << c.name << ": the choice changes nothing";
    if (c.kind == TGreedyChoice::kSwap) {
      EXPECT_EQ(choice.coloured, 0) << c.name;
    }
    if (c.kind != TGreedyChoice::kUpgrade) continue;
    EXPECT_EQ(choice.upgradeId.CStr(), std::string(c.upgrade)) << c.name;
    EXPECT_EQ(choice.upgradeSlot, inventory.SlotOf(c.upgrade)) << c.name;
    EXPECT_EQ(choice.first, c.first) << c.name;
    if (choice.upgradeId == TString("claw")) {
      EXPECT_EQ(choice.second, (TSlot{3, 1})) << c.name;
    }
  }
  const auto board = Board(kHammerBoard);
  board->Step(1000);
  const TGreedyChoice hammer = ChooseMove(*board, Inventory(board->Tables(), {"hammer"}, {1000}));
  EXPECT_EQ(hammer.coloured, 4) << "the whole coloured row, once the chemical has fallen";
  TBoardModel unbuilt(m_tables);
  EXPECT_EQ(ChooseMove(unbuilt, Inventory(m_tables, {"hammer"}, {1000})).kind, TGreedyChoice::kNoMove);
}

// The copy the choice tries its moves on: every slot's kind, ice, bonus and
// colour, the holes, and the picker's next draws.
TEST_F(BoardCycleTest, ABoardCopyIsTheBoardAndDrawsAsItWould) {
  const auto board = Board(
      "A=chemical B=monster C=mechanical E=brick\n"
      "A* b  # C+\n"
      "e* .  B A*\n");
  board->SetFlag(kBoardFrozen, true);
  TBoardModel copy(m_tables);
  ASSERT_TRUE(CopyBoard(*board, copy));
  EXPECT_EQ(Grid(copy), Grid(*board));
  EXPECT_TRUE(copy.IsFrozen());
  EXPECT_EQ(copy.SlotToScreen(3, 1), board->SlotToScreen(3, 1));
  for (int draw = 0; draw < 20; ++draw) EXPECT_EQ(copy.Picker().Pick(), board->Picker().Pick()) << draw;
}

// Played out: a full hammer wins the board no swap can win, a full claw
// swaps over a distance (two clicks, a step between); each is used once and
// spent. One charge short neither fires, and the hammer's board is lost.
TEST_F(BoardCycleTest, TheGreedyPlayerFiresAFullUpgradeThroughTheBoard) {
  struct Case {
    std::string board;
    const char* upgrade;
  };
  const Case cases[] = {
      {kHammerBoard, "hammer"},
      {"A=chemical B=monster C=mechanical D=coins\n"
       "A* A* B C\n"
       "C  D  C A\n",
       "claw"},
  };
  for (const Case& c : cases) {
    for (const int32_t charge : {1000, 999}) {
      const auto board = Board(c.board);
      TGreedyPlayer player(*board, 500);
      player.Charges() = Inventory(board->Tables(), {c.upgrade}, {charge});
      const TPlayResult result = player.Play(20000);
      const bool full = charge == 1000;
      if (full || std::string(c.upgrade) == "hammer") {
        EXPECT_EQ(result.won, full) << c.upgrade << " " << charge;
      }
      EXPECT_EQ(result.UpgradesUsed(), full ? 1 : 0) << c.upgrade << " " << charge;
      EXPECT_EQ(result.upgradesUsed.count(c.upgrade), full ? 1u : 0u) << c.upgrade << " " << charge;
      EXPECT_EQ(player.Charges().Charge(0), full ? 0 : 999) << c.upgrade << " " << charge;
      EXPECT_TRUE(board->ArmedUpgrade().IsEmpty()) << c.upgrade << " " << charge;
    }
  }
}

// A full clock goes at once and its seconds count: a board that cannot be
// won runs 15 s past its time. The freeze ray holds the clock as long.
TEST_F(BoardCycleTest, TheGreedyPlayerUsesAFullClockOrFreezeAtOnce) {
  struct Case {
    const char* upgrade;
    uint32_t extraMs;
  };
  for (const Case& c : {Case{"clock", 15000}, Case{"freezeray", 8000}}) {
    const auto board = Board("A=chemical B=monster\nA*\n");
    TGreedyPlayer player(*board, 500);
    player.Charges() = Inventory(board->Tables(), {c.upgrade}, {1000});
    const TPlayResult result = player.Play(5000);
    EXPECT_FALSE(result.won) << c.upgrade;
    EXPECT_EQ(result.upgradesUsed.count(c.upgrade), 1u) << c.upgrade;
    EXPECT_EQ(result.UpgradesUsed(), 1) << c.upgrade << ": spent, so used once";
    EXPECT_GE(result.ms, 5000u + c.extraMs) << c.upgrade;
    EXPECT_LT(result.ms, 5000u + c.extraMs + 1000u) << c.upgrade;
    EXPECT_FALSE(board->IsFrozen()) << c.upgrade << ": the freeze ended";
  }
}

// Matched charge tokens charge the slots of their charge type, by their
// points, as the level screen charges them.
TEST_F(BoardCycleTest, TheGreedyPlayerChargesItsSlotsAsTheLevelScreenDoes) {
  const auto board = Board(
      "A=chemical B=monster H=hammercharge\n"
      "H* H* B H\n"
      "A  B  A B\n");
  TGreedyPlayer player(*board, 500);
  player.Charges() = Inventory(board->Tables(), {"clock", "hammer"}, {});
  const TPlayResult result = player.Play(3000);
  EXPECT_TRUE(result.won);
  EXPECT_EQ(player.Charges().Charge(0), 0) << "the clock has another charge type";
  EXPECT_GE(player.Charges().Charge(1), 75) << "three hammer charges of 25";
  EXPECT_EQ(player.Charges().Charge(1) % 25, 0);
}

}  // namespace
}  // namespace RE50
