#pragma once
#include <atomic>
#include <memory>

#include "core/base/engine_string.h"
#include "core/threads/mutex.h"
#include "core/threads/thread.h"

namespace RE50 {

class TSoundManager;

// The sound service thread: every 30 ms it lets the sound manager service
// its playing instances.
class TSoundThread : public TThread {
 public:
  TSoundThread() = default;
  ~TSoundThread() override = default;

 protected:
  void Run(const std::atomic<bool>* stopFlag) override;
};

// The sound manager: the one object that owns the sound output and the
// service thread. There is no output device yet and no sound instance, so
// it services and delivers nothing; its life and its thread are the real ones.
class TSoundManager {
 public:
  // Becomes the instance and starts the service thread at normal priority.
  TSoundManager();
  // Stops and joins the thread, then forgets the instance.
  virtual ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  static TSoundManager* Instance();

  // One service pass under the manager's mutex (the sound thread's work).
  void Update();
  // Sets the global mute flag (nothing when unchanged).
  void SetMuted(bool muted);
  bool IsMuted() const { return muted.load(); }
  // Runs the queued sound notifications on the main thread.
  void DeliverNotifications();

  float GetMasterVolume() const { return masterVolume; }
  // Service passes run so far.
  uint64_t GetUpdateCount() const { return updates.load(); }

 private:
  float masterVolume = 1.0f;
  std::atomic<bool> muted{false};
  std::atomic<uint64_t> updates{0};
  std::unique_ptr<TMutex> mutex;
  std::unique_ptr<TSoundThread> thread;
};

// Tells the sound objects that the window is being closed.
void NotifySoundObjectsOnClose();

// Registers the data-source builder for the "ogg" extension (start-up).
void RegisterOggDataSourceBuilder();
// Whether a data-source builder is registered for the extension.
bool HasDataSourceBuilder(const TString& extension);

}  // namespace RE50
