/*
 * Checks the TThread base through two subclasses. TTestThread runs a body that the test passes in.
 * TWakingThread blocks on a semaphore that its RequestStop override releases. Each test starts a
 * thread, waits on a promise or atomic that the body fills in on its own thread, and then stops
 * it. The tests cover thread indices, a restart after a join, the refusal of a second Start, and
 * how Start's priority argument maps to the scheduling policy and nice value that
 * sched_getscheduler and getpriority read back.
 */
#include "core/threads/thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <functional>
#include <future>

#include "core/base/thread_index.h"
#include "core/threads/semaphore.h"

namespace RE50 {
namespace {

// Reads the nice value of the calling thread alone: on Linux, PRIO_PROCESS with a thread id from
// gettid addresses that one thread, so a body that calls this sees the priority Start gave its own
// thread.
int CurrentNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// A thread whose body is a function given by the test.
class TTestThread : public TThread {
 public:
  explicit TTestThread(std::function<void(const std::atomic<bool>*)> body) : m_body(std::move(body)) {}
  // Stop in the derived destructor ends the thread while m_body still exists, because the base
  // destructor runs only after this class's members are destroyed; it also ends the thread when an
  // ASSERT returns from a test early.
  ~TTestThread() override { Stop(); }

 protected:
  // The base passes its stop flag in; a body that never reads it simply returns, and Stop then
  // joins the finished thread.
  void Run(const std::atomic<bool>* stopFlag) override { m_body(stopFlag); }

 private:
  std::function<void(const std::atomic<bool>*)> m_body;
};

// Polls its stop flag between waits on a semaphore, and wakes itself when
// asked to stop, as the asset loader does.
class TWakingThread : public TThread {
 public:
  // Stopped here for the same reason as TTestThread: m_wakeup must still exist while Run is
  // blocked on it.
  ~TWakingThread() override { Stop(); }
  // The base flag is set first and the semaphore is released second, so the woken Run loads a true
  // flag and leaves its loop. In the other order Run could wake, read false and wait again with no
  // further release to wake it.
  void RequestStop() override {
    TThread::RequestStop();
    m_wakeup.Release();
  }
  // Counts the wake-ups Run has taken; the test only needs at least one.
  std::atomic<int> rounds{0};

 protected:
  void Run(const std::atomic<bool>* stopFlag) override {
    // Waits at least once, so only the wake-up from RequestStop ends it.
    do {
      m_wakeup.Acquire();
      ++rounds;
    } while (!stopFlag->load());
  }

 private:
  TZtSemaphore m_wakeup;
};

// The promise hands the body's thread index back to the test thread, and get() blocks until the
// body has stored it, so the index checks never race the thread's start.
TEST(ThreadTest, RunsOnItsOwnThreadWithItsOwnIndexUntilStopped) {
  const uint32_t mainIndex = GetCurrentThreadIndex();
  std::promise<uint32_t> index;
  std::atomic<bool> sawStop{false};
  TTestThread thread([&](const std::atomic<bool>* stop) {
    index.set_value(GetCurrentThreadIndex());
    while (!stop->load()) {
      sched_yield();
    }
    sawStop = true;
  });
  EXPECT_FALSE(thread.IsStopRequested());
  ASSERT_TRUE(thread.Start());
  const uint32_t threadIndex = index.get_future().get();
  EXPECT_NE(threadIndex, mainIndex);
  EXPECT_NE(threadIndex, 0u);

  // RequestStop only sets the flag, so the body keeps looping until it reads it; Stop then joins,
  // which is why sawStop is already true afterwards, and Stop leaves the flag clear again.
  thread.RequestStop();
  EXPECT_TRUE(thread.IsStopRequested());
  thread.Stop();
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(thread.IsStopRequested());
}

// Both bodies return at once and the destructors join them; get() on each future waits until both
// indices are known before they are compared.
TEST(ThreadTest, EveryStartedThreadGetsADifferentIndex) {
  std::promise<uint32_t> first, second;
  TTestThread a([&](const std::atomic<bool>*) { first.set_value(GetCurrentThreadIndex()); });
  TTestThread b([&](const std::atomic<bool>*) { second.set_value(GetCurrentThreadIndex()); });
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  EXPECT_NE(first.get_future().get(), second.get_future().get());
}

// This body returns without looking at the flag. Stop joins it and clears the stop request, and a
// second Start runs the same body again, so runs goes from 1 to 2.
TEST(ThreadTest, JoiningAFinishedThreadReturnsAndAllowsAnotherStart) {
  std::atomic<int> runs{0};
  TTestThread thread([&](const std::atomic<bool>*) { ++runs; });
  ASSERT_TRUE(thread.Start());
  thread.Stop();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(thread.IsStopRequested());

  ASSERT_TRUE(thread.Start());
  thread.Stop();
  EXPECT_EQ(runs, 2);
}

// Stop with no thread must return at once, even when called twice, and must leave no stop request
// behind.
TEST(ThreadTest, JoiningAThreadThatNeverStartedReturnsAtOnce) {
  std::atomic<int> runs{0};
  TTestThread thread([&](const std::atomic<bool>*) { ++runs; });
  thread.Stop();
  thread.Stop();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(thread.IsStopRequested());
}

// Waiting on started makes sure the first thread is running, so the second Start is tested against
// a live thread and must return false.
TEST(ThreadTest, ASecondStartWhileRunningIsRefused) {
  std::promise<void> started;
  TTestThread thread([&](const std::atomic<bool>* stop) {
    started.set_value();
    while (!stop->load()) {
      sched_yield();
    }
  });
  ASSERT_TRUE(thread.Start());
  started.get_future().wait();
  EXPECT_FALSE(thread.Start());
  thread.Stop();
}

// Stop reaches the overridden RequestStop, whose Release unblocks Acquire; if it did not, Stop's
// join would wait forever.
TEST(ThreadTest, StopRunsTheDerivedRequestSoAWaitingThreadWakes) {
  TWakingThread thread;
  ASSERT_TRUE(thread.Start(kThreadPriorityBelowNormal));
  thread.Stop();
  EXPECT_GE(thread.rounds, 1);
  EXPECT_FALSE(thread.IsStopRequested());
}

// One priority passed to Start, whether it should give SCHED_IDLE, and the nice offset expected
// otherwise.
struct PriorityCase {
  int priority;
  bool idle;
  int niceStep;  // expected nice change against the starting thread
};

// Each case starts a new thread whose body reports its own policy and nice. With baseNice 0, below
// normal expects 0 + 5 = 5; with baseNice 17 it expects min(22, 19) = 19. The raw values 5 and -7
// expect SCHED_OTHER and the starting nice.
TEST(ThreadTest, StartPriorityMapsToSchedulingPolicyAndNiceValue) {
  const int baseNice = CurrentNice();
  const PriorityCase cases[] = {
      {kThreadPriorityIdle, true, 0},
      {kThreadPriorityBelowNormal, false, 5},
      {kThreadPriorityNormal, false, 0},
      {5, false, 0},
      {-7, false, 0},
  };
  for (const PriorityCase& c : cases) {
    std::promise<std::pair<int, int>> seen;
    TTestThread thread([&](const std::atomic<bool>*) { seen.set_value({sched_getscheduler(0), CurrentNice()}); });
    ASSERT_TRUE(thread.Start(c.priority));
    const auto [policy, nice] = seen.get_future().get();
    SCOPED_TRACE(c.priority);
    EXPECT_EQ(policy, c.idle ? SCHED_IDLE : SCHED_OTHER);
    // Only non-idle cases have a nice value to check.
    if (!c.idle) {
      // The kernel caps nice at 19.
      EXPECT_EQ(nice, std::min(baseNice + c.niceStep, 19));
    }
  }
}

// Lowering nice may need a privilege the test process lacks, so any value from baseNice - 5 to
// baseNice passes: from 0, anything in -5..0 counts, whether it was raised or left as it was.
TEST(ThreadTest, AboveNormalRaisesWhenAllowedAndOtherwiseStaysNormal) {
  const int baseNice = CurrentNice();
  std::promise<std::pair<int, int>> seen;
  TTestThread thread([&](const std::atomic<bool>*) { seen.set_value({sched_getscheduler(0), CurrentNice()}); });
  ASSERT_TRUE(thread.Start(kThreadPriorityAboveNormal));
  const auto [policy, nice] = seen.get_future().get();
  EXPECT_EQ(policy, SCHED_OTHER);
  EXPECT_LE(nice, baseNice);
  EXPECT_GE(nice, baseNice - 5);
}

}  // namespace
}  // namespace RE50
