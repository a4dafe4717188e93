/*
 * Drives a sound manager by hand over a manual device. Step advances the device, appending what it
 * outputs to heard_, then moves the manual timer, then runs the manager's update. Start plays a
 * sound and runs one update. Decoded reads a file through the registered data-source builders and
 * duplicates mono samples, so the result compares directly with the stereo heard_.
 */
#include "tests/sound/sound_fixture.h"

#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_data_source.h"

namespace RE50 {

void SoundTest::SetUp() {
  RegisterOggDataSourceBuilder();
  auto device = std::make_unique<TSoundDevice>();
  // The raw pointer is taken before the move hands ownership to the manager, and it stays valid
  // until TearDown resets manager_.
  device_ = device.get();
  manager_ = std::make_unique<TSoundManager>(std::move(device), false);
}

void SoundTest::TearDown() {
  manager_.reset();
}

std::shared_ptr<TSound> SoundTest::Sound(const std::string& name) {
  return TSound::Get(name.c_str(), false);
}

std::shared_ptr<TSoundInstance> SoundTest::Start(const std::shared_ptr<TSound>& sound, bool loop, float fadeIn) {
  std::shared_ptr<TSoundInstance> instance = sound->Play(loop, fadeIn);
  manager_->Update();
  return instance;
}

void SoundTest::Step(uint32_t frames, uint32_t milliseconds) {
  device_->Advance(frames, &heard_);
  timer_.Advance(milliseconds);
  manager_->Update();
}

void SoundTest::StepUntilDone(const std::shared_ptr<TSoundInstance>& instance, size_t frameLimit) {
  while (!instance->IsDonePlaying() && FramesHeard() < frameLimit) {
    Step();
  }
}

std::vector<int16_t> SoundTest::Decoded(const std::string& name) {
  std::shared_ptr<TSoundDataSource> source = BuildSoundDataSource(name.c_str(), true);
  if (!source) {
    ADD_FAILURE() << "no source for " << name;
    return {};
  }
  std::vector<int16_t> samples = ReadAllSamples(*source);
  if (source->GetChannels() == 1) {
    std::vector<int16_t> stereo;
    stereo.reserve(samples.size() * 2);
    for (int16_t sample : samples) {
      stereo.push_back(sample);
      stereo.push_back(sample);
    }
    return stereo;
  }
  return samples;
}

}  // namespace RE50
