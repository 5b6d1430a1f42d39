/*
 * Turns one buffer's sums into the next meter readings and derives the band-pass for the bass
 * meter. No state is kept here: smoothing depends wholly on the old values passed in, so it
 * advances by one step per call.
 */
#include "audio/meters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/engine_rate.h"

namespace vc::audio {

namespace {
// A fall by a constant factor would only creep towards 0. With this cut, a peak of 1 reaches exact
// 0 after 28 silent buffers.
double floorMeter(double v) { return v < kMeterFloor ? 0 : v; }
}  // namespace

MeterValues nextMeterValues(const MeterValues& old, const MeterSums& sums) {
  MeterValues target;
  // With no frames the targets stay 0, which avoids dividing by zero and lets the meters fall.
  if (sums.frames > 0) {
    const double n = static_cast<double>(sums.frames);
    target.level = std::min(1.0, kLevelMeterScale * std::sqrt(sums.sumSquares / n));
    target.peak = std::min(1.0, sums.peak);
    target.bass = std::min(1.0, kBassMeterScale * std::sqrt(sums.bassSquares / n));
  }
  MeterValues next;
  // Rising from 0.2 to a target of 1 gives 0.65 + 0.07 = 0.72; falling from 1 to a target of 0
  // also gives 0.72.
  next.level = target.level >= old.level ? kLevelRise * target.level + (1 - kLevelRise) * old.level
                                         : kLevelFallKeep * old.level + (1 - kLevelFallKeep) * target.level;
  next.peak = std::max(target.peak, kPeakFall * old.peak);
  next.bass = target.bass >= old.bass ? kBassRise * target.bass + (1 - kBassRise) * old.bass
                                      : kBassFallKeep * old.bass + (1 - kBassFallKeep) * target.bass;
  next.level = floorMeter(next.level);
  next.peak = floorMeter(next.peak);
  next.bass = floorMeter(next.bass);
  return next;
}

BassFilterCoefficients bassMeterCoefficients() {
  const double w0 = 2 * std::numbers::pi * kBassMeterHz / kEngineRate;
  const double alpha = std::sin(w0) / (2 * kBassMeterQ);
  const double a0 = 1 + alpha;
  return {alpha / a0, -alpha / a0, -2 * std::cos(w0) / a0, (1 - alpha) / a0};
}

}  // namespace vc::audio
