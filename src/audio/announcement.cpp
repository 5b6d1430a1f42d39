#include "audio/announcement.h"

#include <algorithm>
#include <cmath>

#include "audio/limiter.h"

namespace vc::audio {

namespace {
// Below this envelope (-4 dB, the knee's lower edge) the wanted level equals the level: gain 1.
const double kKneeStartEnv = std::pow(10.0, (kIntroCompThresholdDB - kIntroCompKneeDB / 2) / 20);
}  // namespace

double IntroBoostLinearGain(int dB) { return dB == 0 ? 1.0 : std::pow(10.0, dB / 20.0); }

int clampIntroBoostDB(int dB) { return std::clamp(dB, kIntroBoostMinDB, kIntroBoostMaxDB); }

double introSoftLimiter::gainForEnvelope() const {
  if (env <= kIntroLimiterMinEnv || env <= kKneeStartEnv) return 1;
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
    wanted = level - (1 - 1 / kIntroCompRatio) * over * over / (2 * kIntroCompKneeDB);
  }
  return std::pow(10.0, (wanted - level) / 20);
}

std::pair<double, double> introSoftLimiter::process(double left, double right) {
  const double peak = std::max(std::fabs(left), std::fabs(right)) / kFullScale;
  env += (peak > env ? kIntroLimiterAttack : kIntroLimiterRelease) * (peak - env);
  const double gain = gainForEnvelope();
  auto shape = [gain](double s) {
    return std::clamp(s / kFullScale * gain, -kIntroClipLevel, kIntroClipLevel) * kFullScale;
  };
  return {shape(left), shape(right)};
}

}  // namespace vc::audio
