#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/sound/sound_data_source.h"
#include "core/sound/sound_output.h"
#include "core/tasks/clock.h"
#include "tests/sound/sound_fixture.h"

namespace RE50 {
namespace {

using TSamples = std::vector<int16_t>;

TSamples Slice(const TSamples& samples, size_t firstFrame, size_t frames) {
  return TSamples(samples.begin() + 2 * firstFrame, samples.begin() + 2 * (firstFrame + frames));
}

TEST_F(SoundTest, StreamsHalfByHalfAndEndsWhenTheCursorEntersTheSilentHalf) {
  struct TCase {
    const char* name;
    int32_t channels;
    int64_t frames;
    // The first frame heard after which the instance is done: when the
    // cursor has entered the half found empty.
    size_t doneAfter;
  };
  const TCase cases[] = {
      // Halves: 65536 frames stereo, 131072 mono.
      {"3.5 s stereo: three fills with data, the fourth empty", 2, 154350, 131072 + 65536},
      {"1 s stereo, shorter than a half", 2, 44100, 65536},
      {"1 s mono: half a buffer is 2.97 s", 1, 44100, 131072},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    heard_.clear();
    folder_.WriteTone("tone.ogg", 44100, c.channels, c.frames);
    const TSamples source = Decoded("tone.ogg");
    std::shared_ptr<TSoundInstance> instance = Start(Sound("tone.ogg"));
    StepUntilDone(instance, 400000);

    ASSERT_TRUE(instance->IsDonePlaying());
    EXPECT_GT(FramesHeard(), c.doneAfter);
    EXPECT_LE(FramesHeard(), c.doneAfter + kStepFrames);
    EXPECT_EQ(Slice(heard_, 0, c.frames), source);
    EXPECT_EQ(Slice(heard_, c.frames, FramesHeard() - c.frames), TSamples(2 * (FramesHeard() - c.frames), 0));
    EXPECT_EQ(manager_->GetPlayingCount(), 1u) << "dropped at the next update";
    Step();
    EXPECT_EQ(manager_->GetPlayingCount(), 0u);
  }
}

// A service that finds the cursor on the last frame of a half: the half the
// cursor is in keeps its last frame until it has been heard.
TEST_F(SoundTest, AServiceOnTheLastFrameOfAHalfLeavesThatHalfAlone) {
  folder_.WriteTone("music.ogg", 44100, 2, 4 * 44100);
  const TSamples source = Decoded("music.ogg");
  for (const uint32_t lastFrame : {65535u, 131071u}) {
    SCOPED_TRACE(lastFrame);
    heard_.clear();
    std::shared_ptr<TSoundInstance> instance = Start(Sound("music.ogg"));
    // Services with the cursor in half 1, then in half 2, then on the frame.
    Step(1000);
    if (lastFrame > 65536) {
      Step(65536);
    }
    Step(lastFrame - static_cast<uint32_t>(FramesHeard()));
    ASSERT_EQ(FramesHeard(), lastFrame);
    while (FramesHeard() < 4 * 44100) {
      Step();
    }
    for (size_t frame = 0; frame < 4 * 44100; ++frame) {
      ASSERT_TRUE(heard_[2 * frame] == source[2 * frame] && heard_[2 * frame + 1] == source[2 * frame + 1])
          << "first wrong frame " << frame;
    }
    instance->Kill(0.0f);
    Step();
  }
}

TEST_F(SoundTest, ALoopingSoundRepeatsWithoutAGap) {
  folder_.WriteTone("loop.ogg", 44100, 2, 22050);
  const TSamples source = Decoded("loop.ogg");
  std::shared_ptr<TSoundInstance> instance = Start(Sound("loop.ogg?inmemory"), true);
  while (FramesHeard() < 3 * 65536) {
    Step();
  }
  for (size_t frame = 0; frame + 22050 <= FramesHeard(); frame += 22050) {
    ASSERT_EQ(Slice(heard_, frame, 22050), source) << "repeat from frame " << frame;
  }
  EXPECT_FALSE(instance->IsDonePlaying());
  instance->Kill(0.0f);
  EXPECT_TRUE(instance->IsDonePlaying());
}

TEST_F(SoundTest, TwoInstancesOfOneStreamedSoundKeepTheirOwnPositions) {
  folder_.WriteTone("music.ogg", 44100, 2, 3 * 44100, 0.4f);
  const TSamples source = Decoded("music.ogg");
  std::shared_ptr<TSound> sound = Sound("music.ogg");
  std::shared_ptr<TSoundInstance> first = Start(sound);
  while (FramesHeard() < 44100) {
    Step();
  }
  ASSERT_EQ(FramesHeard(), 44100u);
  std::shared_ptr<TSoundInstance> second = Start(sound);
  while (FramesHeard() < 3 * 44100) {
    Step();
  }
  for (size_t i = 0; i < 2 * 3 * 44100; ++i) {
    const int expected = source[i] + (i >= 2 * 44100 ? source[i - 2 * 44100] : 0);
    ASSERT_EQ(heard_[i], std::clamp(expected, -32768, 32767)) << "sample " << i;
  }
}

TEST_F(SoundTest, AResumeGoesOnWithWhatTheBufferHolds) {
  folder_.WriteTone("music.ogg", 44100, 2, 5 * 44100);
  const TSamples source = Decoded("music.ogg");
  std::shared_ptr<TSoundInstance> instance = Start(Sound("music.ogg?group=1"));
  // Half 2 is written at once; the cursor is in half 1 when the pause comes,
  // twice: by the instance and by the manager's pause of everything.
  while (FramesHeard() < 22050) {
    Step();
  }
  const size_t firstPause = FramesHeard();
  instance->SetPaused(true, 0.0f);
  for (int i = 0; i < 10; ++i) {
    Step();
  }
  instance->SetPaused(false, 0.0f);
  manager_->Update();
  while (FramesHeard() < firstPause + 14700 + 80000) {
    Step();
  }
  const size_t secondPause = FramesHeard();
  manager_->PauseGroup(true, -1);
  Step();
  manager_->PauseGroup(false, -1);
  manager_->Update();
  while (FramesHeard() < secondPause + kStepFrames + 100000) {
    Step();
  }
  // Nothing lost, nothing repeated: the sound with two gaps of silence.
  TSamples expected = Slice(source, 0, firstPause);
  expected.resize(expected.size() + 2 * 14700, 0);
  const TSamples middle = Slice(source, firstPause, secondPause - firstPause - 14700);
  expected.insert(expected.end(), middle.begin(), middle.end());
  expected.resize(expected.size() + 2 * kStepFrames, 0);
  const size_t heardBefore = secondPause - 14700;
  const TSamples rest = Slice(source, heardBefore, FramesHeard() - secondPause - kStepFrames);
  expected.insert(expected.end(), rest.begin(), rest.end());
  ASSERT_EQ(expected.size(), heard_.size());
  EXPECT_TRUE(heard_ == expected);
}

// A new manager on a new manual device that opens manual devices in place
// of a removed one, counting the tries; the first try fails when asked. The
// last device opened is kept in reopened.
class SoundRemovalTest : public SoundTest {
 protected:
  void UseReopeningManager(bool firstTryFails) {
    manager_.reset();
    auto first = std::make_unique<TSoundDevice>();
    device_ = first.get();
    manager_ = std::make_unique<TSoundManager>(std::move(first), false,
                                               [this, firstTryFails]() -> std::unique_ptr<TSoundDevice> {
                                                 if (++tries == 1 && firstTryFails) return nullptr;
                                                 auto next = std::make_unique<TSoundDevice>();
                                                 reopened = next.get();
                                                 return next;
                                               });
  }

  int tries = 0;
  TSoundDevice* reopened = nullptr;
};

// The output removed while sounds play (a headset unplugged): a sound that
// does not loop ends at once and gives its buffer back; the music goes on,
// from where its stream was, on the device opened in its place.
TEST_F(SoundRemovalTest, ARemovedDeviceEndsSoundsAndMovesMusicToTheReopenedOne) {
  folder_.WriteTone("music.ogg", 44100, 2, 10 * 44100);
  folder_.WriteTone("speech.ogg", 44100, 1, 8 * 44100);
  UseReopeningManager(false);
  std::shared_ptr<TSoundInstance> music = Start(Sound("music.ogg"), true);
  std::shared_ptr<TSoundInstance> speech = Start(Sound("speech.ogg"));
  for (int i = 0; i < 10; ++i) {
    Step();
  }
  ASSERT_EQ(manager_->GetPlayingCount(), 2u);
  ASSERT_FALSE(speech->IsDonePlaying());

  device_->MarkRemoved();
  manager_->Update();
  EXPECT_EQ(tries, 1);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(manager_->GetDevice(), reopened);
  EXPECT_EQ(GetSoundDevice(), reopened);
  EXPECT_TRUE(speech->IsDonePlaying());
  EXPECT_FALSE(speech->GetData().HasBuffer()) << "its 512 KB given back";
  EXPECT_EQ(manager_->GetPlayingCount(), 1u);
  EXPECT_FALSE(music->IsDonePlaying());
  EXPECT_TRUE(music->GetData().HasBuffer());

  device_ = reopened;
  heard_.clear();
  for (int i = 0; i < 20; ++i) {
    Step();
  }
  EXPECT_TRUE(music->GetData().IsPlaying());
  EXPECT_NE(heard_, TSamples(heard_.size(), 0)) << "the music is heard on the new device";
  EXPECT_EQ(tries, 1) << "the new device is not removed";
  EXPECT_EQ(folder_.CountInLog("Sound: the audio device was removed"), 1);
}

// A sound server restarting is not back at once: the music waits silent
// and the default device is tried again every hundred services.
TEST_F(SoundRemovalTest, MusicWaitsForADeviceWhenNoneOpensAtOnce) {
  folder_.WriteTone("music.ogg", 44100, 2, 10 * 44100);
  UseReopeningManager(true);
  std::shared_ptr<TSoundInstance> music = Start(Sound("music.ogg"), true);
  Step();
  device_->MarkRemoved();
  manager_->Update();
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(manager_->GetDevice(), nullptr);
  EXPECT_FALSE(music->GetData().HasBuffer());
  EXPECT_FALSE(music->IsDonePlaying());
  for (int i = 0; i < 99; ++i) {
    manager_->Update();
  }
  EXPECT_EQ(tries, 1);
  manager_->Update();
  EXPECT_EQ(tries, 2);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(manager_->GetDevice(), reopened);
  device_ = reopened;
  heard_.clear();
  for (int i = 0; i < 5; ++i) {
    Step();
  }
  EXPECT_TRUE(music->GetData().IsPlaying());
  EXPECT_NE(heard_, TSamples(heard_.size(), 0));
  for (int i = 0; i < 200; ++i) {
    Step();
  }
  EXPECT_EQ(tries, 2) << "no more tries once a device plays";
}

// A source that claims data but gives none, or has none.
class TEmptySource : public TSoundDataSource {
 public:
  explicit TEmptySource(int64_t length) : length_(length) {}
  int32_t Read(void*, uint32_t, uint32_t) override { return 0; }
  int64_t GetLength() const override { return length_; }
  int32_t GetRate() const override { return 44100; }
  int32_t GetChannels() const override { return 2; }
  double GetDuration() const override { return static_cast<double>(length_) / 176400; }

 private:
  int64_t length_;
};

TEST_F(SoundTest, ALoopingSourceWithoutDataEndsInsteadOfSpinning) {
  for (int64_t length : {int64_t{0}, int64_t{176400}}) {
    SCOPED_TRACE(length);
    TSoundInstanceData data(TClock::Create(), std::make_shared<TEmptySource>(length), nullptr, true);
    data.Play(true, 0.0f);
    for (int i = 0; i < 100 && !data.IsDone(); ++i) {
      data.Service();
      device_->Advance(kStepFrames);
    }
    EXPECT_TRUE(data.IsDone());
  }
}

TEST_F(SoundTest, ASoundNotLoadedYetPlaysSilentAndEnds) {
  TSoundInstanceData data(TClock::Create(), nullptr, nullptr, false);
  data.Play(true, 0.0f);
  for (int i = 0; i < 100 && !data.IsDone(); ++i) {
    data.Service();
    device_->Advance(kStepFrames, &heard_);
  }
  EXPECT_TRUE(data.IsDone());
  EXPECT_EQ(heard_, TSamples(heard_.size(), 0));
}

TEST_F(SoundTest, ALostBufferIsRestoredAndRefilledAsTheCursorMoves) {
  folder_.WriteTone("music.ogg", 44100, 2, 5 * 44100);
  std::shared_ptr<TSoundInstance> instance = Start(Sound("music.ogg"));
  Step();
  // Lost for one step (silent, standing still), restored at the update with
  // its contents gone: both halves play silence, then the halves written
  // after the loss play the sound on.
  device_->LoseBuffers();
  Step();
  while (FramesHeard() < kStepFrames + 3 * 65536) {
    Step();
  }
  const TSamples source = Decoded("music.ogg");
  EXPECT_EQ(Slice(heard_, kStepFrames, 2 * 65536 - kStepFrames), TSamples(2 * (2 * 65536 - kStepFrames), 0));
  EXPECT_EQ(Slice(heard_, kStepFrames + 2 * 65536, 65536), Slice(source, 2 * 65536, 65536));
  EXPECT_FALSE(instance->IsDonePlaying());
}

}  // namespace
}  // namespace RE50
