// The presence count and its grace timer without sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/signal.h"
#include "server/presence.h"

namespace vc::server {
namespace {

using namespace std::chrono_literals;

TEST(Presence, OnlyAPageThatLeftForTheWholeGraceAsksForShutdown) {
  vc::Signal shutdown;
  // Long enough that no stall of a loaded or sanitised build lets it lapse between two calls.
  Presence p(400ms, [&] { shutdown.fire(); });
  p.closingBeacon();  // no page yet: nothing starts
  EXPECT_FALSE(p.graceArmed());
  p.streamOpened();
  p.streamEnded();
  EXPECT_TRUE(p.graceArmed());
  p.streamOpened();  // reload within the grace period
  EXPECT_FALSE(p.graceArmed());
  EXPECT_FALSE(shutdown.waitFor(800ms));
  p.streamEnded();
  EXPECT_TRUE(shutdown.waitFor(5s));
}

TEST(Presence, PagesComingAndGoingFromManyThreadsNeverDeadlock) {
  std::atomic<int> expiries{0};
  Presence p(0ms, [&] { ++expiries; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        p.streamOpened();
        p.streamEnded();
        p.closingBeacon();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(p.clientCount(), 0);
  // Every page left, so the last grace run must fire.
  for (int i = 0; i < 2500 && expiries.load() == 0; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_GT(expiries.load(), 0);
}

}  // namespace
}  // namespace vc::server
