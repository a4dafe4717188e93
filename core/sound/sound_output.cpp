#include "core/sound/sound_output.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/log/dx_error_text.h"
#include "core/log/log.h"
#include "core/sound/sound_data_source.h"
#include "core/tasks/clock.h"
#include "platform/host/audio/audio_output.h"

namespace RE50 {

namespace {

// The living sound manager's device object. A replaced one is kept until
// the manager goes, so a reader that took it just before the change still
// reaches a living object.
std::atomic<const TSoundManagerData*> gSoundData{nullptr};

// Every fill lands here before it is copied into a buffer, so the buffer
// (and with it the mixer) is locked only for the copy, never while decoding.
// Fills run one at a time: the manager's service passes do not overlap.
// Never freed: the sound thread may still fill while exit() runs the static
// destructors.
uint8_t* FillScratch() {
  static uint8_t* const scratch = new uint8_t[kSoundStreamBufferBytes];
  return scratch;
}

}  // namespace

int32_t SoundAttenuation(float level) {
  if (level == 0.0f) {
    return kSoundVolumeMin;
  }
  return static_cast<int32_t>(-(1.0f - level) * 5000.0f);
}

TSoundManagerData::TSoundManagerData(std::future<std::unique_ptr<TSoundDevice>> opening)
    : opening_(std::move(opening)) {
  gSoundData.store(this);
}

TSoundManagerData::TSoundManagerData(std::unique_ptr<TSoundDevice> device) : device_(std::move(device)) {
  gSoundData.store(this);
}

TSoundManagerData::~TSoundManagerData() {
  GetDevice();
  const TSoundManagerData* self = this;
  gSoundData.compare_exchange_strong(self, nullptr);
  device_.reset();
}

TSoundDevice* TSoundManagerData::GetDevice() const {
  std::call_once(opened_, [this] {
    if (opening_.valid()) {
      device_ = opening_.get();
    }
  });
  return device_.get();
}

TSoundDevice* GetSoundDevice() {
  const TSoundManagerData* data = gSoundData.load();
  return data != nullptr ? data->GetDevice() : nullptr;
}

TSoundFade::TSoundFade(float duration, float startLevel, float endLevel, bool stopAtEnd, bool pauseAtEnd)
    : clock_(TClock::Create()),
      duration_(duration),
      startLevel_(startLevel),
      endLevel_(endLevel),
      stopAtEnd_(stopAtEnd),
      pauseAtEnd_(pauseAtEnd) {
  clock_->Resume();
}

TSoundFade::TLevel TSoundFade::Evaluate() const {
  const float t = static_cast<float>(clock_->GetTime()) / 1000.0f;
  if (t > duration_) {
    return {endLevel_, false};
  }
  return {startLevel_ + (endLevel_ - startLevel_) * t / duration_, true};
}

TSoundSpooler::TFillResult TSoundSpooler::Fill(uint32_t count, uint8_t* destination, bool looping) {
  std::memset(destination, 0, count);
  uint32_t written = 0;
  uint32_t remaining = count;
  bool finished = entries_.empty();
  // Whether the front source gave any byte since its start; a looping source
  // that gives none would otherwise be restarted for ever.
  bool gaveData = position_ > 0;
  while (remaining > 0 && !finished) {
    TSoundDataSource* source = entries_.front().source.get();
    const int64_t length = source != nullptr ? source->GetLength() : 0;
    uint32_t chunk = remaining;
    if (static_cast<int64_t>(position_) + chunk >= length) {
      chunk = static_cast<uint32_t>(std::max<int64_t>(length - position_, 0));
      finished = true;
    }
    if (chunk > 0) {
      const int32_t got = source->Read(destination + written, position_, chunk);
      if (got < static_cast<int32_t>(chunk)) {
        chunk = static_cast<uint32_t>(std::max(got, 0));
        finished = true;
      }
    }
    position_ += chunk;
    written += chunk;
    remaining -= chunk;
    gaveData = gaveData || chunk > 0;
    if (finished) {
      position_ = 0;
      if (looping && gaveData) {
        finished = false;
        gaveData = false;
      } else {
        entries_.pop_front();
        finished = entries_.empty();
        gaveData = false;
      }
    }
  }
  return {written, !finished};
}

TSoundInstanceData::TSoundInstanceData(std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> source,
                                       std::shared_ptr<TSound> sound, bool loop)
    : looping_(loop), clock_(std::move(clock)) {
  if (source) {
    format_.rate = static_cast<uint32_t>(source->GetRate());
    format_.channels = static_cast<uint32_t>(source->GetChannels());
    entries_.push_back({std::move(sound), std::move(source)});
  } else {
    dataEnded_ = true;
  }
  TSoundDevice* device = GetSoundDevice();
  if (device == nullptr) {
    LogOnce("Warning: No DirectSound handle found. No sound device on system?");
    return;
  }
  buffer_ = device->CreateBuffer(format_, kSoundStreamBufferBytes);
  if (!buffer_) {
    LogDxError(DxResult::kInvalidArg, "soundinstancedata", __LINE__);
  }
}

void TSoundInstanceData::MoveToDevice(TSoundDevice* device) {
  TScopedLock lock(lock_);
  const bool wasPlaying = playing_ || startPending_ || parkedPlaying_;
  buffer_.reset();
  playing_ = false;
  startPending_ = false;
  lastFilledHalf_ = 2;
  silentHalf_ = 0;
  primed_ = false;
  // Without a device it waits for the next one, playing or not as it was.
  parkedPlaying_ = device == nullptr && wasPlaying && !done_;
  if (device == nullptr) {
    return;
  }
  buffer_ = device->CreateBuffer(format_, kSoundStreamBufferBytes);
  if (!buffer_) {
    LogDxError(DxResult::kInvalidArg, "soundinstancedata", __LINE__);
    return;
  }
  buffer_->SetVolume(attenuation_);
  startPending_ = wasPlaying && !done_;
}

TSoundInstanceData::~TSoundInstanceData() {
  TScopedLock lock(lock_);
  Stop(0.0f);
  buffer_.reset();
}

void TSoundInstanceData::StartBuffer() {
  if (!buffer_->Play(true)) {
    LogDxError(DxResult::kFail, "soundinstancedata", __LINE__);
  }
  playing_ = true;
}

void TSoundInstanceData::StopBuffer() {
  buffer_->Stop();
  playing_ = false;
}

double TSoundInstanceData::QueuedDuration() const {
  double total = 0.0;
  for (const TEntry& entry : entries_) {
    total += entry.source ? entry.source->GetDuration() : 0.0;
  }
  return total;
}

int TSoundInstanceData::ChooseHalfToFill(bool& answer) {
  answer = true;
  if (!buffer_) {
    // Nothing is heard without a device, but a sound that does not loop
    // still ends once its play time has passed its length, so the manager's
    // playing set does not grow for ever.
    if (!done_ && !looping_ && clock_->GetTime() >= QueuedDuration() * 1000.0) {
      done_ = true;
    }
    answer = false;
    return 0;
  }
  if (!playing_ && !startPending_) {
    answer = false;
    return 0;
  }
  if (startPending_ && primed_) {
    // A resume: the buffer goes on from where it stopped with what it
    // holds. Rewriting half 1 here would drop the unheard part of the half
    // the cursor is in and play the stream out of order.
    startPending_ = false;
    StartBuffer();
    return 0;
  }

  uint32_t play = 0;
  uint32_t write = 0;
  buffer_->GetCursors(&play, &write);
  // The half to write is the one the play cursor is not in. The write cursor
  // runs a frame ahead and wraps to 0 while the last frame of half 2 is still
  // unheard, so it cannot tell the halves apart.
  int half;
  if (startPending_) {
    half = 1;
  } else if (play < kSoundStreamHalfBytes) {
    half = 2;
  } else {
    half = 1;
  }
  if (half == lastFilledHalf_) {
    if (startPending_) {
      startPending_ = false;
      StartBuffer();
    }
    return 0;
  }
  if (dataEnded_ && silentHalf_ != 0 && half != silentHalf_) {
    // The cursor has entered the silent half: everything has been heard.
    done_ = true;
    StopBuffer();
    answer = false;
    return 0;
  }
  return half;
}

void TSoundInstanceData::RewindSpooler() {
  position_ = 0;
  dataEnded_ = QueuedDuration() <= 0.0;
}

bool TSoundInstanceData::Service() {
  int half = 0;
  uint64_t generation = 0;
  {
    TScopedLock lock(lock_);
    bool answer = true;
    half = ChooseHalfToFill(answer);
    if (half == 0) {
      return answer;
    }
    lastFilledHalf_ = half;
    filling_ = true;
    generation = generation_;
  }
  // Decoding a half (1.5 s of sound) takes long: it runs under no lock, so
  // the main thread's calls (play, volume, pause, kill) never wait for it.
  // While filling_ is set the spooler is this thread's alone; only the
  // filled half is copied in under the lock.
  uint8_t* scratch = FillScratch();
  const TFillResult fill = Fill(kSoundStreamHalfBytes, scratch, looping_);

  TScopedLock lock(lock_);
  filling_ = false;
  if (generation != generation_) {
    // Rewound meanwhile: what was decoded belongs to the stream before.
    RewindSpooler();
    return true;
  }
  dataEnded_ = !fill.more;
  if (fill.written == 0) {
    silentHalf_ = half;
  }
  if (!buffer_) {
    return false;
  }
  void* part1 = nullptr;
  uint32_t count1 = 0;
  const uint32_t offset = half == 1 ? 0 : kSoundStreamHalfBytes;
  if (!buffer_->Lock(offset, kSoundStreamHalfBytes, &part1, &count1, nullptr, nullptr)) {
    LogDxError(DxResult::kFail, "soundinstancedata", __LINE__);
    return false;
  }
  // Fill zeroed what the sources did not give.
  std::memcpy(part1, scratch, count1);
  buffer_->Unlock();
  if (half == 1) {
    primed_ = true;
  }
  if (startPending_) {
    startPending_ = false;
    StartBuffer();
  }
  return true;
}

void TSoundInstanceData::SetVolume(float volume) {
  TScopedLock lock(lock_);
  volume_ = volume;
  float level = 1.0f;
  if (fade_) {
    const TSoundFade::TLevel faded = fade_->Evaluate();
    level = faded.level;
    if (!faded.running) {
      // The fade leaves before Stop or SetPaused drop "any fade", so what
      // ends it is never freed under it.
      const std::unique_ptr<TSoundFade> ended = std::move(fade_);
      if (ended->StopsAtEnd()) {
        Stop(0.0f);
      } else if (ended->PausesAtEnd()) {
        SetPaused(true, 0.0f);
      }
    }
  }
  attenuation_ = SoundAttenuation(volume_ * level);
  if (buffer_) {
    // Our buffers keep their play state while lost, so the lost bit is
    // tested alone.
    if ((buffer_->GetStatus() & kSoundBufferLost) != 0 && !buffer_->Restore()) {
      LogDxError(DxResult::kFail, "soundinstancedata", __LINE__);
    }
    buffer_->SetVolume(attenuation_);
  }
}

void TSoundInstanceData::Play(bool rewind, float fadeIn) {
  TScopedLock lock(lock_);
  fade_.reset();
  if (fadeIn > 0.0f) {
    fade_ = std::make_unique<TSoundFade>(fadeIn, 0.0f, 1.0f, false, false);
  }
  SetVolume(volume_);
  if (rewind) {
    if (buffer_) {
      StopBuffer();
      buffer_->SetCurrentPosition(0);
    }
    // A fill under way owns the spooler; it rewinds it when it is back.
    ++generation_;
    if (!filling_) {
      RewindSpooler();
    }
    lastFilledHalf_ = 2;
    silentHalf_ = 0;
    primed_ = false;
  }
  if (buffer_ && !playing_) {
    startPending_ = true;
  }
}

void TSoundInstanceData::Stop(float fadeOut) {
  TScopedLock lock(lock_);
  fade_.reset();
  if (!buffer_ || !playing_) {
    done_ = true;
    startPending_ = false;
    return;
  }
  if (fadeOut > 0.0f) {
    fade_ = std::make_unique<TSoundFade>(fadeOut, 1.0f, 0.0f, true, false);
    return;
  }
  StopBuffer();
  done_ = true;
}

void TSoundInstanceData::SetPaused(bool pause, float fade) {
  TScopedLock lock(lock_);
  fade_.reset();
  if (!pause) {
    Play(false, fade);
    return;
  }
  if (fade > 0.0f) {
    fade_ = std::make_unique<TSoundFade>(fade, 1.0f, 0.0f, false, true);
  } else {
    startPending_ = false;
    parkedPlaying_ = false;
    if (buffer_ && playing_) {
      StopBuffer();
    }
  }
}

void TSoundInstanceData::RestartClock() {
  TScopedLock lock(lock_);
  clock_->Stop();
  clock_->Resume();
}

void TSoundInstanceData::RunClock(bool run) {
  TScopedLock lock(lock_);
  if (run) {
    clock_->Resume();
  } else {
    clock_->Pause();
  }
}

uint32_t TSoundInstanceData::GetClockTime() const {
  TScopedLock lock(lock_);
  return clock_->GetTime();
}

bool TSoundInstanceData::IsDone() const {
  TScopedLock lock(lock_);
  return done_;
}

bool TSoundInstanceData::IsPlaying() const {
  TScopedLock lock(lock_);
  return playing_;
}

int32_t TSoundInstanceData::GetAttenuation() const {
  TScopedLock lock(lock_);
  return attenuation_;
}

}  // namespace RE50
