/*
 * Tests TMutex, a recursive lock that counts its depth and records the index of the owning thread.
 * The tests also cover TScopedLock, which releases only what it took, and TMutexRelease, which
 * gives up every level the caller holds and takes them back on Restore. Each thread keeps its own
 * count of held levels, and the tests check that failed locks, foreign unlocks and destroyed
 * mutexes leave it right. THolder keeps a mutex locked on a second thread for as long as it lives.
 * OnOtherThread runs a check on a fresh thread, so the mutex sees a caller that is not the test's
 * thread.
 */
#include "core/threads/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/thread_index.h"

namespace RE50 {
namespace {

// Runs a function on another thread and answers its result.
template <typename F>
auto OnOtherThread(F function) {
  // launch::async forces a new thread. get waits for it and passes back the result, or any
  // exception the function threw.
  return std::async(std::launch::async, function).get();
}

// Holds a mutex on another thread until told to let go.
class THolder {
 public:
  // The constructor blocks on the index future until the thread holds every level. When the
  // constructor returns, the lock is held and the holder's index is known.
  explicit THolder(TMutex& mutex, int depth = 1) {
    m_thread = std::thread([this, &mutex, depth] {
      for (int i = 0; i < depth; ++i) {
        mutex.Lock();
      }
      m_index.set_value(GetCurrentThreadIndex());
      m_release.get_future().wait();
      for (int i = 0; i < depth; ++i) {
        mutex.Unlock();
      }
    });
    index = m_index.get_future().get();
  }
  // The holder unlocks and joins here, so it must be destroyed before its mutex. Declaring it
  // after the mutex in each test keeps that order.
  ~THolder() {
    m_release.set_value();
    m_thread.join();
  }
  uint32_t index = 0;

 private:
  std::promise<uint32_t> m_index;
  std::promise<void> m_release;
  std::thread m_thread;
};

// A Lock with no wait always succeeds here. The depth rises by one each time, and
// GetCallerLockCount reports the levels the calling thread holds.
TEST(MutexTest, NestedLocksCountDepthAndRecordTheOwner) {
  TMutex mutex;
  EXPECT_EQ(mutex.GetLockCount(), 0);
  EXPECT_EQ(mutex.GetOwnerIndex(), 0u);
  for (int depth = 1; depth <= 3; ++depth) {
    ASSERT_TRUE(mutex.Lock());
    EXPECT_EQ(mutex.GetLockCount(), depth);
  }
  EXPECT_EQ(mutex.GetOwnerIndex(), GetCurrentThreadIndex());
  EXPECT_EQ(mutex.GetCallerLockCount(), 3);
  for (int depth = 2; depth >= 0; --depth) {
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), depth);
  }
  // Once free, another thread takes it at once.
  EXPECT_TRUE(OnOtherThread([&] {
    const bool got = mutex.Lock(0);
    if (got) mutex.Unlock();
    return got;
  }));
}

// Both a wait of 0 and one of 5 fail. The count, the owner and the caller's share all stay as the
// holder left them.
TEST(MutexTest, ATimedLockOnAMutexHeldElsewhereFailsAndChangesNothing) {
  TMutex mutex;
  THolder holder(mutex, 2);
  for (int wait : {0, 5}) {
    EXPECT_FALSE(mutex.Lock(wait)) << wait;
    EXPECT_EQ(mutex.GetLockCount(), 2);
    EXPECT_EQ(mutex.GetOwnerIndex(), holder.index);
    EXPECT_EQ(mutex.GetCallerLockCount(), 0);
  }
}

// The first Unlock meets a free mutex, and the second is made by a thread that does not own it.
// Neither changes the count, and the holder's level stays.
TEST(MutexTest, UnlockByAThreadThatDoesNotHoldItReleasesNothing) {
  TMutex mutex;
  mutex.Unlock();
  EXPECT_EQ(mutex.GetLockCount(), 0);
  THolder holder(mutex);
  mutex.Unlock();
  EXPECT_EQ(mutex.GetLockCount(), 1);
  EXPECT_FALSE(mutex.Lock(0));
}

// Each round takes the mutex twice through nested scoped locks. The counter is a plain long, so a
// total of 4*5000 = 20000 shows that no two increments overlapped.
TEST(MutexTest, LocksKeepOutOtherThreads) {
  TMutex mutex;
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        TScopedLock outer(mutex);
        TScopedLock inner(mutex);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(MutexTest, TwoLiveMutexesHaveDifferentNames) {
  TMutex a;
  TMutex b;
  EXPECT_EQ(a.GetName().FindString("LumerisMutex."), 0);
  // The prefix is 13 characters, and at least 8 more follow it.
  EXPECT_GE(a.GetName().Length(), 13 + 8);
  EXPECT_NE(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetName(), a.GetName());
}

TEST(MutexTest, EachThreadCountsOnlyTheLevelsItHolds) {
  // Counts are measured from the value at entry, so levels this thread held earlier do not matter.
  const int before = TMutex::GetThreadHeldLockCount();
  TMutex a;
  TMutex b;
  a.Lock();
  a.Lock();
  {
    TScopedLock lock(b);
    EXPECT_EQ(TMutex::GetThreadHeldLockCount(), before + 3);
    // Another thread holds nothing, and neither failed nor foreign locks
    // nor unlocks of a mutex it does not hold change its count.
    EXPECT_EQ(OnOtherThread([&] {
                const bool got = b.Lock(0);
                b.Unlock();
                TMutex own;
                TScopedLock ownLock(own);
                return std::make_pair(got, TMutex::GetThreadHeldLockCount());
              }),
              std::make_pair(false, 1));
  }
  EXPECT_EQ(TMutex::GetThreadHeldLockCount(), before + 2);
  {
    // Releasing a drops its 2 levels from this thread's count, and Restore adds them back.
    TMutexRelease release(a);
    EXPECT_EQ(TMutex::GetThreadHeldLockCount(), before);
    release.Restore();
  }
  EXPECT_EQ(TMutex::GetThreadHeldLockCount(), before + 2);
  a.Unlock();
  a.Unlock();
  // The third Unlock finds nothing held, so the count is not pushed below where it started.
  a.Unlock();  // one too many releases nothing
  EXPECT_EQ(TMutex::GetThreadHeldLockCount(), before);
  {
    // A mutex destroyed while held takes its levels with it.
    TMutex dropped;
    dropped.Lock();
    dropped.Lock();
  }
  EXPECT_EQ(TMutex::GetThreadHeldLockCount(), before);
}

TEST(ScopedLockTest, ReleasesOnceWhetherByUnlockOrDestruction) {
  TMutex mutex;
  {
    // Unlock releases once. The second Unlock and the destructor then do nothing, and the scope
    // without Unlock releases exactly once.
    TScopedLock lock(mutex);
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(mutex.GetLockCount(), 1);
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(mutex.GetLockCount(), 0);
    lock.Unlock();
  }
  EXPECT_EQ(mutex.GetLockCount(), 0);
  {
    TScopedLock lock(mutex);
  }
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(ScopedLockTest, AFailedTimedLockIsNotReleased) {
  TMutex mutex;
  THolder holder(mutex);
  {
    // The wait of 0 fails against the holder, so the destructor must leave the holder's level in
    // place.
    TScopedLock lock(mutex, 0);
    EXPECT_FALSE(lock.IsHeld());
  }
  EXPECT_EQ(mutex.GetLockCount(), 1);
  EXPECT_EQ(mutex.GetOwnerIndex(), holder.index);
}

TEST(MutexReleaseTest, GivesUpEveryLevelAndRestoresThem) {
  TMutex mutex;
  for (int i = 0; i < 3; ++i) mutex.Lock();
  // All three levels go at once, and GetReleasedCount remembers them for Restore.
  TMutexRelease release(mutex);
  EXPECT_EQ(release.GetReleasedCount(), 3);
  EXPECT_EQ(mutex.GetLockCount(), 0);
  // Another thread can take and give back the mutex while it is released.
  EXPECT_TRUE(OnOtherThread([&] {
    const bool got = mutex.Lock(0);
    if (got) mutex.Unlock();
    return got;
  }));
  EXPECT_TRUE(release.Restore());
  EXPECT_EQ(release.GetReleasedCount(), 0);
  EXPECT_EQ(mutex.GetLockCount(), 3);
  EXPECT_EQ(mutex.GetCallerLockCount(), 3);
  for (int i = 0; i < 3; ++i) mutex.Unlock();
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(MutexReleaseTest, LeavesAMutexHeldByAnotherThreadAlone) {
  TMutex mutex;
  THolder holder(mutex, 2);
  // The caller holds nothing, so 0 levels are released. Restore still answers true and leaves the
  // holder's 2 levels alone.
  TMutexRelease release(mutex);
  EXPECT_EQ(release.GetReleasedCount(), 0);
  EXPECT_EQ(mutex.GetLockCount(), 2);
  EXPECT_TRUE(release.Restore());
  EXPECT_EQ(mutex.GetLockCount(), 2);
  EXPECT_EQ(mutex.GetCallerLockCount(), 0);
}

TEST(MutexReleaseTest, AThreadOutsideTheEngineReleasesNothingOfTheMainThreadsLock) {
  // Threads not started through TThread (HTTP requests) never get an index
  // assigned; they must still not pass for the holder.
  TMutex mutex;
  mutex.Lock();
  mutex.Lock();
  // The check runs on a std::async thread, which is not a TThread.
  const int released = OnOtherThread([&] {
    TMutexRelease release(mutex);
    const int n = release.GetReleasedCount();
    release.Restore();
    return n;
  });
  EXPECT_EQ(released, 0);
  EXPECT_EQ(mutex.GetLockCount(), 2);
  EXPECT_EQ(mutex.GetCallerLockCount(), 2);
  mutex.Unlock();
  mutex.Unlock();
}

}  // namespace
}  // namespace RE50
