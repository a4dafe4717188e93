/*
 * Tests TZtSemaphore, whose releases are counted so that each one lets exactly one Acquire pass.
 * Acquire goes on waiting through signals that interrupt the wait. The file also tests TZtTLS
 * slots, which hold a separate pointer for each thread, and the process-wide slot from
 * GetThreadTLS. The signal test installs its own SIGUSR1 handler and puts the previous one back at
 * the end.
 */
#include "core/threads/semaphore.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/threads/thread_local_slot.h"

namespace RE50 {
namespace {

TEST(SemaphoreTest, EachReleaseLetsOneAcquirePass) {
  TZtSemaphore semaphore;
  // Releases made before any Acquire are kept, so the three Acquires pass without blocking.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Release());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Acquire());
}

TEST(SemaphoreTest, ProducersAndAConsumerMeetEveryUnit) {
  TZtSemaphore semaphore;
  constexpr int kProducers = 4;
  constexpr int kUnits = 1000;
  std::atomic<int> taken{0};
  // The consumer takes all 4*1000 units. If a release were lost, it would block forever and join
  // would not return.
  std::thread consumer([&] {
    for (int i = 0; i < kProducers * kUnits; ++i) {
      if (semaphore.Acquire()) ++taken;
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&] {
      for (int i = 0; i < kUnits; ++i) semaphore.Release();
    });
  }
  for (std::thread& producer : producers) producer.join();
  consumer.join();
  EXPECT_EQ(taken, kProducers * kUnits);
}

// The handler counts deliveries, and the count is atomic because the test thread reads it.
std::atomic<int> g_signalsHandled{0};
void CountSignal(int) { g_signalsHandled.fetch_add(1); }

TEST(SemaphoreTest, AnInterruptedWaitGoesOnWaitingInsteadOfPassing) {
  // A handler installed without SA_RESTART makes sem_wait fail with EINTR.
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART, so each delivery interrupts the waiter's sem_wait.
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  TZtSemaphore semaphore;
  std::atomic<bool> waiting{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> result{false};
  std::thread waiter([&] {
    waiting = true;
    result = semaphore.Acquire();
    returned = true;
  });
  while (!waiting) std::this_thread::yield();
  constexpr int kSignals = 50;
  // ThreadSanitizer may hold a signal back until the blocked call returns;
  // stop signalling then rather than wait for a handler that cannot run yet.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool delivered = true;
  // Each signal is sent only once the last one has been counted. The loop stops early if the
  // waiter returns or five seconds pass.
  for (int i = 0; i < kSignals && !returned && delivered; ++i) {
    const int before = g_signalsHandled.load();
    pthread_kill(waiter.native_handle(), SIGUSR1);
    while (g_signalsHandled.load() == before && !returned) {
      if (std::chrono::steady_clock::now() > giveUp) {
        delivered = false;
        break;
      }
      std::this_thread::yield();
    }
  }
  // Fifty interruptions alone must not let Acquire pass. Only the Release below may.
  EXPECT_FALSE(returned);
  semaphore.Release();
  waiter.join();
  EXPECT_TRUE(result);
  sigaction(SIGUSR1, &previous, nullptr);
}

TEST(ThreadLocalSlotTest, EachThreadSeesOnlyItsOwnValue) {
  TZtTLS slot;
  TZtTLS other;
  int mine = 1;
  int theirs = 2;
  EXPECT_EQ(slot.GetValue(), nullptr);
  EXPECT_TRUE(slot.SetValue(&mine));
  std::thread thread([&] {
    // The new thread starts with no value, and setting its value leaves this thread's value as it
    // was.
    EXPECT_EQ(slot.GetValue(), nullptr);
    EXPECT_TRUE(slot.SetValue(&theirs));
    EXPECT_EQ(slot.GetValue(), &theirs);
  });
  thread.join();
  EXPECT_EQ(slot.GetValue(), &mine);
  // A second slot is separate, and reads null even on a thread that set the first.
  EXPECT_EQ(other.GetValue(), nullptr);
}

TEST(ThreadLocalSlotTest, TheProcessWideSlotIsOneObject) {
  EXPECT_EQ(&GetThreadTLS(), &GetThreadTLS());
  int value = 0;
  GetThreadTLS().SetValue(&value);
  EXPECT_EQ(GetThreadTLS().GetValue(), &value);
  // Resetting to null keeps later tests from reading a pointer to this test's dead local.
  GetThreadTLS().SetValue(nullptr);
}

}  // namespace
}  // namespace RE50
