/*
 * These tests check how the task list owns tasks during a tick and how animation tasks and clocks
 * keep time. Counted tasks report their destruction through a shared counter, so a test can tell
 * deletion by the list apart from a task that was only detached. VirtualTimeTest switches the
 * platform clock to virtual time at a fixed value, so Schedule, ShouldRun and DoTask see exactly
 * the advances a test makes, including across counter wraps. The counter passed to Counted must
 * outlive the task.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/clock.h"
#include "app/platform_time.h"
#include "app/task.h"
#include "app/task_list.h"
#include "platform/time.h"

namespace {

struct Counted : TTask {
  std::function<bool()> work;
  int* deleted;
  Counted(std::function<bool()> w, int* d) : work(std::move(w)), deleted(d) {}
  ~Counted() override { ++*deleted; }
  bool DoTask() override { return work(); }
};

class VirtualTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualTime(true);
    platform::SetVirtualTime(100000);
    SetPlatformTimeBase(100000);
  }
  void TearDown() override { platform::UseVirtualTime(false); }
};

TEST(TaskList, FinishedTasksAreDeletedOthersKept) {
  int deleted = 0;
  TTaskList list;
  // A DoTask result of false keeps the task queued, and true marks it finished so the list deletes
  // it: one deletion and one task left.
  list.Add(new Counted([] { return false; }, &deleted));
  list.Add(new Counted([] { return true; }, &deleted));
  list.Tick(0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(list.Size(), 1u);
}

TEST(TaskList, TaskRemovingItselfIsDetachedAfterTheTickNotDeleted) {
  int deleted = 0, runs = 0;
  TTaskList list;
  Counted* self = nullptr;
  self = new Counted(
      [&] {
        ++runs;
        // Remove hands ownership back to the caller, but the task stays linked until the tick
        // ends; afterwards it is unlinked without being deleted, so the test deletes it.
        EXPECT_TRUE(list.Remove(self));
        EXPECT_TRUE(list.Contains(self));  // still linked during the tick
        return true;
      },
      &deleted);
  list.Add(self);
  list.Tick(0);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(list.Contains(self));
  EXPECT_EQ(deleted, 0);
  delete self;
}

TEST(TaskList, RemovedTaskThatReportsFinishedIsNotDeletedTwice) {
  int deleted = 0;
  TTaskList list;
  Counted* self = nullptr;
  // Removed, then reports not finished: the list must drop it without keeping or deleting it.
  self = new Counted([&] { list.Remove(self); return false; }, &deleted);
  list.Add(self);
  list.Tick(0);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(list.Size(), 0u);
  delete self;
}

TEST(TaskList, TasksAddedDuringATickRunInThatTickAndRemovedOnesAreSkipped) {
  int deleted = 0;
  std::vector<int> order;
  TTaskList list;
  Counted* second = new Counted([&] { order.push_back(2); return true; }, &deleted);
  list.Add(new Counted(
      [&] {
        order.push_back(1);
        // The second task is removed before its turn, so it never runs. The task added here runs
        // in the same tick, giving the order 1, 3.
        list.Remove(second);
        list.Add(new Counted([&] { order.push_back(3); return true; }, &deleted));
        return true;
      },
      &deleted));
  list.Add(second);
  list.Tick(0);
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_FALSE(list.Contains(second));
  delete second;
}

TEST(TaskList, ClearDuringATickDeletesEverythingAfterwards) {
  int deleted = 0;
  int later = 0;
  TTaskList list;
  // Clearing stops the tick: the later task never runs, and both tasks, the clearing one included,
  // are deleted once the tick ends.
  list.Add(new Counted([&] { list.Clear(); return true; }, &deleted));
  list.Add(new Counted([&] { ++later; return true; }, &deleted));
  list.Tick(0);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(list.Size(), 0u);
}

TEST(TaskList, TaskAddedByTheLastTaskRunsInThatTick) {
  int deleted = 0, added = 0;
  TTaskList list;
  list.Add(new Counted(
      [&] {
        // Adding only while this is the sole task makes the new one the tick's last, proving tasks
        // appended after the final entry still run.
        if (list.Size() == 1) list.Add(new Counted([&] { ++added; return true; }, &deleted));
        return true;
      },
      &deleted));
  list.Tick(0);
  EXPECT_EQ(added, 1);
}

// A task handed back by Remove belongs to whoever removed it: a Clear later
// in the same tick must not delete it, and Remove cannot hand back a task
// that Clear already doomed.
TEST(TaskList, ClearDuringATickLeavesTasksRemovedEarlierToTheirRemover) {
  int deleted = 0;
  TTaskList list;
  Counted* removed = new Counted([] { return true; }, &deleted);
  Counted* doomed = new Counted([] { return true; }, &deleted);
  list.Add(new Counted(
      [&] {
        EXPECT_TRUE(list.Remove(removed));
        list.Clear();
        EXPECT_FALSE(list.Remove(doomed));
        return true;
      },
      &deleted));
  list.Add(removed);
  list.Add(doomed);
  list.Tick(0);
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(deleted, 2);  // the clearing task and the doomed one
  // Deleted only when the count shows the list did not delete it, so a failing run does not also
  // double-delete.
  if (deleted == 2) delete removed;
}

struct Stepper : TAnimTask {
  int animations = 0;
  using TAnimTask::TAnimTask;
  bool Animate() override {
    ++animations;
    return true;
  }
};

TEST_F(VirtualTimeTest, CatchUpRunsEachMissedPeriodWithinOneSecond) {
  Stepper task;
  task.Schedule(100, true, false, true);
  int32_t firstDue = task.due;
  // Due 100 ms from now; advancing 700 ms leaves it 600 ms late, so six 100 ms periods run and due
  // moves forward by exactly 600.
  platform::AdvanceVirtualTime(100 + 600);  // 600 ms past due
  ASSERT_TRUE(task.ShouldRun(0));
  task.DoTask();
  EXPECT_EQ(task.animations, 6);
  EXPECT_EQ(task.due, firstDue + 600);
}

TEST_F(VirtualTimeTest, BacklogOverOneSecondRunsOnceFromNow) {
  Stepper task;
  task.Schedule(100, true, false, true);
  // 1500 ms late is over one second, so it runs once and is rescheduled a period from the present
  // instead of replaying every missed period.
  platform::AdvanceVirtualTime(100 + 1500);
  int32_t now = task.Now();
  task.DoTask();
  EXPECT_EQ(task.animations, 1);
  EXPECT_EQ(task.due, now + 100);
}

// Catching up stops when there is no period to step by or the work stopped
// the task; otherwise it would never reach the present.
TEST_F(VirtualTimeTest, CatchUpEndsWithoutAPeriodOrWhenTheTaskStops) {
  struct Case {
    const char* what;
    int32_t delay;
    bool repeat;
    bool stopInAnimate;
    int wantAnimations;
    bool wantScheduled;
  } cases[] = {
      {"one-shot", 100, false, false, 1, true},
      {"zero period", 0, true, false, 1, true},
      {"stopped by its work", 100, true, true, 1, false},
  };
  for (const Case& c : cases) {
    struct Stopping : TAnimTask {
      int animations = 0;
      bool stop = false;
      bool Animate() override {
        // Caps a catch-up that never ends, so the test fails instead of hanging.
        if (++animations > 100) return false;  // a runaway loop ends the test
        if (stop) Stop();
        return true;
      }
    } task;
    task.stop = c.stopInAnimate;
    task.Schedule(c.delay, c.repeat, false, true);
    platform::AdvanceVirtualTime(c.delay + 600);
    ASSERT_TRUE(task.ShouldRun(0)) << c.what;
    task.DoTask();
    EXPECT_EQ(task.animations, c.wantAnimations) << c.what;
    EXPECT_EQ(task.due != -1, c.wantScheduled) << c.what;
  }
}

// Catching up across the wrap of the millisecond counter.
TEST_F(VirtualTimeTest, CatchUpSurvivesTheCounterWrap) {
  platform::SetVirtualTime(0x7FFFFF00u);
  SetPlatformTimeBase(0);  // 256 ms before the signed counter wraps
  Stepper task;
  task.Schedule(100, true, false, true);  // due 156 ms before the wrap
  // 400 ms late gives four 100 ms steps crossing the wrap, ending exactly at the present.
  platform::AdvanceVirtualTime(100 + 400);
  task.DoTask();
  EXPECT_EQ(task.animations, 4);
  EXPECT_EQ(task.TimeSinceDue(), 0);  // caught up to the present
}

TEST_F(VirtualTimeTest, UnscheduledTaskNeverRunsAndDrawPhaseFollowsTheFlag) {
  Stepper task;
  // A stopped task is unscheduled (due -1) and stays idle in both phases however long it waits;
  // only onDraw makes it run in phase 1.
  task.Stop();
  platform::AdvanceVirtualTime(5000);
  EXPECT_FALSE(task.ShouldRun(0));
  EXPECT_FALSE(task.ShouldRun(1));
  task.onDraw = true;
  EXPECT_TRUE(task.ShouldRun(1));
}

TEST_F(VirtualTimeTest, DueComparisonSurvivesTheCounterWrap) {
  platform::SetVirtualTime(0xFFFFFF00u);
  SetPlatformTimeBase(0);  // platform time sits just below the wrap
  Stepper task;
  // 0x200 is 512 ms, which lands 256 ms past the wrap: not due after 511 ms, due at 512.
  task.Schedule(0x200, false, true, false);  // due after the wrap
  EXPECT_FALSE(task.ShouldRun(0));
  platform::AdvanceVirtualTime(0x1FF);
  EXPECT_FALSE(task.ShouldRun(0));
  platform::AdvanceVirtualTime(1);
  EXPECT_TRUE(task.ShouldRun(0));
}

TEST_F(VirtualTimeTest, ClockStartsAtZeroAndExcludesPausedTime) {
  TClock clock;
  EXPECT_TRUE(clock.IsPaused());
  platform::AdvanceVirtualTime(300);
  // The clock starts paused; the first Resume reports 0 although 300 ms passed, and the second
  // reports the 200 ms spent paused. Pause returns whether it was already paused.
  EXPECT_EQ(clock.Resume(), 0);
  EXPECT_EQ(clock.Now(), 0);
  platform::AdvanceVirtualTime(50);
  EXPECT_EQ(clock.Now(), 50);
  EXPECT_FALSE(clock.Pause());
  EXPECT_TRUE(clock.Pause());
  platform::AdvanceVirtualTime(200);
  EXPECT_EQ(clock.Now(), 50);
  EXPECT_EQ(clock.Resume(), 200);
  platform::AdvanceVirtualTime(10);
  EXPECT_EQ(clock.Now(), 60);
  clock.Reset();
  EXPECT_TRUE(clock.IsPaused());
  EXPECT_EQ(clock.Now(), 0);
}

TEST_F(VirtualTimeTest, SetClockKeepsTheRemainingTime) {
  TClock layer;
  layer.Resume();
  Stepper task;  // on platform time
  task.Schedule(250, false, true, false);
  platform::AdvanceVirtualTime(100);
  task.SetClock(&layer);
  // Moved at 100 ms into a 250 ms delay, the task keeps its remaining 150 ms, now counted on the
  // layer clock.
  EXPECT_EQ(task.TimeSinceDue(), -150);
}

}  // namespace
