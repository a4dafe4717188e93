/*
 * Tests TTaskList, which owns each task given to Add and runs the ready ones in each RunAll pass.
 * Tasks run in the order they were added, and a task added during a pass is reached in the same
 * pass. A task that answers false is destroyed at once. Remove during a pass skips the task and
 * gives its ownership back once the pass ends. Clear during a pass delays destruction until the
 * pass ends. TProbeTask records runs and destructions in a shared trace, so each test can compare
 * the exact order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/tasks/task.h"

namespace RE50 {
namespace {

// An untimed task that writes "run <name>" and "destroy <name>" to a shared
// trace and answers what its body says.
class TProbeTask : public TTask {
 public:
  TProbeTask(std::string name, std::vector<std::string>& trace) : name_(std::move(name)), trace_(trace) {}
  // Writing here lets the trace show when the list destroys a task.
  ~TProbeTask() override { trace_.push_back("destroy " + name_); }
  bool Execute() override {
    trace_.push_back("run " + name_);
    return body ? body() : true;
  }
  std::function<bool()> body;

 private:
  std::string name_;
  std::vector<std::string>& trace_;
};

using Trace = std::vector<std::string>;

class TaskList : public testing::Test {
 protected:
  // The list takes ownership of the raw task. The returned pointer is good only while the list
  // still holds that task.
  TProbeTask* Make(const std::string& name) {
    auto* task = new TProbeTask(name, trace);
    list.Add(task);
    return task;
  }
  Trace trace;  // outlives the list, whose destructor still writes to it
  TTaskList list;
};

TEST_F(TaskList, RunsTasksInOrderAddedAndReachesTasksAddedDuringThePass) {
  TProbeTask* a = Make("a");
  Make("b");
  // The count is 2 only on the first run, so exactly one "c" is added. It runs in this pass, after
  // b.
  a->body = [this] {
    if (list.Count() == 2) {
      Make("c");
    }
    return true;
  };
  list.RunAll(kTaskPassUpdate);
  EXPECT_EQ(trace, (Trace{"run a", "run b", "run c"}));
}

TEST_F(TaskList, TaskThatAnswersFalseIsDestroyedDuringThePassAndNotRunAgain) {
  Make("a")->body = [] { return false; };
  Make("b");
  list.RunAll(kTaskPassUpdate);
  list.RunAll(kTaskPassUpdate);
  // a is destroyed before b runs, and the second pass runs b alone.
  EXPECT_EQ(trace, (Trace{"run a", "destroy a", "run b", "run b"}));
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(TaskList, RemoveDuringARunSkipsTheTaskAndGivesItBackAfterThePass) {
  TProbeTask* a = Make("a");
  TProbeTask* b = Make("b");
  Make("c");
  a->body = [this, b] { return list.Remove(b); };
  list.RunAll(kTaskPassUpdate);
  // b is neither run nor destroyed. The count of 2 is a and c, and a second Remove of b answers
  // false.
  EXPECT_EQ(trace, (Trace{"run a", "run c"}));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_FALSE(list.Remove(b));
  delete b;  // ours again
  EXPECT_EQ(trace.back(), "destroy b");
}

TEST_F(TaskList, TaskThatRemovesItselfAndFinishesIsDestroyedOnce) {
  TProbeTask* a = Make("a");
  a->body = [this, a] {
    list.Remove(a);
    return false;
  };
  Make("b");
  list.RunAll(kTaskPassUpdate);
  // Removing itself and then answering false still gives a single "destroy a".
  EXPECT_EQ(trace, (Trace{"run a", "destroy a", "run b"}));
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(TaskList, ClearDuringARunDestroysEveryTaskAtTheEndOfThePass) {
  Make("a")->body = [this] {
    list.Clear();
    trace.push_back("cleared");
    return true;
  };
  Make("b");
  list.RunAll(kTaskPassUpdate);
  // "cleared" comes before both destroys, so Clear only marks the tasks, and they go when the pass
  // ends.
  EXPECT_EQ(trace, (Trace{"run a", "cleared", "destroy a", "destroy b"}));
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(TaskList, ClearDuringARunStillRunsTasksAddedAfterIt) {
  TProbeTask* a = Make("a");
  a->body = [this] {
    list.Clear();
    Make("late");
    return false;
  };
  Make("b");
  list.RunAll(kTaskPassUpdate);
  // a answers false and goes at once. "late" was added after the Clear, so it runs and survives. b
  // was cleared, so it is never run and is destroyed at the pass end.
  EXPECT_EQ(trace, (Trace{"run a", "destroy a", "run late", "destroy b"}));
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(TaskList, RemoveOutsideARunTakesTheTaskOutAtOnce) {
  TProbeTask* a = Make("a");
  Make("b");
  // Outside a pass, the first Remove takes a out and answers true. The second finds nothing. The
  // test owns a again and must delete it.
  EXPECT_TRUE(list.Remove(a));
  EXPECT_FALSE(list.Remove(a));
  list.RunAll(kTaskPassUpdate);
  EXPECT_EQ(trace, (Trace{"run b"}));
  delete a;
}

TEST_F(TaskList, ClearAndDestructionDestroyTheTasks) {
  Make("a");
  list.Clear();
  EXPECT_EQ(trace, (Trace{"destroy a"}));
  {
    TTaskList other;
    other.Add(new TProbeTask("b", trace));
  }
  EXPECT_EQ(trace, (Trace{"destroy a", "destroy b"}));
}

TEST_F(TaskList, AsksEachTaskWhetherItIsReadyInThePassMode) {
  class TDrawOnly : public TTask {
   public:
    explicit TDrawOnly(int& runs) : runs_(runs) {}
    bool IsReady(int mode) override { return mode == kTaskPassDraw; }
    // The first run answers 1<2, which is true. The second answers false, so the task is destroyed
    // and the count falls to 0.
    bool Execute() override { return ++runs_ < 2; }

   private:
    int& runs_;
  };
  int runs = 0;
  list.Add(new TDrawOnly(runs));
  list.RunAll(kTaskPassUpdate);
  EXPECT_EQ(runs, 0);
  list.RunAll(kTaskPassDraw);
  list.RunAll(kTaskPassDraw);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace RE50
