// The model viewer as a user runs it: it writes the sample rig with its
// texture and ramp, draws it toon-shaded and inked, and saves the frame; the
// COLLADA rig and its conversion by dae2l3d draw alike, and bend.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>

#include "core/image/image_codecs.h"

namespace RE50 {
namespace {

// Leak checking stays off in the child: llvmpipe's shader compiler keeps a
// few records whose allocation stack runs through its generated code, which
// no suppression can name.
int RunProgram(const char* program, const std::string& arguments, std::string& output) {
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(program) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, count);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunViewer(const std::string& arguments, std::string& output) {
  return RunProgram(MODEL_VIEWER_PATH, arguments, output);
}

// Each test runs in a scratch folder of its own, removed after.
class ModelViewerTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/re50_model_viewer_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    root = folder;
    saved = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  void TearDown() override {
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(root);
  }

  std::filesystem::path root;
  std::filesystem::path saved;
};

TEST_F(ModelViewerTool, TheSampleRigIsDrawnToonShadedAndInked) {
  std::string output;
  const int exitCode = RunViewer("--sample sample --screenshot shot.png --frames 30", output);
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_TRUE(std::filesystem::exists(root / "sample" / "rig.l3d"));
  EXPECT_TRUE(std::filesystem::exists(root / "sample" / "rig_texture.png"));
  EXPECT_TRUE(std::filesystem::exists(root / "sample" / "rig_ramp.png"));

  TDecodedImage shot;
  ASSERT_TRUE(LoadPng("::shot.png", shot));
  ASSERT_EQ(shot.width, 640u);
  // The ink is pure black; the background, and the darkest band of the
  // toon ramp over the orange texture, are not.
  int ink = 0;
  int toon = 0;
  for (uint32_t pixel : shot.pixels) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if (r == 0 && g == 0 && b == 0) ++ink;
    if (r > g && g > b && r > 0x30) ++toon;
  }
  EXPECT_GT(ink, 100);
  EXPECT_GT(toon, 5000);
}

// The straight rig, its left side: the ink band is three pixels wide and
// centred on the silhouette, so half of it lies over the surface, which it
// must not lose to the surface's own depth.
TEST_F(ModelViewerTool, TheInkBandIsWholeOverTheSurface) {
  std::string output;
  ASSERT_EQ(RunViewer("--sample sample --screenshot first.png --frames 1", output), 0) << output;
  ASSERT_EQ(RunViewer("sample/rig.l3d --time 0 --frames 3 --screenshot still.png", output), 0) << output;
  TDecodedImage shot;
  ASSERT_TRUE(LoadPng("::still.png", shot));
  ASSERT_EQ(shot.pixels.size(), 640u * 480u);
  auto at = [&](uint32_t x, uint32_t y) { return shot.pixels[y * 640u + x] & 0xFFFFFFu; };
  const uint32_t background = at(0, 0);
  auto leftEdge = [&](uint32_t y) {
    uint32_t x = 0;
    while (x < 640 && at(x, y) == background) ++x;
    return x;
  };
  int rows = 0;
  for (uint32_t y = 8; y + 8 < 480; y += 4) {
    const uint32_t x = leftEdge(y);
    if (x + 12 >= 640) continue;
    // Only rows along the tube's straight side, not its ends.
    if (leftEdge(y - 8) != x || leftEdge(y + 8) != x) continue;
    ++rows;
    uint32_t ink = 0;
    while (ink < 12 && at(x + ink, y) == 0) ++ink;
    EXPECT_GE(ink, 3u) << "row " << y << " at x " << x;
    EXPECT_LE(ink, 4u) << "row " << y << " at x " << x;
    for (uint32_t inside = x + 5; inside < x + 12; ++inside) EXPECT_NE(at(inside, y), 0u) << "row " << y;
  }
  EXPECT_GT(rows, 20);
}

TEST_F(ModelViewerTool, TheConvertedColladaRigBendsAsTheColladaFileDoes) {
  std::string output;
  ASSERT_EQ(RunProgram(DAE2L3D_PATH, "--sample .", output), 0) << output;
  ASSERT_EQ(RunProgram(DAE2L3D_PATH, "rig.dae rig.l3d", output), 0) << output;
  struct TShot {
    const char* arguments;
    const char* file;
    TDecodedImage image;
  } shots[] = {
      {"rig.dae --time 0.5", "dae.png", {}},
      {"rig.l3d --time 0.5", "l3d.png", {}},
      {"rig.dae --time 0", "still.png", {}},
  };
  for (TShot& shot : shots) {
    const int exitCode =
        RunViewer(std::string(shot.arguments) + " --frames 3 --screenshot " + shot.file, output);
    EXPECT_EQ(exitCode, 0) << shot.arguments << "\n" << output;
    EXPECT_TRUE(LoadPng((std::string("::") + shot.file).c_str(), shot.image)) << shot.file;
  }
  for (const TShot& shot : shots) ASSERT_EQ(shot.image.pixels.size(), 640u * 480u) << shot.file;

  auto channelsApart = [](uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
      most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return most;
  };
  int unlike = 0;
  int moved = 0;
  int drawn = 0;
  const uint32_t background = shots[2].image.pixels[0];
  for (size_t i = 0; i < shots[0].image.pixels.size(); ++i) {
    if (channelsApart(shots[0].image.pixels[i], shots[1].image.pixels[i]) > 1) ++unlike;
    if (channelsApart(shots[0].image.pixels[i], shots[2].image.pixels[i]) > 1) ++moved;
    if (channelsApart(shots[2].image.pixels[i], background) > 1) ++drawn;
  }
  EXPECT_EQ(unlike, 0);
  EXPECT_GT(drawn, 2000);
  EXPECT_GT(moved, 1000);
}

}  // namespace
}  // namespace RE50
