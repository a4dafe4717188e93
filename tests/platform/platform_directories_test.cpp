/*
 * Checks how the platform finds and enters its folders: where the program lies, where assets and
 * user data go, how the working-folder switch and an embedding host window change them, and that
 * the built-in cursor is registered as a file. The fixture gives each test a scratch folder and
 * points XDG_DATA_HOME into it, so user data lands there. Because the tests change both the
 * working folder and the settings, the fixture puts both back afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/settings/settings.h"
#include "platform/platform.h"
#include "platform/system_cursor.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// Empty when getcwd fails, for instance on a path longer than PATH_MAX.
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

// Works in a folder of its own and puts the working folder back afterwards.
class PlatformDirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentDirectory();
    folder_ = MakeScratchFolder("re50_dirs");
    ASSERT_FALSE(folder_.empty());
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(saved_.c_str()), 0);
    unsetenv("XDG_DATA_HOME");
    // Settings a test sets would otherwise carry into the next test.
    ClearConfig();
  }

  std::string saved_;
  std::string folder_;
};

TEST_F(PlatformDirectoriesTest, FixCurrentDirectoryMovesToTheProgramFolder) {
  // Starting in the scratch folder makes the move visible and gives startupdir a known value.
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  FixCurrentDirectory();
  const std::string exe = GetConfig("exepath").CStr();
  const std::string programDir = GetConfig("programdir").CStr();
  EXPECT_NE(exe.find("platform_directories_test"), std::string::npos) << exe;
  ASSERT_FALSE(programDir.empty());
  EXPECT_EQ(programDir.back(), '/');
  EXPECT_EQ(exe.compare(0, programDir.size(), programDir), 0);
  EXPECT_EQ(CurrentDirectory() + "/", programDir);
  EXPECT_STREQ(GetConfig("startupdir").CStr(), folder_.c_str());
}

TEST_F(PlatformDirectoriesTest, SetupDirectoriesFindsTheFoldersAndFollowsTheWorkingSwitch) {
  const std::string target = folder_ + "/work dir";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  SetConfig("programdir", "/opt/game/");
  SetConfig("publisher", "Maker");
  // The -wd switch sits between other switches and is quoted because the folder name holds a
  // space.
  const std::string commandLine = "-x -wd=\"" + target + "\" -y";
  TPlatform platform(commandLine.c_str(), 1, true);
  EXPECT_STREQ(platform.assetsFolder.CStr(), "/opt/game/assets/");
  EXPECT_STREQ(platform.userDataFolder.CStr(), "/opt/game/") << "until the folders are set up";
  // User data goes under XDG_DATA_HOME, then the publisher, then the game name.
  platform.SetupDirectories("Vexmoor");
  const std::string user = folder_ + "/data/Maker/Vexmoor";
  EXPECT_STREQ(platform.userDataFolder.CStr(), user.c_str());
  EXPECT_STREQ(GetConfig("userdata").CStr(), user.c_str());
  EXPECT_STREQ(GetConfig("commondata").CStr(), user.c_str()) << "no all-users folder here";
  EXPECT_STREQ(GetConfig("workingdir").CStr(), "/opt/game/assets/");
  EXPECT_EQ(CurrentDirectory(), target);
  EXPECT_FALSE(IsPortalHostMode());
}

TEST_F(PlatformDirectoriesTest, EmbeddedKeepsTheProgramFolderUnlessAPortalHosts) {
  SetConfig("programdir", "/opt/game/");
  {
    // 1a2b is read as the window id 0x1a2b; without -hx the embedded game keeps its data in the
    // program folder.
    TPlatform platform("-wnd=1a2b", 1, true);
    EXPECT_FALSE(platform.SetHostWindow(0x1a2b)) << "no host window can exist here";
    EXPECT_TRUE(platform.embedded);
    platform.SetupDirectories("Vexmoor");
    EXPECT_STREQ(platform.userDataFolder.CStr(), "/opt/game/");
  }
  {
    TPlatform platform("-wnd=1a2b -hx=1", 1, true);
    EXPECT_TRUE(IsPortalHostMode());
    platform.SetHostWindow(0x1a2b);
    platform.SetupDirectories("Vexmoor");
    EXPECT_NE(std::string(platform.userDataFolder.CStr()).find("/Vexmoor"), std::string::npos);
  }
}

TEST(SystemCursor, RegisteredAsAMemoryFileOnce) {
  RegisterSystemCursor();
  ASSERT_TRUE(FileExists(kSystemCursorName));
  TFile* file = OpenFile(kSystemCursorName, 0);
  ASSERT_NE(file, nullptr);
  // The eight bytes compared are the standard PNG signature, so the memory file holds a PNG image.
  unsigned char signature[8] = {0};
  EXPECT_EQ(FileRead(file, signature, 8), 8);
  FileClose(file);
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
  RegisterSystemCursor();  // a second registration changes nothing
  EXPECT_TRUE(FileExists(kSystemCursorName));
}

}  // namespace
}  // namespace RE50
