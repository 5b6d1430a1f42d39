#include "common/process_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace vc {
namespace {

TEST(ProcessLimits, TheSoftOpenFileLimitIsRaisedToTheHardLimit) {
  rlimit lim{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  const rlim_t hard = lim.rlim_max;
  if (hard == RLIM_INFINITY || hard > 256) {
    lim.rlim_cur = 256;  // as a shell's usual soft limit would leave it
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lim), 0);
  }
  raiseOpenFileLimit();
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  EXPECT_EQ(lim.rlim_cur, hard);
  EXPECT_EQ(lim.rlim_max, hard);
}

}  // namespace
}  // namespace vc
