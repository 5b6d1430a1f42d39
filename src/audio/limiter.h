#pragma once
// The output's soft limiter: transparent below the knee, a tanh curve above it that never reaches
// full scale.
#include <cstdint>

namespace vc::audio {

inline constexpr double kFullScale = 32767;
inline constexpr double kLimiterKnee = 0.85;   // fraction of full scale passed unchanged
inline constexpr double kLimiterRange = 0.145; // head-room the curve approaches above the knee

// Any thread. The curve above the knee, as a fraction of full scale.
double softLimitAboveKnee(double x);

// Any thread. The 16-bit sample of the curve above the knee (x beyond ±0.85), rounded half away
// from zero, exactly as rounding softLimitAboveKnee(x) * 32767 would give.
int16_t softLimitAboveKneeInt16(double x);

// Any thread. A sample in 16-bit units (any magnitude) to a 16-bit sample, rounded half away from
// zero; NaN gives 0.
inline int16_t softLimitInt16(double sample) {
  if (!(sample == sample)) return 0;
  const double x = sample * (1.0 / kFullScale);
  if (x > kLimiterKnee || x < -kLimiterKnee) return softLimitAboveKneeInt16(x);
  const double out = x * kFullScale;
  return static_cast<int16_t>(static_cast<int>(out + (out >= 0 ? 0.5 : -0.5)));
}

}  // namespace vc::audio
