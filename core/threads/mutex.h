#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

// A re-entrant lock. The thread that holds it may lock it again; every
// successful Lock needs its own Unlock. It records the index of the thread
// that last took it and the holder's nesting depth.
class TMutex {
 public:
  static constexpr int kInfinite = -1;

  TMutex();
  virtual ~TMutex();

  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  // Waits at most the given milliseconds (any negative value waits without a
  // time-out). True when the lock was taken; false leaves count and owner
  // unchanged.
  bool Lock(int milliseconds = kInfinite);
  // Gives up one level of the caller's lock. A thread that does not hold the
  // mutex releases nothing.
  void Unlock();

  // The holder's nesting depth; 0 while nobody holds the mutex.
  int GetLockCount() const;
  // The thread index (core/base/thread_index.h) of the thread that last took
  // the mutex; 0 before the first Lock.
  uint32_t GetOwnerIndex() const;
  // The caller's own nesting depth: the lock count when the calling thread
  // holds the mutex, else 0.
  int GetCallerLockCount() const;

  // Every level of every TMutex the calling thread holds right now, summed.
  // Code that is about to park the thread's current work (a coroutine yield)
  // checks it: a lock held across such a switch would stay held for ever.
  static int GetThreadHeldLockCount();

  // "LumerisMutex." and the address of the mutex's record in hexadecimal, so
  // two mutexes alive at the same time never share a name.
  TString GetName() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_impl;
};

// Locks in its constructor and releases, when it got the lock, in Unlock or
// its destructor.
class TScopedLock {
 public:
  explicit TScopedLock(TMutex& mutex, int milliseconds = TMutex::kInfinite);
  ~TScopedLock();

  TScopedLock(const TScopedLock&) = delete;
  TScopedLock& operator=(const TScopedLock&) = delete;

  // Releases once when held and forgets the lock.
  void Unlock();
  bool IsHeld() const { return m_held; }

 private:
  TMutex& m_mutex;
  bool m_held;
};

// Gives up every level of a mutex that the calling thread holds, for a thread
// that must wait on another thread needing the same mutex. Restore takes the
// levels back. A mutex held by another thread (or by nobody) is left alone.
class TMutexRelease {
 public:
  explicit TMutexRelease(TMutex& mutex);

  TMutexRelease(const TMutexRelease&) = delete;
  TMutexRelease& operator=(const TMutexRelease&) = delete;

  // Locks the mutex again as many times as it was released; the result of the
  // last Lock (true when nothing was released).
  bool Restore();
  int GetReleasedCount() const { return m_released; }

 private:
  TMutex& m_mutex;
  int m_released;
};

}  // namespace RE50
