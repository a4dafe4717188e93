#include <benchmark/benchmark.h>

#include "core/services/manual_timer.h"
#include "core/tasks/clock.h"
#include "core/tasks/task.h"

namespace RE50 {
namespace {

constexpr int kTasks = 10000;

class TStepTask : public TAnimTask {
 public:
  explicit TStepTask(std::shared_ptr<TClock> clock) : TAnimTask(std::move(clock)) {}
  bool Run() override {
    benchmark::DoNotOptimize(++steps_);
    return true;
  }

 private:
  int steps_ = 0;
};

// One update pass over 10,000 timed tasks on a shared clock, every task due
// (period 16 ms, the clock advanced 16 ms per pass) or none due (a pass
// between two frames' due times).
void RunAllTimedTasks(benchmark::State& state) {
  const bool allDue = state.range(0) != 0;
  TManualTimer timer(0);
  auto clock = TClock::Create();
  clock->Resume();
  TTaskList list;
  for (int i = 0; i < kTasks; ++i) {
    auto* task = new TStepTask(clock);
    task->SetPeriod(16, TAnimTask::kPeriodFixedRate);
    list.Add(task);
  }
  timer.Advance(16);
  for (auto _ : state) {
    list.RunAll(kTaskPassUpdate);
    if (allDue) {
      timer.Advance(16);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(RunAllTimedTasks)->Arg(1)->Arg(0)->ArgName("allDue");

// The drawing-step pass: every timed task answers not ready at once.
void RunAllDrawPass(benchmark::State& state) {
  TManualTimer timer(0);
  TTaskList list;
  for (int i = 0; i < kTasks; ++i) {
    list.Add(new TStepTask(nullptr));
  }
  for (auto _ : state) {
    list.RunAll(kTaskPassDraw);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(RunAllDrawPass);

}  // namespace
}  // namespace RE50
