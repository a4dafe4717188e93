// boardsim's window over the staged assets (under Xvfb): a level's board is
// drawn with its tokens, ice, coloured tiles and holes and saved; a swap
// played in the window scores as it does headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/files/memory_file.h"
#include "core/image/image_codecs.h"
#include "tests/board/boardsim_runner.h"
#include "tests/support/file_bytes.h"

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

TEST(BoardSimWindowTest, TheFreezeRaySnowsOverTheBoardInTheWindow) {
  const std::string plain = (std::filesystem::temp_directory_path() / "boardsim_window_plain.png").string();
  const std::string snow = (std::filesystem::temp_directory_path() / "boardsim_window_snow.png").string();
  const std::string level = "--level lair2 --seed 3 --message gb-stop=0 ";
  ASSERT_EQ(RunBoardSim(level + "--overlay --screenshot '" + plain + "'").status, 0);
  const TRun run = RunBoardSim(level + "--overlay --arm freezeray --click 4,4 --screenshot '" + snow + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("message freeze-on"), std::string::npos) << run.output;
  // Snow flakes fall over the whole screen: left of the board, where the
  // level's picture is dark, many more pixels are near white.
  const auto whitePixels = [](const std::string& path) {
    const std::string bytes = ReadBytes(path);
    AddMemoryFile(path.c_str(), bytes.data(), bytes.size());
    TDecodedImage image;
    EXPECT_TRUE(LoadPng(path.c_str(), image)) << path;
    int count = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < std::min(image.width, 200u); ++x) {
        const uint32_t p = image.pixels[y * image.width + x];
        count += ((p >> 16) & 0xff) > 0xc0 && ((p >> 8) & 0xff) > 0xc0 && (p & 0xff) > 0xc0 ? 1 : 0;
      }
    }
    return count;
  };
  EXPECT_GT(whitePixels(snow), whitePixels(plain) + 500);
  std::filesystem::remove(plain);
  std::filesystem::remove(snow);
}

}  // namespace
}  // namespace RE50
