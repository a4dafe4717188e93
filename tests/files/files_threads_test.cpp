// The main thread and the loader thread resolve and open files at the same
// time while names are added to the map.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using FilesThreadsTest = FilesTest;

TEST_F(FilesThreadsTest, ReadersAndWritersShareTheNameMap) {
  UseTestRoots();
  std::vector<TPackFixtureEntry> entries;
  for (int i = 0; i < 20; ++i) {
    // Twenty entries, e0.txt to e19.txt, each holding "entry N".
    entries.push_back({TString::Format("e%d.txt", i).CStr(), TString::Format("entry %d", i).CStr()});
  }
  WriteFile("assets/many.ztp", BuildPack(entries));
  MountPack("::assets/many.ztp", GetNameMap());
  static const char block[] = "memory block";

  std::atomic<int> wrongReads{0};
  auto reader = [&] {
    for (int round = 0; round < 200; ++round) {
      int i = round % 20;
      TFile file;
      char bytes[32] = {};
      // Upper-case names force every open through the case-folding lookup while the writer thread
      // is changing the shared map.
      if (!file.Open(TString::Format("E%d.TXT", i), kOpenRead) ||
          std::string(bytes, static_cast<size_t>(file.Read(bytes, 32))) != TString::Format("entry %d", i).CStr()) {
        ++wrongReads;
      }
    }
  };
  auto writer = [&] {
    for (int round = 0; round < 200; ++round) {
      // Each writer round adds a memory file, a resolved path, a hidden name and an indexed-name
      // walk, all of which touch the map.
      AddMemoryFile(TString::Format("mem%d.bin", round), block, sizeof(block));
      ResolvePath(TString::Format("user:save%d.xml", round), false);
      HideNames(TString::Format("hidden%d", round), true);
      TString walked;
      FindNextIndexedName("user:", walked, false);
    }
  };
  std::thread a(reader);
  std::thread b(reader);
  // Two readers and one writer run at the same time, and none of them takes a lock of its own.
  std::thread c(writer);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(wrongReads.load(), 0);
  // The writer's last registration must survive all the concurrent activity.
  EXPECT_TRUE(FileExists("mem199.bin"));
}

}  // namespace
}  // namespace RE50
