#pragma once
// A volume glide: whole-percent levels taken in a fixed number of steps, each due on an absolute
// schedule from the glide's start, the last step landing exactly on the target. The duck and the
// fade-out-and-pause each run one. Not thread-safe: a glide task owns its copy.
#include <cmath>
#include <cstdint>
#include <optional>

#include "common/clock.h"

namespace vc::spotify {

class Glide {
 public:
  // The end a step's level is measured from before it is truncated toward zero. The duck counts the
  // distance covered from its start level (100 → 95, 90, 85...), the fade the share of its start
  // level still left (100 → 96, 93, 90...); the figures the console shows depend on it.
  enum class Measure { FromStart, FromTarget };

  struct Step {
    int64_t level;
    Clock::duration nextAt;  // from the glide's start: when the step after this one may go
  };

  // Starts again from its first step: from → to in steps steps over length.
  void start(int64_t from, int64_t to, int steps, Clock::duration length, Measure measure) {
    *this = Glide();
    active_ = steps > 0;
    from_ = from;
    to_ = to;
    steps_ = steps;
    length_ = length;
    measure_ = measure;
  }

  bool active() const { return active_; }
  int taken() const { return taken_; }
  bool over() const { return taken_ >= steps_; }

  // The next step, then one step on; none once over.
  std::optional<Step> next() {
    if (!active_ || over()) return std::nullopt;
    const int i = ++taken_;
    return Step{levelAt(i), length_ * i / steps_};
  }

 private:
  int64_t levelAt(int i) const {
    if (i == steps_) return to_;
    const double share = static_cast<double>(i) / steps_;
    if (measure_ == Measure::FromStart)
      return from_ + static_cast<int64_t>(std::trunc(share * static_cast<double>(to_ - from_)));
    return to_ + static_cast<int64_t>(std::trunc((1.0 - share) * static_cast<double>(from_ - to_)));
  }

  bool active_ = false;
  int64_t from_ = 0, to_ = 0;
  int steps_ = 0, taken_ = 0;
  Clock::duration length_{};
  Measure measure_ = Measure::FromStart;
};

}  // namespace vc::spotify
