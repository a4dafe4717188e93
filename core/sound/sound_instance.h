#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

class TSound;
class TSoundInstanceData;

// One playing of a sound: the flags game code and the manager act on, and the
// stream that carries the sound to the device. Always owned by shared
// pointers; the manager holds one until the instance is done.
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
 public:
  TSoundInstance(const std::shared_ptr<TSound>& sound, bool loop);
  virtual ~TSoundInstance();
  TSoundInstance(const TSoundInstance&) = delete;
  TSoundInstance& operator=(const TSoundInstance&) = delete;

  // Starts playing (or only records the start while the manager is muted).
  void Play(float fadeIn);
  // Ends the instance, fading out over the seconds given (0: at once).
  void Kill(float fadeOut);
  bool IsDonePlaying();
  void SetVolume(float volume);
  // One streaming step (sound thread).
  void Service();
  void SetPaused(bool pause, float fade);
  void SetMuted(bool mute);
  int32_t GetGroup() const;
  bool IsLooping() const { return looping_; }
  bool IsPaused() const { return paused_; }
  bool IsMuted() const { return muted_; }
  // The sound, or empty when it is gone.
  std::shared_ptr<TSound> GetSound() const;
  // Play time in milliseconds: runs from the start, stands still while
  // paused or muted.
  uint32_t GetPlayTime() const;
  TSoundInstanceData& GetData() { return *data_; }

 private:
  // Flags written by the main thread and read by the sound thread.
  std::atomic<bool> paused_{false};
  std::atomic<bool> muted_{false};
  std::atomic<bool> killed_{false};
  bool looping_;
  int32_t group_;
  std::weak_ptr<TSound> weakSound_;
  TString soundName_;
  std::shared_ptr<TSound> sound_;
  std::unique_ptr<TSoundInstanceData> data_;
};

}  // namespace RE50
