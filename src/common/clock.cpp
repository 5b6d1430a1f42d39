#include "common/clock.h"

namespace vc {

namespace {
// A fixed start keeps dates in test output reproducible (2024-06-01 12:00:00 UTC); the monotonic
// reading starts an hour in so "zero" never means "now".
constexpr int64_t kManualWallStartSeconds = 1717243200;
constexpr int64_t kManualMonotonicStartSeconds = 3600;
}  // namespace

SystemClock& SystemClock::instance() {
  static SystemClock clock;
  return clock;
}

ManualClock::ManualClock()
    : now_(std::chrono::duration_cast<duration>(std::chrono::seconds(kManualMonotonicStartSeconds)).count()),
      wall_(std::chrono::duration_cast<duration>(std::chrono::seconds(kManualWallStartSeconds)).count()) {}

}  // namespace vc
