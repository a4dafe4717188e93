#include "core/threads/mutex.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/base/format_values.h"
#include "core/base/thread_index.h"

namespace RE50 {

namespace {

// Levels of engine locks the running thread holds, over all mutexes.
thread_local int tHeldLevels = 0;

}  // namespace

// The holder is tracked by its real thread id under a small internal lock, so
// a thread can always tell exactly whether it holds the mutex, however the
// engine's thread indices were handed out.
struct TMutex::TImpl {
  std::mutex guard;
  std::condition_variable released;
  std::thread::id holder;  // empty while free
  int depth = 0;
  std::atomic<int> lockCount{0};
  std::atomic<uint32_t> ownerIndex{0};
};

TMutex::TMutex() : m_impl(std::make_unique<TImpl>()) {}

TMutex::~TMutex() {
  // A mutex dropped while this thread still holds it takes its levels along;
  // otherwise the thread would count them for ever.
  std::lock_guard<std::mutex> guard(m_impl->guard);
  if (m_impl->holder == std::this_thread::get_id()) {
    tHeldLevels -= m_impl->depth;
  }
}

bool TMutex::Lock(int milliseconds) {
  TImpl& impl = *m_impl;
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(impl.guard);
  if (impl.holder != self) {
    const auto isFree = [&impl] { return impl.depth == 0; };
    if (milliseconds < 0) {
      impl.released.wait(guard, isFree);
    } else if (!impl.released.wait_for(guard, std::chrono::milliseconds(milliseconds), isFree)) {
      return false;
    }
    impl.holder = self;
    impl.ownerIndex.store(GetCurrentThreadIndex());
  }
  ++impl.depth;
  ++tHeldLevels;
  impl.lockCount.store(impl.depth);
  return true;
}

void TMutex::Unlock() {
  TImpl& impl = *m_impl;
  std::unique_lock<std::mutex> guard(impl.guard);
  if (impl.holder != std::this_thread::get_id() || impl.depth == 0) {
    return;
  }
  --impl.depth;
  --tHeldLevels;
  impl.lockCount.store(impl.depth);
  if (impl.depth == 0) {
    impl.holder = std::thread::id();
    guard.unlock();
    impl.released.notify_one();
  }
}

int TMutex::GetLockCount() const { return m_impl->lockCount.load(); }

uint32_t TMutex::GetOwnerIndex() const { return m_impl->ownerIndex.load(); }

int TMutex::GetCallerLockCount() const {
  std::lock_guard<std::mutex> guard(m_impl->guard);
  return m_impl->holder == std::this_thread::get_id() ? m_impl->depth : 0;
}

int TMutex::GetThreadHeldLockCount() { return tHeldLevels; }

TString TMutex::GetName() const { return FormatValues("LumerisMutex.%08x", static_cast<const void*>(m_impl.get())); }

TScopedLock::TScopedLock(TMutex& mutex, int milliseconds) : m_mutex(mutex), m_held(mutex.Lock(milliseconds)) {}

TScopedLock::~TScopedLock() { Unlock(); }

void TScopedLock::Unlock() {
  if (m_held) {
    m_held = false;
    m_mutex.Unlock();
  }
}

TMutexRelease::TMutexRelease(TMutex& mutex) : m_mutex(mutex), m_released(mutex.GetCallerLockCount()) {
  for (int i = 0; i < m_released; ++i) {
    m_mutex.Unlock();
  }
}

bool TMutexRelease::Restore() {
  bool result = true;
  for (; m_released > 0; --m_released) {
    result = m_mutex.Lock(TMutex::kInfinite);
  }
  return result;
}

}  // namespace RE50
