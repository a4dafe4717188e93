// The model viewer as a user runs it: it writes the sample rig with its
// texture and ramp, draws it toon-shaded and inked, and saves the frame.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/image/image_codecs.h"

namespace RE50 {
namespace {

// Leak checking stays off in the child: llvmpipe's shader compiler keeps a
// few records whose allocation stack runs through its generated code, which
// no suppression can name.
int RunViewer(const std::string& arguments, std::string& output) {
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 " + std::string(MODEL_VIEWER_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, count);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ModelViewerTool, TheSampleRigIsDrawnToonShadedAndInked) {
  char folder[] = "/tmp/re50_model_viewer_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::filesystem::path root(folder);
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(root);
  std::string output;
  const int exitCode = RunViewer("--sample sample --screenshot shot.png --frames 30", output);
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_TRUE(std::filesystem::exists(root / "sample" / "rig.l3d"));
  EXPECT_TRUE(std::filesystem::exists(root / "sample" / "rig_texture.png"));
  EXPECT_TRUE(std::filesystem::exists(root / "sample" / "rig_ramp.png"));

  TDecodedImage shot;
  ASSERT_TRUE(LoadPng("::shot.png", shot));
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(root);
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

}  // namespace
}  // namespace RE50
