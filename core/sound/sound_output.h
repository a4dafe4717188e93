#pragma once
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

#include "core/threads/mutex.h"
#include "platform/host/audio/sound_device.h"

namespace RE50 {

class TClock;
class TSound;
class TSoundDataSource;

// Each instance streams through one looping buffer of this size, refilled
// half by half.
constexpr uint32_t kSoundStreamBufferBytes = 524288;
constexpr uint32_t kSoundStreamHalfBytes = kSoundStreamBufferBytes / 2;

// The attenuation in hundredths of a decibel for a linear level:
// -(1 - level) x 5000 truncated, -10000 for silence.
int32_t SoundAttenuation(float level);

// The sound device object that the sound manager owns: the output device, or
// none when the system has no sound (the game then runs silent).
class TSoundManagerData {
 public:
  // The device an opening under way on another thread gives: finding the
  // system's audio output takes up to a few tenths of a second, which the
  // program spends on its window meanwhile. The first to ask for the device
  // waits for the opening to end.
  explicit TSoundManagerData(std::future<std::unique_ptr<TSoundDevice>> opening);
  // Takes the given device (null: none), e.g. a manual one.
  explicit TSoundManagerData(std::unique_ptr<TSoundDevice> device);
  // Waits for an opening under way, closes the device and clears the
  // process-wide pointer.
  ~TSoundManagerData();
  TSoundManagerData(const TSoundManagerData&) = delete;
  TSoundManagerData& operator=(const TSoundManagerData&) = delete;

  // Any thread; waits for the opening once.
  TSoundDevice* GetDevice() const;

 private:
  mutable std::once_flag opened_;
  mutable std::future<std::unique_ptr<TSoundDevice>> opening_;
  mutable std::unique_ptr<TSoundDevice> device_;
};

// The device of the living sound manager, or null when there is none; waits
// for its opening when it is still under way.
TSoundDevice* GetSoundDevice();

// A volume ramp over its own clock, started when it is made.
class TSoundFade {
 public:
  TSoundFade(float duration, float startLevel, float endLevel, bool stopAtEnd, bool pauseAtEnd);

  struct TLevel {
    float level;
    bool running;
  };
  TLevel Evaluate() const;

  bool StopsAtEnd() const { return stopAtEnd_; }
  bool PausesAtEnd() const { return pauseAtEnd_; }

 private:
  std::shared_ptr<TClock> clock_;
  float duration_;
  float startLevel_;
  float endLevel_;
  bool stopAtEnd_;
  bool pauseAtEnd_;
};

// The queue of sources that feeds one stream, front first, and the byte
// position reached in the front one.
class TSoundSpooler {
 public:
  struct TEntry {
    std::shared_ptr<TSound> sound;
    std::shared_ptr<TSoundDataSource> source;
  };

  virtual ~TSoundSpooler() = default;

  struct TFillResult {
    uint32_t written;
    bool more;
  };
  // Writes up to count bytes of the queued sources into destination and
  // zeroes the rest. Looping restarts the front source at its end with no
  // gap; a looping source that gives no data at all ends instead.
  TFillResult Fill(uint32_t count, uint8_t* destination, bool looping);

 protected:
  std::deque<TEntry> entries_;
  uint32_t position_ = 0;
};

// One instance's stream: a looping buffer of kSoundStreamBufferBytes that the
// sound thread refills by halves from the spooler, the volume with its fade,
// pause and the end of playing.
class TSoundInstanceData : public TSoundSpooler {
 public:
  // A source-less instance (a sound not loaded yet) stays silent and ends.
  TSoundInstanceData(std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> source,
                     std::shared_ptr<TSound> sound, bool loop);
  ~TSoundInstanceData() override;

  // One streaming step (sound thread); the caller ignores the answer.
  bool Service();
  void Play(bool rewind, float fadeIn);
  void Stop(float fadeOut);
  void SetPaused(bool pause, float fade);
  // Stores the base volume, advances any fade and sets the buffer's volume.
  void SetVolume(float volume);

  // The instance's play clock, kept under this lock because the sound
  // thread reads it: restart from 0, pause or run on, read.
  void RestartClock();
  void RunClock(bool run);
  uint32_t GetClockTime() const;

  // The device went away: a new buffer on the given device (none when
  // null), written from where the stream is and started at the next
  // service when the old one played.
  void MoveToDevice(TSoundDevice* device);

  bool IsDone() const;
  bool HasBuffer() const { return buffer_ != nullptr; }
  // What the tests look at.
  bool IsPlaying() const;
  int32_t GetAttenuation() const;

 private:
  // The half a service should refill now, or 0 with the service's answer
  // when there is none (the buffer started, or the stream ended). Under
  // the lock.
  int ChooseHalfToFill(bool& answer);
  // The front source from its start again. Not while a fill is under way.
  void RewindSpooler();
  // Starts the buffer looping, logging a failure.
  void StartBuffer();
  void StopBuffer();
  double QueuedDuration() const;

  mutable TMutex lock_;
  float volume_ = 1.0f;
  std::unique_ptr<TSoundFade> fade_;
  int lastFilledHalf_ = 2;
  int silentHalf_ = 0;
  std::shared_ptr<TSoundBuffer> buffer_;
  TSoundFormat format_;
  bool startPending_ = false;
  // Half 1 holds stream data since the last rewind, so a resume restarts the
  // buffer with its contents as they are.
  bool primed_ = false;
  bool playing_ = false;
  bool done_ = false;
  bool looping_;
  bool dataEnded_ = false;
  // Playing when its device went away with none to take its place.
  bool parkedPlaying_ = false;
  // A service is decoding outside the lock; the spooler is its own.
  bool filling_ = false;
  // Counts rewinds, so a fill that comes back after one is dropped.
  uint64_t generation_ = 0;
  int32_t attenuation_ = 0;
  std::shared_ptr<TClock> clock_;
};

}  // namespace RE50
