#include "audio/transitions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/strings.h"

namespace vc::audio {

std::string NormalizeTransitionMode(std::string_view text) {
  const std::string t = trimSpace(text);
  for (std::string_view name : {kModeAutoPause, kModeOneSecondGap, kModeCrossfade, kModeIntroLoop})
    if (t == name) return t;
  if (t.starts_with(kModeCrossfade)) return std::string(kModeCrossfade);
  if (t.starts_with(kModeIntroLoop)) return std::string(kModeIntroLoop);
  return "";
}

int clampCrossfadeSeconds(int seconds) {
  if (seconds <= 0) return kDefaultCrossfadeSeconds;
  return std::clamp(seconds, kMinCrossfadeSeconds, kMaxCrossfadeSeconds);
}

std::string FormatTransitionLabel(std::string_view mode, int crossfadeSeconds) {
  const std::string m = NormalizeTransitionMode(mode);
  if (m == kModeCrossfade) return "Crossfade " + std::to_string(clampCrossfadeSeconds(crossfadeSeconds)) + "s";
  if (m.empty()) return std::string(kModeAutoPause);
  return m;
}

TransitionMode transitionModeOf(std::string_view name) {
  if (name == kModeOneSecondGap) return TransitionMode::OneSecondGap;
  if (name == kModeCrossfade) return TransitionMode::Crossfade;
  if (name == kModeIntroLoop) return TransitionMode::IntroLoop;
  return TransitionMode::AutoPause;
}

CrossfadeGains equalPowerCrossfadeGains(double position, double total) {
  if (total <= 0 || position >= total) return {0, 1};
  if (position <= 0) return {1, 0};
  const double theta = position / total * std::numbers::pi / 2;
  return {std::cos(theta), std::sin(theta)};
}

CrossfadeGains fullEnergyCrossfadeGains(double position, double total) {
  if (position < 0) position = 0;
  if (total <= 0 || position >= total) return {0, 1};
  double ramp = std::trunc(kFullEnergyRampShare * total);
  ramp = std::min(ramp, static_cast<double>(kFullEnergyMaxRampFrames));
  if (ramp <= 0) ramp = 1;
  if (position < ramp) {
    const double r = position / ramp;
    return {1 - kFullEnergyDip * r, std::sin(r * std::numbers::pi / 2)};
  }
  if (total > ramp) {
    const double x = std::min(1.0, (position - ramp) / (total - ramp));
    return {kFullEnergyHold * std::cos(x * std::numbers::pi / 2), 1};
  }
  return {0, 1};
}

}  // namespace vc::audio
