// boardsim's window over the staged assets (under Xvfb): a level's board is
// drawn with its tokens, ice, coloured tiles and holes and saved; a swap
// played in the window scores as it does headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/board/boardsim_runner.h"

namespace RE50 {
namespace {

using TRun = TBoardSimRun;

TRun RunBoardSim(const std::string& arguments) {
  // The GL driver keeps two small records whose stack cannot be walked past
  // the sanitizer's runtime, so the child's leak check is off; the headless
  // tests check the same board code for leaks in process.
  return RunCommand(std::string("timeout 120 env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" '") + RE50_BOARDSIM +
                    "' --assets '" + RE50_STAGED_ASSETS + "' " + arguments + " 2>&1");
}

TEST(BoardSimWindowTest, ALevelIsDrawnAndSaved) {
  const std::string shot = (std::filesystem::temp_directory_path() / "boardsim_window_test.png").string();
  std::filesystem::remove(shot);
  const TRun run = RunBoardSim("--level lair2 --seed 7 --screenshot '" + shot + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  // An empty frame compresses to a few kilobytes; tokens, ice and tiles
  // over the level's picture do not.
  EXPECT_GT(std::filesystem::file_size(shot), 60000u);
  std::filesystem::remove(shot);
}

TEST(BoardSimWindowTest, ASwapPlaysInTheWindow) {
  const std::string shot = (std::filesystem::temp_directory_path() / "boardsim_window_swap.png").string();
  const TRun run = RunBoardSim(std::string("--fixture '") + RE50_BOARDS_DIR +
                               "/run5.txt' --swap 2,0:2,1 --ms 600 --screenshot '" + shot + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("message score-bonus 0 0"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot));
  std::filesystem::remove(shot);
}

TEST(BoardSimWindowTest, AClickedBombAndTheSparklesOfAMatchShowOverTheBoard) {
  const std::string shot = (std::filesystem::temp_directory_path() / "boardsim_window_overlay.png").string();
  const TRun run = RunBoardSim(std::string("--fixture '") + RE50_BOARDS_DIR +
                               "/run5.txt' --overlay --swap 2,0:2,1 --ms 600 --arm bomb --click 3,3 --screenshot '" +
                               shot + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("message upgrade-trigger"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("message add-sparkle"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot));
  std::filesystem::remove(shot);
}

}  // namespace
}  // namespace RE50
