// Reading a 64 MiB pack entry through the mapped view against read(2) of the
// same bytes from the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "tests/support/scratch_folder.h"

namespace {

// 64 << 20 = 67,108,864 bytes, small enough for the 32-bit size field of the record and the
// int32_t count passed to Read.
constexpr size_t kEntryBytes = size_t{64} << 20;
// 8 bytes of tag and entry count, 1 length byte, the 7 name bytes and 8 bytes of offset and size:
// 24 in all, so this must change with the header the constructor writes.
constexpr uint32_t kEntryOffset = 8 + 1 + 7 + 8;  // the header and the one record of "big.bin"

// Lowest byte first: 24 becomes the bytes 0x18, 0, 0, 0.
std::string LittleEndian32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// Writes assets/big.ztp in a temporary working folder and mounts it once.
class PackOnDisk {
 public:
  // Changes the process's working folder, which the relative paths here and the mount's
  // "::assets/big.ztp" rely on.
  PackOnDisk() {
    m_folder = RE50::MakeScratchFolder("re50_files_bench");
    std::filesystem::current_path(m_folder);
    std::filesystem::create_directories("assets");
    std::ofstream out("assets/big.ztp", std::ios::binary);
    out << "ZTPK" << LittleEndian32(1) << static_cast<char>(7) << "big.bin" << LittleEndian32(kEntryOffset)
        << LittleEndian32(static_cast<uint32_t>(kEntryBytes));
    std::vector<char> data(kEntryBytes);
    for (size_t i = 0; i < data.size(); ++i) {
      data[i] = static_cast<char>(i * 31 + (i >> 12));
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    // Mounted only after close, so the whole file is on disk when the mount reads it.
    RE50::MountPack("::assets/big.ztp", RE50::GetNameMap());
  }
  ~PackOnDisk() {
    // The working folder is left before it is removed.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(m_folder);
  }
  std::string PackPath() const { return m_folder + "/assets/big.ztp"; }

 private:
  std::string m_folder;
};

// Built on the first call and shared by both benchmarks.
PackOnDisk& Pack() {
  static PackOnDisk pack;
  return pack;
}

void BM_PackedEntryRead(benchmark::State& state) {
  // Called only so that the pack exists and is mounted before the first Open.
  Pack();
  std::vector<char> buffer(kEntryBytes);
  for (auto _ : state) {
    RE50::TFile file;
    if (!file.Open("big.bin", RE50::kOpenRead)) {
      state.SkipWithError("pack entry did not open");
      break;
    }
    int32_t read = file.Read(buffer.data(), static_cast<int32_t>(kEntryBytes));
    benchmark::DoNotOptimize(read);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}
BENCHMARK(BM_PackedEntryRead)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  std::string path = Pack().PackPath();
  std::vector<char> buffer(kEntryBytes);
  for (auto _ : state) {
    // Each iteration opens anew, so opening and closing are timed as for TFile.
    int descriptor = ::open(path.c_str(), O_RDONLY);
    ::lseek(descriptor, kEntryOffset, SEEK_SET);
    size_t done = 0;
    // read may return fewer bytes than asked; the loop stops when all are in, at end of file or on
    // error.
    while (done < kEntryBytes) {
      ssize_t got = ::read(descriptor, buffer.data() + done, kEntryBytes - done);
      if (got <= 0) {
        break;
      }
      done += static_cast<size_t>(got);
    }
    ::close(descriptor);
    benchmark::DoNotOptimize(done);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace
