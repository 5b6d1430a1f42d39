/*
 * Checks the two ways of running background work: TaskGroup, which runs tasks side by side and
 * joins them all, and FifoWorker, which runs them one after another. Signals hold tasks at a known
 * point, so running counts and queue contents can be checked without sleeps. Joining or closing is
 * final: later posts are refused and not run.
 */
#include "common/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/signal.h"

namespace vc {
namespace {

// Generous limit against a hang; it is not reached when the test passes.
constexpr auto kWait = std::chrono::seconds(5);

TEST(TaskGroup, JoinWaitsForEveryTaskAndRefusesNewOnes) {
  TaskGroup group;
  Signal go;
  std::atomic<int> done{0};
  constexpr int kTasks = 8;
  for (int i = 0; i < kTasks; ++i)
    ASSERT_TRUE(group.post([&] {
      go.wait();
      ++done;
    }));
  // All eight are still blocked on go, so the count is exact and not a snapshot of a race.
  EXPECT_EQ(group.running(), static_cast<size_t>(kTasks));
  std::thread releaser([&] { go.fire(); });
  group.join();
  releaser.join();
  EXPECT_EQ(done.load(), kTasks);
  EXPECT_EQ(group.running(), 0u);
  bool ran = false;
  EXPECT_FALSE(group.post([&] { ran = true; }));
  // Joining again must return at once, with nothing left to wait for.
  group.join();
  EXPECT_FALSE(ran);
}

TEST(TaskGroup, FinishedTasksAreReapedAndFailuresContained) {
  TaskGroup group;
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i) {
    Signal finished;
    ASSERT_TRUE(group.post([&] {
      ++done;
      finished.fire();
      if (done == 10) throw std::runtime_error("boom");
    }));
    ASSERT_TRUE(finished.waitFor(kWait));
  }
  // An exception escaping a plain std::thread would end the process; here the group contains it
  // and the later tasks still run.
  group.join();
  EXPECT_EQ(done.load(), 20);
}

TEST(TaskGroup, BusyTokensCountAsRunningTasksUntilReleased) {
  TaskGroup group;
  TaskGroup::Busy first = group.busy();
  TaskGroup::Busy second = group.busy();
  EXPECT_TRUE(first.active());
  EXPECT_EQ(group.running(), 2u);
  TaskGroup::Busy moved = std::move(second);  // the count moves with the token, not twice
  EXPECT_FALSE(second.active());
  EXPECT_EQ(group.running(), 2u);
  moved.release();
  // Releasing twice must take off one only: the count goes from 2 to 1, and first still holds that
  // one.
  moved.release();
  EXPECT_EQ(group.running(), 1u);
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    group.join();
    joined = true;
  });
  // True whether or not the joiner has reached join() yet, because first is still held.
  EXPECT_FALSE(joined.load());
  first = TaskGroup::Busy();  // dropping the last token lets join return
  joiner.join();
  EXPECT_TRUE(joined.load());
  EXPECT_EQ(group.running(), 0u);
  EXPECT_FALSE(group.busy().active()) << "refused once joined";
}

TEST(FifoWorker, RunsInPostingOrder) {
  FifoWorker worker;
  std::vector<int> seen;
  constexpr int kItems = 2000;
  std::thread poster([&] {
    for (int i = 0; i < kItems; ++i) worker.post([&seen, i] { seen.push_back(i); });
  });
  poster.join();
  // drain() returns after the queued items ran, so seen can be read here without a lock.
  worker.drain();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(seen[i], i);
}

TEST(FifoWorker, CloseRunsWhatIsQueuedThenRefuses) {
  std::vector<int> seen;
  {
    FifoWorker worker;
    Signal gate;
    // Occupies the worker, so the five items below are queued behind it until the gate opens.
    worker.post([&] { gate.wait(); });
    for (int i = 0; i < 5; ++i) worker.post([&seen, i] { seen.push_back(i); });
    gate.fire();
    worker.close();
    EXPECT_FALSE(worker.post([&] { seen.push_back(99); }));
    // Draining a closed worker has to return and not wait for work that can no longer come.
    worker.drain();
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace vc
