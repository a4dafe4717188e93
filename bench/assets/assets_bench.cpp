// 10,000 small assets loaded through the loader thread (requested, loaded in
// the background, published by PumpLoader) against the same loads done in a
// plain loop on the calling thread: what the queue, the wake-ups and the
// hand-back cost per asset.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"

namespace RE50 {
namespace {

constexpr int kAssetCount = 10000;

// A small asset: its load sums a few hundred bytes.
class TSmallAsset : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TSmallAsset, TAsset)
  explicit TSmallAsset(uint32_t seed) : m_seed(seed) {}
  bool Load() override {
    std::array<uint8_t, 256> bytes;
    uint32_t value = m_seed;
    for (uint8_t& byte : bytes) {
      value = value * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(value >> 24);
    }
    uint32_t sum = 0;
    for (uint8_t byte : bytes) {
      sum = sum * 31 + byte;
    }
    m_sum = sum;
    return true;
  }
  uint32_t Sum() const { return m_sum; }

 private:
  uint32_t m_seed;
  uint32_t m_sum = 0;
};

std::vector<std::shared_ptr<TSmallAsset>> MakeAssets() {
  std::vector<std::shared_ptr<TSmallAsset>> assets;
  assets.reserve(kAssetCount);
  for (int i = 0; i < kAssetCount; ++i) {
    assets.push_back(std::make_shared<TSmallAsset>(static_cast<uint32_t>(i)));
  }
  return assets;
}

void BM_LoaderThread(benchmark::State& state) {
  TAssetManager manager;
  manager.PumpLoader();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<TSmallAsset>> assets = MakeAssets();
    state.ResumeTiming();
    for (const auto& asset : assets) {
      asset->RequestLoad(false);
    }
    // The queue is first in, first out: the last asset done means all are.
    while (assets.back()->GetLoadState() == kAssetNotLoaded) {
      manager.PumpLoader();
      std::this_thread::yield();
    }
    manager.PumpLoader();
    benchmark::DoNotOptimize(assets.back()->Sum());
  }
  state.SetItemsProcessed(state.iterations() * kAssetCount);
}
BENCHMARK(BM_LoaderThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<TSmallAsset>> assets = MakeAssets();
    state.ResumeTiming();
    for (const auto& asset : assets) {
      asset->SetLoadState(asset->Load() ? kAssetLoaded : kAssetFailed);
    }
    benchmark::DoNotOptimize(assets.back()->Sum());
  }
  state.SetItemsProcessed(state.iterations() * kAssetCount);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace RE50
