#pragma once
// The operator's fades: lengths, the announcement fade's pause-or-end rule and the envelopes.
#include <cmath>
#include <numbers>

#include "audio/engine_rate.h"

namespace vc::audio {

// The default lengths, here only: the fade-out (also the announcement fade) and the fade-and-hold.
inline constexpr double kFadeOutDefaultSec = 7;
inline constexpr double kAnnouncementFadeDefaultSec = kFadeOutDefaultSec;
inline constexpr double kFadeHoldDefaultSec = 8;
inline constexpr double kFadeInDefaultSec = 3;
// An announcement fade pauses the track when more than this is left, else ends it.
inline constexpr double kAnnouncementPauseAboveSec = 40;

// Frames of a fade of seconds, truncated, at least 1. Kept as a double: a length from a request
// may be far beyond any integer type, and converting it would be undefined.
inline double fadeFramesTruncated(double seconds) {
  const double f = std::trunc(seconds * kEngineRate);
  return f < 1 ? 1 : f;
}
// Frames of a fade of seconds, rounded (halves away from zero), at least 1.
inline double fadeFramesRounded(double seconds) {
  const double f = std::round(seconds * kEngineRate);
  return f < 1 ? 1 : f;
}

// Fade-out, gap taper: a quarter cosine from 1 to 0 over u in 0..1.
inline double fadeOutEnvelope(double u) { return std::cos(u * std::numbers::pi / 2); }
// Fade-in: a quarter sine from 0 to 1.
inline double fadeInEnvelope(double u) { return std::sin(u * std::numbers::pi / 2); }

}  // namespace vc::audio
