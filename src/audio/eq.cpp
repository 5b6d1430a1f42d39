/*
 * Computes the coefficients of the equaliser's bands and snaps requested gains to the steps
 * offered. Each setter derives raw coefficients from frequency and gain at the engine's rate, then
 * passes them through setNormalised, because the process methods have no a0 term.
 */
#include "audio/eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vc::audio {

void stereoBiquad::setIdentity() {
  b0 = 1;
  b1 = b2 = a1 = a2 = 0;
}

void stereoBiquad::setNormalised(double nb0, double nb1, double nb2, double a0, double na1, double na2) {
  b0 = nb0 / a0;
  b1 = nb1 / a0;
  b2 = nb2 / a0;
  a1 = na1 / a0;
  a2 = na2 / a0;
}

void stereoBiquad::setLowShelf(double f0, double gainDB) {
  if (std::fabs(gainDB) < kEQIdentityBelowDB) return setIdentity();
  // A is the square root of the linear gain, hence 40 and not 20: +6 dB gives A of about 1.41, and
  // the shelf settles at A squared, about 2.
  const double A = std::pow(10.0, gainDB / 40.0);
  const double w0 = 2 * std::numbers::pi * f0 / kEQSampleRate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / 2 * std::numbers::sqrt2;  // shelf slope 1
  const double k = 2 * std::sqrt(A) * alpha;
  setNormalised(A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - k),
                (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k);
}

void stereoBiquad::setPeaking(double f0, double q, double gainDB) {
  if (std::fabs(gainDB) < kEQIdentityBelowDB) return setIdentity();
  // Q is a divisor in alpha, so 0 must not get through.
  if (q <= 0) q = 1;
  const double A = std::pow(10.0, gainDB / 40.0);
  const double w0 = 2 * std::numbers::pi * f0 / kEQSampleRate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / (2 * q);
  // Negating the gain turns A into 1/A and swaps numerator and denominator, so a cut exactly
  // mirrors the equal boost.
  setNormalised(1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
}

void stereoBiquad::setHighShelf(double f0, double gainDB) {
  if (std::fabs(gainDB) < kEQIdentityBelowDB) return setIdentity();
  const double A = std::pow(10.0, gainDB / 40.0);
  const double w0 = 2 * std::numbers::pi * f0 / kEQSampleRate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / 2 * std::numbers::sqrt2;
  const double k = 2 * std::sqrt(A) * alpha;
  setNormalised(A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
                (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k);
}

double ClampEQGainDB(double db) {
  // std::clamp would let NaN through; infinities also become 0 here, not the nearest limit.
  if (!std::isfinite(db)) return 0;
  db = std::clamp(db, kEQMinDB, kEQMaxDB);
  // Works in half-decibel units: 3.3 becomes 6.6, then 7, then 3.5. Both limits lie on this grid,
  // so rounding cannot leave the range.
  return std::round(db * 2) / 2;  // std::round rounds halves away from zero
}

}  // namespace vc::audio
