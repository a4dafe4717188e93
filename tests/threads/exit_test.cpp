// The process ending through exit() while other threads still run, as when
// Xlib loses the X connection under the program: the static destructors run
// beside the sound, loader and HTTP threads, which go on reading settings,
// logging, formatting, opening files and building sounds.
//
// Each case runs in a child process started afresh, which registers a
// handler with atexit before anything else: the handler therefore runs after
// the destructors of every static built later, and uses the stores there as
// a thread still running would. A store that was destroyed shows as a
// sanitizer report and a failing exit code.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "core/base/engine_string.h"
#include "core/files/name_map.h"
#include "core/files/asset_index.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "core/threads/thread_local_slot.h"
#include "platform/host/audio/sound_device.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// Checks that fail inside the handler end the child with this code.
constexpr int kWrongAnswer = 3;

void Expect(bool condition) {
  if (!condition) {
    _exit(kWrongAnswer);
  }
}

// A text longer than any short-string buffer, so that it lives on the heap.
const char kLongText[] = "a value long enough to be kept on the heap, not inside the record";

void UseSettings() {
  SetConfig("exitprobe", kLongText);
  Expect(GetConfig("exitprobe") == kLongText);
  Expect(!IsEnabled("warnondeadsound"));
}

void UseLog() {
  LogWrite(kLongText);
  LogOnce("a condition that repeats");
  LogFormat("a formatted line: %s %d", TString(kLongText), 7);
}

void UseFileNames() {
  SetFileRoots("/tmp/re50-exit-test-user-folder", "/tmp/re50-exit-test-common-folder", "/tmp/re50-exit-test-desk");
  HideNames("hidden/name.txt", true);
  Expect(GetUserRoot().FindString("re50-exit-test-user-folder") >= 0);
  Expect(ResolvePath("user:saves/file.txt", false).FindString("re50-exit-test-user-folder") >= 0);
  Expect(!IsNameVisible("hidden/name.txt"));
  Expect(!FileExists("assets/nothing/here.png"));
}

void UseThreadSlot() {
  static int value = 0;
  Expect(GetThreadTLS().SetValue(&value));
  Expect(GetThreadTLS().GetValue() == &value);
}

void UseSoundBuilders() {
  RegisterOggDataSourceBuilder();
  Expect(HasDataSourceBuilder("ogg"));
  Expect(BuildSoundDataSource("no/such/sound.ogg", true) == nullptr);
}

struct TExitCase {
  const char* name;
  void (*use)();
};

void PrintTo(const TExitCase& exitCase, std::ostream* out) { *out << exitCase.name; }

const TExitCase kCases[] = {
    {"settings", UseSettings},       {"log", UseLog},
    {"file names", UseFileNames},    {"thread slot", UseThreadSlot},
    {"sound builders", UseSoundBuilders},
};

// The case the child runs, chosen before the handler is registered.
const TExitCase* gCase = nullptr;
// The log's folder in the child (made by it, removed by its handler).
char gLogFolder[256] = "";

void MakeLogFolder() {
  const std::string folder = MakeScratchFolder("re50-exit-log", testing::TempDir());
  Expect(!folder.empty());
  std::snprintf(gLogFolder, sizeof gLogFolder, "%s", folder.c_str());
  SetLogDirectory(gLogFolder);
}

void RemoveLogFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(gLogFolder, ignored);
}

void UseTheCaseAgain() {
  gCase->use();
  RemoveLogFolder();
}

// In the child: the handler first, then the stores built and used, then the
// ending a lost X connection brings.
[[noreturn]] void UseThenExit(const TExitCase& exitCase) {
  gCase = &exitCase;
  Expect(atexit(UseTheCaseAgain) == 0);
  MakeLogFolder();
  exitCase.use();
  std::exit(0);
}

// Re-executed children: each starts without the stores of earlier tests.
class ExitTest : public ::testing::TestWithParam<TExitCase> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ExitTest, AStoreStaysUsableWhileExitRunsTheStaticDestructors) {
  EXPECT_EXIT(UseThenExit(GetParam()), ::testing::ExitedWithCode(0), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Stores, ExitTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    c = c == ' ' ? '_' : c;
  }
  return name;
});

// The path a player met: the real sound thread servicing a looping sound
// reads "warnondeadsound" on every pass, so it keeps reading the settings,
// and fills buffers, while exit() runs; the handler lets it do a few passes
// after the destructors before the process goes.
TSoundManager* gManager = nullptr;

void LetTheSoundThreadWork() {
  const uint64_t start = gManager->GetUpdateCount();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (gManager->GetUpdateCount() < start + 3) {
    Expect(std::chrono::steady_clock::now() < deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  RemoveLogFolder();
}

[[noreturn]] void PlayThenExit() {
  Expect(atexit(LetTheSoundThreadWork) == 0);
  MakeLogFolder();
  // The sound is indexed below "assets" of the working folder, as the
  // engine's start-up indexes its own.
  const std::filesystem::path assets = std::filesystem::path(gLogFolder) / "assets";
  std::filesystem::create_directories(assets);
  Expect(WriteToneOgg(assets / "music.ogg", 44100, 2, 44100 * 4));
  std::filesystem::current_path(gLogFolder);
  ScanAssetFolder("assets", "");
  SetConfig("warnondeadsound", "1");
  RegisterOggDataSourceBuilder();
  gManager = new TSoundManager(std::make_unique<TSoundDevice>(), true);
  // Made on the heap and kept, as the program keeps them: only statics go.
  auto* sound = new std::shared_ptr<TSound>(TSound::Get("music.ogg", false));
  Expect(*sound != nullptr);
  auto* music = new std::shared_ptr<TSoundInstance>((*sound)->Play(true, 0.0f));
  Expect(*music != nullptr);
  const uint64_t start = gManager->GetUpdateCount();
  while (gManager->GetUpdateCount() < start + 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::exit(0);
}

TEST(ExitSoundTest, TheSoundThreadGoesOnSafelyWhileExitRunsTheStaticDestructors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PlayThenExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace RE50
