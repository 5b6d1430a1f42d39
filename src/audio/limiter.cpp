#include "audio/limiter.h"

#include <cmath>

namespace vc::audio {

double softLimitAboveKnee(double x) {
  return std::copysign(kLimiterKnee + kLimiterRange * std::tanh((std::fabs(x) - kLimiterKnee) / kLimiterRange), x);
}

}  // namespace vc::audio
