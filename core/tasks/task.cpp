#include "core/tasks/task.h"

#include <utility>
#include <vector>

#include "core/services/engine_services.h"
#include "core/tasks/clock.h"

namespace RE50 {

namespace {

// A run this far behind drops its backlog instead of catching up.
constexpr int32_t kMaxBacklog = 1000;

}  // namespace

bool TTask::IsReady(int) {
  return true;
}

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : clock_(std::move(clock)) {
  nextDue_ = GetTime();
}

TAnimTask::~TAnimTask() = default;

uint32_t TAnimTask::GetTime() const {
  return clock_ ? clock_->GetTime() : GetTimer();
}

bool TAnimTask::IsReady(int mode) {
  if (mode == kTaskPassDraw || !scheduled_) {
    return false;
  }
  return TimeDiff(GetTime(), nextDue_) >= 0;
}

void TAnimTask::SetPeriod(int32_t period, int mode) {
  period_ = mode == kPeriodOnce ? 0 : period;
  restart_ = mode == kPeriodRestart;
  catchUp_ = mode == kPeriodCatchUp;
  const uint32_t base = restart_ || !scheduled_ ? GetTime() : nextDue_;
  nextDue_ = base + static_cast<uint32_t>(period);
  scheduled_ = true;
}

void TAnimTask::Unschedule() {
  scheduled_ = false;
}

int32_t TAnimTask::GetLateness() const {
  return scheduled_ ? TimeDiff(GetTime(), nextDue_) : -1;
}

void TAnimTask::SetClock(std::shared_ptr<TClock> clock) {
  // A scheduled task due 1 ms from now also has lateness -1; it keeps its
  // place relative to the new clock like any other scheduled task.
  const int32_t lateness = GetLateness();
  clock_ = std::move(clock);
  if (scheduled_) {
    nextDue_ = GetTime() - static_cast<uint32_t>(lateness);
  }
}

bool TAnimTask::Execute() {
  const uint32_t now = GetTime();
  if (!scheduled_ || TimeDiff(now, nextDue_) > kMaxBacklog) {
    nextDue_ = now;
  }
  bool result;
  do {
    nextDue_ = (restart_ ? now : nextDue_) + static_cast<uint32_t>(period_);
    scheduled_ = true;
    result = Run();
    // A period of 0 or less never moves the due time past now: catching up
    // would never end. Run may also have rescheduled or unscheduled the task.
  } while (result && catchUp_ && period_ > 0 && scheduled_ && TimeDiff(now, nextDue_) > 0);
  return result;
}

TTaskList::~TTaskList() {
  Clear();
}

void TTaskList::Add(TTask* task) {
  active_.push_back(TEntry{task, false, false});
}

bool TTaskList::Remove(TTask* task) {
  for (auto it = active_.begin(); it != active_.end(); ++it) {
    if (it->task != task) {
      continue;
    }
    if (running_) {
      it->removing = true;
    } else {
      active_.erase(it);
    }
    return true;
  }
  return false;
}

void TTaskList::RunAll(int mode) {
  running_ = true;
  // List iterators survive appends, so tasks added by a run are reached in
  // this pass; only the entry being handled is ever erased here.
  for (auto it = active_.begin(); it != active_.end();) {
    TTask* task = it->task;
    if (it->removing || !task->IsReady(mode) || task->Execute()) {
      ++it;
      continue;
    }
    it = active_.erase(it);
    delete task;
  }
  running_ = false;
  FinishPass();
}

void TTaskList::FinishPass() {
  std::vector<TTask*> doomed;
  for (auto it = active_.begin(); it != active_.end();) {
    if (it->deleting) {
      doomed.push_back(it->task);
    }
    if (it->removing || it->deleting) {
      it = active_.erase(it);
    } else {
      ++it;
    }
  }
  // Destroyed only once the list is consistent: a destructor may use it.
  for (TTask* task : doomed) {
    delete task;
  }
}

void TTaskList::Clear() {
  if (running_) {
    for (TEntry& entry : active_) {
      entry.removing = true;
      entry.deleting = true;
    }
    return;
  }
  std::list<TEntry> doomed;
  doomed.swap(active_);
  for (const TEntry& entry : doomed) {
    delete entry.task;
  }
}

}  // namespace RE50
