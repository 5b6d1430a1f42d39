// The shared real-player world's wait for the player's tasks: a task that never returns fails the
// test at the line that waited for it, once, naming what was pending.
#include <gtest/gtest-spi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "app/real_player_world.h"

namespace vc::app::testing {
namespace {

TEST(RealPlayerWorld, AHungPlayerTaskFailsTheLineThatWaitedForIt) {
  RealPlayerWorld w;
  w.taskPatience = std::chrono::milliseconds(50);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(w.playerTasks.post([released] { released.wait(); }));

  ::testing::TestPartResultArray failures;
  int waitLine = 0;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    waitLine = __LINE__ + 1;
    w.awaitPlayerTasks();
    w.awaitPlayerTasks();  // the world has already failed: no second wait, no second failure
  }
  release.set_value();

  ASSERT_EQ(failures.size(), 1);
  const ::testing::TestPartResult& f = failures.GetTestPartResult(0);
  EXPECT_TRUE(f.nonfatally_failed());
  EXPECT_STREQ(f.file_name(), __FILE__);
  EXPECT_EQ(f.line_number(), waitLine);
  EXPECT_THAT(f.message(), ::testing::HasSubstr("1 player task(s) still running"));
}

}  // namespace
}  // namespace vc::app::testing
