// Packs mounted as memory maps, and memory blocks registered as files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using PackFilesTest = FilesTest;

// Returns "<not open>" so that a failed open can be told apart from an empty file; the result is
// trimmed to the bytes Read actually delivered.
std::string ReadWhole(const char* path) {
  TFile file;
  if (!file.Open(path, kOpenRead)) {
    return "<not open>";
  }
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  bytes.resize(static_cast<size_t>(file.Read(bytes.data(), file.Size())));
  return bytes;
}

TEST_F(PackFilesTest, EntriesAreIndexedLowerCasedAndReadInPlace) {
  WriteFile("assets/a.ztp", BuildPack({{"Images/X.PNG", "png bytes"}, {"data\\levels.xml", "<levels/>"}}));
  MountPack("::assets/a.ztp", GetNameMap());
  EXPECT_EQ(ReadWhole("images/x.png"), "png bytes");
  EXPECT_EQ(ReadWhole("Images/X.png"), "png bytes");
  // The entry was stored as "data\levels.xml" and is found under a forward slash.
  EXPECT_EQ(ReadWhole("data/levels.xml"), "<levels/>") << "a backslash in data reads as a slash";
  // Pack entries are stored in the map as "@" locations.
  EXPECT_EQ(Location("images/x.png").front(), '@');
  TFile entry;
  ASSERT_TRUE(entry.Open("images/x.png", kOpenRead));
  // Pack entries refuse writes and expose no buffer.
  EXPECT_EQ(entry.Write("x", 1), 0);
  EXPECT_EQ(entry.GetBuffer(), nullptr);
}

TEST_F(PackFilesTest, LaterPackWinsAndLooseFileWinsOverBoth) {
  WriteFile("assets/a.ztp", BuildPack({{"images/x.png", "from a"}}));
  WriteFile("assets/b.ztp", BuildPack({{"images/x.png", "from b"}}));
  WriteFile("assets/data.ztp.bak", BuildPack({{"old/y.txt", "old"}}));
  WriteFile("assets/readme.txt", "not a pack");
  MountAssetPacks("assets", GetNameMap());
  EXPECT_EQ(ReadWhole("images/x.png"), "from b");
  // The ".ztp.bak" file mounts as a pack, while readme.txt is skipped.
  EXPECT_EQ(ReadWhole("old/y.txt"), "old") << "any name containing .ztp is a pack";
  // A map entry pointing to a loose file replaces the pack location for that name.
  GetNameMap()["images/x.png"] = "assets/images/x.png";
  WriteFile("assets/images/x.png", "loose");
  EXPECT_EQ(ReadWhole("images/x.png"), "loose");
}

TEST_F(PackFilesTest, TheSameBytesLoosePackedAndInMemory) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) {
    bytes += static_cast<char>(i * 7 + i / 256);
  }
  WriteFile("assets/loose.bin", bytes);
  GetNameMap()["loose.bin"] = "assets/loose.bin";
  // "padding" comes first so that packed.bin starts at a nonzero data offset.
  WriteFile("assets/same.ztp", BuildPack({{"first.bin", "padding"}, {"packed.bin", bytes}}));
  MountPack("::assets/same.ztp", GetNameMap());
  AddMemoryFile("memory.bin", bytes.data(), bytes.size());
  EXPECT_EQ(ReadWhole("loose.bin"), bytes);
  EXPECT_EQ(ReadWhole("packed.bin"), bytes);
  EXPECT_EQ(ReadWhole("memory.bin"), bytes);
  // A null, zero-length block removes the entry before `bytes` goes out of scope, because the map
  // keeps only its address.
  AddMemoryFile("memory.bin", nullptr, 0);
}

TEST_F(PackFilesTest, FilesThatAreNoPacksArePassedOverInSilence) {
  // These are an empty file, a magic cut short, the wrong magic and a zip header.
  const std::string notPacks[] = {"", "ZTP", "ZTPX\x01\x00\x00\x00", "PK\x03\x04 a zip"};
  for (const std::string& bytes : notPacks) {
    WriteFile("assets/odd.ztp", bytes);
    size_t before = GetNameMap().size();
    MountPack("::assets/odd.ztp", GetNameMap());
    EXPECT_EQ(GetNameMap().size(), before);
  }
  MountPack("::assets/missing.ztp", GetNameMap());
  // Neither the non-packs nor the missing file leaves any log line mentioning "pack".
  EXPECT_EQ(LogText().find("pack"), std::string::npos);
}

TEST_F(PackFilesTest, EmptyOrNegativeCountMeansNoEntries) {
  // Three counts are tried: zero, one with the high bit set, and all ones, with no records after
  // any of them.
  for (uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    WriteFile("assets/none.ztp", "ZTPK" + LittleEndian32(count));
    MountPack("::assets/none.ztp", GetNameMap());
    EXPECT_TRUE(GetNameMap().empty()) << count;
  }
}

TEST_F(PackFilesTest, DamagedPacksAreRefusedAsAWhole) {
  const std::string good = BuildPack({{"one.txt", "111"}, {"two.txt", "222"}});
  // The directory of `good`: 8 bytes, then 1+7+8 per record; data at 40.
  std::string pastTheEnd = good;
  // The second record starts at 24, so its offset field sits at 32.
  pastTheEnd.replace(8 + 1 + 7 + 8 + 1 + 7, 4, LittleEndian32(44));  // two.txt: 44 + 3 > 46
  std::string hugeSize = good;
  // This is the first record's size field, at 20; offset 40 plus this size wraps past 32 bits.
  hugeSize.replace(8 + 1 + 7 + 4, 4, LittleEndian32(0xFFFFFFF0u));
  std::string hugeOffset = good;
  // This is the first record's offset field, at 16.
  hugeOffset.replace(8 + 1 + 7, 4, LittleEndian32(0xFFFFFFFFu));
  std::string hugeCount = good;
  hugeCount.replace(4, 4, LittleEndian32(0x7FFFFFFF));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"no count", "ZTPK"},
      {"cut in the first record", good.substr(0, 12)},
      {"cut in the second name", good.substr(0, 8 + 16 + 4)},
      {"cut before the data", good.substr(0, 40)},
      {"entry past the end", pastTheEnd},
      {"size wraps", hugeSize},
      {"offset past the end", hugeOffset},
      {"count larger than the file", hugeCount},
  };
  for (const Case& c : cases) {
    // The map is cleared for each case. In several cases one.txt's own record is intact, yet
    // nothing from the pack may be mounted.
    ClearNameMap();
    WriteFile("assets/bad.ztp", c.bytes);
    MountPack("::assets/bad.ztp", GetNameMap());
    EXPECT_TRUE(GetNameMap().empty()) << c.what;
    EXPECT_EQ(ReadWhole("one.txt"), "<not open>") << c.what;
  }
  EXPECT_NE(LogText().find("ERROR: pack file ::assets/bad.ztp is damaged and was not mounted"), std::string::npos);
  // The program goes on: a good pack mounts afterwards.
  WriteFile("assets/good.ztp", good);
  MountPack("::assets/good.ztp", GetNameMap());
  EXPECT_EQ(ReadWhole("two.txt"), "222");
}

TEST_F(PackFilesTest, EntryLocationsOutsideTheViewAreRefused) {
  WriteFile("assets/small.ztp", BuildPack({{"s.txt", "abc"}}));
  MountPack("::assets/small.ztp", GetNameMap());
  std::string location = Location("s.txt");
  ASSERT_FALSE(location.empty());
  // Locations read as pack id, ":", offset, ",", size; the part before ":" is kept to build forged
  // locations.
  std::string pack = location.substr(0, location.find(':'));
  // The refused forms are out of range, wrapping, missing the size or the whole range, an unknown
  // or non-numeric pack id, and a negative one.
  const std::string refused[] = {
      pack + ":0,1000",        pack + ":1000,1",      pack + ":18446744073709551615,2",
      pack + ":1,18446744073709551615", pack + ":1",  pack + "",
      "@999999:0,1",           "@x:0,1",             "@-1:0,1",
  };
  for (const std::string& bad : refused) {
    TFlatFileMap entry;
    EXPECT_FALSE(entry.Open(bad.c_str(), kOpenRead)) << bad;
    char byte;
    // A failed open leaves the entry reading nothing.
    EXPECT_EQ(entry.Read(&byte, 1), 0);
  }
  EXPECT_NE(LogText().find("error reading " + pack + ":0,1000 from flat file"), std::string::npos);
}

TEST_F(PackFilesTest, RemountKeepsTheNumberAndOpenEntriesKeepTheirBytes) {
  WriteFile("assets/live.ztp", BuildPack({{"live.txt", "first"}}));
  MountPack("::assets/live.ztp", GetNameMap());
  std::string before = Location("live.txt");
  size_t packs = GetPackCount();
  TFile open;
  ASSERT_TRUE(open.Open("live.txt", kOpenRead));

  WriteFile("assets/live.ztp.new", BuildPack({{"live.txt", "again"}}));
  // The pack is replaced on disk by rename while an entry from the old file is still open.
  std::filesystem::rename("assets/live.ztp.new", "assets/live.ztp");
  MountPack("::assets/live.ztp", GetNameMap());
  EXPECT_EQ(GetPackCount(), packs);
  // Only the pack id before ":" is compared; the offsets may differ.
  EXPECT_EQ(Location("live.txt").substr(0, before.find(':')), before.substr(0, before.find(':')));
  char bytes[5];
  EXPECT_EQ(open.Read(bytes, 5), 5);
  EXPECT_EQ(std::string(bytes, 5), "first") << "the old view stays mapped while in use";
  EXPECT_EQ(ReadWhole("live.txt"), "again");
}

TEST_F(PackFilesTest, MemoryFilesCarryTheWholeAddress) {
  static const char cursor[] = "cursor image bytes";
  AddMemoryFile("__SystemCursor__.png", cursor, sizeof(cursor));
  std::string location = Location("__systemcursor__.png");
  // The location is "&", the block's address, ",", then its size in decimal; sizeof includes the
  // terminating NUL.
  EXPECT_STREQ(location.c_str(), TString::Format("&%llu,%zu",
                                                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(cursor)),
                                                 sizeof(cursor)).CStr());
  EXPECT_EQ(ReadWhole("__systemcursor__.png"), std::string(cursor, sizeof(cursor)));
  TFile file;
  EXPECT_FALSE(file.Open("__systemcursor__.png", kOpenWrite)) << "memory files are read-only";
  AddMemoryFile("__systemcursor__.png", nullptr, 0);
  // After removal the name no longer resolves to anything.
  EXPECT_TRUE(ResolvePath("__systemcursor__.png", true).IsEmpty());

  // The refused addresses are a zero address, a missing size, an empty address, a non-numeric size
  // and an excessive size.
  for (const char* bad : {"&0,4", "&123", "&,4", "&12,x", "&12,99999999999"}) {
    TMemoryFile memory;
    EXPECT_FALSE(memory.Open(bad, kOpenRead)) << bad;
  }
}

}  // namespace
}  // namespace RE50
