// Cost of a commit point: 1,000 writes of the current user's values with a
// commit after each, against the same writes with one commit at the end.
// The database lives in a fresh folder under the system's temporary folder
// (TMPDIR), so the figures depend on that file system's sync cost.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/engine_string.h"
#include "core/files/name_map.h"
#include "core/prefs/prefs_db.h"
#include "core/settings/settings.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

constexpr int kWrites = 1000;
constexpr int kKeys = 16;

class TBenchDatabase {
public:
  TBenchDatabase() {
    dir_ = MakeScratchFolder("re50-prefs-bench", std::filesystem::temp_directory_path().string());
    ClearNameMap();
    SetFileRoots(dir_.c_str(), dir_.c_str(), dir_.c_str());
    SetConfig("encryptionkey", "BenchGameKey");
    for (int i = 0; i < kKeys; ++i) keys_.push_back(TString::Format("value%d", i));
    db_ = std::make_unique<TPrefsDB>(true);
    db_->SetInt("curuser", 0, TPrefsDB::kInstallGlobals, true);
  }
  ~TBenchDatabase() {
    db_.reset();
    ClearNameMap();
    SetFileRoots("", "", "");
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  void Write(int i, bool commit) { db_->SetInt(keys_[static_cast<size_t>(i % kKeys)], i, TPrefsDB::kCurrentUser, commit); }

private:
  std::string dir_;
  std::vector<TString> keys_;
  std::unique_ptr<TPrefsDB> db_;
};

void BM_WritesCommitEach(benchmark::State& state) {
  TBenchDatabase db;
  for (auto _ : state) {
    for (int i = 0; i < kWrites; ++i) db.Write(i, true);
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_WritesCommitEach)->Unit(benchmark::kMillisecond);

void BM_WritesOneCommitAtTheEnd(benchmark::State& state) {
  TBenchDatabase db;
  for (auto _ : state) {
    for (int i = 0; i < kWrites; ++i) db.Write(i, i == kWrites - 1);
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_WritesOneCommitAtTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50
