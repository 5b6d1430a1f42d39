/*
 * Converts between decibels and linear factors for the boost, and turns the envelope that process
 * keeps into the compressor's gain.
 */
#include "audio/announcement.h"

#include <algorithm>
#include <cmath>


namespace vc::audio {

double IntroBoostLinearGain(int dB) { return dB == 0 ? 1.0 : std::pow(10.0, dB / 20.0); }

int clampIntroBoostDB(int dB) { return std::clamp(dB, kIntroBoostMinDB, kIntroBoostMaxDB); }

double introSoftLimiter::gainForEnvelope() const {
  if (env <= kIntroLimiterMinEnv || env <= kIntroKneeStartEnv) return 1;
  const double level = 20 * std::log10(env);
  const double lower = kIntroCompThresholdDB - kIntroCompKneeDB / 2;
  const double upper = kIntroCompThresholdDB + kIntroCompKneeDB / 2;
  double wanted;
  if (level <= lower) {
    wanted = level;
  } else if (level >= upper) {
    wanted = kIntroCompThresholdDB + (level - kIntroCompThresholdDB) / kIntroCompRatio;
  } else {
    const double over = level - lower;
    // Meets the ratio line at the knee's upper edge: at +2 dB over is 6, giving 2 - 2.75 = -0.75,
    // the same as -1 + 3 / 12.
    wanted = level - (1 - 1 / kIntroCompRatio) * over * over / (2 * kIntroCompKneeDB);
  }
  return std::pow(10.0, (wanted - level) / 20);
}

}  // namespace vc::audio
