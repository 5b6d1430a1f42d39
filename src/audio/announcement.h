#pragma once
// The announcement clip's own gain stage: the boost in dB, and a compressor with a soft knee
// followed by a clipper, so a boosted voice stays clear of the output limiter.
#include <algorithm>
#include <cmath>
#include <utility>

namespace vc::audio {

inline constexpr int kIntroBoostMinDB = -6;
inline constexpr int kIntroBoostMaxDB = 12;
// Per-frame glide of the applied boost toward its target: a 50 ms time constant.
inline constexpr double kIntroGainSmoothing = 0.0004534117;
// Envelope attack and release per frame (3 ms and 100 ms time constants).
inline constexpr double kIntroLimiterAttack = 0.0075303568;
inline constexpr double kIntroLimiterRelease = 0.0002267316;
inline constexpr double kIntroLimiterMinEnv = 1e-6;
inline constexpr double kIntroCompThresholdDB = -1;
inline constexpr double kIntroCompRatio = 12;
inline constexpr double kIntroCompKneeDB = 6;
inline constexpr double kIntroClipLevel = 0.9885;
// Envelope decay per frame while no announcement plays.
inline constexpr double kIntroEnvIdleDecay = 0.999;

// Any thread. 1 for 0 dB, else 10^(dB / 20).
double IntroBoostLinearGain(int dB);
// Any thread. Clamped to -6..+12.
int clampIntroBoostDB(int dB);

// Envelope at the lower edge of the knee (-4 dB, 10^(-4/20)); below it the voice passes at gain 1.
inline constexpr double kIntroKneeStartEnv = 0.63095734448019325;

// Not thread-safe: the player's lock guards it.
struct introSoftLimiter {
  double env = 0;

  // Under the player's lock (the mixer). One frame in 16-bit units; returns the limited frame.
  std::pair<double, double> process(double left, double right) {
    constexpr double inv = 1.0 / 32767;
    const double peak = std::max(std::fabs(left), std::fabs(right)) * inv;
    env += (peak > env ? kIntroLimiterAttack : kIntroLimiterRelease) * (peak - env);
    const double gain = env > kIntroKneeStartEnv ? gainForEnvelope() : 1.0;
    return {std::clamp(left * inv * gain, -kIntroClipLevel, kIntroClipLevel) * 32767,
            std::clamp(right * inv * gain, -kIntroClipLevel, kIntroClipLevel) * 32767};
  }
  // Under the player's lock. Gain for the current envelope (1 below the knee).
  double gainForEnvelope() const;
};

}  // namespace vc::audio
