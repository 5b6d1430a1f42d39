#pragma once
// The master equaliser: three second-order sections (low shelf, peak, high shelf) with the
// Audio EQ Cookbook's coefficients, run in transposed direct form II per channel.
// Not thread-safe: the player's lock guards its filters.
#include "audio/engine_rate.h"

namespace vc::audio {

inline constexpr double kEQSampleRate = kEngineRate;
inline constexpr double kEQLowShelfHz = 100;
inline constexpr double kEQPeakHz = 1000;
inline constexpr double kEQPeakQ = 1;
inline constexpr double kEQHighShelfHz = 8000;
inline constexpr double kEQMinDB = -9;
inline constexpr double kEQMaxDB = 9;
// Gains of smaller magnitude make a band an exact pass-through, so a flat equaliser costs nothing
// in accuracy.
inline constexpr double kEQIdentityBelowDB = 0.01;

// One filter applied to both channels: shared coefficients (normalised so that a0 = 1), separate
// state per channel.
class stereoBiquad {
 public:
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1L = 0, z2L = 0, z1R = 0, z2R = 0;

  // Under the owner's lock. Coefficients only; the state carries on so a gain change does not click.
  void setIdentity();
  // Under the owner's lock. A gain below 0.01 dB in magnitude makes the identity.
  void setLowShelf(double f0, double gainDB);
  // Under the owner's lock. Q 0 or less counts as 1.
  void setPeaking(double f0, double q, double gainDB);
  // Under the owner's lock.
  void setHighShelf(double f0, double gainDB);

  // Under the owner's lock (the mixer). One sample of the left channel.
  double processLeft(double x) {
    double y = b0 * x + z1L;
    z1L = b1 * x - a1 * y + z2L;
    z2L = b2 * x - a2 * y;
    return y;
  }
  // Under the owner's lock (the mixer). One sample of the right channel.
  double processRight(double x) {
    double y = b0 * x + z1R;
    z1R = b1 * x - a1 * y + z2R;
    z2R = b2 * x - a2 * y;
    return y;
  }

 private:
  void setNormalised(double nb0, double nb1, double nb2, double a0, double na1, double na2);
};

// Any thread. Non-finite gives 0; clamped to -9..+9 and rounded to the nearest 0.5 dB (halves
// away from zero).
double ClampEQGainDB(double db);

}  // namespace vc::audio
