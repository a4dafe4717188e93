/*
 * Tests TClock against a TManualTimer. A clock counts timer time only while it runs: it starts
 * paused at zero, Pause holds its reading, and Resume continues from that reading. Stop returns it
 * to zero and leaves it paused. SetTime replaces the reading without changing whether the clock
 * runs. Readings keep counting across the 32-bit wrap of the timer.
 */
#include <gtest/gtest.h>

#include "core/services/manual_timer.h"
#include "core/tasks/clock.h"

namespace RE50 {
namespace {

// The timer moves from 4000 to 9000 before the first Resume, and none of that shows in the
// reading.
TEST(Clock, NewClockReadsZeroUntilItsFirstResume) {
  TManualTimer timer(4000);
  auto clock = TClock::Create();
  timer.Set(9000);
  EXPECT_EQ(clock->GetTime(), 0u);
  clock->Resume();
  EXPECT_EQ(clock->GetTime(), 0u);
  timer.Advance(250);
  EXPECT_EQ(clock->GetTime(), 250u);
}

TEST(Clock, PauseHoldsTheReadingAndResumeContinuesFromIt) {
  TManualTimer timer(1000);
  auto clock = TClock::Create();
  clock->Resume();
  timer.Advance(500);
  // Pause answers whether the clock was already paused, which is false the first time and true the
  // second.
  EXPECT_FALSE(clock->Pause());
  EXPECT_TRUE(clock->Pause());  // already paused: nothing changes
  timer.Advance(300);
  EXPECT_EQ(clock->GetTime(), 500u);
  clock->Resume();
  EXPECT_EQ(clock->GetTime(), 500u);
  clock->Resume();  // running: nothing changes
  timer.Advance(40);
  EXPECT_EQ(clock->GetTime(), 540u);
  // A second pause adds to the first.
  clock->Pause();
  // The 1000 ms spent paused are skipped, so only the 10 after Resume add to 540.
  timer.Advance(1000);
  clock->Resume();
  timer.Advance(10);
  EXPECT_EQ(clock->GetTime(), 550u);
}

TEST(Clock, StopGoesBackToZeroPausedAndResumeRunsFromZero) {
  TManualTimer timer(0);
  auto clock = TClock::Create();
  clock->Resume();
  timer.Advance(700);
  clock->Stop();
  EXPECT_EQ(clock->GetTime(), 0u);
  timer.Advance(300);
  EXPECT_EQ(clock->GetTime(), 0u);
  // true here shows that Stop leaves the clock paused.
  EXPECT_TRUE(clock->Pause());
  clock->Resume();
  EXPECT_EQ(clock->GetTime(), 0u);
  timer.Advance(20);
  EXPECT_EQ(clock->GetTime(), 20u);
}

TEST(Clock, SetTimeKeepsThePausedState) {
  TManualTimer timer(0);
  auto clock = TClock::Create();
  clock->Resume();
  clock->SetTime(5000);
  timer.Advance(10);
  EXPECT_EQ(clock->GetTime(), 5010u);
  clock->Pause();
  clock->SetTime(100);
  timer.Advance(10);
  EXPECT_EQ(clock->GetTime(), 100u);
  clock->Resume();
  timer.Advance(10);
  EXPECT_EQ(clock->GetTime(), 110u);
}

TEST(Clock, RunsOnAcrossTheTimerWrap) {
  TManualTimer timer(0xFFFFFFF0u);
  auto clock = TClock::Create();
  clock->Resume();
  // The timer wraps from 0xFFFFFFF0 to 0x10, and the reading still counts 0x20, the distance
  // between the two.
  timer.Advance(0x20);
  EXPECT_EQ(clock->GetTime(), 0x20u);
  clock->Pause();
  timer.Advance(100);
  clock->Resume();
  timer.Advance(5);
  EXPECT_EQ(clock->GetTime(), 0x25u);
}

TEST(Clock, AnswersItsClassNameAndIdentity) {
  auto clock = TClock::Create();
  EXPECT_STREQ(clock->GetClassName(), "TClock");
  EXPECT_TRUE(clock->IsKindOf(&TClock::ClassId));
  // Equality with shared_from_this shows that Create hands back the shared_ptr that owns the
  // clock.
  EXPECT_EQ(clock->shared_from_this(), clock);
}

}  // namespace
}  // namespace RE50
