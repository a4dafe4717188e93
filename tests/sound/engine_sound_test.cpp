/*
 * Runs the whole engine with a generated Ogg tone and checks that a sound played at init finishes
 * and is released. It does so on SDL's dummy audio driver, where no device opens, and on the disk
 * driver, whose output file is compared sample by sample with the decoded tone.
 * PlayThroughTheEngine installs callbacks on GameRecord: init loads the asset, decodes it
 * separately as a reference and starts it once. Update posts quit when the instance is done and
 * the manager holds no playing sound, or after a 30 s deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/log/log.h"
#include "core/services/engine_services.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "tests/engine/engine_fixture.h"
#include "tests/sound/sound_test_support.h"

namespace RE50 {
namespace {

// The game plays a sound through the engine's asset lookup at init and
// quits once the sound thread has dropped the finished instance.
struct TPlayedSound {
  std::shared_ptr<TSoundInstance> instance;
  std::vector<int16_t> decoded;
  bool wasSound = false;
  bool finished = false;
};

void PlayThroughTheEngine(TPlayedSound& played, const char* name) {
  GameRecord().quitAfterUpdates = 0;
  GameRecord().onInit = [&played, name] {
    std::shared_ptr<TAsset> asset = GetAssetManager()->LoadAsset(name, true, false);
    // Anything that is not a TSound, including a failed load, leaves wasSound false and starts
    // nothing, so update quits at once because instance stays null.
    played.wasSound = asset && asset->IsKindOf(&TSound::ClassId);
    if (!played.wasSound) {
      return;
    }
    auto sound = std::static_pointer_cast<TSound>(asset);
    // The reference samples come from a streamed source of their own, built apart from the one the
    // playing instance reads.
    played.decoded = ReadAllSamples(*BuildSoundDataSource(sound->GetFileName(), true));
    played.instance = sound->Play(false, 0.0f);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  GameRecord().onUpdate = [&played, deadline] {
    // finished needs both the instance's own end and the manager having dropped it, so a sound
    // that ends but stays registered does not count.
    played.finished = played.instance && played.instance->IsDonePlaying() &&
                      TSoundManager::Instance()->GetPlayingCount() == 0;
    // The deadline keeps a sound that never ends from hanging the run, and finished then stays
    // false so the test fails.
    if (played.finished || !played.instance || std::chrono::steady_clock::now() > deadline) {
      PostQuit(0);
    }
  };
}

class EngineSoundTest : public EngineTest {};

TEST_F(EngineSoundTest, WithoutADeviceSoundsStillEnd) {
  // The test runs on SDL's dummy audio driver.
  ASSERT_TRUE(WriteToneOgg(AssetsFolder() / "audio" / "beep.ogg", 44100, 1, 8820));
  TPlayedSound played;
  PlayThroughTheEngine(played, "audio/beep.ogg?group=1");
  EXPECT_EQ(RunEngine(""), 0);
  EXPECT_TRUE(played.wasSound);
  EXPECT_TRUE(played.finished);
  const std::vector<std::string> log = LogMessages();
  EXPECT_GE(IndexOf(log, "Sound: no audio device (dummy driver); the game runs silent."), 0);
  EXPECT_GE(IndexOf(log, "Warning: No DirectSound handle found. No sound device on system?"), 0);
}

TEST_F(EngineSoundTest, TheDiskDriverHearsTheSound) {
  ASSERT_TRUE(WriteToneOgg(AssetsFolder() / "audio" / "beep.ogg", 44100, 2, 8820));
  const std::filesystem::path heardFile = ProgramFolder() / "heard.raw";
  const std::string savedDriver = std::getenv("SDL_AUDIODRIVER") != nullptr ? std::getenv("SDL_AUDIODRIVER") : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", heardFile.c_str(), 1);
  TPlayedSound played;
  // The name has no extension, so this also relies on the lookup finding beep.ogg.
  PlayThroughTheEngine(played, "audio/beep");
  const int32_t exitCode = RunEngine("");
  setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(played.wasSound);
  EXPECT_TRUE(played.finished);
  EXPECT_LT(IndexOfPrefix(LogMessages(), "Sound: "), 0) << "the disk driver is a device";

  // What was written is the sound itself, sample for sample, after the
  // silence before it started.
  std::ifstream in(heardFile, std::ios::binary);
  std::vector<int16_t> heard;
  int16_t sample = 0;
  while (in.read(reinterpret_cast<char*>(&sample), 2)) {
    heard.push_back(sample);
  }
  size_t start = 0;
  // Leading zeros are skipped on both sides: the tone may begin at 0, and the file starts with
  // silence written before play began.
  while (start < played.decoded.size() && played.decoded[start] == 0) {
    ++start;
  }
  size_t at = 0;
  while (at < heard.size() && heard[at] == 0) {
    ++at;
  }
  const size_t length = played.decoded.size() - start;
  // From its first nonzero sample the file must hold the whole rest of the decoded sound.
  ASSERT_GE(heard.size(), at + length);
  EXPECT_TRUE(std::equal(played.decoded.begin() + start, played.decoded.end(), heard.begin() + at));
}

}  // namespace
}  // namespace RE50
