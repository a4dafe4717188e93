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
#include <fstream>
#include <string>
#include <vector>

#include "core/image/image_codecs.h"
#include "tests/model3d/dae_texts.h"
#include "tests/support/scratch_folder.h"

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
    root = MakeScratchFolder("re50_model_viewer");
    ASSERT_FALSE(root.empty());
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
  // The band's width was measured at the fixed camera's distance.
  ASSERT_EQ(RunViewer("sample/rig.l3d --fixed-camera --time 0 --frames 3 --screenshot still.png", output), 0)
      << output;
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

// Pixels of a screenshot unlike the background (the top-left pixel).
int DrawnPixels(const TDecodedImage& shot) {
  int drawn = 0;
  for (uint32_t pixel : shot.pixels) drawn += (pixel & 0xFFFFFFu) != (shot.pixels[0] & 0xFFFFFFu) ? 1 : 0;
  return drawn;
}

// Pixels of a colour that the background (dark blue-grey) is not: the red
// plain cube, the blue and orange texture, the lit white of an untextured
// face.
int PixelsWhere(const TDecodedImage& shot, bool (*test)(int r, int g, int b)) {
  int count = 0;
  for (uint32_t pixel : shot.pixels) {
    count += test(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                  static_cast<int>(pixel & 0xFF))
                 ? 1
                 : 0;
  }
  return count;
}

TEST_F(ModelViewerTool, AModelThatDoesNotLoadEndsWithOneAndTheReason) {
  std::ofstream("poly.dae") << PolylistDae(false);
  struct TCase {
    const char* file;
    std::vector<std::string> said;
  } cases[] = {
      {"none.dae", {"model_viewer: none.dae does not load as a model file"}},
      {"poly.dae",
       {"model_viewer: poly.dae: left out: ERROR: Collada geometry Quad: a polylist element of 1 polygons is not "
        "read (only triangles, tristrips, trifans, lines and linestrip are); export the model triangulated.\n",
        "model_viewer: poly.dae holds no model"}},
  };
  for (const TCase& c : cases) {
    std::string output;
    EXPECT_EQ(RunViewer(std::string(c.file) + " --frames 3 --screenshot shot.png", output), 1) << c.file;
    for (const std::string& line : c.said) EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    EXPECT_FALSE(std::filesystem::exists(root / "shot.png")) << c.file;
  }
}

// What 3ds Max and the FBX exporter write: a ".DAE" file loads as a model
// and is drawn.
TEST_F(ModelViewerTool, AnUpperCaseDaeIsKnownAsAModelFile) {
  std::ofstream("CUBE.DAE") << CubeDae(1.0);
  std::string output;
  ASSERT_EQ(RunViewer("CUBE.DAE --time 0.5 --frames 3 --screenshot cube.png", output), 0) << output;
  EXPECT_EQ(output.find("does not load"), std::string::npos) << output;
  TDecodedImage shot;
  ASSERT_TRUE(LoadPng("::cube.png", shot));
  EXPECT_GT(PixelsWhere(shot, [](int r, int g, int b) { return r > 0x80 && g < 0x30 && b < 0x30; }), 10000);
}

// An image whose file is missing, or of a kind no codec reads, leaves the
// cube drawn untextured (lit white and grey faces), with the one log line.
TEST_F(ModelViewerTool, MissingAndUnreadableTexturesDrawUntextured) {
  std::filesystem::create_directories("textures");
  std::ofstream("textures/paint.tga") << std::string(64, '\0');
  for (const char* image : {"gone.png", "paint.tga"}) {
    std::ofstream("cube.dae") << CubeDae(1.0, image);
    std::string output;
    ASSERT_EQ(RunViewer("cube.dae --time 0.5 --frames 3 --screenshot cube.png", output), 0) << image << output;
    TDecodedImage shot;
    ASSERT_TRUE(LoadPng("::cube.png", shot)) << image;
    EXPECT_GT(PixelsWhere(shot, [](int r, int g, int b) {
                return r > 0x50 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
              }),
              10000)
        << image;
    std::filesystem::remove("cube.png");
  }
}

// A 16 x 16 image, its left half blue and its right half orange, written as
// a PNG file.
bool WriteTwoColourPng(const std::filesystem::path& file) {
  std::vector<uint32_t> pixels(16u * 16u);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 16 < 8 ? 0xFF1428E6u : 0xFFE68C14u;
  std::vector<uint8_t> bytes;
  if (!EncodePng(pixels.data(), 16, 16, 16 * sizeof(uint32_t), bytes)) return false;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A texture that exists in the "textures" folder beside the COLLADA file is
// drawn on the cube: its blue and orange halves, not the lit white of an
// untextured face,
// whatever the case of the names, the artist's folder in the file, and
// whether the file lies in the working folder or below it.
TEST_F(ModelViewerTool, AnExistingTextureIsDrawnOnTheCube) {
  struct TCase {
    const char* model;        // the file the viewer is given
    const char* image;        // the image's name in the file
    const char* textureFile;  // where the image lies on disk
  } cases[] = {
      {"cube.dae", "textures/cube.png", "textures/cube.png"},
      {"cube.dae", "CUBE.PNG", "Textures/Cube.png"},
      {"models/cube.dae", "C:\\art\\maps\\wood.png", "models/textures/wood.png"},
      {"models/Upper/CUBE.DAE", "Stone.PNG", "models/Upper/TEXTURES/STONE.png"},
  };
  int shot = 0;
  for (const TCase& c : cases) {
    const std::filesystem::path model(c.model);
    if (model.has_parent_path()) std::filesystem::create_directories(model.parent_path());
    std::ofstream(model) << CubeDae(1.0, c.image);
    ASSERT_TRUE(WriteTwoColourPng(c.textureFile)) << c.textureFile;
    const std::string file = "cube" + std::to_string(++shot) + ".png";
    std::string output;
    ASSERT_EQ(RunViewer(std::string(c.model) + " --time 0.5 --frames 3 --screenshot " + file, output), 0)
        << c.model << "\n" << output;
    TDecodedImage image;
    ASSERT_TRUE(LoadPng(("::" + file).c_str(), image)) << file;
    const int blue = PixelsWhere(image, [](int r, int g, int b) { return b > 0x60 && b > 2 * r && b > 2 * g; });
    const int orange = PixelsWhere(image, [](int r, int g, int b) { return r > 0x60 && r > 2 * b && g > b; });
    const int white = PixelsWhere(image, [](int r, int g, int b) {
      return r > 0x50 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
    });
    EXPECT_GT(blue, 5000) << c.model << " " << c.image << " " << file;
    EXPECT_GT(orange, 5000) << c.model << " " << c.image << " " << file;
    EXPECT_LT(white, 100) << c.model << " " << c.image << " " << file;
    std::filesystem::remove_all(root / "models");
    std::filesystem::remove_all(root / "textures");
    std::filesystem::remove_all(root / "Textures");
  }
}

// The camera frames the model whatever its size; the fixed camera, kept for
// tests, sees a centimetre cube as a speck.
TEST_F(ModelViewerTool, TheCameraFramesModelsOfAnySize) {
  struct TCase {
    double side;
    const char* switches;
    int least;
    int most;
  } cases[] = {
      {100.0, "", 30000, 200000},
      {0.01, "", 30000, 200000},
      {1.0, "", 30000, 200000},
      {0.01, "--fixed-camera", 0, 100},
  };
  for (const TCase& c : cases) {
    std::ofstream("cube.dae") << CubeDae(c.side);
    std::string output;
    ASSERT_EQ(RunViewer(std::string("cube.dae --time 0.5 --frames 3 --screenshot cube.png ") + c.switches, output), 0)
        << c.side << output;
    TDecodedImage shot;
    ASSERT_TRUE(LoadPng("::cube.png", shot)) << c.side;
    const int drawn = DrawnPixels(shot);
    EXPECT_GE(drawn, c.least) << c.side << " " << c.switches;
    EXPECT_LE(drawn, c.most) << c.side << " " << c.switches;
    std::filesystem::remove("cube.png");
  }
}

}  // namespace
}  // namespace RE50
