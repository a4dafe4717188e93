#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/services/manual_timer.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "platform/host/audio/sound_device.h"
#include "tests/sound/sound_test_support.h"

namespace RE50 {

// A sound manager on a manual device, without its thread: each Step plays
// a service period's worth of output and then runs the manager's update, as
// the sound thread would. Engine time is moved by hand with the steps.
class SoundTest : public ::testing::Test {
 protected:
  // Frames of one step: 1470 frames are 1/30 s at 44100 Hz.
  static constexpr uint32_t kStepFrames = 1470;
  static constexpr uint32_t kStepMs = 33;

  void SetUp() override;
  void TearDown() override;

  // The sound asset for a name, loaded at once (there is no asset manager).
  std::shared_ptr<TSound> Sound(const std::string& name);
  // Plays and runs the update that writes the first half and starts the
  // buffer, so the sound's first frame is the next one heard.
  std::shared_ptr<TSoundInstance> Start(const std::shared_ptr<TSound>& sound, bool loop = false, float fadeIn = 0.0f);
  void Step(uint32_t frames = kStepFrames, uint32_t milliseconds = kStepMs);
  // Steps until the instance is done or the frames heard reach the limit.
  void StepUntilDone(const std::shared_ptr<TSoundInstance>& instance, size_t frameLimit);
  size_t FramesHeard() const { return heard_.size() / 2; }
  // The decoded samples of a file, as the device hears them (stereo).
  std::vector<int16_t> Decoded(const std::string& name);

  TSoundTestFolder folder_;
  TManualTimer timer_{1000};
  TSoundDevice* device_ = nullptr;
  std::unique_ptr<TSoundManager> manager_;
  std::vector<int16_t> heard_;
};

}  // namespace RE50
