#include "audio/limiter.h"

#include <cmath>

namespace vc::audio {

namespace {
int16_t roundToInt16(double out) { return static_cast<int16_t>(static_cast<int>(out + (out >= 0 ? 0.5 : -0.5))); }
}  // namespace

double softLimitAboveKnee(double x) {
  return std::copysign(kLimiterKnee + kLimiterRange * std::tanh((std::fabs(x) - kLimiterKnee) / kLimiterRange), x);
}

int16_t softLimitAboveKneeInt16(double x) {
  // Loud pads put most samples of a buffer on the curve, and the library's tanh was a fifth of
  // the mixer's time. tanh(u) = 1 - 2 / (e^2u + 1) through the library's exp costs a fraction of
  // it and lands within a few units of 1e-12 of the same output; only a value that close to a
  // rounding half could round differently, and those take the exact curve.
  const double u = (std::fabs(x) - kLimiterKnee) / kLimiterRange;
  const double out = (kLimiterKnee + kLimiterRange * (1 - 2 / (std::exp(2 * u) + 1))) * kFullScale;
  constexpr double kCloseToHalf = 1e-9;
  if (std::fabs(out - std::floor(out) - 0.5) < kCloseToHalf) return roundToInt16(softLimitAboveKnee(x) * kFullScale);
  const int16_t magnitude = roundToInt16(out);
  return x < 0 ? static_cast<int16_t>(-magnitude) : magnitude;
}

}  // namespace vc::audio
