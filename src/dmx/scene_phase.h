#pragma once
// Phase arithmetic of the lighting animations: floating remainders and whole step counts of a
// phase that grows for the whole run, kept in 64-bit integers so nothing wraps or overflows.
#include <cmath>
#include <cstdint>

namespace vc::dmx {

// The floating remainder of v / m (sign of v); 0 for non-finite input.
inline double fmodPhase(double v, double m) {
  if (!std::isfinite(v)) return 0;
  return std::fmod(v, m);
}

// floor(v) as a 64-bit integer; 0 for non-finite input, saturated far outside any real phase.
inline int64_t floorPhase(double v) {
  if (!std::isfinite(v)) return 0;
  double f = std::floor(v);
  if (f >= 9.0e18) return INT64_C(9000000000000000000);
  if (f <= -9.0e18) return -INT64_C(9000000000000000000);
  return static_cast<int64_t>(f);
}

// trunc(v) as a 64-bit integer, same guards.
inline int64_t truncPhase(double v) {
  if (!std::isfinite(v)) return 0;
  double f = std::trunc(v);
  if (f >= 9.0e18) return INT64_C(9000000000000000000);
  if (f <= -9.0e18) return -INT64_C(9000000000000000000);
  return static_cast<int64_t>(f);
}

inline bool isOdd(int64_t n) { return n % 2 != 0; }
// n mod 4 in 0..3, also for negative n.
inline size_t mod4(int64_t n) { return static_cast<size_t>(((n % 4) + 4) % 4); }

}  // namespace vc::dmx
