#include <cerrno>
#include <ctime>

#include <atomic>
#include <mutex>

#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/services/service_host.h"

namespace RE50 {

namespace {

// Milliseconds of the monotonic clock, cut to 32 bits: it wraps every 49.7
// days, and every user of engine time subtracts readings with wrap-around.
uint32_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

std::atomic<TMillisecondCounter> gCounter{nullptr};
std::atomic<uint32_t> gStartTime{0};
std::atomic<TPausedTimeSource> gPausedTime{nullptr};

// The time pause: whether it holds, the counter reading it began at, and
// the milliseconds of pauses that have ended. One lock keeps the three
// together, so no reader sees a pause half begun or ended.
struct THold {
  std::mutex lock;
  bool held = false;
  uint32_t since = 0;
  uint32_t total = 0;
};
THold& Hold() {
  static THold hold;
  return hold;
}

// Milliseconds that engine time has stood still as of the counter reading
// now (the pause still running counts).
uint32_t HeldMilliseconds(uint32_t now) {
  THold& hold = Hold();
  const std::lock_guard<std::mutex> guard(hold.lock);
  return hold.total + (hold.held ? now - hold.since : 0u);
}

// The value a TManualTimer gives the counter.
std::atomic<uint32_t> gManualTime{0};
uint32_t ManualMilliseconds() {
  return gManualTime.load(std::memory_order_relaxed);
}

}  // namespace

uint32_t ReadMillisecondCounter() {
  const TMillisecondCounter counter = gCounter.load(std::memory_order_acquire);
  return counter ? counter() : MonotonicMilliseconds();
}

TMillisecondCounter SetMillisecondCounter(TMillisecondCounter counter) {
  return gCounter.exchange(counter, std::memory_order_acq_rel);
}

uint32_t StartEngineTimer() {
  const uint32_t start = ReadMillisecondCounter();
  {
    THold& hold = Hold();
    const std::lock_guard<std::mutex> guard(hold.lock);
    hold.held = false;
    hold.total = 0;
  }
  gStartTime.store(start, std::memory_order_release);
  return start;
}

void HoldEngineTime(bool hold) {
  THold& state = Hold();
  const std::lock_guard<std::mutex> guard(state.lock);
  if (hold == state.held) {
    return;
  }
  const uint32_t now = ReadMillisecondCounter();
  if (hold) {
    state.since = now;
  } else {
    state.total += now - state.since;
  }
  state.held = hold;
}

bool IsEngineTimeHeld() {
  THold& hold = Hold();
  const std::lock_guard<std::mutex> guard(hold.lock);
  return hold.held;
}

void SetPausedTimeSource(TPausedTimeSource source) {
  gPausedTime.store(source, std::memory_order_release);
}

uint32_t GetTimer() {
  const TPausedTimeSource paused = gPausedTime.load(std::memory_order_acquire);
  const uint32_t pausedTime = paused ? paused() : 0;
  // One reading serves both: a pause running now takes away exactly the
  // time that passed since it began.
  const uint32_t now = ReadMillisecondCounter();
  return now - gStartTime.load(std::memory_order_acquire) - pausedTime - HeldMilliseconds(now);
}

void PlatformSleep(uint32_t milliseconds) {
  timespec remaining{static_cast<time_t>(milliseconds / 1000u), static_cast<long>(milliseconds % 1000u) * 1000000L};
  // A signal cuts the sleep short; sleep on for what is left.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

TManualTimer::TManualTimer(uint32_t startTime) {
  gManualTime.store(startTime, std::memory_order_relaxed);
  previous_ = SetMillisecondCounter(&ManualMilliseconds);
  savedStart_ = gStartTime.exchange(0, std::memory_order_acq_rel);
}

TManualTimer::~TManualTimer() {
  gStartTime.store(savedStart_, std::memory_order_release);
  SetMillisecondCounter(previous_);
}

void TManualTimer::Set(uint32_t time) {
  gManualTime.store(time, std::memory_order_relaxed);
}

void TManualTimer::Advance(uint32_t milliseconds) {
  gManualTime.fetch_add(milliseconds, std::memory_order_relaxed);
}

uint32_t TManualTimer::Now() const {
  return gManualTime.load(std::memory_order_relaxed);
}

}  // namespace RE50
