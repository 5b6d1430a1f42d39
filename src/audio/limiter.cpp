#include "audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace vc::audio {

int16_t softLimitInt16(double sample) {
  if (std::isnan(sample)) return 0;
  double x = sample / kFullScale;
  const double mag = std::fabs(x);
  if (mag > kLimiterKnee) x = std::copysign(kLimiterKnee + kLimiterRange * std::tanh((mag - kLimiterKnee) / kLimiterRange), x);
  const double out = std::round(x * kFullScale);  // halves away from zero
  return static_cast<int16_t>(std::clamp(out, -32768.0, 32767.0));
}

}  // namespace vc::audio
