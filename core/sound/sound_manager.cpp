#include "core/sound/sound_manager.h"

#include <vector>

#include "core/log/log.h"
#include "core/services/engine_services.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_output.h"
#include "platform/host/audio/audio_output.h"

namespace RE50 {

namespace {

TSoundManager* gSoundManager = nullptr;

// How often the sound thread services the manager.
constexpr uint32_t kServicePeriodMs = 30;
// Service passes between tries to open a device after a removed one could
// not be replaced: about three seconds.
constexpr uint32_t kReopenPeriod = 100;

}  // namespace

void TSoundThread::Run(const std::atomic<bool>* stopFlag) {
  while (!stopFlag->load()) {
    PlatformSleep(kServicePeriodMs);
    if (stopFlag->load()) {
      break;
    }
    if (TSoundManager* manager = TSoundManager::Instance()) {
      manager->Update();
    }
  }
}

TSoundManager::TSoundManager()
    : TSoundManager(std::make_unique<TSoundManagerData>(OpenSystemSoundDeviceBeside()), true, OpenSystemSoundDevice) {}

TSoundManager::TSoundManager(std::unique_ptr<TSoundDevice> device, bool startThread, TDeviceOpener reopen)
    : TSoundManager(std::make_unique<TSoundManagerData>(std::move(device)), startThread, std::move(reopen)) {}

TSoundManager::TSoundManager(std::unique_ptr<TSoundManagerData> device, bool startThread, TDeviceOpener reopen)
    : device_(std::move(device)), reopen_(std::move(reopen)), mutex_(std::make_unique<TMutex>()), serviceMutex_(std::make_unique<TMutex>()) {
  gSoundManager = this;
  if (startThread) {
    thread_ = std::make_unique<TSoundThread>();
    thread_->Start(kThreadPriorityNormal);
  }
}

TSoundManager::~TSoundManager() {
  // The thread reaches the manager through Instance, so it goes first.
  if (thread_) {
    thread_->Stop();
    thread_.reset();
  }
  KillGroup(-1);
  {
    TScopedLock lock(*mutex_);
    notifications_.clear();
    playing_.clear();
  }
  device_.reset();
  retired_.clear();
  mutex_.reset();
  gSoundManager = nullptr;
}

TSoundManager* TSoundManager::Instance() {
  return gSoundManager;
}

TSoundDevice* TSoundManager::GetDevice() const {
  return device_->GetDevice();
}

void TSoundManager::SetMasterVolume(float volume) {
  masterVolume_.store(volume);
  ApplyVolumes();
}

void TSoundManager::SetGroupVolume(int32_t group, float volume) {
  {
    TScopedLock lock(*mutex_);
    groupVolumes_[group] = volume;
  }
  ApplyVolumes();
}

float TSoundManager::GetGroupVolume(int32_t group) {
  const float master = masterVolume_.load();
  if (group == -1) {
    return master;
  }
  TScopedLock lock(*mutex_);
  const auto found = groupVolumes_.find(group);
  return found != groupVolumes_.end() ? master * found->second : master;
}

float TSoundManager::GetEffectiveVolume(int32_t group) {
  TScopedLock lock(*mutex_);
  if (muteHolds_.load() != 0) {
    return 0.0f;
  }
  const auto found = groupVolumes_.find(group);
  const float master = masterVolume_.load();
  return found != groupVolumes_.end() ? master * found->second : master;
}

void TSoundManager::SetMuteHold(TMuteHold hold, bool held) {
  const uint32_t bit = static_cast<uint32_t>(hold);
  const uint32_t before = held ? muteHolds_.fetch_or(bit) : muteHolds_.fetch_and(~bit);
  const uint32_t after = held ? (before | bit) : (before & ~bit);
  if ((before != 0) != (after != 0)) {
    ApplyVolumes();
  }
}

void TSoundManager::ApplyVolumes() {
  TScopedLock lock(*mutex_);
  for (const std::shared_ptr<TSoundInstance>& instance : playing_) {
    if (instance) {
      instance->SetVolume(GetEffectiveVolume(instance->GetGroup()));
    }
  }
}

void TSoundManager::PauseGroup(bool pause, int32_t group) {
  TScopedLock lock(*mutex_);
  for (const std::shared_ptr<TSoundInstance>& instance : playing_) {
    if (instance && (group == -1 || instance->GetGroup() == group)) {
      instance->SetPaused(pause, 0.0f);
    }
  }
}

void TSoundManager::SetMuted(bool muted) {
  if (muted_.exchange(muted) == muted) {
    return;
  }
  TScopedLock lock(*mutex_);
  for (const std::shared_ptr<TSoundInstance>& instance : playing_) {
    if (instance) {
      instance->SetMuted(muted);
    }
  }
}

void TSoundManager::StopSound(const std::shared_ptr<TSound>& sound) {
  if (!sound) {
    return;
  }
  TScopedLock lock(*mutex_);
  for (auto it = playing_.begin(); it != playing_.end();) {
    if (*it && (*it)->GetSound() == sound) {
      (*it)->Kill(0.0f);
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
}

void TSoundManager::KillGroup(int32_t group) {
  TScopedLock lock(*mutex_);
  for (auto it = playing_.begin(); it != playing_.end();) {
    if (*it && (group == -1 || (*it)->GetGroup() == group)) {
      (*it)->Kill(0.0f);
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& instance) {
  TScopedLock lock(*mutex_);
  playing_.insert(instance);
}

size_t TSoundManager::GetPlayingCount() {
  TScopedLock lock(*mutex_);
  return playing_.size();
}

void TSoundManager::ReplaceDevice(bool removed) {
  std::unique_ptr<TSoundDevice> next = reopen_ ? reopen_() : nullptr;
  if (!removed && !next) {
    return;
  }
  // A new device opening after a wait finds the sounds that do not loop
  // without buffers, ending by their clocks; only the music moves to it.
  awaitingDevice_ = !next;
  TScopedLock lock(*mutex_);
  for (auto it = playing_.begin(); it != playing_.end();) {
    const std::shared_ptr<TSoundInstance>& instance = *it;
    if (instance && instance->IsLooping()) {
      instance->GetData().MoveToDevice(next.get());
      ++it;
      continue;
    }
    if (instance && removed) {
      instance->Kill(0.0f);
      instance->GetData().MoveToDevice(nullptr);
      it = playing_.erase(it);
      continue;
    }
    ++it;
  }
  // The old device is kept, not freed: the main thread may have read the
  // process-wide pointer for a new instance's buffer just before it changes.
  retired_.push_back(std::move(device_));
  device_ = std::make_unique<TSoundManagerData>(std::move(next));
}

void TSoundManager::Update() {
  TScopedLock pass(*serviceMutex_);
  TSoundDevice* device = GetDevice();
  if (device != nullptr && device->IsRemoved()) {
    LogWrite("Sound: the audio device was removed; the default device is opened again.");
    servicesWithoutDevice_ = 0;
    ReplaceDevice(true);
  } else if (device == nullptr && awaitingDevice_ && ++servicesWithoutDevice_ >= kReopenPeriod) {
    // A sound server restarting may take a while to come back.
    servicesWithoutDevice_ = 0;
    ReplaceDevice(false);
  }
  std::vector<std::shared_ptr<TSoundInstance>> due;
  {
    TScopedLock lock(*mutex_);
    for (auto it = playing_.begin(); it != playing_.end();) {
      const std::shared_ptr<TSoundInstance>& instance = *it;
      if (!instance) {
        ++it;
        continue;
      }
      if (instance->IsDonePlaying()) {
        it = playing_.erase(it);
        continue;
      }
      instance->SetVolume(GetEffectiveVolume(instance->GetGroup()));
      due.push_back(instance);
      ++it;
    }
  }
  // Refills decode outside the manager's lock, so Play and the volume
  // setters on the main thread never wait for them; the copies keep an
  // instance killed meanwhile alive until its service is over.
  for (const std::shared_ptr<TSoundInstance>& instance : due) {
    instance->Service();
  }
  updates_.fetch_add(1);
}

void TSoundManager::PostNotification(const std::shared_ptr<TSoundInstance>& instance,
                                     TSoundNotificationListener* listener, uint32_t threshold) {
  TScopedLock lock(*mutex_);
  notifications_.push_back({instance, listener, threshold});
}

void TSoundManager::DeliverNotifications() {
  size_t count;
  {
    TScopedLock lock(*mutex_);
    count = notifications_.size();
  }
  // At most the records queued now: those put back wait for the next call.
  for (; count > 0; --count) {
    TNotification record;
    {
      TScopedLock lock(*mutex_);
      if (notifications_.empty()) {
        return;
      }
      record = std::move(notifications_.front());
      notifications_.pop_front();
      if (!record.instance || record.listener == nullptr) {
        continue;
      }
      if (record.threshold != 0 && record.instance->GetPlayTime() < record.threshold) {
        notifications_.push_back(std::move(record));
        continue;
      }
    }
    // Outside the lock: the listener may call back into the manager.
    if (record.threshold != 0) {
      record.listener->OnThresholdReached(record.instance);
    } else {
      record.listener->OnNotified(record.instance);
    }
  }
}

void NotifySoundObjectsOnClose() {
  // No sound object registers for the window's close.
}

}  // namespace RE50
