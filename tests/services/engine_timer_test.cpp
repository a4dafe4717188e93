#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

TEST(EngineTimer, EngineTimeCountsFromStartAcrossTheWrap) {
  static uint32_t counter = 0;
  TManualTimer guard;  // restores the counter and the start afterwards
  SetMillisecondCounter([] { return counter; });
  counter = 0xFFFFFF00u;
  EXPECT_EQ(StartEngineTimer(), 0xFFFFFF00u);
  counter += 300;  // wrapped
  EXPECT_EQ(GetTimer(), 300u);
}

// The game's time pause: engine time stands still while it holds (a second
// hold changes nothing), goes on from where it stood after it, across the
// counter's wrap; a new start forgets it.
TEST(EngineTimer, TimePauseHoldsEngineTimeStill) {
  static uint32_t counter = 0;
  TManualTimer guard;
  SetMillisecondCounter([] { return counter; });
  counter = 0xFFFFFF00u;
  StartEngineTimer();
  counter += 100;
  HoldEngineTime(TTimeHold::PauseKey, true);
  EXPECT_TRUE(IsEngineTimeHeld(TTimeHold::PauseKey));
  EXPECT_FALSE(IsEngineTimeHeld(TTimeHold::PortalHost));
  counter += 200;  // wrapped while held
  EXPECT_EQ(GetTimer(), 100u);
  HoldEngineTime(TTimeHold::PauseKey, true);
  counter += 50;
  EXPECT_EQ(GetTimer(), 100u);
  HoldEngineTime(TTimeHold::PauseKey, false);
  EXPECT_FALSE(IsEngineTimeHeld(TTimeHold::PauseKey));
  EXPECT_EQ(GetTimer(), 100u) << "no jump when the pause ends";
  counter += 30;
  EXPECT_EQ(GetTimer(), 130u);
  HoldEngineTime(TTimeHold::PauseKey, false);
  EXPECT_EQ(GetTimer(), 130u);

  HoldEngineTime(TTimeHold::PauseKey, true);
  HoldEngineTime(TTimeHold::PortalHost, true);
  counter = 5000;
  StartEngineTimer();
  EXPECT_FALSE(IsEngineTimeHeld(TTimeHold::PauseKey)) << "a new start ends the pauses";
  EXPECT_FALSE(IsEngineTimeHeld(TTimeHold::PortalHost));
  counter += 40;
  EXPECT_EQ(GetTimer(), 40u) << "and forgets their time";
}

// The Pause key's pause and a portal host's pause, alone, one inside the
// other, staggered either way and one after the other: engine time stands
// still while either holds, never runs backward, and a millisecond both
// hold is taken away once.
TEST(EngineTimer, OverlappingPausesCountOnce) {
  // Steps: "+n" moves the counter n ms; K/k begins/ends the key's pause,
  // P/p the portal's. Engine time is read after every step.
  struct Case {
    const char* steps;
    uint32_t engineTime;  // at the end
  };
  const Case cases[] = {
      {"+100 K +300 k +10", 110},
      {"+100 P +300 p +10", 110},
      {"+100 K +50 P +200 p +50 k +30", 130},
      {"+100 P +50 K +200 k +50 p +30", 130},
      {"+100 K +50 P +200 k +50 p +30", 130},
      {"+100 P +50 K +200 p +50 k +30", 130},
      {"+100 K +50 k +20 P +50 p +30", 150},
      {"+100 K P +50 k p +30", 130},
      {"+100 K P +50 p k +30", 130},
  };
  static uint32_t counter = 0;
  TManualTimer guard;
  SetMillisecondCounter([] { return counter; });
  for (const Case& c : cases) {
    counter = 0xFFFFFF80u;  // every case runs across the counter's wrap
    StartEngineTimer();
    uint32_t last = GetTimer();
    std::istringstream steps(c.steps);
    std::string step;
    while (steps >> step) {
      if (step[0] == '+') {
        counter += static_cast<uint32_t>(std::stoul(step.substr(1)));
      } else {
        const TTimeHold holder = (step[0] == 'K' || step[0] == 'k') ? TTimeHold::PauseKey : TTimeHold::PortalHost;
        HoldEngineTime(holder, std::isupper(static_cast<unsigned char>(step[0])) != 0);
      }
      const uint32_t now = GetTimer();
      EXPECT_GE(TimeDiff(now, last), 0) << c.steps << ": backward at " << step << " (" << last << " then " << now << ")";
      last = now;
    }
    EXPECT_EQ(last, c.engineTime) << c.steps;
  }
  StartEngineTimer();
}

// Readers on other threads while pauses begin and end on this one: no
// reading is ever below one that another reader had finished before it
// began, and none is below the reader's own last.
TEST(EngineTimer, ReadingsNeverStepBackAcrossThreads) {
  TManualTimer timer(1000);
  StartEngineTimer();
  std::atomic<bool> done{false};
  std::atomic<uint32_t> latest{0};  // the highest reading finished so far
  std::atomic<int> backward{0};
  auto read = [&] {
    uint32_t own = 0;
    while (!done.load()) {
      const uint32_t seen = latest.load();
      const uint32_t now = GetTimer();
      if (TimeDiff(now, seen) < 0 || TimeDiff(now, own) < 0) {
        backward.fetch_add(1);
      }
      own = now;
      uint32_t highest = latest.load();
      while (TimeDiff(now, highest) > 0 && !latest.compare_exchange_weak(highest, now)) {
      }
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back(read);
  }
  for (int i = 0; i < 20000 && backward.load() == 0; ++i) {
    const TTimeHold holder = i % 2 == 0 ? TTimeHold::PauseKey : TTimeHold::PortalHost;
    HoldEngineTime(holder, true);
    timer.Advance(50);
    HoldEngineTime(holder, false);
    timer.Advance(1);
  }
  done.store(true);
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(backward.load(), 0);
  StartEngineTimer();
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
