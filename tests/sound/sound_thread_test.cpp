#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "core/sound/sound_output.h"
#include "platform/host/audio/sound_device.h"
#include "tests/sound/sound_test_support.h"

namespace RE50 {
namespace {

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class SoundThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterOggDataSourceBuilder(); }
  TSoundTestFolder folder_;
};

TEST_F(SoundThreadTest, TheThreadServicesUntilTeardownJoinsIt) {
  folder_.WriteTone("music.ogg", 44100, 2, 44100);
  auto device = std::make_unique<TSoundDevice>();
  TSoundDevice* manual = device.get();
  auto* manager = new TSoundManager(std::move(device), true);
  ASSERT_EQ(TSoundManager::Instance(), manager);
  ASSERT_EQ(GetSoundDevice(), manual);

  std::shared_ptr<TSoundInstance> loop = TSound::Get("music.ogg", false)->Play(true, 0.0f);
  std::shared_ptr<TSoundInstance> once = TSound::Get("music.ogg?inmemory", false)->Play(false, 0.0f);
  // The thread starts both buffers; the test plays the output by hand.
  ASSERT_TRUE(WaitFor([&] { return loop->GetData().IsPlaying() && once->GetData().IsPlaying(); }));
  ASSERT_TRUE(WaitFor([&] {
    manual->Advance(4096);
    return manager->GetPlayingCount() == 1;
  })) << "the one that does not loop ends and is dropped";
  EXPECT_TRUE(once->IsDonePlaying());
  manager->SetMuted(true);
  EXPECT_FALSE(loop->GetData().IsPlaying());
  manager->SetMuted(false);
  ASSERT_TRUE(WaitFor([&] { return loop->GetData().IsPlaying(); }));

  delete manager;
  EXPECT_EQ(TSoundManager::Instance(), nullptr);
  EXPECT_EQ(GetSoundDevice(), nullptr);
  EXPECT_TRUE(loop->IsDonePlaying()) << "teardown stops what plays";
  EXPECT_FALSE(loop->GetData().IsPlaying());
}

// The device opens beside the caller, which goes on (the program makes its
// window meanwhile); a sound made before the opening ends waits for it and
// gets its buffer on the device.
TEST_F(SoundThreadTest, TheDeviceOpensBesideTheCallerAndTheFirstSoundWaitsForIt) {
  folder_.WriteTone("click.ogg", 44100, 1, 4410);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> opening{false};
  TSoundDevice* opened = nullptr;
  auto open = [&]() -> std::unique_ptr<TSoundDevice> {
    opening = true;
    // Bounded, so that an opening in the caller's own thread fails the
    // test instead of hanging it.
    if (released.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      return nullptr;
    }
    auto device = std::make_unique<TSoundDevice>();
    opened = device.get();
    return device;
  };
  auto manager = std::make_unique<TSoundManager>(
      std::make_unique<TSoundManagerData>(std::async(std::launch::async, open)), false, nullptr);
  ASSERT_TRUE(WaitFor([&] { return opening.load(); }));

  std::shared_ptr<TSoundInstance> first;
  std::thread player([&] { first = TSound::Get("click.ogg?inmemory", false)->Play(false, 0.0f); });
  release.set_value();
  player.join();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(GetSoundDevice(), opened);
  EXPECT_EQ(manager->GetDevice(), opened);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->GetData().HasBuffer());
  EXPECT_EQ(folder_.CountInLog("No DirectSound handle found"), 0);
  manager.reset();
  EXPECT_EQ(GetSoundDevice(), nullptr);
}

TEST_F(SoundThreadTest, SoundsLoadOnTheLoaderThroughTheAssetManager) {
  folder_.WriteTone("sfx/click.ogg", 44100, 1, 4410);
  folder_.WriteBytes("sfx/broken.ogg", "not a sound");
  folder_.WriteTone("voice.spx.ogg", 44100, 1, 4410);
  folder_.WriteBytes("speech.spx", "Speex, which nothing decodes");
  TAssetManager assets;
  RegisterSoundAssetKinds(assets);
  assets.PumpLoader();
  TSoundManager manager(std::unique_ptr<TSoundDevice>(), false);

  std::shared_ptr<TSound> click = TSound::Get("sfx/click?group=2&inmemory", false);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->GetFileName(), TString("sfx/click.ogg"));
  EXPECT_EQ(assets.FindAsset("sfx/click?group=2&inmemory"), click) << "registered under the name asked for";
  EXPECT_EQ(TSound::Get("sfx/click?group=2&inmemory", true), click);
  EXPECT_NE(TSound::Get("sfx/click", true), click) << "other options, another asset";
  std::shared_ptr<TSoundInstance> instance = click->Play(false, 0.0f);
  ASSERT_TRUE(instance) << "Play waits for the load";
  EXPECT_EQ(click->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(instance->GetGroup(), 2);
  instance.reset();
  manager.KillGroup(-1);

  click.reset();
  // The loader holds what it finished until the engine's next pump. Play
  // went on as soon as the load said it was done, which may be before the
  // loader thread has let go of the job: pumped until the loader has
  // nothing left, the last reference is gone.
  EXPECT_TRUE(WaitFor([&] {
    assets.PumpLoader();
    return !assets.GetLoader().IsBusy();
  }));
  EXPECT_FALSE(assets.FindAsset("sfx/click?group=2&inmemory"));
  std::shared_ptr<TSound> again = TSound::Get("sfx/click?group=2&inmemory", true);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->Play(false, 0.0f));
  manager.KillGroup(-1);

  // The engine's generic asset load makes sounds for both extensions.
  std::shared_ptr<TAsset> loaded = assets.LoadAsset("voice.spx", true, false);
  ASSERT_TRUE(loaded && loaded->IsKindOf(&TSound::ClassId));
  EXPECT_EQ(loaded->GetLoadState(), kAssetLoaded) << "no Speex decoder: the .ogg beside it";
  std::shared_ptr<TAsset> speech = assets.LoadAsset("speech.spx", true, false);
  ASSERT_TRUE(speech);
  EXPECT_EQ(speech->GetLoadState(), kAssetFailed);
  std::shared_ptr<TSound> broken = TSound::Get("sfx/broken.ogg", true);
  EXPECT_FALSE(broken->Play(false, 0.0f));
  EXPECT_EQ(folder_.CountInLog("TSound Loader: No valid sound file found: speech.spx"), 1);
  EXPECT_EQ(folder_.CountInLog("TSound Loader: No valid sound file found: sfx/broken.ogg"), 1);
  EXPECT_FALSE(TSound::Get("sfx/none.ogg", false));
  EXPECT_FALSE(TSound::Get("", false));
  EXPECT_EQ(manager.GetPlayingCount(), 0u);
}

// Ten seconds of stereo silence whose reads, once armed, wait at a gate until
// it opens (or five seconds pass, so a lock held across the read cannot hang
// the test for ever).
class TGatedSource : public TSoundDataSource {
 public:
  int32_t Read(void* buffer, uint32_t, uint32_t count) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (armed_) {
      reading_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
      passed_ = true;
    }
    std::memset(buffer, 0, count);
    return static_cast<int32_t>(count);
  }
  int64_t GetLength() const override { return 10 * 176400; }
  int32_t GetRate() const override { return 44100; }
  int32_t GetChannels() const override { return 2; }
  double GetDuration() const override { return 10.0; }

  void Arm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
  }
  void WaitUntilReading() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return reading_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool Passed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool reading_ = false;
  bool open_ = false;
  bool passed_ = false;
};

class TGatedBuilder : public TSoundDataSourceBuilder {
 public:
  std::shared_ptr<TSoundDataSource> Build(const TString&, bool) override { return source; }
  std::shared_ptr<TGatedSource> source = std::make_shared<TGatedSource>();
};

// A refill decodes a half (1.5 s of sound) at a time: the main thread's
// volume change and a new sound must not wait for it.
TEST_F(SoundThreadTest, MainThreadCallsDoNotWaitForARefillBeingDecoded) {
  static TGatedBuilder builder;
  RegisterSoundDataSourceBuilder("gate", &builder);
  folder_.WriteBytes("stream.gate", "gated");
  folder_.WriteTone("click.ogg", 44100, 1, 4410);
  auto owned = std::make_unique<TSoundDevice>();
  TSoundDevice* device = owned.get();
  TSoundManager manager(std::move(owned), false);
  std::shared_ptr<TSoundInstance> stream = TSound::Get("stream.gate", false)->Play(true, 0.0f);
  ASSERT_TRUE(stream);
  manager.Update();  // half 1, started
  manager.Update();  // half 2
  device->Advance(70000);
  builder.source->Arm();
  std::thread soundThread([&] { manager.Update(); });  // half 1 again, held at the gate
  builder.source->WaitUntilReading();
  manager.SetGroupVolume(0, 0.5f);
  std::shared_ptr<TSoundInstance> click = TSound::Get("click.ogg?inmemory", false)->Play(false, 0.0f);
  const bool waited = builder.source->Passed();
  builder.source->Open();
  soundThread.join();
  EXPECT_FALSE(waited) << "the main thread waited for the refill";
  EXPECT_TRUE(click);
  EXPECT_EQ(manager.GetPlayingCount(), 2u);
  manager.KillGroup(-1);
}

TEST(SoundNameTest, ReadsGroupAndInMemoryAfterTheQuestionMark) {
  const struct {
    const char* name;
    const char* base;
    int32_t group;
    bool inMemory;
  } cases[] = {
      {"sfx.ogg?inmemory,group=2", "sfx.ogg", 2, true},
      {"sfx.ogg?group=2&inmemory", "sfx.ogg", 2, true},
      {"music.ogg?group=", "music.ogg", 0, false},
      {"music.ogg", "music.ogg", 0, false},
      {"music.ogg?group=1", "music.ogg", 1, false},
      {"a.ogg?InMemory;Group=3", "a.ogg", 0, false},
      {"a.ogg?x?group=4", "a.ogg", 4, false},
  };
  for (const auto& c : cases) {
    const TSoundOptions options = ParseSoundName(c.name);
    EXPECT_EQ(options.baseName, TString(c.base)) << c.name;
    EXPECT_EQ(options.group, c.group) << c.name;
    EXPECT_EQ(options.inMemory, c.inMemory) << c.name;
  }
}

}  // namespace
}  // namespace RE50
