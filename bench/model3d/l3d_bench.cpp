// A generated 16 MiB L3D file read whole through the engine's reader (file
// layer, limits, arena) against the runtime's ParseFromArray of the same
// bytes already in memory, and the reader's parse of those bytes alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/model3d/l3d_reader.h"
#include "tools/l3d_dump/l3d_samples.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr size_t kFileBytes = size_t{16} << 20;

// Copies of the sample box mesh and rig skin, renamed, until the file holds
// 16 MiB; written to a temporary working folder as "big.l3d".
class BigFile {
 public:
  BigFile() {
    const RuZadidIzu::L3dFile box = RE50::BuildBoxSample();
    const RuZadidIzu::L3dFile rig = RE50::BuildTwoBoneRigSample();
    RuZadidIzu::L3dFile file;
    for (int i = 0; file.ByteSizeLong() < kFileBytes; ++i) {
      RuZadidIzu::Mesh* mesh = file.add_meshes();
      *mesh = box.meshes(0);
      mesh->set_name("box_" + std::to_string(i));
      RuZadidIzu::Skin* skin = file.add_skins();
      *skin = rig.skins(0);
      skin->set_name("arm_" + std::to_string(i));
    }
    file.AppendToString(&m_bytes);
    m_folder = RE50::MakeScratchFolder("re50_l3d_bench");
    std::filesystem::current_path(m_folder);
    std::ofstream("big.l3d", std::ios::binary).write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
  }
  ~BigFile() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(m_folder);
  }
  const std::string& Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
  std::string m_folder;
};

BigFile& Big() {
  static BigFile file;
  return file;
}

void BM_ReaderFromFile(benchmark::State& state) {
  const size_t size = Big().Bytes().size();
  RE50::TL3dDocument document;
  for (auto _ : state) {
    if (!document.Read("::big.l3d")) state.SkipWithError("the file was refused");
    benchmark::DoNotOptimize(document.File().meshes_size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ReaderFromFile)->Unit(benchmark::kMillisecond);

void BM_ReaderFromMemory(benchmark::State& state) {
  const std::string& bytes = Big().Bytes();
  RE50::TL3dDocument document;
  for (auto _ : state) {
    if (!document.Parse(bytes.data(), bytes.size())) state.SkipWithError("the bytes were refused");
    benchmark::DoNotOptimize(document.File().meshes_size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReaderFromMemory)->Unit(benchmark::kMillisecond);

// A fresh message each time, as the reader makes a fresh document.
void BM_RuntimeParseFromArray(benchmark::State& state) {
  const std::string& bytes = Big().Bytes();
  for (auto _ : state) {
    RuZadidIzu::L3dFile file;
    if (!file.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) state.SkipWithError("refused");
    benchmark::DoNotOptimize(file.meshes_size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RuntimeParseFromArray)->Unit(benchmark::kMillisecond);

}  // namespace
