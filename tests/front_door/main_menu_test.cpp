// The title menu as the game opens it: "scripts/mainloop.lua" shows
// "scripts/mainmenu.lua" through the game's window types.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/prefs/prefs_db.h"
#include "core/settings/settings.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/hud/custom_cursor.h"
#include "game/menus/main_menu.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "tests/front_door/front_door_fixture.h"

namespace RE50 {
namespace {

class MainMenuTest : public FrontDoorTest {
 protected:
  // A while of frames at the title: no popup about the store comes up.
  void ExpectNoStoreNotice() {
    for (int i = 0; i < 60; ++i) {
      Frames(1);
      const TPopupManager* popups = GetPopupManager();
      const TPopupRequest* front = popups != nullptr ? popups->Front() : nullptr;
      ASSERT_TRUE(front == nullptr || front->title != TString("store-title")) << "told twice";
    }
  }
};

// A folder no new file can be made in, even by root (immutable), undone
// at the end of the scope; Made() is false where the system does not let
// the test do it.
class TUnwritableFolder {
 public:
  explicit TUnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) { made_ = Set(true); }
  ~TUnwritableFolder() {
    if (made_) Set(false);
  }
  TUnwritableFolder(const TUnwritableFolder&) = delete;
  TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;
  bool Made() const { return made_; }

 private:
  bool Set(bool on) {
    if (::geteuid() != 0) {
      return ::chmod(folder_.c_str(), on ? 0500 : 0700) == 0;
    }
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }

  std::filesystem::path folder_;
  bool made_ = false;
};

std::filesystem::path PlayerFolder() {
  return std::filesystem::path(GetConfig("userdata", "").CStr());
}

TEST_F(MainMenuTest, ADamagedStoreIsKeptAsideAndThePlayerToldOnceAtTheTitle) {
  const std::filesystem::path store = PlayerFolder() / "prefsdb.dat";
  WriteFile(store, std::string(4096, 'x'));
  StartGame();
  const std::string aside = store.string() + ".bad";
  AnswerPopup("#The saved games could not be read. The damaged file was kept as " + aside +
                  " and a new one was started.",
              1);
  EXPECT_EQ(ReadFile(aside), std::string(4096, 'x'));
  CloseTitleTip();
  // The title made again: nothing more to tell.
  Run("SwapToModal('scripts/mainmenu.lua')");
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));
  ExpectNoStoreNotice();
}

TEST_F(MainMenuTest, AFolderThatCannotBeWrittenIsToldOnceAtTheTitle) {
  std::filesystem::create_directories(PlayerFolder());
  TUnwritableFolder locked(PlayerFolder());
  if (!locked.Made()) {
    GTEST_SKIP() << "the system does not let the test lock a folder";
  }
  StartGame();
  AnswerPopup("#The folder " + PlayerFolder().string() + " cannot be written: progress made now cannot be saved.", 1);
  CloseTitleTip();
  Session().CreateNewUser("Ann");
  Run("SwapToModal('scripts/mainmenu.lua')");
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));
  ExpectNoStoreNotice();
}

// The folder stops taking files during play (as a full disk does): the
// save that fails is told once, whatever screen is up, later failing saves
// tell nothing more, the game goes on with its values, and once the folder
// can be written again the next save writes what waited.
TEST_F(MainMenuTest, ASaveThatFailsDuringPlayIsToldOnceAndWaitsForTheNextSave) {
  OpenTitle();
  Session().CreateNewUser("Ann");
  ExpectNoStoreNotice();
  {
    TUnwritableFolder locked(PlayerFolder());
    if (!locked.Made()) {
      GTEST_SKIP() << "the system does not let the test lock a folder";
    }
    Session().SetCurrentLevel("lair2");
    AnswerPopup("#The folder " + PlayerFolder().string() + " cannot be written: progress made now cannot be saved.", 1);
    Session().SetCurrentLevel("lair3");
    ExpectNoStoreNotice();
    EXPECT_EQ(std::string(Session().GetCurrentLevel().CStr()), "lair3");
  }
  Session().SetTips("seen,");
  TPrefsDB stored(false);
  EXPECT_EQ(std::string(stored.GetValue("currentlevel", "", 0).CStr()), "lair3");
  EXPECT_EQ(std::string(stored.GetValue("name", "", 0).CStr()), "Ann");
}

TEST_F(MainMenuTest, AHealthyStoreTellsNothing) {
  OpenTitle();  // the first popup is the title tip
  ExpectNoStoreNotice();
}

TEST_F(MainMenuTest, WithoutPlayersTheNameAndChangePlayerAreHidden) {
  OpenTitle();
  ASSERT_EQ(Session().GetNumUsers(), 0);
  ASSERT_NE(FindAs<TMainMenu>("mainmenu"), nullptr);
  for (const char* name : {"namegroup", "changeplayer"}) {
    TWindow* window = Find(name);
    ASSERT_NE(window, nullptr) << name;
    EXPECT_EQ(window->GetFlags() & (kEnabled | kVisible), 0u) << name;
  }
  EXPECT_EQ(std::string(FindAs<TText>("welcome")->GetText().CStr()), "") << "left as the description made it";
  EXPECT_EQ(Manager().GetTopModal()->GetFocusChild(), Find("mainmenu"));
}

TEST_F(MainMenuTest, SetWelcomeNameGreetsThePlayerByName) {
  OpenTitle();
  Session().CreateNewUser("O'Brien");
  Run("SetWelcomeName()");
  EXPECT_EQ(std::string(FindAs<TText>("welcome")->GetText().CStr()), "Welcome, O'Brien!");
  EXPECT_FALSE(Find("changeplayer")->IsActive()) << "the script shows it again, not the menu";

  // A name is shown as typed, never obeyed as markup.
  Session().CreateNewUser("<i>Al");
  Run("SetWelcomeName()");
  const std::string shown = FindAs<TText>("welcome")->GetText().CStr();
  EXPECT_EQ(shown, "Welcome, " + std::string(EscapeRichText("<i>Al").CStr()) + "!");
  EXPECT_NE(shown.find("Al"), std::string::npos);
}

// The greeting stands on one line in its window; a name too long for it is
// cut short with "..." rather than wrapped out of sight.
TEST_F(MainMenuTest, ALongNameIsCutShortInTheGreeting) {
  OpenTitle();
  struct TCase {
    std::string name;
    bool cut;
  };
  const std::vector<TCase> cases = {
      {"Ann", false},
      {std::string(16, 'W'), false},
      {std::string(150, 'W'), true},
      {std::string(30, 'W') + " " + std::string(30, 'W'), true},
  };
  for (const TCase& test : cases) {
    Session().CreateNewUser(test.name.c_str());
    Run("SetWelcomeName()");
    auto* welcome = FindAs<TText>("welcome");
    const std::string shown = welcome->GetText().CStr();
    TRect bounds;
    welcome->GetTextBounds(bounds);
    EXPECT_EQ(welcome->GetRichText()->LineCount(), 1) << shown;
    EXPECT_LE(bounds.Width(), welcome->GetWidth()) << shown;
    if (test.cut) {
      EXPECT_NE(shown.find(test.name.substr(0, 8) + ""), std::string::npos) << shown;
      EXPECT_NE(shown.find("...!"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, "Welcome, " + test.name + "!");
    }
  }
}

TEST_F(MainMenuTest, TheTitleMusicStartsOnTheFirstTickPastHalfASecond) {
  StartGame();
  // The menu's time runs while it is on top: a new player closes the
  // title's tip first.
  CloseTitleTip();
  // Frames of 20 ms: the menu's first tick finds nothing accumulated.
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));
  auto* menu = FindAs<TMainMenu>("mainmenu");
  EXPECT_EQ(Music(), "");
  ASSERT_TRUE(FramesUntil([&] { return menu->GetTitleDelay() > 0; }));
  EXPECT_EQ(Music(), "");
  ASSERT_TRUE(FramesUntil([&] { return menu->GetTitleDelay() > TMainMenu::kTitleDelayMs; }));
  EXPECT_LE(menu->GetTitleDelay(), TMainMenu::kTitleDelayMs + TMainMenu::kTickPeriodMs + 20);
  EXPECT_EQ(Music(), "TITLE");
}

TEST_F(MainMenuTest, ProcessStartSwapsScreensAndAQuotedNameRunsNothing) {
  OpenTitle();
  Run("ProcessStart('scripts/options.lua')");
  ASSERT_TRUE(FramesUntil([this] { return Find("options") != nullptr; }));
  EXPECT_EQ(Find("mainmenu"), nullptr);
  Run("SwapToModal('scripts/mainmenu.lua')");
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));

  Run("gRan = nil");
  Run("ProcessStart(\"x'); gRan = 1; ('\")");
  Frames(2);
  EXPECT_EQ(Lua("gRan"), "nil");
}

TEST_F(MainMenuTest, ASecondMenuMakesNoSecondPointer) {
  OpenTitle();
  TCustomCursor* cursor = GetCustomCursor();
  ASSERT_NE(cursor, nullptr);
  Run("ProcessStart('scripts/mainmenu.lua')");
  Frames(3);
  ASSERT_NE(Find("mainmenu"), nullptr);
  EXPECT_EQ(GetCustomCursor(), cursor);
}

TEST_F(MainMenuTest, BlockKeyboardKeepsTheDisplayKeysQuiet) {
  OpenTitle();
  Run("BlockKeyboard('1')");
  EXPECT_EQ(Lua("GetState('blockfullscreen')"), "1");
  Run("BlockKeyboard(0)");
  EXPECT_EQ(Lua("GetState('blockfullscreen')"), "0");
}

}  // namespace
}  // namespace RE50
