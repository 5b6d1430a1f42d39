#pragma once
// The player's level, peak and bass meters: per-buffer targets from the limited output, smoothed
// with different rise and fall rates, and the bass band-pass that feeds the bass meter.
#include <cstddef>

namespace vc::audio {

inline constexpr double kLevelMeterScale = 2.4;
inline constexpr double kBassMeterScale = 3.8;
inline constexpr double kLevelRise = 0.65;  // weight of the target when rising (old gets 0.35)
inline constexpr double kLevelFallKeep = 0.72;  // weight of the old value when falling (target 0.28)
inline constexpr double kPeakFall = 0.8;
inline constexpr double kBassRise = 0.78;
inline constexpr double kBassFallKeep = 0.8;
inline constexpr double kMeterFloor = 0.002;
inline constexpr double kBassMeterHz = 100;
inline constexpr double kBassMeterQ = 1;

struct MeterValues {
  double level = 0;
  double peak = 0;
  double bass = 0;
};

// Sums gathered over one output buffer from the limited samples (each divided by 32767).
struct MeterSums {
  size_t frames = 0;
  double sumSquares = 0;  // sum of (l² + r²) / 2
  double peak = 0;        // largest |l| or |r|
  double bassSquares = 0; // sum of the band-passed mid signal squared
};

// Any thread. The next published values. The peak falls by 0.8 a buffer but never below the new target.
MeterValues nextMeterValues(const MeterValues& old, const MeterSums& sums);

// Band-pass (constant 0 dB peak gain) at 100 Hz, Q 1, 44.1 kHz; b1 is 0.
struct BassFilterCoefficients {
  double b0, b2, a1, a2;
};
// Any thread.
BassFilterCoefficients bassMeterCoefficients();

}  // namespace vc::audio
