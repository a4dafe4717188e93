/*
 * Drives the boardsim tool as a child process and checks its exit code and printed text. It also
 * parses grids in process with LoadBoardFixture into a TBoardModel. SetUp copies the shipped token
 * table into the GameDataTest asset area, so every board built here uses real token kinds. The
 * play tests instead write their own level, upgrade and plan files and point --assets at
 * Path("assets"). Output is matched by substring, so the tests depend on the exact wording of the
 * tool's lines.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/board/board_model.h"
#include "game/data/token_table.h"
#include "tests/board/board_test_support.h"
#include "tests/board/boardsim_runner.h"
#include "tests/game_data/game_data_fixture.h"
#include "tools/boardsim/board_fixture.h"

namespace RE50 {
namespace {

using TRun = TBoardSimRun;

TRun RunBoardSim(const std::string& arguments) {
  // The tool path and assets folder are single-quoted so spaces survive the shell. The arguments
  // are appended unquoted so callers can add redirections such as "2>&1"; without one, standard
  // error is not captured.
  return RunCommand(std::string("'") + RE50_BOARDSIM + "' --assets '" + RE50_ASSETS_DIR + "' " + arguments);
}

std::string ReadText(const std::string& path) {
  // Opening is not checked, so a missing file gives an empty string rather than an error.
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class BoardSimTest : public GameDataTest {
 protected:
  void SetUp() override {
    // TTokenTable::Load takes the relative path "data/tokens.xml", so the shipped file must first
    // be written into the test's own asset folder.
    GameDataTest::SetUp();
    WriteAsset("data/tokens.xml", ReadText(std::string(RE50_ASSETS_DIR) + "/data/tokens.xml"));
    m_tables.tokens = TTokenTable::Load("data/tokens.xml");
    // The fixture test below expects kind 4, so at least five kinds must have loaded.
    ASSERT_GT(m_tables.tokens->Size(), 4);
  }
  // Every TBoardModel in these tests is built from this set of tables.
  TBoardTables m_tables;
};

TEST_F(BoardSimTest, AFixtureReadsAsDrawnAndDumpsTheSame) {
  // The first line maps letters to token kind names; each later line is a grid row. In row 0, "B*"
  // is a coloured B and lowercase "a" is a frozen A (kind 0). In row 1, "#" has no slot, "." holds
  // a gone token, "D+" is a bonus D, and E reads as kind 4. That gives seven slots: four in row 0
  // and three in row 1.
  const std::string text =
      "A=chemical B=monster C=mechanical D=coins E=wildcard F=brick G=timebomb H=hammercharge I=clockcharge "
      "J=bombcharge K=freezecharge\n"
      "A B*a C\n"
      "# . D+E\n";
  TBoardModel board(m_tables);
  std::string error;
  ASSERT_TRUE(LoadBoardFixture(text, board, error)) << error;
  EXPECT_EQ(board.SlotCount(), 7);
  EXPECT_EQ(board.TokenAt(1, 0)->GetKind(), 1);
  EXPECT_TRUE(board.IsColored(1, 0));
  EXPECT_TRUE(board.TokenAt(2, 0)->IsFrozen());
  EXPECT_EQ(board.TokenAt(2, 0)->GetKind(), 0);
  EXPECT_EQ(board.TokenAt(0, 1), nullptr);
  EXPECT_TRUE(board.TokenAt(1, 1)->IsGone());
  EXPECT_TRUE(board.TokenAt(2, 1)->IsBonus());
  EXPECT_EQ(board.TokenAt(3, 1)->GetKind(), 4);
  const std::string dump = board.Dump().CStr();
  // The dump pads each row with "#" past the fixture's last column, and follows a legend line,
  // hence the leading newline.
  EXPECT_NE(dump.find("\nA B*a C # # #"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n# . D+E # #"), std::string::npos) << dump;
  TBoardModel again(m_tables);
  // A round trip: loading the dump and dumping again must reproduce the same text exactly.
  ASSERT_TRUE(LoadBoardFixture(dump, again, error)) << error;
  EXPECT_EQ(std::string(again.Dump().CStr()), dump);
}

TEST_F(BoardSimTest, BrokenFixturesAreRefusedWithAReason) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"A=chemical\nA Z\n", "unknown cell 'Z'"},
      {"A=nosuch\nA\n", "no token kind 'nosuch'"},
      {"chemical\nA\n", "not LETTER=name"},
      {"A=chemical\n*A\n", "without a slot"},
      {"A=chemical\n#*\n", "without a slot"},
      {"A=chemical\nAAAAAAAAAAAAAAAA\n", "more than 15 columns"},
      {"A=chemical\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\n", "more than 15 rows"},
  };
  // Each broken fixture must fail, and its error text must contain the expected reason. A marker
  // with no cell before it, or after "#", has no slot to apply to. Sixteen letters or sixteen rows
  // each exceed the limit of 15.
  for (const auto& c : cases) {
    TBoardModel board(m_tables);
    std::string error;
    EXPECT_FALSE(LoadBoardFixture(c.text, board, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(BoardSimTest, TheFirstLevelPrintsOneBoardPerSeedWithoutALine) {
  // The same seed must print the same board and a different seed a different one. Everything after
  // the first output line is then read back as a fixture.
  const TRun first = RunBoardSim("--level lair1 --seed 7 --dump");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(RunBoardSim("--level lair1 --seed 7 --dump").output, first.output);
  EXPECT_NE(RunBoardSim("--level lair1 --seed 8 --dump").output, first.output);
  const std::string grid = first.output.substr(first.output.find('\n') + 1);
  TBoardModel board(m_tables);
  std::string error;
  ASSERT_TRUE(LoadBoardFixture(grid, board, error)) << error << "\n" << grid;
  EXPECT_EQ(board.SlotCount(), 64);
  // A freshly dealt board on this level has 64 slots and no ready line of three.
  EXPECT_FALSE(HasLineOfThree(board, *m_tables.tokens)) << grid;
}

TEST_F(BoardSimTest, BadRequestsFailWithAMessage) {
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--level nosuch", 1, "no level 'nosuch'"},
      {"--fixture /nonexistent/grid.txt", 1, "cannot read"},
      {"--level lair1 --seed x7", 2, "--seed wants a number"},
      {"", 2, "usage:"},
      {"--level lair1 --swap 1,1", 2, "--swap wants two slots"},
      {"--level lair1 --swap 1,1:15,0", 2, "--swap wants two slots"},
      {"--level lair1 --ms -16", 2, "--ms wants a number"},
      {"--level lair1 --message =3", 2, "--message wants NAME"},
      {"--level lair1 --message shuffle=x", 2, "--message wants NAME"},
      {"--level lair1 --click 15,2", 2, "--click wants a slot"},
      {"--level lair1 --click 3", 2, "--click wants a slot"},
      {"--level lair1 --arm ''", 2, "--arm wants an upgrade id"},
      {"--level lair1 --fixture x.txt", 2, "usage:"},
  };
  // Exit code 1 marks requests that parse but cannot be met (an unknown level, an unreadable
  // file). Code 2 marks malformed arguments or a bad combination, such as --level together with
  // --fixture. The "2>&1" lets the message printed on standard error be searched.
  for (const auto& c : cases) {
    const TRun run = RunBoardSim(std::string(c.arguments) + " 2>&1");
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST_F(BoardSimTest, ASwapIntoARunOfFivePlaysOutAndLeavesABonus) {
  // The run5 fixture plays the swap of slots (2,0) and (2,1) for 2000 ms, then dumps the board.
  // The expected lines cover the swap sound, the part and bonus scores, a sparkle and the bonus
  // match sound.
  const TRun run =
      RunBoardSim(std::string("--fixture '") + RE50_BOARDS_DIR + "/run5.txt' --swap 2,0:2,1 --ms 2000 --dump");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* line : {"    16 sound SWAPTOKENS", "message score-part 0 20", "message score-bonus 0 0",
                           "message add-sparkle 0 0 at 50,0", "sound BONUSMATCH"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  // After the play, one row begins with two C tokens and a bonus A.
  EXPECT_NE(run.output.find("\nC C A+"), std::string::npos) << run.output;
  // Messages the board keeps print nothing; those it passes on print.
  const TRun messages = RunBoardSim(std::string("--fixture '") + RE50_BOARDS_DIR +
                                    "/run5.txt' --message freeze-on --message freeze-off --message gb-stop=1");
  // freeze-on reaches the output; freeze-off and gb-stop=1 print nothing.
  EXPECT_NE(messages.output.find("message freeze-on 0 0"), std::string::npos) << messages.output;
  EXPECT_EQ(messages.output.find("freeze-off"), std::string::npos) << messages.output;
  EXPECT_EQ(messages.output.find("gb-stop"), std::string::npos) << messages.output;
}

// The greedy player over written levels: one it wins on every seed, one of
// a single slot it cannot win; a plan whose part two rounds pay and one
// whose part they do not.
TEST_F(BoardSimTest, PlayReportsEachSeedLostLevelsAndUnpaidPlans) {
  // An empty upgrade list, so play runs without any upgrades.
  WriteAsset("data/upgradedata.xml", "<upgrades/>");
  const std::string kinds =
      "<tokens><token name=\"chemical\" odds=\"30\"/><token name=\"monster\" odds=\"30\"/>"
      "<token name=\"mechanical\" odds=\"30\"/><token name=\"coins\" odds=\"30\"/></tokens>";
  // "easy" is a 6 x 6 level with four kinds. "hopeless" has a single slot and 3 seconds, so no
  // line of three can ever form and every seed is lost at its time limit with no moves.
  WriteAsset("data/leveldata.xml",
             "<levels><level name=\"easy\" gridw=\"6\" gridh=\"6\" blocksize=\"50\" time=\"120\" "
             "mask=\"1,1,1,1,1,1,1,1,3,3,1,1\">" + kinds + "</level>"
             "<level name=\"hopeless\" gridw=\"1\" gridh=\"1\" blocksize=\"50\" time=\"3\" mask=\"3\">" + kinds +
             "</level></levels>");
  // Plan "cheap" costs 1 chemical, which the easy level pays. Plan "dear" costs 100000 coins,
  // which two rounds do not.
  WriteAsset("data/plandata.xml",
             "<plans><plan id=\"cheap\"><levels><level>easy</level></levels><parts><part id=\"a\"><costs>"
             "<cost type=\"chemical\" value=\"1\"/></costs></part></parts></plan>"
             "<plan id=\"dear\"><levels><level>easy</level></levels><parts><part id=\"b\"><costs>"
             "<cost type=\"coins\" value=\"100000\"/></costs></part></parts></plan></plans>");
  const std::string assets = "--assets '" + Path("assets") + "' ";
  const TRun run = RunCommand(std::string("'") + RE50_BOARDSIM + "' " + assets + "--play --seeds 2");
  // Exit code 1 because a level and a plan failed, even though the easy level won both seeds.
  EXPECT_EQ(run.status, 1) << run.output;
  for (const char* line : {"level easy seed 1: won at ", "level easy seed 2: won at ", "level easy: won 2 of 2",
                           "level hopeless seed 1: lost at 3.0 of 3 s, 0 moves", "level hopeless: won 0 of 2",
                           "FAILED: level hopeless: the greedy player won no seed", "plan cheap: parts cost chemical 1",
                           "FAILED: plan dear: its parts are not paid within 2 rounds of its levels", "play failed"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  // The cheap plan is reported but must not be marked as failed.
  EXPECT_EQ(run.output.find("FAILED: plan cheap"), std::string::npos) << run.output;

  // One level alone: no plan is judged by it.
  const TRun single = RunCommand(std::string("'") + RE50_BOARDSIM + "' " + assets + "--play --level easy --seeds 1");
  // With --level, plans are not judged, nothing fails, and the run ends with "play ok" and exit
  // code 0.
  EXPECT_EQ(single.status, 0) << single.output;
  EXPECT_EQ(single.output.find("plan "), std::string::npos) << single.output;
  EXPECT_NE(single.output.find("play ok"), std::string::npos) << single.output;

  // Zero seeds, a non-numeric --think, and --play combined with --fixture or --window are all
  // argument errors (exit code 2). Standard error is discarded because only the code is checked.
  for (const char* wrong : {"--play --seeds 0", "--play --think x", "--play --fixture grid.txt", "--play --window"}) {
    EXPECT_EQ(RunCommand(std::string("'") + RE50_BOARDSIM + "' " + assets + wrong + " 2>/dev/null").status, 2)
        << wrong;
  }
}

// A level whose slots fill with one match: its clock is used as soon as it
// is full, through the level's own upgrade list and charge tokens, and the
// report counts it.
TEST_F(BoardSimTest, PlayUsesAFullUpgradeAndReportsIt) {
  // One charge token, clockcharge, belongs to the clock upgrade, which the upgrade file gives var1
  // 15.
  WriteAsset("data/tokens.xml",
             "<tokens><token name=\"chemical\" type=\"component\" component=\"chemical\" points=\"10\"/>"
             "<token name=\"monster\" type=\"component\" component=\"monster\" points=\"10\"/>"
             "<token name=\"coins\" type=\"component\" component=\"coins\" points=\"15\"/>"
             "<token name=\"clockcharge\" type=\"charge\" chargetype=\"clock\" chargepoints=\"1000\" points=\"5\"/>"
             "</tokens>");
  WriteAsset("data/upgradedata.xml", "<upgrades><upgrade id=\"clock\" var1=\"15\"/></upgrades>");
  // All 36 mask entries are the same value, and the level turns on its upgrade list, dealing
  // clockcharge at odds 40 alongside three kinds at 30 each.
  WriteAsset("data/leveldata.xml",
             "<levels><level name=\"charged\" gridw=\"6\" gridh=\"6\" blocksize=\"50\" time=\"120\" "
             "mask=\"3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3\">"
             "<upgrades active=\"1\"><upgrade name=\"clock\" token=\"clockcharge\" odds=\"40\"/></upgrades>"
             "<tokens><token name=\"chemical\" odds=\"30\"/><token name=\"monster\" odds=\"30\"/>"
             "<token name=\"coins\" odds=\"30\"/></tokens></level></levels>");
  // No plans, so nothing but the levels can fail and the exit code is expected to be 0.
  WriteAsset("data/plandata.xml", "<plans/>");
  const std::string assets = "--assets '" + Path("assets") + "' ";
  const TRun run = RunCommand(std::string("'") + RE50_BOARDSIM + "' " + assets + "--play --seeds 2");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* line : {"level charged seed 1: won at ", "upgrades used (clock ", "level charged: won 2 of 2"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  const size_t total = run.output.find("\nupgrades used ");
  ASSERT_NE(total, std::string::npos) << run.output;
  // Skips the 15 characters of "\nupgrades used " (1 + 8 + 1 + 4 + 1) and reads the total that
  // follows, which must be above zero.
  EXPECT_GT(std::atoi(run.output.c_str() + total + 15), 0) << run.output;
  EXPECT_NE(run.output.find(" over 1 levels with upgrade slots"), std::string::npos) << run.output;
}

TEST_F(BoardSimTest, AnArmedBombClickedEmptiesItsBlockAndTheOverlayStartsIt) {
  // Actions alone play the first level.
  const TRun run = RunBoardSim("--arm bomb --click 5,5");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("click 5,5"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("message upgrade-trigger"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("'bomb'"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("sound UPGRADEDO-bomb"), std::string::npos) << run.output;
  // The shipped bomb reaches 1.5 slots: the 3 x 3 block around (5, 5) is
  // empty in the grid printed after the press.
  const size_t grid = run.output.find("\nA=");
  ASSERT_NE(grid, std::string::npos) << run.output;
  std::istringstream rows(run.output.substr(grid + 1));
  std::string row;
  std::getline(rows, row);
  for (int32_t y = 0; y <= 6 && std::getline(rows, row); ++y) {
    if (y < 4) continue;
    // Each cell takes two characters, so column x sits at index 2 * x. For example, x = 5 reads
    // index 10; columns 4 to 6 must all be "." (gone).
    for (int32_t x = 4; x <= 6; ++x) EXPECT_EQ(row.at(static_cast<size_t>(2 * x)), '.') << x << "," << y << "\n" << run.output;
  }

  // With --overlay, the armed bomb's effect start is printed as an overlay line.
  const TRun shown = RunBoardSim("--level lair1 --overlay --arm bomb --click 5,5");
  EXPECT_NE(shown.output.find("overlay ue-start bomb"), std::string::npos) << shown.output;
  // Within 600 ms of the run5 swap, the overlay prints a sparkle's path from its start point to
  // its end point.
  const TRun sparkles = RunBoardSim(std::string("--fixture '") + RE50_BOARDS_DIR +
                                    "/run5.txt' --overlay --swap 2,0:2,1 --ms 600");
  EXPECT_NE(sparkles.output.find("sparkle 0 from 50,0 to 0,0"), std::string::npos) << sparkles.output;
}

}  // namespace
}  // namespace RE50
