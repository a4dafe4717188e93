// The user, common and desktop folders after the XDG base directories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/engine_string.h"
#include "core/files/special_folders.h"
#include "core/settings/settings.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using SpecialFoldersTest = FilesTest;

// Answers the folder text when GetAppDataFolder gives 0, else its result code in angle brackets,
// such as "<-1>" or the needed length "<40>", so a failed EXPECT_EQ shows the code where a path
// was expected.
std::string AppData(bool common, const char* game) {
  char buffer[1024];
  int result = GetAppDataFolder(common, game, buffer, sizeof(buffer));
  return result == 0 ? std::string(buffer) : TString::Format("<%d>", result).CStr();
}

TEST_F(SpecialFoldersTest, UserFolderIsMadeBelowTheXdgDataHome) {
  SetConfig("publisher", "Vexmoor Games");
  // The publisher setting is used as it stands, space and apostrophe included, as the level above
  // the game's folder.
  EXPECT_EQ(AppData(false, "Vexmoor's Villainy"), Path("home/.local/share/Vexmoor Games/Vexmoor's Villainy/"));
  struct stat info;
  ASSERT_EQ(::stat(Path("home/.local/share/Vexmoor Games/Vexmoor's Villainy").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // Only the owner's bits are set: the folder is made with mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// An absent publisher falls back to "Zanthic", while an empty one drops that level. Slashes of
// either kind become "_" in both names, so "x/../y" stays a single name, and a name that is only
// "." or ".." becomes "_".
TEST_F(SpecialFoldersTest, PublisherRules) {
  struct Case {
    const char* what;
    const char* publisher;  // null: no setting
    const char* game;
    std::string below;
  };
  const Case cases[] = {
      {"absent publisher", nullptr, "Game", "Zanthic/Game/"},
      {"empty publisher", "", "Game", "Game/"},
      {"slashes", "a/b\\c", "x/../y", "a_b_c/x_.._y/"},
      {"dot dot", "..", "..", "_/_/"},
      {"dot", ".", "Game", "_/Game/"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store, so a publisher set by an earlier case cannot leak into
    // the "absent publisher" one.
    ClearConfig();
    if (c.publisher != nullptr) {
      SetConfig("publisher", c.publisher);
    }
    EXPECT_EQ(AppData(false, c.game), Path("home/.local/share/") + c.below) << c.what;
  }
  // Checks that the "x/../y" game name was not taken as a walk up and out of the data folder.
  EXPECT_FALSE(std::filesystem::exists(Path("home/.local/y"))) << "nothing made outside the data folder";
}

// With XDG_DATA_HOME unset, and also with a relative value, the data home is ".local/share" below
// the home folder.
TEST_F(SpecialFoldersTest, DefaultDataHomeIsBelowHome) {
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(AppData(false, "Game"), Path("home/.local/share/Zanthic/Game/"));
  ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(AppData(false, "Game"), Path("home/.local/share/Zanthic/Game/"));
}

TEST_F(SpecialFoldersTest, CommonFolderIsAnInstalledOneElseTheUserFolder) {
  // Without an installed copy, the common folder is the user folder.
  EXPECT_EQ(AppData(true, "Game"), Path("home/.local/share/Zanthic/Game/"));
  std::filesystem::create_directories(Path("system2/share/Zanthic/Game"));
  ::setenv("XDG_DATA_DIRS", (Path("system/share") + ":relative:" + Path("system2/share/")).c_str(), 1);
  EXPECT_EQ(AppData(true, "Game"), Path("system2/share/Zanthic/Game/"));
}

TEST_F(SpecialFoldersTest, BadArgumentsAndSmallBuffers) {
  char buffer[256];
  // A null or empty game name and a null buffer each give -1.
  EXPECT_EQ(GetAppDataFolder(false, nullptr, buffer, sizeof(buffer)), -1);
  EXPECT_EQ(GetAppDataFolder(false, "", buffer, sizeof(buffer)), -1);
  EXPECT_EQ(GetAppDataFolder(false, "Game", nullptr, 10), -1);
  const std::string full = Path("home/.local/share/Zanthic/Game/");
  char small[8];
  // When the buffer is too small, the answer is the full length without the terminator. With 8
  // bytes, 7 characters are copied and then a terminator.
  EXPECT_EQ(GetAppDataFolder(false, "Game", small, sizeof(small)), static_cast<int>(full.size()));
  EXPECT_EQ(std::string(small), full.substr(0, 7)) << "cut and terminated";
  // A buffer exactly the length of the path is still one byte short for the terminator. Only
  // length + 1 gives 0.
  EXPECT_EQ(GetAppDataFolder(false, "Game", buffer, full.size()), static_cast<int>(full.size()));
  EXPECT_EQ(GetAppDataFolder(false, "Game", buffer, full.size() + 1), 0);
  EXPECT_EQ(std::string(buffer), full);
  EXPECT_EQ(GetDesktopFolder(nullptr, 10), -1);
}

TEST_F(SpecialFoldersTest, DesktopFromUserDirsElseTheUserFolder) {
  char buffer[1024];
  SetConfig("gamename", "Game");
  // Without user-dirs.dirs, the desktop is the app data folder of the "gamename" setting.
  ASSERT_EQ(GetDesktopFolder(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(std::string(buffer), Path("home/.local/share/Zanthic/Game/"));

  // The desktop entry is found among the other lines of the file, its "$HOME" is expanded, and the
  // folder is made when missing.
  WriteFile(Path("home/.config/user-dirs.dirs"),
            "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  ASSERT_EQ(GetDesktopFolder(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(std::string(buffer), Path("home/Schreibtisch/"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("home/Schreibtisch")));

  // The home folder itself means "no desktop".
  WriteFile(Path("home/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/\"\n");
  ASSERT_EQ(GetDesktopFolder(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(std::string(buffer), Path("home/.local/share/Zanthic/Game/"));

  const std::string desktop = Path("home/.local/share/Zanthic/Game/");
  // Buffer sizes follow the same rule as GetAppDataFolder: the needed length when short, 0 from
  // length + 1.
  EXPECT_EQ(GetDesktopFolder(buffer, desktop.size()), static_cast<int>(desktop.size()));
  EXPECT_EQ(GetDesktopFolder(buffer, desktop.size() + 1), 0);
}

}  // namespace
}  // namespace RE50
