/*
 * Checks the sound manager's control surface: how a level maps to an attenuation, and how master,
 * group and mute-hold volumes combine. It also covers fades timed by the manual timer, pause,
 * mute, stop and kill, notification delivery, failed loads and running with no device. Most tests
 * use the SoundTest fixture, moving engine time with timer_ and calling the manager's Update by
 * hand. SilentSoundTest builds a manager with an empty device pointer. Each expectation on
 * loudness reads an instance's current attenuation and compares it with SoundAttenuation of the
 * intended level.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/settings/settings.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_output.h"
#include "tests/sound/sound_fixture.h"

namespace RE50 {
namespace {

int32_t Attenuation(const std::shared_ptr<TSoundInstance>& instance) {
  return instance->GetData().GetAttenuation();
}

// Truncated toward zero: 0.8 gives -999.99..., so -999.
TEST(SoundAttenuationTest, IsFiftyDecibelsPerUnitOfLevel) {
  const struct {
    float level;
    int32_t attenuation;
  } cases[] = {{1.0f, 0}, {0.5f, -2500}, {0.4f, -3000}, {0.75f, -1250}, {0.8f, -999}, {0.0f, -10000}, {0.0001f, -4999}};
  for (const auto& c : cases) {
    EXPECT_EQ(SoundAttenuation(c.level), c.attenuation) << c.level;
  }
}

TEST_F(SoundTest, VolumesAreMasterTimesGroup) {
  folder_.WriteTone("fx.ogg", 44100, 1, 44100);
  std::shared_ptr<TSoundInstance> effect = Start(Sound("fx.ogg"), true);
  std::shared_ptr<TSoundInstance> music = Start(Sound("fx.ogg?group=1"), true);
  EXPECT_EQ(Attenuation(effect), 0) << "no group volumes: the master volume";

  manager_->SetMasterVolume(0.8f);
  manager_->SetGroupVolume(1, 0.5f);
  // Applied at once, without waiting for the sound thread.
  EXPECT_FLOAT_EQ(manager_->GetEffectiveVolume(1), 0.4f);
  // Group 1 plays at 0.8 × 0.5 = 0.4, while the group-0 instance has no group volume set and
  // follows the master, 0.8, alone.
  EXPECT_EQ(Attenuation(music), SoundAttenuation(0.4f));
  EXPECT_EQ(Attenuation(effect), SoundAttenuation(0.8f));
  // An instance started after the change takes the current group-1 level at its start.
  std::shared_ptr<TSoundInstance> later = Start(Sound("fx.ogg?group=1"), true);
  EXPECT_EQ(Attenuation(later), SoundAttenuation(0.4f));

  // Group -1 is the master volume for GetGroupVolume only.
  manager_->SetGroupVolume(-1, 0.5f);
  // Setting group -1 leaves what GetGroupVolume(-1) reports at the master, 0.8, yet
  // GetEffectiveVolume(-1) gives 0.8 × 0.5 = 0.4.
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(-1), 0.8f);
  EXPECT_FLOAT_EQ(manager_->GetEffectiveVolume(-1), 0.4f);
  // GetGroupVolume multiplies in the master: group 1 gives 0.8 × 0.5 = 0.4, and group 7, never
  // set, gives the master 0.8.
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1), 0.4f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(7), 0.8f);
}

// Holds silence what plays; the player's volumes stay theirs, and a change
// the player makes while held is what sounds once the last hold goes.
TEST_F(SoundTest, MuteHoldsSilenceWithoutTouchingThePlayersVolumes) {
  folder_.WriteTone("fx.ogg", 44100, 1, 44100);
  std::shared_ptr<TSoundInstance> music = Start(Sound("fx.ogg?group=1"), true);
  manager_->SetMasterVolume(0.8f);
  manager_->SetGroupVolume(1, 0.5f);

  // Two separate holds are set; the test later shows the mute lasts while either one is still set.
  manager_->SetMuteHold(TMuteHold::GameState, true);
  manager_->SetMuteHold(TMuteHold::Portal, true);
  // While held, every instance sits at the -10000 floor and the effective volume reads zero, yet
  // GetGroupVolume still reports the player's 0.8 and 0.4.
  EXPECT_EQ(Attenuation(music), SoundAttenuation(0.0f));
  EXPECT_FLOAT_EQ(manager_->GetEffectiveVolume(1), 0.0f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(-1), 0.8f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1), 0.4f);
  std::shared_ptr<TSoundInstance> started = Start(Sound("fx.ogg?group=1"), true);
  EXPECT_EQ(Attenuation(started), SoundAttenuation(0.0f));

  // The options screen writes the master volume meanwhile.
  manager_->SetMasterVolume(0.6f);
  EXPECT_EQ(Attenuation(music), SoundAttenuation(0.0f));
  manager_->SetMuteHold(TMuteHold::GameState, false);
  EXPECT_TRUE(manager_->IsMuteHeld());
  EXPECT_EQ(Attenuation(music), SoundAttenuation(0.0f)) << "the portal still holds";
  manager_->SetMuteHold(TMuteHold::Portal, false);
  EXPECT_FALSE(manager_->IsMuteHeld());
  // With the last hold gone, the level is the new master 0.6 × group 0.5 = 0.3. This holds both
  // for the instance that was playing and for the one started while held.
  EXPECT_EQ(Attenuation(music), SoundAttenuation(0.3f));
  EXPECT_EQ(Attenuation(started), SoundAttenuation(0.3f));
  EXPECT_FLOAT_EQ(manager_->GetMasterVolume(), 0.6f);
}

TEST_F(SoundTest, FadesMoveTheVolumeOnTheirOwnClock) {
  folder_.WriteTone("fx.ogg", 44100, 2, 5 * 44100);
  std::shared_ptr<TSound> sound = Sound("fx.ogg");
  // Each row: an action, then time passes and the manager updates.
  enum TAction { kNone, kKill, kPauseFaded, kResume };
  struct TRow {
    TAction action;
    float seconds;
    uint32_t thenMs;
    int32_t attenuation;
    bool done;
  };
  // Times add up across the rows of a case. In a 1 s fade-in, 500 ms gives level 0.5 (-2500) and
  // 1001 ms gives full level. A 0.5 s kill is at 0.5 after 250 ms and done after 501 ms. A 1 s
  // kill issued 1 s into a 2 s fade-in fades from full level, reaching 0.5 after another 500 ms.
  const struct {
    const char* name;
    float fadeIn;
    std::vector<TRow> rows;
  } cases[] = {
      {"fade-in of 1 s", 1.0f, {{kNone, 0, 0, -10000, false}, {kNone, 0, 500, -2500, false}, {kNone, 0, 501, 0, false}}},
      {"kill with 0.5 s", 0.0f, {{kKill, 0.5f, 250, -2500, false}, {kNone, 0, 251, -10000, true}}},
      {"a kill drops the fade-in and fades from full level",
       2.0f,
       {{kNone, 0, 1000, -2500, false}, {kKill, 1.0f, 0, 0, false}, {kNone, 0, 500, -2500, false}}},
      {"a resume before the faded pause ends plays at full level",
       0.0f,
       {{kPauseFaded, 1.0f, 500, -2500, false}, {kResume, 0, 0, 0, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh instance of the same sound; the kill at the end of the case removes
    // it before the next case starts.
    std::shared_ptr<TSoundInstance> instance = Start(sound, false, c.fadeIn);
    for (const TRow& row : c.rows) {
      if (row.action == kKill) {
        instance->Kill(row.seconds);
      } else if (row.action == kPauseFaded) {
        instance->SetPaused(true, row.seconds);
      } else if (row.action == kResume) {
        instance->SetPaused(false, row.seconds);
      }
      // Only the timer moves, not the device, so fades are driven by engine time rather than by
      // frames played.
      timer_.Advance(row.thenMs);
      manager_->Update();
      EXPECT_EQ(Attenuation(instance), row.attenuation);
      EXPECT_EQ(instance->IsDonePlaying(), row.done);
    }
    // A kill with zero fade is dropped at the next update, so the playing count falls by exactly
    // one.
    const size_t playing = manager_->GetPlayingCount();
    instance->Kill(0.0f);
    manager_->Update();
    EXPECT_EQ(manager_->GetPlayingCount(), playing - 1);
  }
}

TEST_F(SoundTest, AFadedPauseStopsTheBufferAtItsEnd) {
  folder_.WriteTone("fx.ogg", 44100, 2, 5 * 44100);
  std::shared_ptr<TSoundInstance> instance = Start(Sound("fx.ogg"));
  // The pause fades over 0.3 s. After 301 ms the buffer is stopped but the instance is not done,
  // and a resume with no fade restarts the buffer at full level.
  instance->SetPaused(true, 0.3f);
  timer_.Advance(301);
  manager_->Update();
  EXPECT_FALSE(instance->GetData().IsPlaying());
  EXPECT_FALSE(instance->IsDonePlaying());
  instance->SetPaused(false, 0.0f);
  manager_->Update();
  EXPECT_TRUE(instance->GetData().IsPlaying());
  EXPECT_EQ(Attenuation(instance), 0);
}

TEST_F(SoundTest, MutingStopsAndUnmutingResumes) {
  folder_.WriteTone("fx.ogg", 44100, 2, 3 * 44100);
  const std::vector<int16_t> source = Decoded("fx.ogg");
  std::shared_ptr<TSoundInstance> playing = Start(Sound("fx.ogg"), true);
  Step();
  // Muting twice and then unmuting once, further down, still plays the sound, so mute calls do not
  // nest.
  manager_->SetMuted(true);
  manager_->SetMuted(true);
  EXPECT_TRUE(playing->IsMuted());
  EXPECT_FALSE(playing->GetData().IsPlaying());
  const uint32_t mutedAt = playing->GetPlayTime();
  Step();
  EXPECT_EQ(playing->GetPlayTime(), mutedAt) << "play time stands still while muted";

  // Started while muted: nothing plays, its clock runs; unmuting starts it
  // from the beginning.
  heard_.clear();
  std::shared_ptr<TSoundInstance> started = Start(Sound("fx.ogg"));
  playing->Kill(0.0f);
  Step();
  EXPECT_FALSE(started->GetData().IsPlaying());
  // An instance started while muted advances its play time by the 33 ms step, yet the device hears
  // 2 × 1470 zero samples.
  EXPECT_EQ(started->GetPlayTime(), kStepMs);
  EXPECT_EQ(heard_, std::vector<int16_t>(2 * kStepFrames, 0));
  heard_.clear();
  manager_->SetMuted(false);
  // This update is what starts the buffer, so the following step's 1470 frames match the file's
  // first 1470 exactly.
  manager_->Update();
  Step();
  EXPECT_EQ(heard_, std::vector<int16_t>(source.begin(), source.begin() + 2 * kStepFrames));

  // Paused, muted, unmuted: still paused.
  manager_->PauseGroup(true, -1);
  manager_->SetMuted(true);
  manager_->SetMuted(false);
  manager_->Update();
  EXPECT_TRUE(started->IsPaused());
  EXPECT_FALSE(started->GetData().IsPlaying());
  manager_->PauseGroup(false, -1);
  manager_->Update();
  EXPECT_TRUE(started->GetData().IsPlaying());
}

TEST_F(SoundTest, StopAndKillEndWhatTheyName) {
  folder_.WriteTone("a.ogg", 44100, 1, 44100);
  folder_.WriteTone("b.ogg", 44100, 1, 44100);
  std::shared_ptr<TSound> a = Sound("a.ogg");
  // Three instances of a, one of them looping; Stop on the sound ends all three and leaves b's
  // group-1 instance playing.
  std::vector<std::shared_ptr<TSoundInstance>> ofA = {Start(a), Start(a, true), Start(a)};
  std::shared_ptr<TSoundInstance> ofB = Start(Sound("b.ogg?group=1"), true);
  a->Stop();
  for (const auto& instance : ofA) {
    EXPECT_TRUE(instance->IsDonePlaying());
  }
  EXPECT_FALSE(ofB->IsDonePlaying());
  EXPECT_EQ(manager_->GetPlayingCount(), 1u);

  // Done instances that a caller still holds are no longer serviced.
  manager_->SetMasterVolume(0.5f);
  // The done ofA[0] keeps its old attenuation of 0, while ofB follows the new master at 0.5.
  EXPECT_EQ(Attenuation(ofA[0]), 0);
  EXPECT_EQ(Attenuation(ofB), SoundAttenuation(0.5f));

  // KillGroup(0) leaves the group-1 ofB alone; KillGroup(1) ends it and empties the playing list.
  manager_->KillGroup(0);
  EXPECT_FALSE(ofB->IsDonePlaying());
  manager_->KillGroup(1);
  EXPECT_TRUE(ofB->IsDonePlaying());
  EXPECT_EQ(manager_->GetPlayingCount(), 0u);
}

TEST_F(SoundTest, KilledAndPausedInstancesEndAtOnce) {
  folder_.WriteTone("fx.ogg", 44100, 1, 44100);
  std::shared_ptr<TSound> sound = Sound("fx.ogg");

  // A paused instance, or one not serviced since its start, ends at once
  // even when a fade-out is asked for.
  std::shared_ptr<TSoundInstance> paused = Start(sound);
  paused->SetPaused(true, 0.0f);
  paused->Kill(0.5f);
  EXPECT_TRUE(paused->IsDonePlaying());
  std::shared_ptr<TSoundInstance> fresh = sound->Play(false, 0.0f);
  fresh->Kill(0.5f);
  EXPECT_TRUE(fresh->IsDonePlaying());

  // Paused before the sound thread first serviced it: the buffer does not
  // start behind the pause.
  std::shared_ptr<TSoundInstance> early = sound->Play(false, 0.0f);
  early->SetPaused(true, 0.0f);
  manager_->Update();
  EXPECT_FALSE(early->GetData().IsPlaying());
  early->SetPaused(false, 0.0f);
  manager_->Update();
  EXPECT_TRUE(early->GetData().IsPlaying());
  early->Kill(0.0f);

  // Pausing an instance that fades out after a kill stops it at once; a
  // resume of a killed instance does nothing.
  std::shared_ptr<TSoundInstance> fading = Start(sound);
  fading->Kill(1.0f);
  EXPECT_FALSE(fading->IsDonePlaying());
  fading->SetPaused(true, 0.0f);
  EXPECT_TRUE(fading->IsDonePlaying());
  fading->SetPaused(false, 0.0f);
  manager_->Update();
  EXPECT_FALSE(fading->GetData().IsPlaying());
  EXPECT_EQ(manager_->GetPlayingCount(), 0u);
}

TEST_F(SoundTest, AnInstanceOutlivingItsSoundIsNoticed) {
  // This setting turns on the warning line this test counts.
  SetConfig("warnondeadsound", "1");
  folder_.WriteTone("fx.ogg", 44100, 2, 4410);
  const char* kLine = "]::IsDonePlaying() notices no owner - calls Kill.";
  // The TSound each Sound call returns is a temporary, so once Start returns no caller holds the
  // asset.
  std::shared_ptr<TSoundInstance> effect = Start(Sound("fx.ogg?inmemory"));
  std::shared_ptr<TSoundInstance> music = Start(Sound("fx.ogg?group=1&inmemory"));
  // Both sounds now live only in the streams, which drop them once read.
  Step();
  EXPECT_FALSE(effect->GetSound());
  EXPECT_FALSE(music->GetSound());
  // The group-1 sound ends as soon as its owner is gone and logs the warning once, with the file
  // name just before the fixed text.
  EXPECT_TRUE(music->IsDonePlaying());
  EXPECT_EQ(folder_.CountInLog(kLine), 1);
  EXPECT_EQ(folder_.CountInLog("fx.ogg" + std::string(kLine)), 1) << "with the sound's file name";
  // 200000 frames is a cap, so a sound that never ends fails the test instead of hanging it.
  StepUntilDone(effect, 200000);
  EXPECT_TRUE(effect->IsDonePlaying());
  EXPECT_EQ(folder_.CountInLog(kLine), 1) << "never for a group-0 sound that does not loop";
}

TEST_F(SoundTest, PlayingAFailedSoundStartsNothing) {
  folder_.WriteBytes("broken.ogg", "not a sound");
  std::shared_ptr<TSound> sound = Sound("broken.ogg");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->GetLoadState(), kAssetFailed);
  // A failed load still gives a sound object, but its Play returns null, adds nothing to the
  // playing list, and the loader logs the file name once.
  EXPECT_EQ(sound->Play(false, 0.0f), nullptr);
  EXPECT_EQ(manager_->GetPlayingCount(), 0u);
  EXPECT_EQ(folder_.CountInLog("TSound Loader: No valid sound file found: broken.ogg"), 1);
}

// Records what it hears, and may post again from inside a call.
class TRecordingListener : public TSoundNotificationListener {
 public:
  void OnThresholdReached(const std::shared_ptr<TSoundInstance>&) override { heard.push_back("threshold"); }
  void OnNotified(const std::shared_ptr<TSoundInstance>& instance) override {
    heard.push_back("notified");
    if (postAgain) {
      postAgain = false;
      // This is a post with delay 0 made from inside OnNotified; the test expects it delivered on
      // the next DeliverNotifications call, not the current one.
      TSoundManager::Instance()->PostNotification(instance, this, 0);
    }
  }
  std::vector<std::string> heard;
  bool postAgain = false;
};

TEST_F(SoundTest, NotificationsRunOnTheCallersThreadOncePlayTimeAllows) {
  folder_.WriteTone("fx.ogg", 44100, 1, 44100);
  std::shared_ptr<TSoundInstance> instance = Start(Sound("fx.ogg"));
  TRecordingListener listener;
  listener.postAgain = true;
  // Three posts: one waiting for 100 ms of play time, one immediate, and one with no instance,
  // which never shows up in heard.
  manager_->PostNotification(instance, &listener, 100);
  manager_->PostNotification(instance, &listener, 0);
  manager_->PostNotification(nullptr, &listener, 0);
  manager_->DeliverNotifications();
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"notified"}))
      << "the threshold waits; a record posted while delivering waits for the next call";
  // The step moves the timer 100 ms, so the threshold post now falls due; it is delivered before
  // the record posted during the last delivery.
  Step(kStepFrames, 100);
  manager_->DeliverNotifications();
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"notified", "threshold", "notified"}));
  // A further call finds nothing left, so each record is delivered once.
  manager_->DeliverNotifications();
  EXPECT_EQ(listener.heard.size(), 3u);
}

// The manager without a sound device.
class SilentSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterOggDataSourceBuilder(); }
  TSoundTestFolder folder_;
  TManualTimer timer_{1000};
  // With an empty device pointer no instance gets a buffer, and the playing list is driven by play
  // time alone.
  TSoundManager manager_{std::unique_ptr<TSoundDevice>(), false};
};

TEST_F(SilentSoundTest, InstancesThatDoNotLoopStillEnd) {
  // 22050 frames at 22050 Hz make a 1 s sound.
  folder_.WriteTone("fx.ogg", 22050, 1, 22050);
  std::shared_ptr<TSound> sound = TSound::Get("fx.ogg", false);
  std::vector<std::shared_ptr<TSoundInstance>> effects;
  for (int i = 0; i < 3; ++i) {
    effects.push_back(sound->Play(false, 0.0f));
  }
  std::shared_ptr<TSoundInstance> loop = sound->Play(true, 0.0f);
  // Said once, however many sounds start; the count comes at the end.
  EXPECT_EQ(folder_.CountInLog("Warning: No DirectSound handle found. No sound device on system?"), 1);
  LogRepeatSummary();
  EXPECT_EQ(folder_.CountInLog("Warning: No DirectSound handle found. No sound device on system? "
                               "(logged once; it came 4 times)"),
            1);
  effects[1]->SetPaused(true, 0.0f);

  // Without a device, a 1 s sound ends on the timer: at 999 ms all four instances are listed. At
  // 1000 ms the two unpaused effects go, and the paused one, whose clock stood still, stays.
  timer_.Advance(999);
  manager_.Update();
  EXPECT_EQ(manager_.GetPlayingCount(), 4u);
  timer_.Advance(1);
  manager_.Update();
  // Two updates run before counting, so that instances ended by the first are dropped by the
  // second.
  manager_.Update();
  EXPECT_EQ(manager_.GetPlayingCount(), 2u) << "the paused one and the loop stay";
  effects[1]->SetPaused(false, 0.0f);
  // Resumed, the formerly paused effect needs a further 1000 ms of play time to end, which leaves
  // only the loop.
  timer_.Advance(1000);
  manager_.Update();
  manager_.Update();
  EXPECT_EQ(manager_.GetPlayingCount(), 1u);
  EXPECT_FALSE(loop->IsDonePlaying());
  loop->Kill(0.0f);
  manager_.Update();
  EXPECT_EQ(manager_.GetPlayingCount(), 0u);
}

}  // namespace
}  // namespace RE50
