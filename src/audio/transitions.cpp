/*
 * Turns transition names into canonical names or enum values and computes how loud the outgoing
 * and incoming tracks are at each frame of a crossfade. Raw text goes through
 * NormalizeTransitionMode before transitionModeOf, which compares exact names. The two gain
 * functions compute from position alone. The cursor's anchor yields the same values and stores the
 * phasor that next() in the header turns frame by frame.
 */
#include "audio/transitions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/strings.h"

namespace vc::audio {

// Exact names are tried first, then prefixes, so "Crossfade 8s" gives "Crossfade" while "1s Gap x"
// gives an empty string.
std::string NormalizeTransitionMode(std::string_view text) {
  const std::string t = trimSpace(text);
  for (std::string_view name : {kModeAutoPause, kModeOneSecondGap, kModeCrossfade, kModeIntroLoop})
    if (t == name) return t;
  if (t.starts_with(kModeCrossfade)) return std::string(kModeCrossfade);
  if (t.starts_with(kModeIntroLoop)) return std::string(kModeIntroLoop);
  return "";
}

// Zero picks the default, not the minimum: 0 gives 6, but 1 gives 3 and 20 gives 12.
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
  // Halfway, theta is pi/4 and both gains are about 0.707, so their squares still add up to 1.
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
    // With total 10 the ramp is 4 frames; position 2 gives r = 0.5, outgoing 0.94 and incoming
    // about 0.707.
    const double r = position / ramp;
    return {1 - kFullEnergyDip * r, std::sin(r * std::numbers::pi / 2)};
  }
  if (total > ramp) {
    // With total 10 and ramp 4, position 7 gives x = 0.5 and outgoing about 0.62.
    const double x = std::min(1.0, (position - ramp) / (total - ramp));
    return {kFullEnergyHold * std::cos(x * std::numbers::pi / 2), 1};
  }
  return {0, 1};
}

namespace {
// Must match the ramp in fullEnergyCrossfadeGains, or the cursor would drift from that law.
double fullEnergyRampFrames(double total) {
  double ramp = std::min(std::trunc(kFullEnergyRampShare * total), static_cast<double>(kFullEnergyMaxRampFrames));
  return ramp <= 0 ? 1 : ramp;
}
}  // namespace

CrossfadeGains CrossfadeGainCursor::anchor(double position, double total, bool equalPower) {
  // Stays false for the end points, so the call after position 0 anchors again.
  valid_ = false;
  if (total <= 0 || position <= 0 || position >= total) {
    return equalPower ? equalPowerCrossfadeGains(position, total) : fullEnergyCrossfadeGains(position, total);
  }
  double angle, step;
  if (equalPower) {
    segment_ = 0;
    step = std::numbers::pi / 2 / total;
    angle = position / total * std::numbers::pi / 2;
  } else {
    ramp_ = fullEnergyRampFrames(total);
    if (position < ramp_) {
      segment_ = 0;
      step = std::numbers::pi / 2 / ramp_;
      angle = position / ramp_ * std::numbers::pi / 2;
    } else {
      segment_ = 1;
      step = std::numbers::pi / 2 / (total - ramp_);
      angle = (position - ramp_) / (total - ramp_) * std::numbers::pi / 2;
    }
  }
  valid_ = true;
  equalPower_ = equalPower;
  total_ = total;
  expected_ = position + 1;
  sinceAnchor_ = 0;
  cos_ = std::cos(angle);
  sin_ = std::sin(angle);
  stepCos_ = std::cos(step);
  stepSin_ = std::sin(step);
  if (equalPower) return {cos_, sin_};
  if (segment_ == 0) return {1 - kFullEnergyDip * (position / ramp_), sin_};
  return {kFullEnergyHold * cos_, 1};
}

}  // namespace vc::audio
