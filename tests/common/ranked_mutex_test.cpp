/*
 * Checks that RankedMutex reports locks taken against the rank order, and re-entry, without
 * blocking the thread that did it. Each test installs a ViolationRecorder first, so a violation
 * becomes a message to count and not an abort, then locks in a chosen order. The ranks used in
 * order are Application, Lighting, Player, Leaf; what is held is tracked per thread.
 */
#include "common/ranked_mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vc {
namespace {

// Collects violations instead of aborting, for the life of one test.
class ViolationRecorder {
 public:
  ViolationRecorder() {
    // The handler captures this, so the recorder must stay at one address and outlive every lock
    // operation that may report.
    previous_ = setLockViolationHandler([this](const std::string& m) { messages.push_back(m); });
  }
  ~ViolationRecorder() { setLockViolationHandler(std::move(previous_)); }
  std::vector<std::string> messages;

 private:
  LockViolationHandler previous_;
};

#if !(defined(VC_LOCK_CHECKS) && VC_LOCK_CHECKS)
// GTEST_SKIP returns from the enclosing function, so this must stand directly in the test body,
// before the recorder is made.
#define SKIP_WITHOUT_CHECKS() GTEST_SKIP() << "built without VC_LOCK_CHECKS"
#else
#define SKIP_WITHOUT_CHECKS() (void)0
#endif

TEST(RankedMutex, InOrderAcquisitionIsQuiet) {
  SKIP_WITHOUT_CHECKS();
  ViolationRecorder rec;
  RankedMutex app(LockRank::Application, "application");
  RankedMutex lights(LockRank::Lighting, "lighting");
  RankedMutex player(LockRank::Player, "player");
  RankedMutex leaf(LockRank::Leaf, "cache");
  {
    std::lock_guard a(app);
    std::lock_guard b(lights);
    std::lock_guard c(player);
    std::lock_guard d(leaf);
    EXPECT_TRUE(player.heldByCurrentThread());
  }
  EXPECT_FALSE(player.heldByCurrentThread());
  // After release the order starts afresh.
  {
    // Taking Application after Player is fine here because Player was released in between; only
    // locks still held count.
    std::lock_guard c(player);
  }
  {
    std::lock_guard a(app);
  }
  EXPECT_TRUE(rec.messages.empty());
}

TEST(RankedMutex, OutOfOrderAcquisitionIsReported) {
  SKIP_WITHOUT_CHECKS();
  const struct {
    LockRank held;
    LockRank taken;
  } cases[] = {
      {LockRank::Player, LockRank::Lighting},
      {LockRank::Lighting, LockRank::Application},
      {LockRank::Leaf, LockRank::Leaf},  // two leaves never nest
      {LockRank::Player, LockRank::Player},
  };
  for (const auto& c : cases) {
    // A new recorder per case keeps the count at one; unlocking in reverse order must add no
    // message.
    ViolationRecorder rec;
    RankedMutex first(c.held, "first-lock");
    RankedMutex second(c.taken, "second-lock");
    {
      std::lock_guard a(first);
      std::lock_guard b(second);
    }
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("first-lock"), std::string::npos) << rec.messages[0];
    EXPECT_NE(rec.messages[0].find("second-lock"), std::string::npos) << rec.messages[0];
  }
}

TEST(RankedMutex, ReentryIsReportedAndDoesNotDeadlock) {
  SKIP_WITHOUT_CHECKS();
  ViolationRecorder rec;
  RankedMutex m(LockRank::Player, "player");
  m.lock();
  // Locking again on the same thread is reported but returns, and it still counts as a second
  // hold.
  m.lock();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_NE(rec.messages[0].find("re-entry"), std::string::npos);
  EXPECT_NE(rec.messages[0].find("player"), std::string::npos);
  // A refused try_lock reports too, but adds no hold: two unlocks, not three, free the mutex
  // below.
  EXPECT_FALSE(m.try_lock());
  EXPECT_EQ(rec.messages.size(), 2u);
  m.unlock();
  EXPECT_TRUE(m.heldByCurrentThread());
  m.unlock();
  EXPECT_FALSE(m.heldByCurrentThread());
  // Really released: another thread can take it.
  bool took = false;
  std::thread([&] {
    took = m.try_lock();
    if (took) m.unlock();
  }).join();
  EXPECT_TRUE(took);
  EXPECT_EQ(rec.messages.size(), 2u);
}

TEST(RankedMutex, HoldingIsPerThread) {
  SKIP_WITHOUT_CHECKS();
  ViolationRecorder rec;
  RankedMutex player(LockRank::Player, "player");
  RankedMutex app(LockRank::Application, "application");
  // Held to the end of the test, so had holdings been shared between threads, the other thread's
  // Application lock would be out of order.
  std::lock_guard p(player);
  // Another thread holds nothing, so taking the application lock there is in order.
  std::thread([&] {
    std::lock_guard a(app);
    EXPECT_FALSE(player.heldByCurrentThread());
  }).join();
  EXPECT_TRUE(rec.messages.empty());
}

}  // namespace
}  // namespace vc
