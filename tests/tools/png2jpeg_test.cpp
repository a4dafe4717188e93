// The still maker: a PNG written by the test becomes a JPEG the engine reads
// back, transparent pixels laid on white; wrong arguments and unreadable
// input are refused with their exit codes. Also the comics' stills the
// build made.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/image/image_codecs.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// The test reads and writes plain files: no game folders are set up for
// the engine's paths.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  // The row stride is width * 4 bytes, one uint32_t per pixel; false if encoding or writing fails.
  std::vector<uint8_t> bytes;
  if (!EncodePng(pixels.data(), width, height, width * 4, bytes)) {
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// The engine's JPEG loader reads by name, so the file's bytes are registered as the memory file
// read.jpg after the name map is cleared. An empty or unreadable file returns false without
// calling LoadJpeg.
bool ReadJpeg(const std::string& path, TDecodedImage& image) {
  std::ifstream in(path, std::ios::binary);
  static std::vector<char> bytes;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ClearNameMap();
  AddMemoryFile("read.jpg", bytes.data(), bytes.size());
  return !bytes.empty() && LoadJpeg("read.jpg", image);
}

class Png2JpegTest : public ::testing::Test {
 protected:
  // An empty path means the scratch folder could not be made, and the test stops there.
  void SetUp() override {
    folder = MakeScratchFolder("re50-png2jpeg");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Runs the tool through the shell with its output discarded, a 60 second time limit and leak
  // detection off for sanitizer builds. It returns the exit code, or -1 if the process did not
  // exit normally, for example when killed by a signal.
  static int Run(const std::string& arguments) {
    const std::string command = "env ASAN_OPTIONS=detect_leaks=0 timeout 60 " + std::string(RE50_PNG2JPEG) + " " +
                                arguments + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Path(const char* name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

// Row 8 is sampled at column 4, in the opaque half, and at column 28, in the transparent half. Red
// is checked loosely because JPEG is lossy; the transparent side must come out near white in all
// three channels.
TEST_F(Png2JpegTest, APngBecomesAJpegOnWhite) {
  // Left half opaque red, right half fully transparent.
  const uint32_t width = 32, height = 16;
  std::vector<uint32_t> pixels(width * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      pixels[y * width + x] = x < width / 2 ? 0xffff0000u : 0x00000000u;
    }
  }
  ASSERT_TRUE(WritePng(Path("in.png"), pixels, width, height));
  ASSERT_EQ(Run(Path("in.png") + " " + Path("out.jpg")), 0);
  TDecodedImage image;
  ASSERT_TRUE(ReadJpeg(Path("out.jpg"), image));
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  const uint32_t red = image.pixels[8 * width + 4];
  const uint32_t white = image.pixels[8 * width + 28];
  EXPECT_GT((red >> 16) & 0xff, 200u);
  EXPECT_LT((red >> 8) & 0xff, 60u);
  for (int shift : {0, 8, 16}) {
    EXPECT_GT((white >> shift) & 0xff, 230u) << shift;
  }
}

// Code 2 marks wrong arguments: none, a single path, or a third argument of 1.5 or a word. Code 1
// marks input that cannot be read: a missing file or a folder. A third argument of 0.5 is
// accepted.
TEST_F(Png2JpegTest, BadArgumentsAndInputAreRefused) {
  std::vector<uint32_t> pixels(4, 0xff00ff00u);
  ASSERT_TRUE(WritePng(Path("in.png"), pixels, 2, 2));
  std::filesystem::create_directories(folder / "notafile.png");
  const struct {
    std::string arguments;
    int code;
  } cases[] = {
      {"", 2},
      {Path("in.png"), 2},
      {Path("in.png") + " " + Path("out.jpg") + " 1.5", 2},
      {Path("in.png") + " " + Path("out.jpg") + " high", 2},
      {Path("missing.png") + " " + Path("out.jpg"), 1},
      {Path("notafile.png") + " " + Path("out.jpg"), 1},
      {Path("in.png") + " " + Path("out.jpg") + " 0.5", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), c.code) << c.arguments;
  }
}

// Reads the stills from the staged assets folder that the build fills; each must decode at
// 800x600.
TEST(ComicStillsTest, TheBuildMadeTheIntroAndTutorialStills) {
  for (const char* name : {"comics/intro.jpg", "comics/tutorial.jpg"}) {
    TDecodedImage image;
    const std::string path = std::string(RE50_STAGED_ASSETS) + "/" + name;
    ASSERT_TRUE(ReadJpeg(path, image)) << name;
    EXPECT_EQ(image.width, 800u) << name;
    EXPECT_EQ(image.height, 600u) << name;
  }
}

}  // namespace
}  // namespace RE50
