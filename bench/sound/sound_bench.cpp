#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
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
// A manager on a manual device with looping instances of ten seconds of
// streamed Ogg music, their first halves written.
struct TStreams {
  explicit TStreams(int count) {
    folder.WriteTone("music.ogg", 44100, 2, 10 * kSecond);
    RegisterOggDataSourceBuilder();
    auto owned = std::make_unique<TSoundDevice>();
    device = owned.get();
    manager = std::make_unique<TSoundManager>(std::move(owned), false);
    for (int i = 0; i < count; ++i) {
      instances.push_back(TSound::Get("music.ogg", false)->Play(true, 0.0f));
    }
    manager->Update();
  }
  ~TStreams() { manager->KillGroup(-1); }

  TSoundTestFolder folder;
  TManualTimer timer;
  TSoundDevice* device = nullptr;
  std::unique_ptr<TSoundManager> manager;
  std::vector<std::shared_ptr<TSoundInstance>> instances;
};

void BM_Stream32OggInstances(benchmark::State& state) {
  TStreams streams(kInstances);
  for (auto _ : state) {
    for (int step = 0; step < 30; ++step) {
      streams.device->Advance(kSecond / 30);
      streams.manager->Update();
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Stream32OggInstances)->Unit(benchmark::kMillisecond);

// What the main thread waits for while streams refill: 8 looping streamed
// instances, a sound thread servicing them (the output moved a service
// period's worth each time, so the halves come due as fast as they can), and
// the main thread setting a volume as a frame does. Reports the longest such
// call ("max_wait_ms") against a 16.7 ms frame.
void BM_MainThreadWaitWith8Streams(benchmark::State& state) {
  TStreams streams(8);
  std::atomic<bool> stop{false};
  std::thread soundThread([&] {
    while (!stop.load()) {
      streams.device->Advance(kSecond / 30);
      streams.manager->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  double longest = 0.0;
  float volume = 0.5f;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    streams.manager->SetGroupVolume(0, volume);
    const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    longest = std::max(longest, waited);
    volume = 1.5f - volume;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop.store(true);
  soundThread.join();
  state.counters["max_wait_ms"] = longest;
}
BENCHMARK(BM_MainThreadWaitWith8Streams)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50
