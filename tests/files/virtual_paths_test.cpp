// Virtual paths: the name map, the prefixes, hidden names and the folders a
// path may not leave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/directory_list.h"
#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/files/path_rules.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using VirtualPathsTest = FilesTest;

TEST_F(VirtualPathsTest, IndexedNamesResolveWhateverTheCaseAndSeparator) {
  // Keys are lowercase with "/". A lookup lowercases the path, turns "\" into "/" and drops a
  // leading "assets/", then answers the stored value in its own case.
  GetNameMap()["images/logo.png"] = "assets/Images/Logo.PNG";
  for (const char* path : {"images/logo.png", "Images/Logo.PNG", "assets/images/logo.png",
                           "assets\\images/logo.png", "ASSETS\\IMAGES\\LOGO.PNG"}) {
    EXPECT_STREQ(ResolvePath(path, true).CStr(), "assets/Images/Logo.PNG") << path;
  }
  // A name the map lacks resolves to the empty string.
  EXPECT_TRUE(ResolvePath("images/other.png", true).IsEmpty());
}

TEST_F(VirtualPathsTest, LiteralPathsNeedAnExistingReadableFile) {
  // "::" names a literal path below the working folder. It resolves only when the file exists, for
  // writing as well as for reading.
  EXPECT_TRUE(ResolvePath("::data/x.txt", true).IsEmpty());
  EXPECT_TRUE(ResolvePath("::data/x.txt", false).IsEmpty()) << "a new file cannot be named";
  WriteFile("data/x.txt", "x");
  EXPECT_STREQ(ResolvePath("::data/x.txt", true).CStr(), "data/x.txt");
  EXPECT_STREQ(ResolvePath("::data/x.txt", false).CStr(), "data/x.txt");
  // Literal paths are resolved on each call and never added to the name map.
  EXPECT_EQ(GetNameMap().count("::data/x.txt"), 0u) << "never remembered";
}

TEST_F(VirtualPathsTest, LiteralPathsFindTheRealCaseOnDisk) {
  // Each component of a literal path is matched on disk in any case, and the answer has the case
  // found on disk. TFile::Open resolves the same way.
  WriteFile("Assets/Data/Levels.XML", "<x/>");
  for (const char* path : {"::assets/data/levels.xml", "::ASSETS/DATA/LEVELS.XML", "::Assets\\Data\\Levels.XML"}) {
    EXPECT_STREQ(ResolvePath(path, true).CStr(), "Assets/Data/Levels.XML") << path;
  }
  TFile file;
  EXPECT_TRUE(file.Open("::assets/data/levels.xml", kOpenRead));
}

TEST_F(VirtualPathsTest, PathsThatLeaveTheirFolderAreRefusedWithALogLine) {
  UseTestRoots();
  WriteFile("user/inside.txt", "x");
  WriteFile("outside.txt", "secret");
  // The refused paths cover ".." that climbs above the root after any number of levels, a
  // backslash used as the separator, and an absolute path after any prefix. Each is refused for
  // reading, for writing and by OpenFile.
  const char* refused[] = {
      "user:../outside.txt", "user:../../etc/passwd", "user:saves/../../outside.txt",
      "common:..\\outside.txt", "desktop:/etc/passwd", "::/etc/passwd",
      "::../etc/passwd", "::data/../../etc/passwd", "user:/etc/passwd",
  };
  for (const char* path : refused) {
    EXPECT_TRUE(ResolvePath(path, true).IsEmpty()) << path;
    EXPECT_TRUE(ResolvePath(path, false).IsEmpty()) << path;
    EXPECT_EQ(OpenFile(path, kOpenWrite), nullptr) << path;
  }
  // The log line quotes the path as it was given.
  EXPECT_NE(LogText().find("ERROR: refused the path user:../outside.txt: it leaves its folder"),
            std::string::npos);
  EXPECT_EQ(ReadFile("outside.txt"), "secret");
  // Names that only look alike stay allowed.
  EXPECT_FALSE(ResolvePath("user:inside.txt", true).IsEmpty());
  // "..x" is an ordinary name, not a step up.
  EXPECT_FALSE(ResolvePath("user:..x/y.txt", false).IsEmpty());
}

TEST_F(VirtualPathsTest, SpecialFolderNamesWithoutARootDoNotResolve) {
  // Without roots "user:x" would become "/x".
  EXPECT_TRUE(ResolvePath("user:x.txt", false).IsEmpty());
  EXPECT_TRUE(ResolvePath("desktop:x.txt", false).IsEmpty());
}

TEST_F(VirtualPathsTest, WritingResolutionIsRememberedForLaterReads) {
  UseTestRoots();
  // No file exists yet, so reading resolves to nothing. Resolving for writing is then enough for a
  // later read of the same name to resolve, with no file created in between.
  EXPECT_TRUE(ResolvePath("user:save.xml", true).IsEmpty());
  TString written = ResolvePath("user:save.xml", false);
  EXPECT_EQ(std::string(written.CStr()), Path("user/save.xml"));
  EXPECT_EQ(std::string(ResolvePath("user:save.xml", true).CStr()), Path("user/save.xml"));
  EXPECT_EQ(std::string(ResolvePath("desktop:shot.png", false).CStr()), Path("desktop/shot.png"));
  // Prefixes match in any case, while the rest of the path keeps the case it is given.
  EXPECT_EQ(std::string(ResolvePath("COMMON:Shared.dat", false).CStr()), Path("common/Shared.dat"));
  // Roots as the special folders give them, with a closing slash.
  SetFileRoots(TString((Path("user") + "/").c_str()), TString(), TString());
  EXPECT_EQ(std::string(GetUserRoot().CStr()), Path("user"));
  EXPECT_EQ(std::string(ResolvePath("user:other.xml", false).CStr()), Path("user/other.xml"));
}

TEST_F(VirtualPathsTest, SpecialFolderNamesFindFilesInAnyCase) {
  UseTestRoots();
  WriteFile("user/Saves/Slot1.XML", "x");
  // Existing components are found in any case, and only a new last component takes the case given.
  EXPECT_EQ(std::string(ResolvePath("user:saves/slot1.xml", true).CStr()), Path("user/Saves/Slot1.XML"));
  // A new file goes into the existing folder, in the case it is given.
  EXPECT_EQ(std::string(ResolvePath("user:SAVES/New.xml", false).CStr()), Path("user/Saves/New.xml"));
}

TEST_F(VirtualPathsTest, ReadOnlyUserFileCanBeRead) {
  UseTestRoots();
  WriteFile("user/readonly.txt", "kept");
  // A read-only file in a readable folder. The check runs as an unprivileged user, since a
  // superuser passes write checks anyway. It shows that opening for reading does not ask for write
  // access.
  ASSERT_EQ(::chmod("user", 0755), 0);
  ASSERT_EQ(::chmod("user/readonly.txt", 0444), 0);
  EXPECT_TRUE(AsUnprivilegedUser([] {
    TFile file;
    char bytes[4];
    return !FileAccess("user/readonly.txt", 6) && file.Open("user:readonly.txt", kOpenRead) &&
           file.Read(bytes, 4) == 4 && std::string(bytes, 4) == "kept";
  }));
}

TEST_F(VirtualPathsTest, WritingCreatesTheFoldersBelowTheUserFolder) {
  UseTestRoots();
  TFile file;
  // Missing folders below the user root are made, each with mode 0700. Multibyte UTF-8 names are
  // kept byte for byte.
  ASSERT_TRUE(file.Open("user:saves/\xC3\xA9t\xC3\xA9/x.xml", kOpenWrite));
  EXPECT_EQ(file.Write("abc", 3), 3);
  file.Close();
  EXPECT_EQ(ReadFile("user/saves/\xC3\xA9t\xC3\xA9/x.xml"), "abc");
  struct stat info;
  ASSERT_EQ(::stat("user/saves", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat("user/saves/\xC3\xA9t\xC3\xA9", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Below the common folder too, and not below the desktop.
  EXPECT_TRUE(file.Open("common:a/b.dat", kOpenWrite));
  // Folders are made below the common root too, but not below the desktop, so this open fails.
  EXPECT_FALSE(file.Open("desktop:a/b.dat", kOpenWrite));
}

TEST_F(VirtualPathsTest, FolderCreationNeedsTheRootFollowedByASlash) {
  // "user" is a prefix of "user2": a location below "user2" is not below the
  // user folder, so nothing is made there.
  UseTestRoots();
  std::filesystem::create_directories(Path("user2"));
  SetFileRoots(TString(Path("user").c_str()), TString(), TString(Path("user2").c_str()));
  TFile file;
  // The desktop root "user2" is not below "user/", so the missing folder "made" is not created and
  // the open fails.
  EXPECT_FALSE(file.Open("desktop:made/x.txt", kOpenWrite));
  EXPECT_FALSE(std::filesystem::exists(Path("user2/made")));
}

TEST_F(VirtualPathsTest, HiddenNamesCannotBeReadButUserNamesCanBeWritten) {
  UseTestRoots();
  GetNameMap()["images/secret.png"] = "assets/images/secret.png";
  WriteFile("assets/images/secret.png", "x");
  // Names are split at tabs and line ends and matched in any case, so "Images/Other.png" hides
  // "images/other.png". A hidden name does not resolve for reading, even when the name map has it.
  EXPECT_FALSE(HideNames("images/secret.png\tuser:hidden.txt\r\nImages/Other.png", true));
  EXPECT_TRUE(ResolvePath("images/secret.png", true).IsEmpty()) << "also when the name map has it";
  EXPECT_TRUE(ResolvePath("images/other.png", true).IsEmpty());
  EXPECT_FALSE(IsNameVisible("images/other.png"));
  EXPECT_TRUE(ResolvePath("user:hidden.txt", true).IsEmpty());
  // A hidden user name can still be resolved for writing.
  EXPECT_FALSE(ResolvePath("user:hidden.txt", false).IsEmpty());

  // With false, the listed names are shown again.
  EXPECT_FALSE(HideNames("images/other.png", false));
  EXPECT_TRUE(IsNameVisible("images/other.png"));
  // In "a -* b", "a" stays visible and "b" is hidden; the call answers true, unlike the calls
  // above.
  EXPECT_TRUE(HideNames("a -* b", true));
  EXPECT_TRUE(IsNameVisible("a"));
  EXPECT_FALSE(IsNameVisible("b"));
}

TEST_F(VirtualPathsTest, FindNextIndexedNameWalksOnePrefixInKeyOrder) {
  for (const char* key : {"user:a.xml", "user:sub/b.xml", "user:c.xml", "images/x.png", "users.txt"}) {
    GetNameMap()[key] = "somewhere";
  }
  // The walk starts from the empty name. Each call puts the next key after the given one that has
  // the prefix into the name, in key order, and answers false when none is left.
  auto walk = [](const char* prefix, bool recursive) {
    std::vector<std::string> names;
    TString name;
    while (FindNextIndexedName(prefix, name, recursive)) {
      names.push_back(name.CStr());
    }
    return names;
  };
  // A non-recursive walk leaves out keys with a "/" after the prefix, and "users.txt" does not
  // match "user:".
  EXPECT_EQ(walk("user:", false), (std::vector<std::string>{"user:a.xml", "user:c.xml"}));
  // The prefix is matched in any case.
  EXPECT_EQ(walk("USER:", true), (std::vector<std::string>{"user:a.xml", "user:c.xml", "user:sub/b.xml"}));
  EXPECT_EQ(walk("sounds/", true), std::vector<std::string>{});
}

TEST_F(VirtualPathsTest, FindNextIndexedNameEndsWhenAPackNamesAnEntryWithNothing) {
  // A pack record with a zero-length name puts the empty key in the map. A
  // walk starts from the empty name, so that key counts as already given and
  // is passed over; answering it would hand the caller the same name forever.
  WriteFile("assets/odd.ztp", BuildPack({{"", "x"}, {"a.txt", "y"}}));
  MountPack("::assets/odd.ztp", GetNameMap());
  ASSERT_EQ(GetNameMap().count(""), 1u);
  std::vector<std::string> names;
  TString name;
  // The cap of ten stops the loop if the walk kept answering the same name.
  while (names.size() < 10 && FindNextIndexedName("", name, true)) {
    names.push_back(name.CStr());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt"}));
}

TEST_F(VirtualPathsTest, FileExistsAndFileAccess) {
  WriteFile("here.txt", "x");
  // FileExists takes a virtual path, while FileAccess takes a path as it stands.
  EXPECT_TRUE(FileExists("::here.txt"));
  EXPECT_FALSE(FileExists("::gone.txt"));
  // Mode 4 asks for reading and 6 for reading and writing, as the read-only case below shows.
  EXPECT_TRUE(FileAccess("here.txt", 4));
  EXPECT_TRUE(FileAccess("here.txt", 6));
  ASSERT_EQ(::chmod("here.txt", 0444), 0);
  EXPECT_TRUE(AsUnprivilegedUser([] { return FileAccess("here.txt", 4) && !FileAccess("here.txt", 6); }));
  // An empty path is never accessible.
  EXPECT_FALSE(FileAccess("", 4));
}

TEST_F(VirtualPathsTest, DirectoryListingPassesOverFoldersWithoutAFlag) {
  WriteFile("list/b.txt", "");
  WriteFile("list/a.txt", "");
  std::filesystem::create_directories("list/sub");
  auto names = [](bool wantFolders) {
    std::vector<std::string> found;
    TDirectoryList list("list/");
    TString name;
    bool folder = false;
    // With a null flag pointer, folders are passed over. With a pointer, each entry sets the flag.
    while (list.Next(name, wantFolders ? &folder : nullptr)) {
      found.push_back(std::string(name.CStr()) + (folder ? "/" : ""));
    }
    // Sorted, because the listing order is not fixed.
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(false), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"a.txt", "b.txt", "sub/"}));
  TDirectoryList missing("no-such-folder");
  TString name;
  // Next answers false at once for a folder that does not exist and for an empty folder name.
  EXPECT_FALSE(missing.Next(name, nullptr));
  TDirectoryList empty{TString()};
  EXPECT_FALSE(empty.Next(name, nullptr));
}

TEST_F(VirtualPathsTest, PathRules) {
  struct Case {
    const char* path;
    bool contained;
  };
  // A path is not contained when a component is exactly "..", with either separator, or when it
  // begins with a separator. Names like "..a" and "./a", and the empty path, count as contained.
  const Case cases[] = {
      {"a/b", true},   {"", true},         {"..a/b..", true}, {"./a", true},
      {"..", false},   {"a/..", false},    {"/a", false},     {"\\a", false},
      {"a\\..\\b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsContainedPath(c.path), c.contained) << c.path;
  }
  // Every backslash becomes "/", and a trailing separator is kept.
  EXPECT_STREQ(NormaliseSeparators("a\\b/c\\").CStr(), "a/b/c/");
  // GetFullPath takes "x/.." away and makes the path absolute against the working folder.
  EXPECT_EQ(std::string(GetFullPath("x/../y").CStr()), Path("y"));
}

}  // namespace
}  // namespace RE50
