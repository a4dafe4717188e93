/*
 * Tests saving through a temporary file that replaces the target only when everything succeeds:
 * WriteFileAtomically for a whole buffer, and TAtomicFileWriter, whose Open and Write leave the
 * target alone until a commit. After each save, the folder is listed so that a leftover temporary
 * file would fail the test. The log is checked for the failure's reason, and for how
 * LogRepeatSummary turns a failure repeated for the same file and reason into one line plus a
 * count.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <filesystem>

#include <string>

#include "core/files/atomic_file.h"
#include "core/log/log.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using AtomicFileTest = FilesTest;

// The names in a folder, so a leftover temporary file shows.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // The condition both guards a folder that would not open and reads the next entry, so the loop
  // ends on either.
  while (dirent* entry = dir == nullptr ? nullptr : ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  if (dir != nullptr) {
    ::closedir(dir);
  }
  // Sorting makes the result comparable with a fixed vector, whatever order readdir returns.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(AtomicFileTest, WritesNewFileAndReplacesOldOneWithItsMode) {
  std::filesystem::create_directories(Path("saves"));
  std::string target = Path("saves/save.xml");
  ASSERT_TRUE(WriteFileAtomically(target, "first", 5));
  EXPECT_EQ(ReadFile("saves/save.xml"), "first");
  // The first save uses the default mode; this one asks for 0600, and the replaced file must carry
  // it. Masking with 0777 drops the file-type bits from st_mode.
  ASSERT_TRUE(WriteFileAtomically(target, "second!", 7, 0600));
  EXPECT_EQ(ReadFile("saves/save.xml"), "second!");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(FolderNames(Path("saves")), std::vector<std::string>{"save.xml"});
}

TEST_F(AtomicFileTest, AbandonedOrFailedWriteKeepsOldFile) {
  WriteFile("saves/save.xml", "old contents");
  {
    // Only Open and Write are called, so the writer's destruction must leave the old contents and
    // no temporary file.
    TAtomicFileWriter writer(Path("saves/save.xml"));
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write("new", 3));
    // destroyed without Commit
  }
  EXPECT_EQ(ReadFile("saves/save.xml"), "old contents");
  EXPECT_EQ(FolderNames(Path("saves")), std::vector<std::string>{"save.xml"});

  // The folder "missing" does not exist, so the save fails and logs a line naming the target.
  EXPECT_FALSE(WriteFileAtomically(Path("missing/save.xml"), "x", 1));
  EXPECT_NE(LogText().find("ERROR: could not save " + Path("missing/save.xml")), std::string::npos);
}

// A save the game tries again and again fails again and again the same way:
// one line for each file and reason, their counts when the log is summed up.
TEST_F(AtomicFileTest, ARepeatedFailureIsOneLineAndItsCount) {
  // A folder named like the target lets the temporary file be made but makes the final replacement
  // fail with "Is a directory".
  std::filesystem::create_directories(Path("saves/folder.xml"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(WriteFileAtomically(Path("missing/save.xml"), "x", 1));
    EXPECT_FALSE(WriteFileAtomically(Path("saves/folder.xml"), "x", 1));
  }
  EXPECT_FALSE(WriteFileAtomically(Path("missing/other.xml"), "x", 1));
  LogRepeatSummary();
  const std::string log = LogText();
  const auto count = [&log](const std::string& text) {
    size_t found = 0;
    // The search restarts one byte after each hit, so overlapping matches are counted too.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
  };
  const std::string missing = "ERROR: could not save " + Path("missing/save.xml") +
                              ": creating a temporary file failed (No such file or directory)";
  const std::string folder = "ERROR: could not save " + Path("saves/folder.xml") +
                             ": replacing the old file failed (Is a directory)";
  // Each repeated failure appears once as a plain line and once in the summary with its count of
  // 4; the summary's suffix keeps it from matching the plain line.
  EXPECT_EQ(count(missing + "\n"), 1u) << log;
  EXPECT_EQ(count(missing + " (logged once; it came 4 times)\n"), 1u) << log;
  EXPECT_EQ(count(folder + "\n"), 1u) << log;
  EXPECT_EQ(count(folder + " (logged once; it came 4 times)\n"), 1u) << log;
  // other.xml failed only once, so its prefix must occur exactly once: no summary line is written
  // for it.
  EXPECT_EQ(count("ERROR: could not save " + Path("missing/other.xml")), 1u) << "once, no count" << log;
}

// A full disk, made with a file-size limit in a child so the test process
// keeps its own limits: the write fails, the old file is whole, no
// temporary file stays behind.
TEST_F(AtomicFileTest, FullDiskLeavesOldFileWhole) {
  std::string old(100, 'o');
  WriteFile("saves/save.xml", old);
  // The file-size limit and the ignored SIGXFSZ apply only in the child. With the signal ignored,
  // a write past the limit returns an error instead of ending the process.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // A 4096-byte limit against a 65536-byte write makes the save run out of room partway.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string big(64 * 1024, 'n');
    bool saved = WriteFileAtomically(Path("saves/save.xml"), big.data(), big.size());
    ::_exit(saved ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The child exits 0 when the save failed and 1 when it claimed success.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
  EXPECT_EQ(ReadFile("saves/save.xml"), old);
  EXPECT_EQ(FolderNames(Path("saves")), std::vector<std::string>{"save.xml"});
  // The parent's log is expected to hold the reason from the child's failed write.
  EXPECT_NE(LogText().find("writing failed"), std::string::npos);
}

}  // namespace
}  // namespace RE50
