// The start-up scan of the asset, user and common folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/asset_index.h"
#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/settings/settings.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using AssetIndexTest = FilesTest;

// Lists every key of the name map in the order the map yields them; the expected lists below are
// written in sorted order, so each comparison also depends on that order.
std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (const auto& [key, location] : GetNameMap()) {
    keys.push_back(key.CStr());
  }
  return keys;
}

// The key is the path below the asset folder, lower-cased, while Location keeps the disk spelling.
// Opening works by the key in any case, and by a path that starts with the asset folder's name in
// another case than on disk.
TEST_F(AssetIndexTest, KeysAreLowerCasedAndLocationsKeepTheDiskCase) {
  WriteFile("Assets/Images/Logo.PNG", "logo");
  WriteFile("Assets/readme.txt", "r");
  LoadAssetFileList();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"images/logo.png", "readme.txt"}));
  EXPECT_EQ(Location("images/logo.png"), "Assets/Images/Logo.PNG");
  TFile file;
  EXPECT_TRUE(file.Open("IMAGES/logo.png", kOpenRead));
  EXPECT_TRUE(file.Open("assets/images/logo.png", kOpenRead));
}

// On a case-sensitive disk these are three files that all map to the key "dup.txt"; the test
// expects the all-lower-case one to be kept, and a literal "::" path in any case to resolve to
// that same file.
TEST_F(AssetIndexTest, NamesDifferingOnlyInCaseResolveToTheSameFileEverywhere) {
  WriteFile("assets/Dup.txt", "upper");
  WriteFile("assets/dup.txt", "lower");
  WriteFile("assets/DUP.TXT", "all upper");
  LoadAssetFileList();
  EXPECT_EQ(Location("dup.txt"), "assets/dup.txt");
  EXPECT_STREQ(ResolvePath("::assets/dUp.txt", true).CStr(), "assets/dup.txt");
}

// Only folders named .svn or .cvs are skipped, together with everything below them; a plain file
// named ".svn" is still indexed.
TEST_F(AssetIndexTest, VersionControlFoldersAreNotIndexed) {
  WriteFile("assets/.svn/entries", "x");
  WriteFile("assets/images/.cvs/root", "x");
  WriteFile("assets/images/.svn", "a file of that name");
  WriteFile("assets/images/a.png", "a");
  LoadAssetFileList();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"images/.svn", "images/a.png"}));
}

// final.txt in the working folder names one hidden path per line, with CRLF or LF endings, matched
// without regard to case. A hidden folder takes everything below it at any depth, and literal "::"
// paths to hidden files resolve to empty as well.
TEST_F(AssetIndexTest, HiddenNamesHideFoldersWithTheirContents) {
  WriteFile("assets/images/old/a.png", "a");
  WriteFile("assets/images/old/deeper/b.png", "b");
  WriteFile("assets/images/new.png", "n");
  WriteFile("assets/Secret.txt", "s");
  WriteFile("final.txt", "Images/Old\r\nsecret.txt\n");
  LoadAssetFileList();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"images/new.png"}));
  EXPECT_TRUE(ResolvePath("::assets/secret.txt", true).IsEmpty()) << "literal paths are hidden too";
  EXPECT_TRUE(ResolvePath("::assets/images/old/a.png", true).IsEmpty()) << "so is a hidden folder's contents";
  EXPECT_TRUE(ResolvePath("::assets/images/new.png", true).NotEmpty());
}

// Each case starts from an empty name map, hidden names reset with "-*", and neither list file
// present. Then it writes one list file and sets scoutlook, which picks the file that is read:
// scoutlook.txt when it is 1, final.txt when it is 0.
TEST_F(AssetIndexTest, HiddenNameListRules) {
  WriteFile("assets/a.txt", "a");
  WriteFile("assets/b.txt", "b");
  struct Case {
    const char* what;
    std::string list;
    const char* file;
    bool scoutlook;
    std::vector<std::string> keys;
  };
  // "a.txt" plus 99994 spaces is exactly 99999 bytes and still hides a.txt; one more space makes
  // 100000 bytes, and the test expects the whole list to be ignored.
  const std::string longList = "a.txt" + std::string(99999 - 5, ' ');
  const Case cases[] = {
      {"only -*", "-*", "final.txt", false, {"a.txt", "b.txt"}},
      {"empty", "", "final.txt", false, {"a.txt", "b.txt"}},
      {"99999 bytes", longList, "final.txt", false, {"b.txt"}},
      {"100000 bytes", longList + " ", "final.txt", false, {"a.txt", "b.txt"}},
      {"scoutlook list", "b.txt", "scoutlook.txt", true, {"a.txt"}},
      {"final.txt while scoutlook is on", "b.txt", "final.txt", true, {"a.txt", "b.txt"}},
  };
  for (const Case& c : cases) {
    ClearNameMap();
    HideNames("-*", true);
    std::filesystem::remove("final.txt");
    std::filesystem::remove("scoutlook.txt");
    WriteFile(c.file, c.list);
    SetConfig("scoutlook", c.scoutlook ? "1" : "0");
    LoadAssetFileList();
    EXPECT_EQ(Keys(), c.keys) << c.what;
  }
}

// UseTestRoots supplies user and common folders; their keys get "user:" and "common:" prefixes and
// are lower-cased, while the location keeps the disk case.
TEST_F(AssetIndexTest, UserAndCommonFoldersAreScannedUnlessEmbedded) {
  UseTestRoots();
  WriteFile("assets/a.txt", "a");
  WriteFile("user/Saves/Save.xml", "s");
  WriteFile("common/shared.dat", "c");
  LoadAssetFileList();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a.txt", "common:shared.dat", "user:saves/save.xml"}));
  EXPECT_EQ(Location("user:saves/save.xml"), Path("user") + "/Saves/Save.xml");

  // The map is cleared so that the second scan's keys are not mixed with the first's; with activex
  // set to 1, only the asset folder is expected to be scanned.
  ClearNameMap();
  SetConfig("activex", "1");
  LoadAssetFileList();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a.txt"}));
}

// The pack adds both entries, but a loose file with the same key is what opens. The pack supplies
// only the key that nothing on disk has.
TEST_F(AssetIndexTest, LooseFilesWinOverPackEntries) {
  WriteFile("assets/a.ztp", BuildPack({{"images/x.png", "packed"}, {"images/y.png", "only packed"}}));
  WriteFile("assets/images/x.png", "loose");
  LoadAssetFileList();
  TFile file;
  char bytes[16] = {};
  ASSERT_TRUE(file.Open("images/x.png", kOpenRead));
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(file.Read(bytes, 16))), "loose");
  ASSERT_TRUE(file.Open("images/y.png", kOpenRead));
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(file.Read(bytes, 16))), "only packed");
}

// With the prefix ".", keys carry no prefix at all, so "data/x.txt" becomes "x.txt".
TEST_F(AssetIndexTest, PrefixDotCountsAsNoPrefix) {
  WriteFile("data/x.txt", "x");
  ScanAssetFolder("data", ".");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"x.txt"}));
}

// A folder scanned as a root of its own keys its sub-folders' files by the
// path below it, as the asset folder does, however deep and whatever the case
// of the disk; hidden names apply to those keys.
TEST_F(AssetIndexTest, PrefixDotKeysSubFoldersBelowTheScannedFolder) {
  WriteFile("data/model.dae", "m");
  // On a case-sensitive disk, Textures and textures are two separate folders, yet both feed the
  // same "textures/" key prefix.
  WriteFile("data/Textures/Wood.PNG", "w");
  WriteFile("data/textures/detail/grain.png", "g");
  WriteFile("data/textures/old/gone.png", "o");
  WriteFile("data/.svn/entries", "x");
  HideNames("textures/old", true);
  ScanAssetFolder("data", ".");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"model.dae", "textures/detail/grain.png", "textures/wood.png"}));
  EXPECT_EQ(Location("textures/wood.png"), "data/Textures/Wood.PNG");
  TFile file;
  EXPECT_TRUE(file.Open("TEXTURES/detail/grain.png", kOpenRead));
}

// "up" (..) and "self" (.) lead back into the scanned tree and add no keys, so the scan ends. A
// link to a folder outside the tree is followed, and its files are keyed under the link's name.
TEST_F(AssetIndexTest, LinksBackIntoTheTreeAreNotFollowedRoundAndRound) {
  WriteFile("assets/images/a.png", "a");
  ASSERT_EQ(::symlink("..", "assets/images/up"), 0);
  ASSERT_EQ(::symlink(".", "assets/self"), 0);
  std::filesystem::create_directories("elsewhere");
  WriteFile("elsewhere/b.png", "b");
  ASSERT_EQ(::symlink("../elsewhere", "assets/linked"), 0);
  LoadAssetFileList();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"images/a.png", "linked/b.png"}));
}

}  // namespace
}  // namespace RE50
