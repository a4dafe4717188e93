#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/base/engine_string.h"
#include "core/threads/mutex.h"
#include "core/threads/thread.h"

namespace RE50 {

class TSound;
class TSoundDevice;
class TSoundInstance;
class TSoundManagerData;

// The sound service thread: every 30 ms it lets the sound manager service
// its playing instances.
class TSoundThread : public TThread {
 public:
  TSoundThread() = default;
  ~TSoundThread() override = default;

 protected:
  void Run(const std::atomic<bool>* stopFlag) override;
};

// Told on the main thread about a playing instance (see
// TSoundManager::PostNotification).
class TSoundNotificationListener {
 public:
  virtual ~TSoundNotificationListener() = default;
  // The instance's play time has reached the record's threshold.
  virtual void OnThresholdReached(const std::shared_ptr<TSoundInstance>& instance) = 0;
  // A record without a threshold.
  virtual void OnNotified(const std::shared_ptr<TSoundInstance>& instance) = 0;
};

// Parties that silence the game for a while without touching the player's
// volumes (each bit is one party).
enum class TMuteHold : uint32_t {
  GameState = 1,  // the game-state service's "mute" state
  Portal = 2,     // a game-portal host
};

// The sound manager: owns the playing instances, the master and group
// volumes, the global mute, the device object and the service thread.
class TSoundManager {
 public:
  // Opens the system's audio output (on a thread of its own, see
  // TSoundManagerData), becomes the instance and starts the service thread
  // at normal priority.
  TSoundManager();
  // Opens a device to replace one that was removed (null: none).
  using TDeviceOpener = std::function<std::unique_ptr<TSoundDevice>()>;

  // The given device (null: none, the game runs silent). Without the
  // thread, Update runs only when called, which tests use to step exactly.
  // A removed device is replaced by what reopen gives (none without it).
  TSoundManager(std::unique_ptr<TSoundDevice> device, bool startThread, TDeviceOpener reopen = {});
  // The given device object, which may still be opening its device.
  TSoundManager(std::unique_ptr<TSoundManagerData> device, bool startThread, TDeviceOpener reopen);
  // Stops and joins the thread, kills every instance, frees the device.
  virtual ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  static TSoundManager* Instance();

  void SetMasterVolume(float volume);
  float GetMasterVolume() const { return masterVolume_.load(); }
  void SetGroupVolume(int32_t group, float volume);
  // -1: the master volume; a group with a volume: master x group; else the
  // master volume. The player's volumes: a mute hold does not change them.
  float GetGroupVolume(int32_t group);
  // Master x group when the group has a volume (-1 included), else master;
  // 0 while a mute hold is held: what every instance plays at.
  float GetEffectiveVolume(int32_t group);

  // Takes or gives back one party's mute hold. While any hold is held every
  // effective volume is 0; the master and group volumes stay what the player
  // set (and may still be changed), so giving the last hold back restores
  // exactly the player's current choice.
  void SetMuteHold(TMuteHold hold, bool held);
  bool IsMuteHeld() const { return muteHolds_.load() != 0; }
  bool IsMuteHeld(TMuteHold hold) const { return (muteHolds_.load() & static_cast<uint32_t>(hold)) != 0; }

  // Pauses or resumes the instances of a group (-1: all) at once.
  void PauseGroup(bool pause, int32_t group);
  // Sets the global mute (nothing when unchanged) and mutes or unmutes every
  // instance; new instances take the flag when they start.
  void SetMuted(bool muted);
  bool IsMuted() const { return muted_.load(); }
  // Kills every instance of the sound at once and drops it.
  void StopSound(const std::shared_ptr<TSound>& sound);
  // Kills every instance of a group (-1: all) at once and drops it.
  void KillGroup(int32_t group);
  void AddInstance(const std::shared_ptr<TSoundInstance>& instance);
  size_t GetPlayingCount();

  // One service pass (the sound thread's work): a removed device is
  // replaced first (ReplaceDevice); under the manager's mutex
  // drops done instances and sets volumes (advancing fades); then refills
  // streams outside it.
  void Update();

  // Queues a record for the main thread: with a threshold (milliseconds of
  // play time, 0 for none) the listener hears once the instance has played
  // that long. The sound subsystem itself posts none.
  void PostNotification(const std::shared_ptr<TSoundInstance>& instance, TSoundNotificationListener* listener,
                        uint32_t threshold);
  // Runs the queued records on the main thread, each at most once per call.
  void DeliverNotifications();

  uint64_t GetUpdateCount() const { return updates_.load(); }
  TSoundDevice* GetDevice() const;

 private:
  struct TNotification {
    std::shared_ptr<TSoundInstance> instance;
    TSoundNotificationListener* listener;
    uint32_t threshold;
  };

  void ApplyVolumes();
  // Opens a device in place of the current one. When the output went away
  // (removed), sounds that do not loop end at once and give back their
  // buffers (nothing would ever play them out); looping ones (music) move to
  // the new device and go on from where their streams were, or wait silent
  // when none opens, and opening is tried again every few seconds.
  void ReplaceDevice(bool removed);

  std::deque<TNotification> notifications_;
  std::unique_ptr<TSoundManagerData> device_;
  // Devices that were removed, kept until the manager goes.
  std::vector<std::unique_ptr<TSoundManagerData>> retired_;
  TDeviceOpener reopen_;
  // A removed device could not be replaced yet (sound thread only).
  bool awaitingDevice_ = false;
  uint32_t servicesWithoutDevice_ = 0;
  std::atomic<bool> muted_{false};
  std::unique_ptr<TSoundThread> thread_;
  std::atomic<float> masterVolume_{1.0f};
  std::atomic<uint32_t> muteHolds_{0};
  std::map<int32_t, float> groupVolumes_;
  std::set<std::shared_ptr<TSoundInstance>> playing_;
  std::unique_ptr<TMutex> mutex_;
  // Held through a whole service pass: passes never overlap (the refills
  // share one scratch block). The main thread's calls never take it.
  std::unique_ptr<TMutex> serviceMutex_;
  std::atomic<uint64_t> updates_{0};
};

// Tells the sound objects that the window is being closed. No object
// registers for it, so nothing happens.
void NotifySoundObjectsOnClose();

}  // namespace RE50
