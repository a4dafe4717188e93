// The game's program started as a player starts it, on a fresh home folder
// and an Xvfb display without a window manager: its first start fills the
// display, a second copy steps back, and the run leaves no file outside the
// game's data folder. What the display shows is read from its own pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/display_math.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

// The scripts report each step as "name value" lines. Each starts the
// program (in the background), waits until the display shows the points
// (taking the picture) and counts the program's mappings of libcurl and
// libcrypto...
constexpr const char kStartScript[] = R"SH(
program=$1 capture=$2 shot=$3 lockdir=$4
shift 4
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
"$program" > "$HOME/../first.out" 2>&1 &
pid=$!
"$capture" "$shot" 240 "$@"
echo "capture $?"
echo "libcurl $(grep -c libcurl /proc/$pid/maps)"
echo "libcrypto $(grep -c libcrypto /proc/$pid/maps)"
)SH";

// ... and ends by asking it to close (as the desktop does at logout).
constexpr const char kEndScript[] = R"SH(
kill -TERM $pid
wait $pid
echo "exit $?"
)SH";

// Between them: lists the lock folder and starts a second copy.
std::string SecondCopyScript() {
  return std::string(kStartScript) + R"SH(
for f in "$lockdir"/*_MUTEX; do [ -e "$f" ] && echo "lock $(basename "$f")"; done
timeout 120 "$program" > "$HOME/../second.out" 2>&1
echo "second $?"
)SH" + kEndScript;
}

// Between them: clicks each point (as a player's pointer on the X server),
// moves the pointer aside and takes the picture again.
std::string ClickScript() {
  return std::string(kStartScript) + R"SH(
sleep 4
for point in "$@"; do
  xdotool mousemove "${point%,*}" "${point#*,}" click 1
  sleep 4
done
xdotool mousemove 1 1
sleep 2
"$capture" "$shot" 10
)SH" + kEndScript;
}

// The text as one word of a shell command, whatever it holds.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

struct TPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool Black(int x, int y) const {
    const unsigned char* p = At(x, y);
    return p[0] <= 8 && p[1] <= 8 && p[2] <= 8;
  }
};

bool ReadPicture(const fs::path& path, TPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

class ProgramProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeScratchFolder("re50-program");
    ASSERT_FALSE(root_.empty());
    home_ = root_ / "home";
    runtime_ = root_ / "run";
    fs::create_directories(home_);
    fs::create_directories(runtime_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path DataFolder() const { return home_ / ".local" / "share" / "Copperline Works" / "Vxm"; }

  // Runs the script with a second copy on a display of the size; its report
  // by step name.
  std::map<std::string, std::string> Run(const fs::path& program, const std::string& screen, bool runtimeFolder,
                                         const std::vector<std::string>& points) {
    return RunScript(SecondCopyScript(), program, screen, runtimeFolder, points, screen);
  }

  // Runs a script given the program, the capture tool, the picture's path,
  // the lock folder and the arguments; the picture is kept as shotName.
  std::map<std::string, std::string> RunScript(const std::string& text, const fs::path& program, const std::string& screen,
                                               bool runtimeFolder, const std::vector<std::string>& points,
                                               const std::string& shotName) {
    const fs::path script = root_ / "run.sh";
    std::ofstream(script) << text;
    const fs::path lockFolder = runtimeFolder ? runtime_ : DataFolder();
    std::string command = "env -i PATH=" + Quoted(std::getenv("PATH")) + " HOME=" + Quoted(home_.string());
    if (runtimeFolder) {
      command += " XDG_RUNTIME_DIR=" + Quoted(runtime_.string());
    }
    command += " timeout 600 xvfb-run -a -s " + Quoted("-screen 0 " + screen + "x24") + " bash " +
               Quoted(script.string()) + " " + Quoted(program.string()) + " " + Quoted(RE50_SCREEN_CAPTURE) + " " +
               Quoted(Shot().string()) + " " + Quoted(lockFolder.string());
    for (const std::string& point : points) {
      command += " " + point;
    }
    command += " 2>&1";
    std::map<std::string, std::string> report;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      return report;
    }
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      const size_t blank = text.find(' ');
      if (blank != std::string::npos) {
        report[text.substr(0, blank)] = text.substr(blank + 1);
      }
      output_ += text + "\n";
    }
    pclose(pipe);
    // A copy of the picture stays with the build for a person to look at.
    std::error_code ignored;
    fs::create_directories(RE50_SHOT_FOLDER, ignored);
    fs::copy_file(Shot(), fs::path(RE50_SHOT_FOLDER) / (shotName + ".png"), fs::copy_options::overwrite_existing, ignored);
    return report;
  }

  fs::path Shot() const { return root_ / "shot.png"; }

  std::string Step(const std::map<std::string, std::string>& report, const std::string& name) const {
    const auto found = report.find(name);
    return found != report.end() ? found->second : "<none>";
  }

  // The picture of the display once every point showed something.
  void ReadShot(const std::map<std::string, std::string>& report, int width, int height, TPicture& picture) {
    EXPECT_EQ(Step(report, "capture"), "0") << Output();
    ASSERT_TRUE(ReadPicture(Shot(), picture)) << Output();
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
  }

  // The lock was held while the program ran, a second copy stepped back
  // with 0, the close request ended the program with 0, and the home
  // folder holds nothing but the game's data.
  void ExpectOneCopyAndACleanEnd(const std::map<std::string, std::string>& report) {
    EXPECT_EQ(report.count("lock"), 1u) << Output();
    EXPECT_EQ(Step(report, "second"), "0") << Output();
    EXPECT_EQ(Step(report, "exit"), "0") << Output();
    ExpectOnlyGameFilesAtHome();
  }

  std::string LogText() const {
    std::ifstream log(DataFolder() / "logfile.txt");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }

  std::string Output() const {
    std::ifstream first(root_ / "first.out");
    std::stringstream text;
    text << output_ << "--- the program said:\n" << first.rdbuf();
    return text.str();
  }

  // Every file the run left in the home folder, relative to it.
  std::vector<std::string> HomeFiles() const {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home_)) {
      if (!entry.is_directory()) {
        files.push_back(fs::relative(entry.path(), home_).string());
      }
    }
    return files;
  }

  void ExpectOnlyGameFilesAtHome() {
    const std::string data = fs::relative(DataFolder(), home_).string() + "/";
    for (const std::string& file : HomeFiles()) {
      EXPECT_EQ(file.rfind(data, 0), 0u) << file << " left in the home folder";
      EXPECT_EQ(file.find("_MUTEX"), std::string::npos) << file;
    }
    for (const char* name : {"logfile.txt", "prefsdb.dat"}) {
      EXPECT_TRUE(fs::exists(DataFolder() / name)) << name;
    }
  }

  fs::path root_;
  fs::path home_;
  fs::path runtime_;
  std::string output_;
};

// The display larger than the game: the 800x600 picture scaled up to the
// display's width with its shape kept, black bars above and below.
TEST_F(ProgramProcessTest, FirstStartFillsALargerDisplayLetterboxedAndASecondCopyStepsBack) {
  const TRect shown = FitPicture(800, 600, 1280, 1024);
  ASSERT_EQ(shown, TRect(0, 32, 1280, 992));
  // Inside the picture near its four sides: the title's sky and hills.
  const std::map<std::string, std::string> report =
      Run(RE50_PROGRAM, "1280x1024", true, {"6,40", "1273,40", "6,600", "1273,600"});
  TPicture picture;
  ASSERT_NO_FATAL_FAILURE(ReadShot(report, 1280, 1024, picture));
  int barPixels = 0;
  int litBar = 0;
  for (int y : {0, 10, 31, 992, 1010, 1023}) {
    for (int x = 0; x < 1280; x += 4) {
      ++barPixels;
      litBar += picture.Black(x, y) ? 0 : 1;
    }
  }
  EXPECT_EQ(litBar, 0) << "of " << barPixels << " bar pixels";
  int lit = 0;
  int samples = 0;
  for (int y = shown.top + 2; y < shown.top + 300; y += 16) {
    for (int x = 2; x < 1280; x += 16) {
      ++samples;
      lit += picture.Black(x, y) ? 0 : 1;
    }
  }
  EXPECT_GT(lit, samples * 9 / 10) << "the picture's upper part covers the display's width";

  EXPECT_EQ(Step(report, "libcurl"), "0") << "libcurl waits for the first request, which the title makes none of";
  EXPECT_EQ(Step(report, "libcrypto"), "0") << "libcrypto waits for a cheat code, which a player's start has none of";
  // The lock lived in the session's runtime folder and went with the program.
  ExpectOneCopyAndACleanEnd(report);
  EXPECT_TRUE(fs::is_empty(runtime_)) << "the lock file goes with the program";
}

// A display of the game's own size, the program in a folder whose name a
// lock file name could not hold as it stands, no runtime folder: the
// picture fills the display exactly, the lock lives in the data folder and
// goes at exit.
TEST_F(ProgramProcessTest, FirstStartFillsADisplayOfTheGamesSizeFromAnyFolder) {
  const fs::path folder = root_ / "Vexmoor's Villainy \xC3\xA9t\xC3\xA9 \xE6\xB8\xB8\xE6\x88\x8F %s \"2\"";
  fs::create_directories(folder);
  const fs::path program = folder / "vexmoor";
  std::error_code error;
  fs::create_hard_link(RE50_PROGRAM, program, error);
  if (error) {
    fs::copy_file(RE50_PROGRAM, program, error);
  }
  ASSERT_FALSE(error) << error.message();
  fs::create_directory_symlink(fs::path(RE50_PROGRAM).parent_path() / "assets", folder / "assets");

  const std::map<std::string, std::string> report =
      Run(program, "800x600", false, {"4,4", "795,4", "4,380", "795,380"});
  TPicture picture;
  ASSERT_NO_FATAL_FAILURE(ReadShot(report, 800, 600, picture));
  int lit = 0;
  int samples = 0;
  for (int y = 1; y < 380; y += 12) {
    for (int x : {0, 1, 2, 797, 798, 799}) {
      ++samples;
      lit += picture.Black(x, y) ? 0 : 1;
    }
  }
  EXPECT_GT(lit, samples * 9 / 10) << "the picture reaches the display's edges";

  // Held in the data folder while running (no file there once it ended).
  ExpectOneCopyAndACleanEnd(report);
}

// How many pixels of the square (left, top, size) show the options screen's
// check mark (#c9f25a).
int CheckMarkPixels(const TPicture& picture, int left, int top, int size) {
  int count = 0;
  for (int y = top; y < top + size; ++y) {
    for (int x = left; x < left + size; ++x) {
      const unsigned char* p = picture.At(x, y);
      count += p[0] > 150 && p[1] > 200 && p[2] < 150 ? 1 : 0;
    }
  }
  return count;
}

// How many pixels of the rectangle show light text in the options' soft
// colour (#d9ccff), as the note under the "Full screen" box is written.
int NotePixels(const TPicture& picture, int left, int top, int width, int height) {
  int count = 0;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const unsigned char* p = picture.At(x, y);
      count += p[0] > 150 && p[1] > 140 && p[2] > 190 ? 1 : 0;
    }
  }
  return count;
}

// The "Full screen" box of the options screen clicked by a player on a
// fresh start (full screen): the welcome's OK, "Options", the box. Where an
// 800x600 window fits the display, the game goes to a window in the middle
// and the box shows it off; on a display of the game's own size the window
// could not fit, so the game stays full screen, the box stays on, the log
// says why and so does a note under the box.
TEST_F(ProgramProcessTest, TheFullScreenBoxOfTheOptionsSwitchesToAWindowWhereOneFits) {
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xdotool is not installed: no clicks on the X server";
  }
  const char kRefused[] = "A 800x600 window does not fit the desktop's 800x600: the display stays full screen.";
  struct TCase {
    int width;
    int height;
    bool windowed;
  } const cases[] = {{1024, 768, true}, {800, 600, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.width);
    TearDown();
    SetUp();
    output_.clear();
    // The title and its buttons scale with the full-screen picture.
    const TRect shown = FitPicture(800, 600, c.width, c.height);
    const auto at = [&](int x, int y) {
      return std::to_string(shown.left + x * shown.Width() / 800) + "," +
             std::to_string(shown.top + y * shown.Height() / 600);
    };
    const std::string screen = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::map<std::string, std::string> report =
        RunScript(ClickScript(), RE50_PROGRAM, screen, true, {at(400, 385), at(180, 397), at(190, 180)},
                  "options-" + screen);
    TPicture picture;
    ASSERT_NO_FATAL_FAILURE(ReadShot(report, c.width, c.height, picture));
    EXPECT_EQ(Step(report, "exit"), "0") << Output();
    const std::string log = LogText();
    // The game's 800x600 picture: in a window in the middle, or still over the display.
    const int left = c.windowed ? (c.width - 800) / 2 : 0;
    const int top = c.windowed ? (c.height - 600) / 2 : 0;
    EXPECT_EQ(picture.Black(2, 2), c.windowed) << "the display's corner";
    EXPECT_FALSE(picture.Black(left + 400, top + 20)) << "the options screen's sky";
    const int marks = CheckMarkPixels(picture, left + 172, top + 162, 36);
    const int note = NotePixels(picture, left + 220, top + 197, 540, 18);
    if (c.windowed) {
      EXPECT_EQ(marks, 0) << "the box shows full screen off";
      EXPECT_LT(note, 30) << "no note where a window fits";
      EXPECT_EQ(log.find(kRefused), std::string::npos) << log;
    } else {
      EXPECT_GT(marks, 40) << "the box shows full screen still on";
      EXPECT_GT(note, 150) << "the note under the box says why";
      EXPECT_NE(log.find(kRefused), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace RE50
