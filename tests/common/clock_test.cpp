/*
 * Checks a manual clock, whose two readings move together by exactly the amount advanced, and the
 * single shared system clock, whose readings do not go backwards.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

namespace vc {
namespace {

TEST(ManualClock, MovesOnlyWhenAdvanced) {
  ManualClock clock;
  const auto t0 = clock.now();
  const auto w0 = clock.wallNow();
  EXPECT_EQ(clock.now(), t0);
  clock.advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(clock.now() - t0, std::chrono::milliseconds(1500));
  EXPECT_EQ(clock.wallNow() - w0, std::chrono::milliseconds(1500));
  EXPECT_GT(w0.time_since_epoch().count(), 0);
}

TEST(SystemClock, IsMonotonic) {
  Clock& clock = SystemClock::instance();
  const auto a = clock.now();
  const auto b = clock.now();
  // Two quick readings may be equal, so a strict comparison could fail.
  EXPECT_LE(a, b);
  EXPECT_EQ(&SystemClock::instance(), &clock);
}

}  // namespace
}  // namespace vc
