#pragma once
#include <cstdint>
#include <list>
#include <memory>

namespace RE50 {

class TClock;

// Modes of a task-list pass (TTaskList::RunAll, TTask::IsReady).
enum TTaskPass : int {
  kTaskPassUpdate = 0,  // the per-frame update: timed tasks run when due
  kTaskPassDraw = 1,    // the drawing step: no timed task runs
};

// A unit of per-frame work that a task list asks once per pass whether it is
// ready and, if so, runs.
class TTask {
 public:
  TTask() = default;
  TTask(const TTask&) = delete;
  TTask& operator=(const TTask&) = delete;
  virtual ~TTask() = default;

  virtual bool IsReady(int mode);
  // False means the task is finished: the list that runs it destroys it.
  virtual bool Execute() = 0;
};

// A timed task: due at a time on its clock (the engine timer when it has
// none), with a period, and rules for what a late run does.
class TAnimTask : public TTask {
 public:
  // Scheduling modes of SetPeriod.
  enum TPeriodMode : int {
    kPeriodOnce = 0,       // period 0: due once after the given delay, then every pass
    kPeriodRestart = 1,    // the next run is due one period after the current run
    kPeriodFixedRate = 2,  // the next run is due one period after the previous due time
    kPeriodCatchUp = 3,    // fixed rate, and a late task runs again until it is on time
  };

  // A new task is due at once.
  explicit TAnimTask(std::shared_ptr<TClock> clock = nullptr);
  ~TAnimTask() override;

  bool IsReady(int mode) override;
  bool Execute() override;
  // The task's work; false ends the task.
  virtual bool Run() = 0;

  // The time on the task's clock, or the engine timer.
  uint32_t GetTime() const;
  void SetPeriod(int32_t period, int mode);
  // Not ready until SetPeriod schedules it again.
  void Unschedule();
  // -1 when not scheduled, else the current time minus the due time.
  int32_t GetLateness() const;
  // Replaces the clock, keeping the task as late (or early) as it was.
  void SetClock(std::shared_ptr<TClock> clock);
  const std::shared_ptr<TClock>& GetClock() const { return clock_; }

 private:
  // Kept apart from the due time so that every 32-bit due time, -1 included,
  // is a valid one after the timer wraps.
  bool scheduled_ = true;
  uint32_t nextDue_ = 0;
  int32_t period_ = 0;
  bool restart_ = false;
  bool catchUp_ = false;
  std::shared_ptr<TClock> clock_;
};

// Runs tasks and owns them: a task is destroyed when its Execute answers false
// and when the list is cleared; Remove hands it back undestroyed. Changes made
// while the list runs (Remove, Clear) take effect at the end of the pass.
class TTaskList {
 public:
  TTaskList() = default;
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;
  ~TTaskList();

  // Appends the task; the list takes ownership (no duplicate check).
  void Add(TTask* task);
  // False when the task is not in the list. The task is not destroyed.
  bool Remove(TTask* task);
  // One pass over the tasks in the order added; tasks added during the pass
  // are reached in the same pass.
  void RunAll(int mode);
  // Destroys every task (at the end of the pass when running).
  void Clear();

  // Entries in the list, counting those a running pass will take out.
  size_t Count() const { return active_.size(); }

 private:
  struct TEntry {
    TTask* task;
    bool removing;  // taken out at the end of the pass
    bool deleting;  // destroyed at the end of the pass
  };

  void FinishPass();

  bool running_ = false;
  std::list<TEntry> active_;
};

}  // namespace RE50
