// The four file kinds behind TFile, and the C-style functions over them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using FileKindsTest = FilesTest;

// The test expects a capacity of 20 after 10 bytes are written into an empty buffer, and 240 after
// 100 more. Both values equal twice the old capacity plus twice the write (0+20, then 40+200).
// Size counts only the 110 bytes written.
TEST_F(FileKindsTest, TextBufferGrowsByDoublingOrTwiceTheWrite) {
  TStringFileData buffer;
  ASSERT_TRUE(buffer.Open("buffer:", kOpenWrite));
  std::string bytes(100, 'x');
  EXPECT_EQ(buffer.Write(bytes.data(), 10), 10);
  EXPECT_EQ(buffer.Capacity(), 20);
  EXPECT_EQ(buffer.Write(bytes.data(), 100), 100);
  EXPECT_EQ(buffer.Capacity(), 240);
  EXPECT_EQ(buffer.Size(), 110);
  EXPECT_NE(buffer.GetBuffer(), nullptr);
}

// Each Open of "buffer:" makes its own buffer; one that was never written has size 0 and no
// storage.
TEST_F(FileKindsTest, BufferPathsAreIndependentBuffers) {
  TFile first;
  TFile second;
  ASSERT_TRUE(first.Open("buffer:", kOpenWrite));
  ASSERT_TRUE(second.Open("buffer:", kOpenWrite));
  EXPECT_EQ(first.Write("abc", 3), 3);
  EXPECT_EQ(first.Size(), 3);
  EXPECT_EQ(second.Size(), 0);
  EXPECT_EQ(second.GetBuffer(), nullptr);
}

// The in-memory kinds share their seek and read rules; each gets the same
// ten bytes.
class InMemoryKindsTest : public FilesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The same ten bytes are made available as a named memory block and as an entry of a pack
  // mounted into the name map; Open writes the third copy into a buffer.
  void SetUp() override {
    FilesTest::SetUp();
    AddMemoryFile("ten.bin", kTen, 10);
    WriteFile("assets/ten.ztp", BuildPack({{"packed/ten.bin", kTen}}));
    MountPack("::assets/ten.ztp", GetNameMap());
  }
  void TearDown() override {
    // AddMemoryFile is called again with no block and zero size, undoing SetUp's registration
    // before the fixture tears down.
    AddMemoryFile("ten.bin", nullptr, 0);
    FilesTest::TearDown();
  }
  // Opens the ten bytes as the parameter's kind.
  void Open(TFile& file) {
    std::string kind = GetParam();
    if (kind == "buffer") {
      ASSERT_TRUE(file.Open("buffer:", kOpenWrite));
      ASSERT_EQ(file.Write(kTen, 10), 10);
      // Writing leaves the position at the end, so the buffer is rewound before the tests read it.
      file.Seek(0, kSeekStart);
    } else if (kind == "pack") {
      ASSERT_TRUE(file.Open("packed/ten.bin", kOpenRead));
    } else {
      // The remaining parameter, "memory", opens the registered block by its name.
      ASSERT_TRUE(file.Open("ten.bin", kOpenRead));
    }
  }
  static constexpr const char* kTen = "0123456789";
};

// Asking for 16 bytes of 10 returns 10 and sets end of file; the next read returns 0.
TEST_P(InMemoryKindsTest, ReadingPastTheEndCopiesWhatIsLeft) {
  TFile file;
  Open(file);
  char bytes[16] = {};
  EXPECT_EQ(file.Read(bytes, 16), 10);
  EXPECT_EQ(std::string(bytes, 10), kTen);
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Read(bytes, 1), 0);
}

TEST_P(InMemoryKindsTest, ReadingExactlyToTheEnd) {
  TFile file;
  Open(file);
  char bytes[16] = {};
  EXPECT_EQ(file.Read(bytes, 10), 10);
  // The memory kind tests position = size; the others wait for a read that
  // asks for more than is left.
  EXPECT_EQ(file.IsEOF(), std::string(GetParam()) == "memory");
  EXPECT_EQ(file.Read(bytes, 1), 0);
  EXPECT_TRUE(file.IsEOF());
}

TEST_P(InMemoryKindsTest, SeeksClampToTheSize) {
  struct Case {
    int32_t start;
    int32_t offset;
    int32_t origin;
    int32_t expected;
  };
  // Each case seeks to start, then applies offset from origin. Positions past 10 clamp to 10, and
  // 5-6 = -1 is also expected to land at 10, not 0. The unknown origin 7 leaves the position at 3.
  // INT32_MAX from the end or from 9 still gives 10, with no wrap.
  const Case cases[] = {
      {0, 4, kSeekStart, 4},      {4, 3, kSeekCurrent, 7},   {0, -2, kSeekEnd, 8},
      {0, 11, kSeekStart, 10},    {5, -6, kSeekCurrent, 10},  {0, 5, kSeekEnd, 10},
      {3, 1, 7, 3},               {0, INT32_MAX, kSeekEnd, 10}, {9, INT32_MAX, kSeekCurrent, 10},
  };
  TFile file;
  Open(file);
  for (const Case& c : cases) {
    file.Seek(c.start, kSeekStart);
    file.Seek(c.offset, c.origin);
    EXPECT_EQ(file.Tell(), c.expected) << c.start << " " << c.offset << " " << c.origin;
  }
  // Reading at the clamped end gives nothing and sets end of file.
  file.Seek(100, kSeekStart);
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0);
  EXPECT_TRUE(file.IsEOF());
}

// Unget at position 0 moves to the end, 10; after reading the byte at 3, it steps back to 3.
TEST_P(InMemoryKindsTest, UngetAtTheStartGoesToTheEnd) {
  TFile file;
  Open(file);
  file.Unget();
  EXPECT_EQ(file.Tell(), 10);
  char byte = 0;
  file.Seek(3, kSeekStart);
  file.Read(&byte, 1);
  file.Unget();
  EXPECT_EQ(file.Tell(), 3);
}

TEST_P(InMemoryKindsTest, FileGetsReadsEveryLineOnce) {
  // Same lines through every kind, the last one without a line feed.
  TFile file;
  std::string kind = GetParam();
  // The CRLF becomes LF, a lone CR stays inside its line, and the final unterminated "last" is
  // still returned.
  const std::string text = "one\r\ntwo\rx\nlast";
  const std::string name = kind + "_lines.txt";
  if (kind == "memory") {
    // The block is static so that the registered bytes stay valid until the registration is
    // dropped at the end of the test.
    static std::string block;
    block = text;
    AddMemoryFile(name.c_str(), block.data(), block.size());
    ASSERT_TRUE(file.Open(name.c_str(), kOpenRead));
  } else if (kind == "pack") {
    // The entry's name carries the kind, so this pack adds the key "pack_lines.txt".
    WriteFile("assets/lines.ztp", BuildPack({{name, text}}));
    MountPack("::assets/lines.ztp", GetNameMap());
    ASSERT_TRUE(file.Open(name.c_str(), kOpenRead));
  } else {
    ASSERT_TRUE(file.Open("buffer:", kOpenWrite));
    file.Write(text.data(), static_cast<int32_t>(text.size()));
    file.Seek(0, kSeekStart);
  }
  std::vector<std::string> lines;
  char line[64];
  while (FileGets(&file, line, sizeof(line)) != nullptr) {
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\rx\n", "last"}));
  if (kind == "memory") {
    AddMemoryFile(name.c_str(), nullptr, 0);
  }
}

// Every TEST_P above runs once for each of the three in-memory kinds.
INSTANTIATE_TEST_SUITE_P(Kinds, InMemoryKindsTest, ::testing::Values("buffer", "pack", "memory"));

// On disk, reading the last byte does not set end of file; the failed getc after it does, and any
// Seek clears it again. A handle opened for reading writes 0 bytes.
TEST_F(FileKindsTest, DiskFileReadsSeeksAndUngets) {
  WriteFile("data.bin", "abcdef");
  TFile file;
  ASSERT_TRUE(file.Open("::data.bin", kOpenRead));
  EXPECT_EQ(file.Size(), 6);
  EXPECT_EQ(FileGetc(&file), 'a');
  EXPECT_EQ(FileGetc(&file), 'b');
  file.Unget();
  EXPECT_EQ(FileGetc(&file), 'b');
  file.Seek(-2, kSeekEnd);
  EXPECT_EQ(file.Tell(), 4);
  file.Seek(1, kSeekCurrent);
  EXPECT_EQ(FileGetc(&file), 'f');
  EXPECT_FALSE(file.IsEOF());
  EXPECT_EQ(FileGetc(&file), -1);
  EXPECT_TRUE(file.IsEOF());
  file.Seek(0, kSeekStart);
  EXPECT_FALSE(file.IsEOF());
  EXPECT_EQ(file.Write("x", 1), 0) << "opened for reading";
}

TEST_F(FileKindsTest, DiskFileLinesIncludingALastLineWithoutLineFeed) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // CRLF becomes LF, a trailing lone CR is kept, an empty file yields no line, and a lone LF is a
  // line of its own.
  const Case cases[] = {
      {"a\nb\n", {"a\n", "b\n"}},
      {"a\nlast", {"a\n", "last"}},
      {"crlf\r\nend\r", {"crlf\n", "end\r"}},
      {"", {}},
      {"\n", {"\n"}},
  };
  for (const Case& c : cases) {
    WriteFile("lines.txt", c.text);
    // OpenFile and FileClose are the C-style pair that wrap a TFile behind a pointer.
    TFile* file = OpenFile("::lines.txt", kOpenRead);
    ASSERT_NE(file, nullptr);
    std::vector<std::string> lines;
    char line[64];
    while (FileGets(file, line, sizeof(line)) != nullptr) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << c.text;
    FileClose(file);
  }
}

// A 4-byte buffer holds 3 characters plus the terminator, so "abcdefg\n" arrives in three pieces,
// and the fourth call returns null.
TEST_F(FileKindsTest, FileGetsSplitsLinesLongerThanTheBuffer) {
  WriteFile("long.txt", "abcdefg\n");
  TFile file;
  ASSERT_TRUE(file.Open("::long.txt", kOpenRead));
  char line[4];
  ASSERT_NE(FileGets(&file, line, 4), nullptr);
  EXPECT_STREQ(line, "abc");
  ASSERT_NE(FileGets(&file, line, 4), nullptr);
  EXPECT_STREQ(line, "def");
  ASSERT_NE(FileGets(&file, line, 4), nullptr);
  EXPECT_STREQ(line, "g\n");
  EXPECT_EQ(FileGets(&file, line, 4), nullptr);
}

// Both a never-opened handle and null get the same neutral answers: end of file, -1 from tell and
// getc, zero counts, null from gets. Seek and unget must simply return.
TEST_F(FileKindsTest, ClosedAndNullHandlesAnswerNeutrally) {
  TFile closed;
  char byte = 0;
  char line[8] = "x";
  for (TFile* file : {&closed, static_cast<TFile*>(nullptr)}) {
    EXPECT_TRUE(FileIsClosed(file));
    EXPECT_TRUE(FileEOF(file));
    EXPECT_EQ(FileTell(file), -1);
    EXPECT_EQ(FileRead(file, &byte, 1), 0);
    EXPECT_EQ(FileWrite(file, &byte, 1), 0);
    EXPECT_EQ(FileGetc(file), -1);
    EXPECT_EQ(FileWriteString(file, "abc"), 0);
    EXPECT_EQ(FileGets(file, line, sizeof(line)), nullptr);
    FileSeek(file, 1, kSeekStart);
    FileUnget(file);
  }
  EXPECT_EQ(closed.Size(), 0);
  EXPECT_EQ(closed.GetBuffer(), nullptr);
  FileClose(nullptr);
}

// A failed Open on a handle that was already open leaves it closed rather than still on the old
// buffer.
TEST_F(FileKindsTest, FailedOpenLeavesTheHandleClosed) {
  TFile file;
  ASSERT_TRUE(file.Open("buffer:", kOpenWrite));
  EXPECT_FALSE(file.Open("no/such/asset.png", kOpenRead));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(OpenFile("no/such/asset.png", kOpenRead), nullptr);
  // A folder is not a file.
  std::filesystem::create_directories("folder");
  // A "::" path that names a folder fails like a missing file.
  EXPECT_EQ(OpenFile("::folder", kOpenRead), nullptr);
}

TEST_F(FileKindsTest, WriteStringWritesTheBytesWithoutTerminator) {
  TFile file;
  ASSERT_TRUE(file.Open("buffer:", kOpenWrite));
  // Six bytes count, the two escaped bytes included, and no terminator is written.
  EXPECT_EQ(FileWriteString(&file, "h\xC3\xA9llo"), 6);
  EXPECT_EQ(file.Size(), 6);
}

TEST_F(FileKindsTest, NamesOnDiskAreDiskFilesWhateverTheirFirstCharacter) {
  // A file named like a memory block or a pack entry must read its own
  // bytes, never memory at the address its name spells.
  UseTestRoots();
  // These names are shaped like a memory block ("&"), a pack name and a pack entry ("@"). Through
  // "::" and "user:", each must still open the disk file with that name.
  for (const char* name : {"&4096,64", "@notes.txt", "@0:0,4"}) {
    WriteFile(name, std::string("disk ") + name);
    WriteFile(std::string("user/") + name, std::string("user ") + name);
    for (const std::string& path : {std::string("::") + name, std::string("user:") + name}) {
      TFile file;
      ASSERT_TRUE(file.Open(path.c_str(), kOpenRead)) << path;
      char bytes[64] = {};
      file.Read(bytes, sizeof(bytes) - 1);
      // A path starting with ':' is the "::" form reading the working folder; the others read the
      // user folder.
      EXPECT_EQ(std::string(bytes), (path[0] == ':' ? "disk " : "user ") + std::string(name)) << path;
    }
  }
}

TEST_F(FileKindsTest, WritingModesReplaceTheFileOnlyAtClose) {
  UseTestRoots();
  struct Case {
    int32_t mode;
    const char* expected;
  };
  // kOpenWrite replaces, kOpenAppend adds after "old", and kOpenReadWrite writes after the byte
  // just read, so "o" + "new" gives "onew".
  for (const Case& c : {Case{kOpenWrite, "new"}, Case{kOpenAppend, "oldnew"}, Case{kOpenReadWrite, "onew"}}) {
    WriteFile("user/save.dat", "old");
    TFile file;
    ASSERT_TRUE(file.Open("user:save.dat", c.mode)) << c.mode;
    if (c.mode == kOpenReadWrite) {
      char first = 0;
      EXPECT_EQ(file.Read(&first, 1), 1);
      EXPECT_EQ(first, 'o');
    }
    EXPECT_EQ(file.Write("new", 3), 3);
    EXPECT_EQ(ReadFile("user/save.dat"), "old") << "the old file stays until the close";
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile("user/save.dat"), c.expected) << c.mode;
  }
  // Appending to a missing file makes it; read-write needs it.
  TFile file;
  ASSERT_TRUE(file.Open("user:fresh.dat", kOpenAppend));
  file.Write("a", 1);
  // Another file is written and closed while fresh.dat is still pending, and fresh.dat must still
  // get its byte at its own close.
  EXPECT_TRUE(FileClose(OpenFile("user:other.dat", kOpenWrite)));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile("user/fresh.dat"), "a");
  // Read-write needs an existing file, so a missing one fails the open.
  EXPECT_FALSE(file.Open("user:missing.dat", kOpenReadWrite));

  ASSERT_TRUE(file.Open("user:save.dat", kOpenWrite));
  file.Write("dropped", 7);
  // Discard drops the pending write; the old file stays, and no ".tmp" name is left in the folder.
  file.Discard();
  EXPECT_EQ(ReadFile("user/save.dat"), "onew") << "a discarded write keeps the old file";
  for (const auto& entry : std::filesystem::directory_iterator(Path("user"))) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(FileKindsTest, AFolderThatCannotBeWrittenFailsTheOpenWithALogLine) {
  UseTestRoots();
  WriteFile("user/locked/save.dat", "old");
  const bool failed = AsUnprivilegedUser([&] {
    std::error_code ignored;  // as "nobody" the folder is not ours to change, nor to write
    std::filesystem::permissions(Path("user/locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, ignored);
    TFile file;
    return !file.Open("user:locked/save.dat", kOpenWrite);
  });
  // Full permissions are restored so that the folder can be read and later removed.
  std::filesystem::permissions(Path("user/locked"), std::filesystem::perms::owner_all);
  EXPECT_TRUE(failed);
  if (::geteuid() != 0) {
    EXPECT_NE(LogText().find("ERROR: could not save " + Path("user/locked/save.dat")), std::string::npos) << LogText();
  }
  EXPECT_EQ(ReadFile("user/locked/save.dat"), "old");
}

}  // namespace
}  // namespace RE50
