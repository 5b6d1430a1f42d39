#include "audio/limiter.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vc::audio {

double softLimitAboveKnee(double x) {
  return std::copysign(kLimiterKnee + kLimiterRange * std::tanh((std::fabs(x) - kLimiterKnee) / kLimiterRange), x);
}

namespace {

// Loud pads put most samples of a buffer on the curve, and a tanh for each was a fifth of the
// mixer's time. The curve rises and its 16-bit outputs are few, so each output's first input is
// found once, with the formula itself, and a sample then takes the output whose first input it
// has reached: the same output as rounding the formula, found with a few comparisons.
constexpr int kCurveFirst = 27852;  // the output just above the knee
constexpr int kCurveLast = 32603;   // where the curve ends: 0.995 of full scale
constexpr int kCurveSteps = kCurveLast - kCurveFirst;
// An index over the inputs up to where the last step begins (about 1.544 of full scale): two
// cells per output unit of the curve's steepest part, so a cell holds at most one step's start.
constexpr double kCellsPerUnit = 2 * kFullScale;
constexpr size_t kCells = 46080;

int curveOutput(double x) { return static_cast<int>(softLimitAboveKnee(x) * kFullScale + 0.5); }

struct CurveTable {
  std::array<double, kCurveSteps + 1> first{};  // first[i]: the first x whose output is kCurveFirst + i
  std::array<uint16_t, kCells> cell{};          // steps surely reached at each cell's start

  CurveTable() {
    first[0] = kLimiterKnee;
    for (int i = 1; i <= kCurveSteps; ++i) {
      const int k = kCurveFirst + i;
      // Close to the edge from the inverse of the curve, then halved down to one representable
      // value with the formula.
      const double estimate =
          kLimiterKnee + kLimiterRange * std::atanh(((k - 0.5) / kFullScale - kLimiterKnee) / kLimiterRange);
      double span = 1e-11;
      double lo = estimate - span, hi = estimate + span;
      while (curveOutput(lo) >= k || curveOutput(hi) < k) {
        span *= 16;
        lo = std::max(first[i - 1], estimate - span);
        hi = estimate + span;
      }
      uint64_t a = std::bit_cast<uint64_t>(lo), b = std::bit_cast<uint64_t>(hi);  // positive: ordered as values
      while (b - a > 1) {
        const uint64_t m = a + (b - a) / 2;
        (curveOutput(std::bit_cast<double>(m)) >= k ? b : a) = m;
      }
      first[i] = std::bit_cast<double>(b);
    }
    int steps = 0;
    for (size_t c = 0; c < kCells; ++c) {
      // A little below the cell's start, for the rounding of the cell's index.
      const double start = kLimiterKnee + static_cast<double>(c) / kCellsPerUnit - 1e-9;
      while (steps < kCurveSteps && first[steps + 1] <= start) ++steps;
      cell[c] = static_cast<uint16_t>(steps);
    }
  }
};

const CurveTable kCurve;

}  // namespace

int16_t softLimitAboveKneeInt16(double x) {
  const double a = std::fabs(x);
  const double at = (a - kLimiterKnee) * kCellsPerUnit;
  int steps = at < static_cast<double>(kCells) ? kCurve.cell[static_cast<size_t>(at)] : kCurve.cell[kCells - 1];
  while (steps < kCurveSteps && kCurve.first[static_cast<size_t>(steps) + 1] <= a) ++steps;
  const int out = kCurveFirst + steps;
  return static_cast<int16_t>(x < 0 ? -out : out);
}

}  // namespace vc::audio
