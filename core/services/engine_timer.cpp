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
// The time pause: who holds it (a mask of TTimeHold), the counter reading
// the present stretch of holding began at, and the milliseconds of the
// stretches that have ended. Pauses that overlap make one stretch, so no
// millisecond is taken away twice. One lock keeps the three together, and
// the counter is read under it: no reader sees a pause half begun or ended,
// and readings in any threads follow the order they take the lock in.
struct THold {
  std::mutex lock;
  uint32_t holders = 0;
  uint32_t since = 0;
  uint32_t total = 0;
};
THold& Hold() {
  static THold hold;
  return hold;
}

uint32_t HolderBit(TTimeHold holder) {
  return static_cast<uint32_t>(holder);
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
    hold.holders = 0;
    hold.total = 0;
    gStartTime.store(start, std::memory_order_release);
  }
  return start;
}

void HoldEngineTime(TTimeHold holder, bool hold) {
  THold& state = Hold();
  const std::lock_guard<std::mutex> guard(state.lock);
  const uint32_t before = state.holders;
  state.holders = hold ? before | HolderBit(holder) : before & ~HolderBit(holder);
  if ((before == 0) == (state.holders == 0)) {
    // The stretch goes on: another holder holds too, or nothing changed.
    return;
  }
  const uint32_t now = ReadMillisecondCounter();
  if (before == 0) {
    state.since = now;
  } else {
    state.total += now - state.since;
  }
}

bool IsEngineTimeHeld(TTimeHold holder) {
  THold& hold = Hold();
  const std::lock_guard<std::mutex> guard(hold.lock);
  return (hold.holders & HolderBit(holder)) != 0;
}

uint32_t GetTimer() {
  THold& hold = Hold();
  const std::lock_guard<std::mutex> guard(hold.lock);
  // One reading serves both: a pause running now takes away exactly the
  // time that passed since it began.
  const uint32_t now = ReadMillisecondCounter();
  const uint32_t held = hold.total + (hold.holders != 0 ? now - hold.since : 0u);
  return now - gStartTime.load(std::memory_order_acquire) - held;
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
