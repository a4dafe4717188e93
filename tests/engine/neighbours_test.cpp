// The engine's neighbours as far as start-up and shutdown use them:
// handler-module paths, the window manager's teardown, the platform's way
// to the game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine_main.h"
#include "core/gamestate/dll_game_state.h"
#include "core/settings/settings.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "platform/platform.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// A program folder with a file, a folder and a link that leads out of it.
class LibraryPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeScratchFolder("re50-libpath");
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directories(root_ / "prog" / "assets" / "folder.ztmod");
    std::filesystem::create_directories(root_ / "elsewhere");
    std::ofstream(root_ / "prog" / "assets" / "good.ztmod") << "x";
    std::ofstream(root_ / "elsewhere" / "evil.ztmod") << "x";
    std::filesystem::create_symlink(root_ / "elsewhere" / "evil.ztmod",
                                    root_ / "prog" / "assets" / "link.ztmod");
    std::ofstream(root_ / "prog-other.ztmod") << "x";
    SetConfig("programdir", (root_.string() + "/prog/").c_str());
  }
  void TearDown() override {
    ClearConfig();
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
};

TEST_F(LibraryPathTest, OnlyRealFilesInsideTheProgramFolder) {
  const std::string prog = root_.string() + "/prog";
  struct TCase {
    std::string location;
    std::string expected;
  };
  const std::vector<TCase> cases = {
      {prog + "/assets/good.ztmod", prog + "/assets/good.ztmod"},
      {prog + "/assets/../assets/good.ztmod", prog + "/assets/good.ztmod"},
      {prog + "/assets/link.ztmod", ""},     // leads out of the folder
      {prog + "/assets/folder.ztmod", ""},   // not a file
      {prog + "/assets/missing.ztmod", ""},
      {root_.string() + "/prog-other.ztmod", ""},  // shares the folder's name as a prefix only
      {"@3:100,20", ""},                     // a pack entry
      {"&12345,10", ""},                     // a memory block
      {"", ""},
  };
  for (const TCase& test : cases) {
    EXPECT_STREQ(LocalLibraryPath(test.location.c_str()).CStr(), test.expected.c_str()) << test.location;
  }
  SetConfig("programdir", "");
  EXPECT_TRUE(LocalLibraryPath((prog + "/assets/good.ztmod").c_str()).IsEmpty());
}

TEST_F(LibraryPathTest, ModulesFromTheDataFoldersAreRefused) {
  for (const char* name : {"user:good.ztmod", "common:good.ztmod", "desktop:good.ztmod"}) {
    TDllGameState module;
    EXPECT_FALSE(module.Load(name)) << name;
    // Without a handler the module answers like an empty handler.
    EXPECT_FALSE(module.HandleEvent("a", "b"));
    EXPECT_STREQ(module.QueryState("a", "same"), "same");
  }
}

class TCountedWindow : public TModalWindow {
 public:
  explicit TCountedWindow(const char* name) : TModalWindow(name) {}
  ~TCountedWindow() override { Events().push_back(std::string(GetName().CStr()) + " deleted"); }
};

TEST(WindowManager, DestroyAllDeletesEveryWindowOnce) {
  Events().clear();
  {
    TWindowManager manager;
    auto* screen = new TScreen();
    EXPECT_TRUE(manager.SetScreen(screen));
    auto* dialog = new TCountedWindow("dialog");
    dialog->AddChild(new TCountedWindow("button"));
    manager.PushModal(dialog);
    EXPECT_EQ(manager.GetTopModal(), dialog);
    EXPECT_EQ(manager.focus, dialog);
    EXPECT_EQ(screen->FindChild("button"), dialog->FindChild("button"));
    manager.AddOverlayWindow(new TCountedWindow("overlay"));
    // Without an engine there is no frame to run.
    EXPECT_FALSE(manager.Update(0.016f));

    manager.DestroyAll();
    EXPECT_EQ(manager.GetTopModal(), nullptr);
    EXPECT_EQ(manager.screen, nullptr);
    EXPECT_EQ(manager.focus, nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"dialog deleted", "button deleted", "overlay deleted"}));
  }
  // The destructor finds nothing more to delete.
  EXPECT_EQ(Events().size(), 3u);
}

int gEvents = 0;
bool CountEvent(TEvent*) {
  ++gEvents;
  return true;
}
std::vector<float> gUpdates;
void RecordUpdate(float elapsedSeconds) {
  gUpdates.push_back(elapsedSeconds);
}
bool AcceptInit(const char*) { return true; }

// The platform the engine makes, before there is an engine: its delivery
// goes through the engine's guard, which gives the game no event, at once
// or queued, while the frame's update still runs when there is one.
TEST(GameCallbacks, APlatformWithoutItsEngineGivesTheGameNoEvent) {
  std::unique_ptr<TPlatform> platform(CreatePlatform("", 1, true));
  platform->SetGameCallbacks(nullptr, nullptr, &CountEvent, nullptr);
  platform->PostEvent(kEventChar, 'a', 0, TPoint(0, 0), false);
  platform->PostEvent(kEventChar, 'b', 0, TPoint(0, 0), true);
  platform->OnFrameMove(0.0, 0.5f);
  EXPECT_EQ(gEvents, 0);
  EXPECT_TRUE(platform->events.empty()) << "the queued event is dropped";
  platform->SetGameCallbacks(nullptr, &RecordUpdate, &CountEvent, nullptr);
  platform->OnFrameMove(0.0, 0.25f);
  EXPECT_EQ(gUpdates, std::vector<float>{0.25f});

  EXPECT_FALSE(CallGameInit("", nullptr));
  EXPECT_TRUE(CallGameInit("", &AcceptInit));
}

}  // namespace
}  // namespace RE50
