#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace RE50 {

// The format the device mixes to and hands to the system: 44100 Hz, stereo,
// signed 16-bit little-endian samples.
constexpr uint32_t kSoundOutputRate = 44100;
constexpr uint32_t kSoundOutputChannels = 2;

// Volumes in hundredths of a decibel: 0 is full level, -10000 silent.
constexpr int32_t kSoundVolumeMax = 0;
constexpr int32_t kSoundVolumeMin = -10000;

// The linear gain of a volume in hundredths of a decibel: 10^(v/2000);
// -10000 and below give 0.
float SoundVolumeGain(int32_t hundredthsOfDb);

// Bits of TSoundBuffer::GetStatus.
enum : uint32_t {
  kSoundBufferPlaying = 1,
  kSoundBufferLost = 2,
  kSoundBufferLooping = 4,
};

// A 16-bit PCM format of a buffer.
struct TSoundFormat {
  uint32_t rate = kSoundOutputRate;
  uint32_t channels = kSoundOutputChannels;
  uint32_t BlockAlign() const { return 2 * channels; }
};

struct TSoundMixCore;

// A secondary buffer: a block of PCM in its own format that the device plays
// from a cursor, once or looping, mixed with every other playing buffer.
// All operations are thread-safe; the device's mixer reads the buffer on the
// output's thread.
class TSoundBuffer {
 public:
  ~TSoundBuffer();
  TSoundBuffer(const TSoundBuffer&) = delete;
  TSoundBuffer& operator=(const TSoundBuffer&) = delete;

  uint32_t GetSize() const { return size_; }
  TSoundFormat GetFormat() const { return format_; }

  // The play cursor is the first byte the mixer has not taken yet; the write
  // cursor is the frame just after it, which the mixer already reads for its
  // interpolation. Everything from the write cursor on may be rewritten.
  void GetCursors(uint32_t* play, uint32_t* write) const;
  // Moves the play cursor (rounded down to a whole frame); false when out of
  // range.
  bool SetCurrentPosition(uint32_t offset);

  // Gives access to bytes [offset, offset + count) of the buffer, in at most
  // two parts when the range wraps past the end. The mixer waits while a
  // range is locked, so the caller copies and unlocks at once. False for a
  // range larger than the buffer, a lost buffer, or a buffer already locked
  // (nothing is locked then).
  bool Lock(uint32_t offset, uint32_t count, void** part1, uint32_t* count1, void** part2, uint32_t* count2);
  bool Unlock();

  // Starts playing from the play cursor; looping wraps at the end, else the
  // buffer stops there. False for a lost buffer.
  bool Play(bool looping);
  // Stops; the play cursor stays where it is.
  void Stop();

  // Clamped to -10000..0.
  void SetVolume(int32_t hundredthsOfDb);
  int32_t GetVolume() const;

  uint32_t GetStatus() const;
  // Gives a lost buffer its memory back, zeroed; the play state is kept.
  bool Restore();

 private:
  friend class TSoundDevice;
  TSoundBuffer(std::shared_ptr<TSoundMixCore> core, TSoundFormat format, uint32_t size);

  // Adds frames of this buffer, at its volume and converted to the output
  // format, to the mix; advances the cursor. Under the core's lock.
  void MixInto(float* mix, uint32_t frames);

  std::shared_ptr<TSoundMixCore> core_;
  const TSoundFormat format_;
  const uint32_t size_;
  const uint32_t frameCount_;
  // The output rate stepping through this buffer's frames, in 32.32 fixed
  // point frames per output frame.
  const uint64_t step_;
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;  // 32.32 fixed-point frame position
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
  int32_t volume_ = kSoundVolumeMax;
  // The thread that locked a range holds the core's lock until Unlock.
  std::unique_lock<std::mutex> lockedRange_;
};

// Our sound device: makes buffers and mixes every playing one into the
// output. An output (the system's audio, see audio_output.h) calls Mix from
// its own thread; without one, the device runs in manual mode and Advance
// moves it by hand, which makes streaming testable to the frame.
class TSoundDevice {
 public:
  TSoundDevice();
  virtual ~TSoundDevice();
  TSoundDevice(const TSoundDevice&) = delete;
  TSoundDevice& operator=(const TSoundDevice&) = delete;

  // A new stopped buffer of size bytes (rounded down to whole frames), zeroed,
  // at volume 0; null for a format of no rate, no channels or more than two
  // channels, or a size below one frame.
  std::shared_ptr<TSoundBuffer> CreateBuffer(TSoundFormat format, uint32_t size);

  // Mixes the next frames of every playing buffer into out (interleaved
  // stereo), advancing their cursors.
  void Mix(int16_t* out, uint32_t frames);

  // Manual mode: mixes frames as the output would and appends them to heard
  // when given.
  void Advance(uint32_t frames, std::vector<int16_t>* heard = nullptr);

  // Every buffer becomes lost (as when the system takes the device away):
  // silent and unlockable until restored.
  void LoseBuffers();

  // Whether the output behind the device has gone (a headset unplugged, the
  // sound server restarted): it takes no more frames, and the device must
  // be replaced. MarkRemoved makes a manual device report it.
  virtual bool IsRemoved() const { return removed_.load(); }
  void MarkRemoved() { removed_.store(true); }

  // The name of the system driver behind the device; "manual" for none.
  virtual const char* GetDriverName() const { return "manual"; }

 private:
  std::shared_ptr<TSoundMixCore> core_;
  std::vector<float> mix_;
  std::atomic<bool> removed_{false};
};

}  // namespace RE50
