/*
 * Carries one playing of a sound. The instance keeps the pause, mute and kill flags and passes
 * playing, fading, volume and streaming on to its TSoundInstanceData, whose clock gives the play
 * time. Pause and mute both halt the stream, so each setter pauses or resumes it only while the
 * other flag is clear.
 */
#include "core/sound/sound_instance.h"

#include "core/log/log.h"
#include "core/settings/settings.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "core/sound/sound_output.h"
#include "core/tasks/clock.h"

namespace RE50 {

namespace {

// With it enabled, instances hold their sound weakly so that one outliving
// its sound shows in the log.
bool WarnOnDeadSound() {
  return IsEnabled("warnondeadsound");
}

}  // namespace

TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool loop)
    : looping_(loop), group_(sound ? sound->GetGroup() : 0), sound_(sound) {
  // With the setting on, the strong reference is dropped so the instance does not keep its sound
  // alive. The file name is kept for the log line.
  if (WarnOnDeadSound()) {
    weakSound_ = sound_;
    soundName_ = sound_ ? sound_->GetFileName() : TString();
    sound_.reset();
  }
  data_ = std::make_unique<TSoundInstanceData>(TClock::Create(), sound ? sound->GetDataSource() : nullptr, sound, loop);
}

TSoundInstance::~TSoundInstance() = default;

void TSoundInstance::Play(float fadeIn) {
  TSoundManager* manager = TSoundManager::Instance();
  // The manager's mute is applied before starting, so a muted instance records its start without
  // playing the stream.
  SetMuted(manager != nullptr && manager->IsMuted());
  if (!muted_) {
    data_->Play(true, fadeIn);
  }
  paused_ = false;
  data_->RestartClock();
}

void TSoundInstance::Kill(float fadeOut) {
  killed_ = true;
  data_->Stop(fadeOut);
}

bool TSoundInstance::IsDonePlaying() {
  // Once killed for it, the instance is noticed no more: one line each.
  if (!killed_ && (GetGroup() != 0 || looping_) && WarnOnDeadSound() && weakSound_.expired() && !sound_) {
    LogFormat("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.", static_cast<void*>(this),
              soundName_);
    Kill(0.0f);
    return true;
  }
  return data_->IsDone();
}

void TSoundInstance::SetVolume(float volume) {
  data_->SetVolume(volume);
}

void TSoundInstance::Service() {
  data_->Service();
}

void TSoundInstance::SetPaused(bool pause, float fade) {
  // A killed instance ignores resuming, while pausing it stops it again with no fade.
  if (killed_) {
    if (pause) {
      Kill(0.0f);
    }
    return;
  }
  if (pause == paused_) {
    return;
  }
  paused_ = pause;
  if (muted_) {
    return;
  }
  data_->SetPaused(pause, fade);
  data_->RunClock(!pause);
}

void TSoundInstance::SetMuted(bool mute) {
  if (killed_) {
    if (mute) {
      Kill(0.0f);
    }
    return;
  }
  if (mute == muted_) {
    return;
  }
  muted_ = mute;
  if (!paused_) {
    data_->SetPaused(mute, 0.0f);
  }
  data_->RunClock(!mute);
}

int32_t TSoundInstance::GetGroup() const {
  if (std::shared_ptr<TSound> sound = GetSound()) {
    return sound->GetGroup();
  }
  return group_;
}

std::shared_ptr<TSound> TSoundInstance::GetSound() const {
  // Without the setting, weakSound_ is empty and the strong reference answers. With it, an expired
  // weak reference leaves sound_ empty, so the answer is empty.
  if (std::shared_ptr<TSound> sound = weakSound_.lock()) {
    return sound;
  }
  return sound_;
}

uint32_t TSoundInstance::GetPlayTime() const {
  return data_->GetClockTime();
}

}  // namespace RE50
