/*
 * Exercises Signal, a one-shot event that threads can wait on, and Timer, which runs a callback
 * once after a delay unless cancelled or restarted. The timer tests use a Signal to learn that the
 * callback ran, so they need no fixed sleeps.
 */
#include "common/signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vc {
namespace {

using namespace std::chrono_literals;
// Upper bound for things that should happen; a passing test returns as soon as the signal fires.
constexpr auto kWait = std::chrono::seconds(5);

TEST(Signal, FiresOnceAndWakesWaiters) {
  Signal s;
  EXPECT_FALSE(s.fired());
  EXPECT_FALSE(s.waitFor(1ms));
  std::atomic<int> woken{0};
  std::thread a([&] { s.wait(); ++woken; });
  std::thread b([&] { if (s.waitFor(kWait)) ++woken; });
  EXPECT_TRUE(s.fire());
  EXPECT_FALSE(s.fire());
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  // Once fired it stays fired, so even a zero wait succeeds.
  EXPECT_TRUE(s.waitFor(0ms));
}

TEST(Timer, FiresOnceAfterDelay) {
  Signal fired;
  std::atomic<int> runs{0};
  Timer t;
  t.start(1ms, [&] {
    ++runs;
    fired.fire();
  });
  ASSERT_TRUE(fired.waitFor(kWait));
  // False because there was no pending run left to stop.
  EXPECT_FALSE(t.cancel());
  EXPECT_FALSE(t.pending());
  EXPECT_EQ(runs.load(), 1);
}

TEST(Timer, CancelStopsAPendingRun) {
  std::atomic<bool> ran{false};
  {
    Timer t;
    EXPECT_FALSE(t.pending());
    EXPECT_FALSE(t.cancel());
    // An hour never elapses in the test, so only cancel() can end the pending state.
    t.start(1h, [&] { ran = true; });
    EXPECT_TRUE(t.pending());
    EXPECT_TRUE(t.cancel());
    EXPECT_FALSE(t.pending());
    EXPECT_FALSE(t.cancel());
  }
  EXPECT_FALSE(ran.load());
}

TEST(Timer, RestartReplacesThePendingRun) {
  std::atomic<bool> first{false};
  Signal second;
  Timer t;
  t.start(1h, [&] { first = true; });
  t.start(1ms, [&] { second.fire(); });
  ASSERT_TRUE(second.waitFor(kWait));
  EXPECT_FALSE(first.load());
}

TEST(Timer, CancelFromItsOwnCallbackDoesNotDeadlock) {
  Signal done;
  std::atomic<int> result{-1};
  Timer t;  // destroyed first, so its thread is joined before the rest goes
  // cancel() runs on the timer's own thread here: waiting for the callback to finish would wait
  // for itself. The run has already begun, so the answer is false, stored as 0; -1 would mean the
  // callback never got that far.
  t.start(0ms, [&] {
    result = t.cancel() ? 1 : 0;
    done.fire();
  });
  ASSERT_TRUE(done.waitFor(kWait));
  EXPECT_EQ(result.load(), 0);
}

}  // namespace
}  // namespace vc
