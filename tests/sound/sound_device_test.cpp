/*
 * Tests the software sound device. Buffers made from a format and a byte size are filled through
 * Lock and Unlock, and each Advance mixes every playing buffer into interleaved 16-bit stereo at
 * 44100 Hz. The mix converts rate and channels, applies volume gain and clips the sum. Buffers
 * keep their play cursor across Stop, can be lost and restored, and may outlive the device. The
 * last two tests open the system device through SDL with the driver chosen by an environment
 * variable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/audio/audio_output.h"
#include "platform/host/audio/sound_device.h"
#include "tests/sound/sound_test_support.h"

namespace RE50 {
namespace {

// Writes 16-bit samples into a buffer through Lock and Unlock.
void WriteSamples(TSoundBuffer& buffer, uint32_t offset, const std::vector<int16_t>& samples) {
  void* part1 = nullptr;
  void* part2 = nullptr;
  uint32_t count1 = 0;
  uint32_t count2 = 0;
  // Sizes passed to Lock are bytes, two per sample.
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  // A range that runs past the end of the buffer comes back in two parts, and the second continues
  // the same samples from the start of the buffer.
  ASSERT_TRUE(buffer.Lock(offset, bytes, &part1, &count1, &part2, &count2));
  std::memcpy(part1, samples.data(), count1);
  if (count2 > 0) {
    std::memcpy(part2, reinterpret_cast<const uint8_t*>(samples.data()) + count1, count2);
  }
  ASSERT_TRUE(buffer.Unlock());
}

TEST(SoundDeviceTest, VolumeGainIsTenToTheVolumeOverTwoThousand) {
  const struct {
    int32_t volume;
    float gain;
  } cases[] = {{0, 1.0f}, {500, 1.0f}, {-2000, 0.1f}, {-4000, 0.01f}, {-600, 0.501187f}, {-10000, 0.0f}, {-20000, 0.0f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(SoundVolumeGain(c.volume), c.gain, 1e-5f) << c.volume;
  }
}

TEST(SoundDeviceTest, PlaysLoopsAndStopsKeepingTheCursor) {
  TSoundDevice device;
  std::shared_ptr<TSoundBuffer> buffer = device.CreateBuffer({44100, 2}, 16);  // four frames
  ASSERT_TRUE(buffer);
  WriteSamples(*buffer, 0, {1, -1, 2, -2, 3, -3, 4, -4});

  std::vector<int16_t> heard;
  device.Advance(2, &heard);
  EXPECT_EQ(heard, (std::vector<int16_t>{0, 0, 0, 0})) << "a stopped buffer is silent";

  ASSERT_TRUE(buffer->Play(true));
  EXPECT_EQ(buffer->GetStatus(), kSoundBufferPlaying | kSoundBufferLooping);
  heard.clear();
  device.Advance(6, &heard);
  // Six frames from a four-frame looping buffer wrap round to its first two frames.
  EXPECT_EQ(heard, (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 4, -4, 1, -1, 2, -2}));
  uint32_t play = 0;
  uint32_t write = 0;
  buffer->GetCursors(&play, &write);
  // Cursors are byte offsets: six 4-byte frames are 24 bytes, which wrap to 8 in the 16-byte
  // buffer, and the write cursor sits 4 bytes further on.
  EXPECT_EQ(play, 8u);
  EXPECT_EQ(write, 12u) << "the write cursor is one frame ahead";

  buffer->Stop();
  heard.clear();
  device.Advance(2, &heard);
  EXPECT_EQ(heard, (std::vector<int16_t>{0, 0, 0, 0}));
  ASSERT_TRUE(buffer->Play(false));
  heard.clear();
  device.Advance(3, &heard);
  // Play resumes at byte 8 without looping, so frames 3 and 4 play, then silence, and the status
  // falls to 0.
  EXPECT_EQ(heard, (std::vector<int16_t>{3, -3, 4, -4, 0, 0})) << "resumed where it stopped, then ended";
  EXPECT_EQ(buffer->GetStatus(), 0u);
}

TEST(SoundDeviceTest, ConvertsRateAndChannelsAndMixes) {
  TSoundDevice device;
  // Mono at half the output rate: each frame lasts two output frames, the
  // second one half way to the next frame.
  std::shared_ptr<TSoundBuffer> mono = device.CreateBuffer({22050, 1}, 8);
  std::shared_ptr<TSoundBuffer> stereo = device.CreateBuffer({44100, 2}, 16);
  ASSERT_TRUE(mono && stereo);
  WriteSamples(*mono, 0, {100, 200, 300, 400});
  WriteSamples(*stereo, 0, {30000, -30000, 30000, -30000, 30000, -30000, 30000, -30000});
  mono->Play(true);
  std::vector<int16_t> heard;
  device.Advance(4, &heard);
  // The mono samples land on both channels: 100 and 200 at their frames, with 150 and 250 between.
  EXPECT_EQ(heard, (std::vector<int16_t>{100, 100, 150, 150, 200, 200, 250, 250}));

  stereo->Play(true);
  stereo->SetVolume(0);
  heard.clear();
  device.Advance(1, &heard);
  // The mono buffer, now at its third sample 300, adds 300 to each stereo channel: 30300 and
  // -29700.
  EXPECT_EQ(heard, (std::vector<int16_t>{30300, -29700}));
  mono->SetVolume(-2000);  // gain 0.1
  mono->SetCurrentPosition(0);
  stereo->SetVolume(-10000);
  heard.clear();
  device.Advance(1, &heard);
  // Stereo at -10000 is silent, and mono restarted at 100 with gain 0.1 gives 10 on each side.
  EXPECT_EQ(heard, (std::vector<int16_t>{10, 10}));
  stereo->SetVolume(0);
  WriteSamples(*mono, 0, {30000, 30000, 30000, 30000});
  mono->SetVolume(0);
  heard.clear();
  device.Advance(1, &heard);
  // Left is 30000 + 30000 = 60000, clipped to 32767, while right is 30000 - 30000 = 0.
  EXPECT_EQ(heard, (std::vector<int16_t>{32767, 0})) << "the sum is clipped, not wrapped";

  // A rate of 0, six channels and a size of 3 bytes, which is not whole 4-byte frames, are all
  // refused.
  EXPECT_FALSE(device.CreateBuffer({0, 2}, 16));
  EXPECT_FALSE(device.CreateBuffer({44100, 6}, 16));
  EXPECT_FALSE(device.CreateBuffer({44100, 2}, 3));
}

TEST(SoundDeviceTest, LocksWrapAroundAndLostBuffersComeBackSilent) {
  TSoundDevice device;
  std::shared_ptr<TSoundBuffer> buffer = device.CreateBuffer({44100, 1}, 8);
  WriteSamples(*buffer, 6, {7, 8, 9});  // the last sample, then the first two
  void* part1 = nullptr;
  uint32_t count1 = 0;
  EXPECT_FALSE(buffer->Lock(6, 6, &part1, &count1, nullptr, nullptr)) << "a wrapping range needs two parts";
  // A range longer than the 8-byte buffer is refused.
  EXPECT_FALSE(buffer->Lock(0, 10, &part1, &count1, nullptr, nullptr));
  buffer->Play(true);
  std::vector<int16_t> heard;
  device.Advance(4, &heard);
  // Play starts at byte 0 of the four mono samples 8, 9, 0 and 7, each doubled to stereo.
  EXPECT_EQ(heard, (std::vector<int16_t>{8, 8, 9, 9, 0, 0, 7, 7}));

  device.LoseBuffers();
  // While lost, the buffer refuses locks and plays silence but keeps its other status bits.
  EXPECT_EQ(buffer->GetStatus() & kSoundBufferLost, kSoundBufferLost);
  EXPECT_FALSE(buffer->Lock(0, 2, &part1, &count1, nullptr, nullptr));
  heard.clear();
  device.Advance(1, &heard);
  EXPECT_EQ(heard, (std::vector<int16_t>{0, 0}));
  // Restore brings back the playing and looping status, and the buffer's memory is zeroed.
  EXPECT_TRUE(buffer->Restore());
  EXPECT_EQ(buffer->GetStatus(), kSoundBufferPlaying | kSoundBufferLooping);
  heard.clear();
  device.Advance(4, &heard);
  EXPECT_EQ(heard, std::vector<int16_t>(8, 0)) << "restored memory is zeroed";
}

TEST(SoundDeviceTest, ABufferMayOutliveItsDevice) {
  std::shared_ptr<TSoundBuffer> buffer;
  {
    TSoundDevice device;
    buffer = device.CreateBuffer({44100, 2}, 64);
    buffer->Play(true);
  }
  // Stop and GetStatus still work after the device has been destroyed.
  buffer->Stop();
  EXPECT_EQ(buffer->GetStatus(), 0u);
}

// Sets an environment variable for the length of a scope.
class TScopedEnv {
 public:
  // Records whether the variable existed so the destructor can restore the old value or remove the
  // variable. name_ keeps the pointer it is given, so the name must outlive the object, as string
  // literals do.
  TScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
      hadOld_ = true;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (hadOld_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

TEST(SystemSoundOutputTest, TheDummyDriverMeansNoDevice) {
  TSoundTestFolder folder;
  TScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  // With the dummy driver no device is returned, and the reason is logged exactly once.
  EXPECT_EQ(OpenSystemSoundDevice(), nullptr);
  EXPECT_EQ(folder.CountInLog("Sound: no audio device (dummy driver); the game runs silent."), 1);
}

TEST(SystemSoundOutputTest, TheDiskDriverWritesWhatIsHeard) {
  TSoundTestFolder folder;
  const std::filesystem::path file = folder.Path("heard.raw");
  {
    TScopedEnv driver("SDL_AUDIODRIVER", "disk");
    TScopedEnv output("SDL_DISKAUDIOFILE", file.string());
    std::unique_ptr<TSoundDevice> device = OpenSystemSoundDevice();
    ASSERT_NE(device, nullptr) << folder.LogText();
    EXPECT_STREQ(device->GetDriverName(), "disk");
    std::shared_ptr<TSoundBuffer> buffer = device->CreateBuffer({44100, 2}, 4);
    WriteSamples(*buffer, 0, {1234, -4321});
    buffer->Play(true);
    // The disk driver takes about a callback's worth every 23 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 s for at least 16384 bytes, which are 4096 stereo frames, to reach the file.
    while (std::chrono::steady_clock::now() < deadline &&
           (!std::filesystem::exists(file) || std::filesystem::file_size(file) < 16384)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Leaving the scope above destroys the device and restores the environment before the file is
  // read.
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> heard(4096);
  in.read(reinterpret_cast<char*>(heard.data()), static_cast<std::streamsize>(heard.size() * 2));
  // Only the first 8192 bytes, which are 4096 samples, are read and checked.
  ASSERT_EQ(in.gcount(), 8192);
  // The output may start with silence from before the buffer played.
  size_t first = 0;
  while (first < heard.size() && heard[first] == 0) {
    ++first;
  }
  ASSERT_LT(first + 8, heard.size());
  // The one-frame buffer loops, so after any leading silence the pair 1234, -4321 repeats.
  EXPECT_EQ(std::vector<int16_t>(heard.begin() + first, heard.begin() + first + 8),
            (std::vector<int16_t>{1234, -4321, 1234, -4321, 1234, -4321, 1234, -4321}));
}

}  // namespace
}  // namespace RE50
