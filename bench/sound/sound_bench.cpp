#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "core/services/manual_timer.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "platform/host/audio/sound_device.h"
#include "tests/sound/sound_test_support.h"

namespace RE50 {
namespace {

constexpr int kInstances = 32;
constexpr uint32_t kSecond = 44100;

// The mixer alone: 32 playing buffers of 512 KiB in the formats sounds come
// in (44100 Hz stereo, 22050 Hz mono, 32000 Hz stereo, resampled), at a
// volume below full. One iteration mixes one second of output; the counter
// "x_realtime" is seconds of audio per second of CPU.
void BM_Mix32Buffers(benchmark::State& state) {
  TSoundDevice device;
  std::vector<std::shared_ptr<TSoundBuffer>> buffers;
  std::mt19937 random(7);
  const TSoundFormat formats[] = {{44100, 2}, {44100, 2}, {22050, 1}, {32000, 2}};
  for (int i = 0; i < kInstances; ++i) {
    std::shared_ptr<TSoundBuffer> buffer = device.CreateBuffer(formats[i % 4], 524288);
    void* bytes = nullptr;
    uint32_t count = 0;
    buffer->Lock(0, buffer->GetSize(), &bytes, &count, nullptr, nullptr);
    int16_t* samples = static_cast<int16_t*>(bytes);
    for (uint32_t s = 0; s < count / 2; ++s) {
      samples[s] = static_cast<int16_t>(random() % 8000) - 4000;
    }
    buffer->Unlock();
    buffer->SetVolume(-600);
    buffer->Play(true);
    buffers.push_back(std::move(buffer));
  }
  std::vector<int16_t> out(2 * kSecond);
  for (auto _ : state) {
    device.Mix(out.data(), kSecond);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32Buffers)->Unit(benchmark::kMillisecond);

// The whole path: 32 looping instances of streamed Ogg music through the
// manager's service (decoding the refills) and the mixer. One iteration is
// one second of audio in 30 service periods.
void BM_Stream32OggInstances(benchmark::State& state) {
  TSoundTestFolder folder;
  folder.WriteTone("music.ogg", 44100, 2, 10 * kSecond);
  RegisterOggDataSourceBuilder();
  TManualTimer timer;
  auto owned = std::make_unique<TSoundDevice>();
  TSoundDevice* device = owned.get();
  TSoundManager manager(std::move(owned), false);
  std::vector<std::shared_ptr<TSoundInstance>> instances;
  for (int i = 0; i < kInstances; ++i) {
    instances.push_back(TSound::Get("music.ogg", false)->Play(true, 0.0f));
  }
  manager.Update();
  for (auto _ : state) {
    for (int step = 0; step < 30; ++step) {
      device->Advance(kSecond / 30);
      manager.Update();
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  manager.KillGroup(-1);
}
BENCHMARK(BM_Stream32OggInstances)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50
