#pragma once
// The output's soft limiter: transparent below the knee, a tanh curve above it that never reaches
// full scale.
#include <cstdint>

namespace vc::audio {

inline constexpr double kFullScale = 32767;
inline constexpr double kLimiterKnee = 0.85;   // fraction of full scale passed unchanged
inline constexpr double kLimiterRange = 0.145; // head-room the curve approaches above the knee

// Any thread. A sample in 16-bit units (any magnitude) to a 16-bit sample; NaN gives 0.
int16_t softLimitInt16(double sample);

}  // namespace vc::audio
