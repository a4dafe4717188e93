/*
 * Plays PCM buffers through one software mixer: the device and all its buffers share a mix core,
 * which holds a mutex and the list of buffers to mix. CreateBuffer adds each new buffer to that
 * list, and a buffer's destructor takes itself out. Mix holds the core's lock while it asks every
 * listed buffer to add its frames to a float stereo sum. It then rounds and clamps that sum to
 * 16-bit samples. Every buffer method takes the same lock, and Lock keeps holding it until Unlock,
 * so the mixer waits for a writer.
 */
#include "platform/host/audio/sound_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace RE50 {

// What the device and its buffers share. Buffers keep it alive, so a buffer
// that outlives its device is simply never mixed again.
struct TSoundMixCore {
  // One mutex guards the list and every buffer's state, so a buffer cannot change in the middle of
  // a mix pass.
  std::mutex lock;
  // The list does not own these pointers; a buffer removes itself when destroyed, and the device's
  // destructor empties the list.
  std::vector<TSoundBuffer*> buffers;
};

namespace {

// One whole frame in 32.32 fixed point; kFixedOne - 1 masks the fraction.
constexpr uint64_t kFixedOne = uint64_t{1} << 32;

// Frame 3 of a stereo buffer, channel 1, starts at byte (3 * 2 + 1) * 2 = 14.
int16_t SampleAt(const uint8_t* bytes, uint32_t frame, uint32_t channels, uint32_t channel) {
  const uint8_t* at = bytes + (static_cast<size_t>(frame) * channels + channel) * 2;
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

}  // namespace

float SoundVolumeGain(int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= kSoundVolumeMin) {
    return 0.0f;
  }
  if (hundredthsOfDb >= kSoundVolumeMax) {
    return 1.0f;
  }
  // For example, -600 gives 10^(-0.3), about 0.5.
  return std::pow(10.0f, static_cast<float>(hundredthsOfDb) / 2000.0f);
}

// step_ is the source rate over the output rate in 32.32: a 22050 Hz buffer gets 2^31, half a
// frame per output frame.
TSoundBuffer::TSoundBuffer(std::shared_ptr<TSoundMixCore> core, TSoundFormat format, uint32_t size)
    : core_(std::move(core)),
      format_(format),
      size_(size),
      frameCount_(size / format.BlockAlign()),
      step_((static_cast<uint64_t>(format.rate) << 32) / kSoundOutputRate),
      bytes_(size, 0) {}

TSoundBuffer::~TSoundBuffer() {
  // A range locked by this thread still holds the core's mutex, and std::mutex may not be locked
  // twice by one thread, so it is released first.
  if (lockedRange_.owns_lock()) {
    lockedRange_.unlock();
  }
  std::lock_guard<std::mutex> lock(core_->lock);
  std::erase(core_->buffers, this);
}

void TSoundBuffer::GetCursors(uint32_t* play, uint32_t* write) const {
  std::lock_guard<std::mutex> lock(core_->lock);
  // The write cursor wraps: with 100 frames and the play cursor at frame 99, it is byte 0.
  const uint32_t frame = static_cast<uint32_t>(position_ >> 32);
  if (play != nullptr) {
    *play = frame * format_.BlockAlign();
  }
  if (write != nullptr) {
    *write = ((frame + 1) % frameCount_) * format_.BlockAlign();
  }
}

bool TSoundBuffer::SetCurrentPosition(uint32_t offset) {
  std::lock_guard<std::mutex> lock(core_->lock);
  if (offset >= size_) {
    return false;
  }
  // The fraction is dropped: offset 10 in a stereo buffer (4-byte frames) gives frame 2 exactly.
  position_ = static_cast<uint64_t>(offset / format_.BlockAlign()) << 32;
  return true;
}

bool TSoundBuffer::Lock(uint32_t offset, uint32_t count, void** part1, uint32_t* count1, void** part2,
                        uint32_t* count2) {
  if (offset >= size_ || count > size_ || part1 == nullptr || count1 == nullptr) {
    return false;
  }
  std::unique_lock<std::mutex> lock(core_->lock);
  if (lost_ || lockedRange_.owns_lock()) {
    return false;
  }
  // Size 1000, offset 900, count 300: part1 gets 100 bytes and part2 gets 200 from the start.
  const uint32_t first = std::min(count, size_ - offset);
  *part1 = bytes_.data() + offset;
  *count1 = first;
  if (part2 != nullptr && count2 != nullptr) {
    *part2 = first < count ? bytes_.data() : nullptr;
    *count2 = count - first;
  } else if (first < count) {
    // A range that wraps needs the second part; returning here releases the lock.
    return false;
  }
  // Moving the lock into the member keeps the mutex held after return until Unlock.
  lockedRange_ = std::move(lock);
  return true;
}

bool TSoundBuffer::Unlock() {
  if (!lockedRange_.owns_lock()) {
    return false;
  }
  lockedRange_.unlock();
  lockedRange_ = std::unique_lock<std::mutex>();
  return true;
}

bool TSoundBuffer::Play(bool looping) {
  std::lock_guard<std::mutex> lock(core_->lock);
  if (lost_) {
    return false;
  }
  playing_ = true;
  looping_ = looping;
  return true;
}

void TSoundBuffer::Stop() {
  std::lock_guard<std::mutex> lock(core_->lock);
  playing_ = false;
}

void TSoundBuffer::SetVolume(int32_t hundredthsOfDb) {
  std::lock_guard<std::mutex> lock(core_->lock);
  volume_ = std::clamp(hundredthsOfDb, kSoundVolumeMin, kSoundVolumeMax);
}

int32_t TSoundBuffer::GetVolume() const {
  std::lock_guard<std::mutex> lock(core_->lock);
  return volume_;
}

uint32_t TSoundBuffer::GetStatus() const {
  std::lock_guard<std::mutex> lock(core_->lock);
  uint32_t status = 0;
  if (playing_) {
    status |= kSoundBufferPlaying;
    if (looping_) {
      status |= kSoundBufferLooping;
    }
  }
  if (lost_) {
    status |= kSoundBufferLost;
  }
  return status;
}

bool TSoundBuffer::Restore() {
  std::lock_guard<std::mutex> lock(core_->lock);
  if (lost_) {
    std::fill(bytes_.begin(), bytes_.end(), 0);
    lost_ = false;
  }
  return true;
}

void TSoundBuffer::MixInto(float* mix, uint32_t frames) {
  // Called only from Mix, which already holds the core's lock.
  if (!playing_ || lost_) {
    return;
  }
  const float gain = SoundVolumeGain(volume_);
  const uint32_t channels = format_.channels;
  const uint8_t* bytes = bytes_.data();
  for (uint32_t i = 0; i < frames; ++i) {
    uint32_t frame = static_cast<uint32_t>(position_ >> 32);
    if (frame >= frameCount_) {
      if (!looping_) {
        playing_ = false;
        position_ = 0;
        return;
      }
      // Wraps a looping position: 102.5 frames in a 100-frame buffer become 2.5.
      position_ %= static_cast<uint64_t>(frameCount_) << 32;
      frame = static_cast<uint32_t>(position_ >> 32);
    }
    // Linear interpolation towards the next frame; past the end of a
    // looping buffer that is its first frame, else silence.
    const float t = static_cast<float>(position_ & (kFixedOne - 1)) / static_cast<float>(kFixedOne);
    uint32_t next = frame + 1;
    // The last frame of a one-shot buffer blends towards silence.
    const bool hasNext = next < frameCount_ || looping_;
    next %= frameCount_;
    float left = SampleAt(bytes, frame, channels, 0);
    float right = channels > 1 ? SampleAt(bytes, frame, channels, 1) : left;
    if (t > 0.0f) {
      const float nextLeft = hasNext ? SampleAt(bytes, next, channels, 0) : 0.0f;
      const float nextRight = hasNext ? (channels > 1 ? SampleAt(bytes, next, channels, 1) : nextLeft) : 0.0f;
      left += (nextLeft - left) * t;
      right += (nextRight - right) * t;
    }
    mix[2 * i] += left * gain;
    mix[2 * i + 1] += right * gain;
    position_ += step_;
  }
  // Keeps the stored position inside the buffer when the last step lands exactly at the end, so
  // GetCursors reads a valid frame.
  if ((position_ >> 32) >= frameCount_) {
    if (looping_) {
      position_ %= static_cast<uint64_t>(frameCount_) << 32;
    } else {
      playing_ = false;
      position_ = 0;
    }
  }
}

TSoundDevice::TSoundDevice() : core_(std::make_shared<TSoundMixCore>()) {}

TSoundDevice::~TSoundDevice() {
  std::lock_guard<std::mutex> lock(core_->lock);
  core_->buffers.clear();
}

std::shared_ptr<TSoundBuffer> TSoundDevice::CreateBuffer(TSoundFormat format, uint32_t size) {
  // Channels beyond two would not fit the stereo reads of MixInto.
  if (format.rate == 0 || format.channels == 0 || format.channels > 2 || size < format.BlockAlign()) {
    return nullptr;
  }
  // A stereo size of 1002 becomes 1000.
  size -= size % format.BlockAlign();
  std::shared_ptr<TSoundBuffer> buffer(new TSoundBuffer(core_, format, size));
  std::lock_guard<std::mutex> lock(core_->lock);
  core_->buffers.push_back(buffer.get());
  return buffer;
}

void TSoundDevice::Mix(int16_t* out, uint32_t frames) {
  // The scratch sum only grows and is reused on later calls.
  if (mix_.size() < 2 * static_cast<size_t>(frames)) {
    mix_.resize(2 * static_cast<size_t>(frames));
  }
  std::fill_n(mix_.begin(), 2 * static_cast<size_t>(frames), 0.0f);
  {
    std::lock_guard<std::mutex> lock(core_->lock);
    for (TSoundBuffer* buffer : core_->buffers) {
      buffer->MixInto(mix_.data(), frames);
    }
  }
  for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) {
    // Several loud buffers can sum past 16 bits, so the sum is clamped after rounding.
    out[i] = static_cast<int16_t>(std::clamp(std::lrint(mix_[i]), -32768L, 32767L));
  }
}

void TSoundDevice::Advance(uint32_t frames, std::vector<int16_t>* heard) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  Mix(out.data(), frames);
  if (heard != nullptr) {
    heard->insert(heard->end(), out.begin(), out.end());
  }
}

void TSoundDevice::LoseBuffers() {
  std::lock_guard<std::mutex> lock(core_->lock);
  for (TSoundBuffer* buffer : core_->buffers) {
    // Lost buffers skip mixing and refuse Lock and Play until Restore.
    buffer->lost_ = true;
  }
}

}  // namespace RE50
