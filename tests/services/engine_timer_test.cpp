#include <gtest/gtest.h>

#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/services/service_host.h"

namespace RE50 {
namespace {

TEST(EngineTimer, TimeDiffIsSignedAcrossTheWrap) {
  struct Case {
    uint32_t later;
    uint32_t earlier;
    int32_t diff;
  };
  const Case cases[] = {
      {1230, 1200, 30},
      {1200, 1230, -30},
      {0x10u, 0xFFFFFFF0u, 0x20},
      {0xFFFFFFF0u, 0x10u, -0x20},
      {0xFFFFFFFFu, 0u, -1},
      {0x7FFFFFFFu, 0u, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeDiff(c.later, c.earlier), c.diff) << c.later << " - " << c.earlier;
  }
}

TEST(EngineTimer, ManualTimerDrivesGetTimerAndPutsTheCounterBack) {
  const TMillisecondCounter before = SetMillisecondCounter(nullptr);
  SetMillisecondCounter(before);
  {
    TManualTimer timer(0xFFFFFFFEu);
    EXPECT_EQ(GetTimer(), 0xFFFFFFFEu);
    timer.Advance(5);
    EXPECT_EQ(GetTimer(), 3u);
    timer.Set(77);
    EXPECT_EQ(GetTimer(), 77u);
    EXPECT_EQ(timer.Now(), 77u);
  }
  EXPECT_EQ(SetMillisecondCounter(nullptr), before);
}

TEST(EngineTimer, EngineTimeCountsFromStartAndLessPortalPauses) {
  static uint32_t counter = 0;
  static uint32_t paused = 0;
  TManualTimer guard;  // restores the counter and the start afterwards
  SetMillisecondCounter([] { return counter; });
  counter = 0xFFFFFF00u;
  EXPECT_EQ(StartEngineTimer(), 0xFFFFFF00u);
  counter += 300;  // wrapped
  EXPECT_EQ(GetTimer(), 300u);
  SetPausedTimeSource([] { return paused; });
  paused = 120;
  EXPECT_EQ(GetTimer(), 180u);
  SetPausedTimeSource(nullptr);
  EXPECT_EQ(GetTimer(), 300u);
}

// The game's time pause: engine time stands still while it holds (a second
// hold changes nothing), goes on from where it stood after it, across the
// counter's wrap and beside the portal's pause; a new start forgets it.
TEST(EngineTimer, TimePauseHoldsEngineTimeStill) {
  static uint32_t counter = 0;
  static uint32_t portal = 0;
  TManualTimer guard;
  SetMillisecondCounter([] { return counter; });
  counter = 0xFFFFFF00u;
  StartEngineTimer();
  counter += 100;
  HoldEngineTime(true);
  EXPECT_TRUE(IsEngineTimeHeld());
  counter += 200;  // wrapped while held
  EXPECT_EQ(GetTimer(), 100u);
  HoldEngineTime(true);
  counter += 50;
  EXPECT_EQ(GetTimer(), 100u);
  HoldEngineTime(false);
  EXPECT_FALSE(IsEngineTimeHeld());
  EXPECT_EQ(GetTimer(), 100u) << "no jump when the pause ends";
  counter += 30;
  EXPECT_EQ(GetTimer(), 130u);
  HoldEngineTime(false);
  EXPECT_EQ(GetTimer(), 130u);
  SetPausedTimeSource([] { return portal; });
  portal = 20;
  HoldEngineTime(true);
  counter += 1000;
  EXPECT_EQ(GetTimer(), 110u);
  SetPausedTimeSource(nullptr);

  counter = 5000;
  StartEngineTimer();
  EXPECT_FALSE(IsEngineTimeHeld()) << "a new start ends the pause";
  counter += 40;
  EXPECT_EQ(GetTimer(), 40u) << "and forgets its time";
}

// The real counter: right after the start engine time is a few milliseconds,
// and it never runs backward.
TEST(EngineTimer, MonotonicCounterStartsNearZeroAndAdvances) {
  StartEngineTimer();
  const uint32_t first = GetTimer();
  EXPECT_LT(first, 1000u);
  PlatformSleep(2);
  EXPECT_GE(TimeDiff(GetTimer(), first), 2);
}

}  // namespace
}  // namespace RE50
