/*
 * Tests the timed task's scheduling against a TManualTimer that each test sets by hand. The tests
 * cover when a new or rescheduled task is due, how each period mode picks the next due time after
 * a run, and how far a late task catches up. They also check that due times still compare
 * correctly across the wrap of 32-bit time. A clock given to a task replaces the engine timer as
 * its time source. Pausing that clock holds the task back, and changing clocks keeps how late or
 * early the task is.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/tasks/clock.h"
#include "core/tasks/task.h"

namespace RE50 {
namespace {

// A timed task whose work counts its runs and answers what the test says.
class TCountingTask : public TAnimTask {
 public:
  // With no clock, the task reads the engine timer, as the SetClock(nullptr) test shows by reading
  // the timer's value back.
  explicit TCountingTask(std::shared_ptr<TClock> clock = nullptr) : TAnimTask(std::move(clock)) {}
  // The count goes up before the body runs, so the body sees the present run counted. Without a
  // body, each run answers true.
  bool Run() override {
    ++runs;
    return body ? body(*this) : true;
  }
  int runs = 0;
  std::function<bool(TCountingTask&)> body;
};

// A new task is due at the moment it is made, so its lateness is 0. It is ready in the update pass
// only.
TEST(AnimTask, NewTaskIsDueAtOnceAndNeverInTheDrawPass) {
  TManualTimer timer(1000);
  TCountingTask task;
  EXPECT_EQ(task.GetLateness(), 0);
  EXPECT_TRUE(task.IsReady(kTaskPassUpdate));
  EXPECT_FALSE(task.IsReady(kTaskPassDraw));
}

TEST(AnimTask, PeriodModesScheduleTheNextRun) {
  struct Case {
    int mode;
    int32_t period;
    uint32_t dueAfterRunAt1230;
  };
  // The period is set at 1000, so every mode is first due at 1200, and the run at 1230 is 30 late.
  // Fixed rate and catch-up go to 1200+200=1400. Restart counts from the run, 1230+200=1430. Once
  // stays at 1200.
  const Case cases[] = {
      {TAnimTask::kPeriodFixedRate, 200, 1400},
      {TAnimTask::kPeriodRestart, 200, 1430},
      {TAnimTask::kPeriodCatchUp, 200, 1400},
      // Once: due after the given delay, then period 0 keeps it due.
      {TAnimTask::kPeriodOnce, 200, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TManualTimer timer(1000);
    TCountingTask task;
    task.SetPeriod(c.period, c.mode);
    timer.Set(1199);
    EXPECT_FALSE(task.IsReady(kTaskPassUpdate));
    timer.Set(1200);
    EXPECT_TRUE(task.IsReady(kTaskPassUpdate));
    timer.Set(1230);
    EXPECT_TRUE(task.Execute());
    EXPECT_EQ(task.runs, 1);
    // Lateness is now minus the due time, positive when late. For fixed rate that is 1230-1400 =
    // -170.
    EXPECT_EQ(task.GetLateness(), TimeDiff(1230, c.dueAfterRunAt1230));
  }
}

TEST(AnimTask, LateTaskCatchesUpOnlyInCatchUpModeAndDropsOldBacklog) {
  struct Case {
    int mode;
    int32_t period;
    uint32_t late;
    int runs;
    int32_t latenessAfter;
  };
  // Due at 5000+period. Catch-up with a period of 100 and 350 late runs for the due times 5100,
  // 5200, 5300 and 5400, which leaves 5500 due at 5450 (-50). At 1000 late, ten runs leave it
  // exactly on time and no eleventh run follows. Past a second late, it runs once and counts from
  // now: 6600+100 gives -100.
  const Case cases[] = {
      {TAnimTask::kPeriodCatchUp, 100, 350, 4, -50},
      {TAnimTask::kPeriodCatchUp, 100, 1000, 10, 0},  // exactly a second is still caught up
      {TAnimTask::kPeriodCatchUp, 100, 1500, 1, -100},
      {TAnimTask::kPeriodFixedRate, 100, 350, 1, 250},
      {TAnimTask::kPeriodRestart, 100, 350, 1, -100},
      // A period of 0 or less can never catch up: one run per pass.
      {TAnimTask::kPeriodCatchUp, 0, 350, 1, 350},
      {TAnimTask::kPeriodCatchUp, -20, 350, 1, 370},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " period " << c.period << " late " << c.late);
    TManualTimer timer(5000);
    TCountingTask task;
    task.SetPeriod(c.period, c.mode);
    // The cast of a negative period wraps, and the sum wraps back, so a period of -20 with 350
    // late gives 5330. The one run then moves the due time from 4980 to 4960, so the lateness is
    // 370.
    timer.Set(5000 + static_cast<uint32_t>(c.period) + c.late);
    EXPECT_TRUE(task.Execute());
    EXPECT_EQ(task.runs, c.runs);
    EXPECT_EQ(task.GetLateness(), c.latenessAfter);
  }
}

// At 450, with a period of 100, catch-up would run four times. Here the second run answers false,
// and that ends both the runs and Execute's answer.
TEST(AnimTask, CatchUpEndsWhenTheWorkAnswersFalseOrReschedules) {
  TManualTimer timer(0);
  TCountingTask finishing;
  finishing.SetPeriod(100, TAnimTask::kPeriodCatchUp);
  finishing.body = [](TCountingTask& t) { return t.runs < 2; };
  TCountingTask waiting;
  waiting.SetPeriod(100, TAnimTask::kPeriodCatchUp);
  waiting.body = [](TCountingTask& t) {
    t.Unschedule();
    return true;
  };
  timer.Set(450);
  EXPECT_FALSE(finishing.Execute());
  EXPECT_EQ(finishing.runs, 2);
  EXPECT_TRUE(waiting.Execute());
  EXPECT_EQ(waiting.runs, 1);
  // An unscheduled task reports -1 however much time passes.
  EXPECT_EQ(waiting.GetLateness(), -1);
  EXPECT_FALSE(waiting.IsReady(kTaskPassUpdate));
}

// The timer has moved to 900 by the time SetPeriod is called, so the task is due at 950, not 150.
TEST(AnimTask, UnscheduledTaskWaitsUntilSetPeriodCountsFromNow) {
  TManualTimer timer(100);
  TCountingTask task;
  task.Unschedule();
  timer.Set(900);
  EXPECT_FALSE(task.IsReady(kTaskPassUpdate));
  EXPECT_EQ(task.GetLateness(), -1);
  task.SetPeriod(50, TAnimTask::kPeriodFixedRate);
  EXPECT_EQ(task.GetLateness(), -50);
}

// Engine time wraps at 2^32 after 49.7 days; due times on either side of the
// wrap still compare by their distance.
TEST(AnimTask, ScheduleSurvivesTheTimerWrap) {
  // The task is due at 0xFFFFFF00 + 100 = 0xFFFFFF64, and 0xFFFFFF63 is one millisecond short of
  // it.
  TManualTimer timer(0xFFFFFF00u);
  TCountingTask task;
  task.SetPeriod(100, TAnimTask::kPeriodCatchUp);
  timer.Set(0xFFFFFF63u);
  EXPECT_FALSE(task.IsReady(kTaskPassUpdate));
  // Due at 0xFFFFFF64 and now 350 ms late, past the wrap: the catch-up runs
  // move the due time to 0xFFFFFFC8, 0x2C, 0x90 and 0xF4.
  timer.Set(0xFFFFFF64u + 350);
  EXPECT_TRUE(task.IsReady(kTaskPassUpdate));
  EXPECT_EQ(task.GetLateness(), 350);
  EXPECT_TRUE(task.Execute());
  EXPECT_EQ(task.runs, 4);
  EXPECT_EQ(task.GetLateness(), -50);
}

TEST(AnimTask, DueTimeOfAllOnesIsAnOrdinaryTime) {
  // 0xFFFFFF9B + 100 = 0xFFFFFFFF. That due time still reads as 100 ahead, and becomes ready when
  // the timer reaches it.
  TManualTimer timer(0xFFFFFF9Bu);
  TCountingTask task;
  task.SetPeriod(100, TAnimTask::kPeriodFixedRate);  // due at 0xFFFFFFFF
  EXPECT_EQ(task.GetLateness(), -100);
  timer.Set(0xFFFFFFFFu);
  EXPECT_TRUE(task.IsReady(kTaskPassUpdate));
  EXPECT_EQ(task.GetLateness(), 0);
}

TEST(AnimTask, TaskOnAPausedClockDoesNotBecomeReady) {
  // The clock reads 0 at timer 0, so the task is due at clock time 100. At timer 50 the clock
  // pauses at 50. The 4950 ms spent paused do not count, so after resuming at 5000 the task needs
  // 50 more ms, which makes it ready at 5050.
  TManualTimer timer(0);
  auto clock = TClock::Create();
  clock->Resume();
  TCountingTask task(clock);
  task.SetPeriod(100, TAnimTask::kPeriodFixedRate);
  timer.Set(50);
  clock->Pause();
  timer.Set(5000);
  EXPECT_FALSE(task.IsReady(kTaskPassUpdate));
  clock->Resume();
  timer.Set(5049);
  EXPECT_FALSE(task.IsReady(kTaskPassUpdate));
  timer.Set(5050);
  EXPECT_TRUE(task.IsReady(kTaskPassUpdate));
  EXPECT_EQ(task.GetTime(), 100u);
}

TEST(AnimTask, SetClockKeepsHowLateOrEarlyTheTaskIs) {
  struct Case {
    int32_t lateness;
  };
  const Case cases[] = {{250}, {0}, {-1}, {-300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lateness);
    // The task is due at 11000 on the timer and read at 11000+lateness. The new clock reads 0, and
    // the due time is moved onto it so that now minus due keeps its value.
    TManualTimer timer(10000);
    TCountingTask task;
    task.SetPeriod(1000, TAnimTask::kPeriodFixedRate);
    timer.Set(static_cast<uint32_t>(11000 + c.lateness));
    auto clock = TClock::Create();
    clock->Resume();
    task.SetClock(clock);
    EXPECT_EQ(task.GetClock(), clock);
    EXPECT_EQ(task.GetTime(), 0u);
    EXPECT_EQ(task.GetLateness(), c.lateness);
  }
}

// use_count of 1 after SetClock(nullptr) shows that the task has let go of the clock it held.
TEST(AnimTask, SetClockLeavesAnUnscheduledTaskUnscheduled) {
  TManualTimer timer(700);
  TCountingTask task;
  task.Unschedule();
  auto clock = TClock::Create();
  task.SetClock(clock);
  EXPECT_EQ(task.GetLateness(), -1);
  task.SetClock(nullptr);
  EXPECT_EQ(task.GetTime(), 700u);
  EXPECT_EQ(clock.use_count(), 1);
}

}  // namespace
}  // namespace RE50
