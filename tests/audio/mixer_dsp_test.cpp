// The mixer's signal processing as pure functions: equaliser, soft limiter, meters, crossfade gain
// laws, mode names and the announcement limiter.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iomanip>
#include <limits>
#include <numbers>

#include "audio/announcement.h"
#include "audio/eq.h"
#include "audio/limiter.h"
#include "audio/meters.h"
#include "audio/transitions.h"

namespace vc::audio {
namespace {

// Evaluates the filter's transfer function on the unit circle, with the coefficients scaled so
// that a0 is 1. At 0 Hz z is 1 and the gain is (b0 + b1 + b2) / (1 + a1 + a2); at 22050 Hz z is -1
// and the signs of b1 and a1 flip.
double responseDB(const stereoBiquad& f, double hz) {
  const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * hz / 44100);  // z^-1
  const std::complex<double> h = (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z);
  return 20 * std::log10(std::abs(h));
}

TEST(MixerDsp, ClampEQGainDB) {
  struct Case {
    double in, want;
  } cases[] = {{0, 0},     {0.004, 0}, {0.25, 0.5}, {-0.25, -0.5}, {0.24, 0},  {0.75, 1},
               {3.3, 3.5}, {12, 9},    {-12, -9},   {9, 9},        {-8.74, -8.5}};
  // Gains go to the nearest half decibel, ties away from zero, and are held within 9 dB either
  // way: 0.25 becomes 0.5, -8.74 becomes -8.5 and 12 becomes 9.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ClampEQGainDB(c.in), c.want) << c.in;
  EXPECT_EQ(ClampEQGainDB(std::numeric_limits<double>::quiet_NaN()), 0);
  // Infinity gives a flat 0 dB, not the 9 dB limit.
  EXPECT_EQ(ClampEQGainDB(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(ClampEQGainDB(-std::numeric_limits<double>::infinity()), 0);
}

TEST(MixerDsp, EqualiserBandsHaveTheirCookbookResponse) {
  // gain at the band's own reference points: shelves reach the gain at DC/Nyquist and half of it
  // (in dB) at their corner; the peak reaches it at 1 kHz.
  for (double g : {-9.0, -3.5, 0.5, 6.0, 9.0}) {
    stereoBiquad low, mid, high;
    low.setLowShelf(kEQLowShelfHz, g);
    mid.setPeaking(kEQPeakHz, kEQPeakQ, g);
    high.setHighShelf(kEQHighShelfHz, g);
    EXPECT_NEAR(responseDB(low, 0), g, 1e-9) << g;
    EXPECT_NEAR(responseDB(low, kEQLowShelfHz), g / 2, 1e-6) << g;
    // The end of the spectrum opposite a shelf must stay at 0 dB, so a band does not shift the
    // overall level.
    EXPECT_NEAR(responseDB(low, 22050), 0, 1e-6) << g;
    EXPECT_NEAR(responseDB(mid, kEQPeakHz), g, 1e-9) << g;
    EXPECT_NEAR(responseDB(mid, 0), 0, 1e-9) << g;
    EXPECT_NEAR(responseDB(high, 22050), g, 1e-9) << g;
    EXPECT_NEAR(responseDB(high, kEQHighShelfHz), g / 2, 1e-6) << g;
    EXPECT_NEAR(responseDB(high, 0), 0, 1e-9) << g;
  }
}

TEST(MixerDsp, TinyGainIsAnExactIdentityAndStateRunsPerChannel) {
  stereoBiquad f;
  f.setPeaking(kEQPeakHz, 1, 6);
  // The peak set just before left other coefficients behind, so this call has to overwrite all
  // five with the identity and not merely return early.
  f.setLowShelf(kEQLowShelfHz, 0.009);
  EXPECT_EQ(f.b0, 1);
  EXPECT_EQ(f.b1, 0);
  EXPECT_EQ(f.b2, 0);
  EXPECT_EQ(f.a1, 0);
  EXPECT_EQ(f.a2, 0);
  EXPECT_EQ(f.processLeft(1234.5), 1234.5);

  // A 1 kHz tone through a +6 dB peak comes out at twice its amplitude; the right channel's
  // silence stays silence (its state is its own).
  stereoBiquad p;
  p.setPeaking(kEQPeakHz, kEQPeakQ, 6);
  double maxL = 0, maxR = 0;
  for (int n = 0; n < 44100; ++n) {
    const double x = 1000 * std::sin(2 * std::numbers::pi * 1000 * n / 44100.0);
    const double yl = p.processLeft(x);
    const double yr = p.processRight(0);
    // The first half second is left out so that the filter's start-up transient does not count.
    if (n > 22050) {
      maxL = std::max(maxL, std::fabs(yl));
      maxR = std::max(maxR, std::fabs(yr));
    }
  }
  // 6 dB is a factor of 1.9953, so the peak is near 1995. The tolerance allows for samples that
  // miss the crest.
  EXPECT_NEAR(maxL, 1000 * std::pow(10, 6 / 20.0), 2);
  EXPECT_EQ(maxR, 0);
}

TEST(MixerDsp, SoftLimiter) {
  // The knee is at 0.85 * 32767 = 27851.95; up to there the input is just rounded, with ties away
  // from zero. Above it the output bends towards 0.995 * 32767, which rounds to 32603, and full
  // scale comes out as 31537.
  struct Case {
    double in;
    int want;
  } cases[] = {{0, 0},          {1000, 1000},    {-1000, -1000},   {27852, 27852}, {-27852, -27852},
               {32767, 31537},  {-32767, -31537}, {65534, 32603},   {1e9, 32603},   {-1e9, -32603},
               {1000.5, 1001},  {-1000.5, -1001}, {27851.4, 27851}};
  for (const Case& c : cases) EXPECT_EQ(softLimitInt16(c.in), c.want) << c.in;
  // Converting NaN to an integer is undefined in C++, so it needs an answer of its own.
  EXPECT_EQ(softLimitInt16(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The curve written out plainly, rounded half away from zero.
int exactSoftLimit(double sample) {
  const double x = sample * (1.0 / 32767);
  // The excess over the knee is divided by 0.145 before tanh and multiplied by it afterwards, so
  // the slope is 1 at the knee and the curve joins the straight part without a step or a kink.
  const double y = std::fabs(x) > 0.85 ? std::copysign(0.85 + 0.145 * std::tanh((std::fabs(x) - 0.85) / 0.145), x) : x;
  const double out = y * 32767;
  // The cast cuts towards zero, so adding half a unit with the sign of the value rounds ties away
  // from zero.
  return static_cast<int>(out + (out >= 0 ? 0.5 : -0.5));
}

// The limiter's curve is computed another way than the plain formula; every output must still be
// the one the formula rounds to, also for inputs whose output lands on a rounding half.
TEST(MixerDsp, SoftLimiterCurveRoundsAsTheFormula) {
  int differ = 0;
  auto check = [&](double s) {
    for (const double v : {s, -s}) {
      // Each mismatch is counted, but just the first five are printed, which keeps a broken curve
      // from flooding the log.
      if (softLimitInt16(v) != exactSoftLimit(v) && ++differ <= 5)
        ADD_FAILURE() << std::setprecision(17) << v << ": " << softLimitInt16(v) << ", formula " << exactSoftLimit(v);
    }
  };
  for (double s = 27000; s < 90000; s += 0.173) check(s);
  // Each step of the output: the last input below it and the first at it, found by halving, and
  // the inputs a few representable values either side.
  for (int k = 27853; k <= 32603; ++k) {
    // The formula gives less than k at lo and at least k at hi. This holds for the whole range of
    // k, since 27000 maps to itself and 1e6 to 32603, the largest k. Halving keeps it true because
    // the curve does not fall.
    double lo = 27000, hi = 1e6;
    while (std::nextafter(lo, hi) < hi) {
      const double mid = lo + (hi - lo) / 2;
      // When the midpoint rounds onto one of the ends, no double is left between them.
      if (mid <= lo || mid >= hi) break;
      (exactSoftLimit(mid) >= k ? hi : lo) = mid;
    }
    double s = lo;
    for (int i = 0; i < 4; ++i) s = std::nextafter(s, 0.0);
    // Starting four values below lo, nine steps cover those four, lo itself, the first input that
    // reaches k, and three more.
    for (int i = 0; i < 9; ++i, s = std::nextafter(s, 1e9)) check(s);
  }
  EXPECT_EQ(differ, 0);
}

TEST(MixerDsp, MeterSmoothing) {
  struct Case {
    const char* what;
    MeterValues old;
    MeterSums sums;
    MeterValues want;
  };
  // One frame of 0.5/0.5: rms 0.5, level target min(1, 1.2) = 1, peak 0.5.
  const Case cases[] = {
      {"rise from zero", {0, 0, 0}, {1, 0.25, 0.5, 0.01}, {0.65, 0.5, 0.78 * std::min(1.0, 3.8 * 0.1)}},
      {"fall with no frames", {0.5, 0.5, 0.5}, {0, 0, 0, 0}, {0.36, 0.4, 0.4}},
      {"floor", {0.0025, 0.0024, 0.0024}, {0, 0, 0, 0}, {0, 0, 0}},
      // The peak falls by 0.8 but never below what this buffer reached.
      {"peak held at target", {0, 1.0, 0}, {1, 0, 0.9, 0}, {0, 0.9, 0}},
      {"peak decays", {0, 1.0, 0}, {1, 0, 0.5, 0}, {0, 0.8, 0}},
      {"level falls toward target", {0.8, 0, 0}, {4, 4 * 0.01, 0.1, 0}, {0.72 * 0.8 + 0.28 * 0.24, 0.1, 0}},
  };
  // The level target is 2.4 times the rms, capped at 1. A rise covers 0.65 of the gap and a fall
  // 0.28: in the last case four frames with a square sum of 0.04 give rms 0.1 and target 0.24, so
  // 0.8 drops to 0.6432. With no frames the target is 0, and tiny results such as 0.0025 * 0.72 =
  // 0.0018 become exactly 0.
  for (const Case& c : cases) {
    const MeterValues got = nextMeterValues(c.old, c.sums);
    EXPECT_NEAR(got.level, c.want.level, 1e-12) << c.what;
    EXPECT_NEAR(got.peak, c.want.peak, 1e-12) << c.what;
    EXPECT_NEAR(got.bass, c.want.bass, 1e-12) << c.what;
  }
}

TEST(MixerDsp, BassMeterFilterIsAUnityBandPassAt100Hz) {
  const BassFilterCoefficients c = bassMeterCoefficients();
  // The same evaluation as responseDB but as a plain factor, with no b1 term.
  auto gainAt = [&](double hz) {
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * hz / 44100);
    return std::abs((c.b0 + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z));
  };
  EXPECT_NEAR(gainAt(100), 1, 1e-9);
  EXPECT_NEAR(gainAt(0), 0, 1e-12);
  EXPECT_LT(gainAt(5000), 0.05);
  // A tolerance of 0 demands exact opposites, which makes the numerator vanish at 0 Hz.
  EXPECT_NEAR(c.b0, -c.b2, 0);
}

TEST(MixerDsp, FullEnergyLaw) {
  struct Case {
    double pos, total, out, in;
  } cases[] = {
      {0, 264600, 1, 0},
      {44100, 264600, 0.94, std::sqrt(0.5)},
      {88200, 264600, 0.88, 1},
      {176400, 264600, 0.88 * std::cos(std::numbers::pi / 4), 1},
      {264600, 264600, 0, 1},
      {300000, 264600, 0, 1},
      {-5, 264600, 1, 0},
      {0, 0, 0, 1},
      {5, -1, 0, 1},
      // short crossfade: ramp is 0.4 of it
      {20, 100, 1 - 0.12 * 0.5, std::sin(std::numbers::pi / 4)},
      {70, 100, 0.88 * std::cos(0.5 * std::numbers::pi / 2), 1},
      // ramp truncates to 0 and becomes 1 frame
      {0, 2, 1, 0},
      {1, 2, 0.88, 1},
  };
  // The fade has two parts. During the ramp, which is 2 s or 0.4 of the total if that is shorter,
  // the incoming gain rises along a sine while the outgoing one falls in a straight line to 0.88.
  // After it the outgoing gain follows 0.88 times a cosine down to 0. For 70 of 100 the ramp is
  // 40, so the cosine is (70 - 40) / 60 = 0.5 through. A total of zero or less counts as a
  // finished fade.
  for (const Case& c : cases) {
    const CrossfadeGains g = fullEnergyCrossfadeGains(c.pos, c.total);
    EXPECT_NEAR(g.outgoing, c.out, 1e-12) << c.pos << "/" << c.total;
    EXPECT_NEAR(g.incoming, c.in, 1e-12) << c.pos << "/" << c.total;
  }
  const CrossfadeGains g = fullEnergyCrossfadeGains(176400, 264600);
  EXPECT_NEAR(g.outgoing, 0.6223, 5e-5);
}

TEST(MixerDsp, GainCursorFollowsTheLawsFrameByFrame) {
  struct Case {
    double total;
    bool equalPower;
  } cases[] = {{264600, false}, {529200, false}, {100, false}, {2, false}, {154350, true}, {2205, true}, {1, true}};
  for (const Case& c : cases) {
    // The cursor carries state from call to call, so each case starts with a new one and walks the
    // positions in order.
    CrossfadeGainCursor cursor;
    double worst = 0;
    // Runs two frames past the end, where the final gains must hold.
    for (double pos = 0; pos <= c.total + 2; ++pos) {
      const CrossfadeGains got = cursor.next(pos, c.total, c.equalPower);
      const CrossfadeGains want =
          c.equalPower ? equalPowerCrossfadeGains(pos, c.total) : fullEnergyCrossfadeGains(pos, c.total);
      // Tracking the largest error avoids an assertion for each of up to half a million frames.
      worst = std::max({worst, std::fabs(got.outgoing - want.outgoing), std::fabs(got.incoming - want.incoming)});
    }
    EXPECT_LT(worst, 1e-12) << c.total << (c.equalPower ? " equal power" : " full energy");
  }
  // Jumps (a new crossfade, a repeated position) start again from exact values.
  CrossfadeGainCursor cursor;
  for (double pos = 0; pos < 5000; ++pos) cursor.next(pos, 264600, false);
  const CrossfadeGains again = cursor.next(10, 264600, false);
  EXPECT_DOUBLE_EQ(again.incoming, fullEnergyCrossfadeGains(10, 264600).incoming);
  // Position 11 does follow 10, but the total and the law have changed. The cursor must therefore
  // compare those as well as the position to notice a new crossfade.
  const CrossfadeGains other = cursor.next(11, 1000, true);
  EXPECT_DOUBLE_EQ(other.outgoing, equalPowerCrossfadeGains(11, 1000).outgoing);
  // The constant is the linear envelope at -4 dB, the lower edge of the compressor's knee tested
  // further down.
  EXPECT_DOUBLE_EQ(kIntroKneeStartEnv, std::pow(10, -4 / 20.0));
}

TEST(MixerDsp, EqualPowerLaw) {
  struct Case {
    double pos, total, out, in;
  } cases[] = {{0, 100, 1, 0},   {-1, 100, 1, 0}, {50, 100, std::sqrt(0.5), std::sqrt(0.5)},
               {100, 100, 0, 1}, {5, 0, 0, 1},    {25, 100, std::cos(std::numbers::pi / 8), std::sin(std::numbers::pi / 8)}};
  // The gains are the cosine and sine of pos / total * pi / 2, so their squares add up to 1. A
  // quarter of the way in, the angle is pi / 8. Positions before the start count as the start.
  for (const Case& c : cases) {
    const CrossfadeGains g = equalPowerCrossfadeGains(c.pos, c.total);
    EXPECT_NEAR(g.outgoing, c.out, 1e-12) << c.pos;
    EXPECT_NEAR(g.incoming, c.in, 1e-12) << c.pos;
  }
}

TEST(MixerDsp, ModeNamesAndLabels) {
  struct Case {
    const char* in;
    const char* normalized;
  } cases[] = {{"Auto-Pause", "Auto-Pause"}, {"  1s Gap ", "1s Gap"},      {"Crossfade", "Crossfade"},
               {"Crossfade 8s", "Crossfade"}, {"Intro Loop 3.5s", "Intro Loop"}, {"crossfade", ""},
               {"auto-pause", ""},            {"", ""},                     {"Gap", ""}};
  // Outer spaces and a trailing length such as 8s are dropped, but case must match. An unknown
  // name gives an empty string, so callers can tell it from a real mode.
  for (const Case& c : cases) EXPECT_EQ(NormalizeTransitionMode(c.in), c.normalized) << c.in;

  EXPECT_EQ(FormatTransitionLabel("Crossfade", 8), "Crossfade 8s");
  // The seconds come from the argument, not from the name: the 4s is ignored and 0 selects the
  // default of 6.
  EXPECT_EQ(FormatTransitionLabel("Crossfade 4s", 0), "Crossfade 6s");
  EXPECT_EQ(FormatTransitionLabel("Crossfade", 30), "Crossfade 12s");
  EXPECT_EQ(FormatTransitionLabel("Crossfade", 1), "Crossfade 3s");
  EXPECT_EQ(FormatTransitionLabel("Intro Loop", 6), "Intro Loop");
  EXPECT_EQ(FormatTransitionLabel("1s Gap", 6), "1s Gap");
  // An unknown mode is labelled as Auto-Pause, whereas NormalizeTransitionMode returns an empty
  // string for it.
  EXPECT_EQ(FormatTransitionLabel("nonsense", 6), "Auto-Pause");

  // Zero and negative lengths mean the default of 6; positive ones are held between 3 and 12.
  EXPECT_EQ(clampCrossfadeSeconds(0), 6);
  EXPECT_EQ(clampCrossfadeSeconds(-3), 6);
  EXPECT_EQ(clampCrossfadeSeconds(2), 3);
  EXPECT_EQ(clampCrossfadeSeconds(13), 12);
  EXPECT_EQ(clampCrossfadeSeconds(7), 7);
}

TEST(MixerDsp, AnnouncementCompressorCurve) {
  struct Case {
    double env, gainDB;
  } cases[] = {
      {0.5, 0},                                            // -6 dB: below the knee
      {std::pow(10, -4 / 20.0), 0},                        // knee's lower edge
      {1.0, -(11.0 / 12) * 16 / 12},                       // 0 dB: inside the knee
      {std::pow(10, 6 / 20.0), (-1 + 7.0 / 12) - 6},       // 6 dB: above the knee, 12:1
      {std::pow(10, 2 / 20.0), (-1 + 3.0 / 12) - 2},       // knee's upper edge
  };
  // The threshold is -1 dB with a 12:1 ratio and a knee from -4 to 2 dB. Inside the knee the
  // reduction is 11/12 * (x + 4)^2 / 12, which is 1.22 dB at 0 dB. At 2 dB it gives 2.75 dB, the
  // same as the straight part, so the two pieces meet.
  for (const Case& c : cases) {
    introSoftLimiter lim;
    // Setting the envelope directly tests the gain curve without the timing of process.
    lim.env = c.env;
    EXPECT_NEAR(20 * std::log10(lim.gainForEnvelope()), c.gainDB, 1e-9) << c.env;
  }
  EXPECT_EQ(IntroBoostLinearGain(0), 1);
  EXPECT_NEAR(IntroBoostLinearGain(12), 3.981, 1e-3);
  EXPECT_NEAR(IntroBoostLinearGain(-6), 0.501, 1e-3);
  EXPECT_EQ(clampIntroBoostDB(20), 12);
  EXPECT_EQ(clampIntroBoostDB(-10), -6);
}

TEST(MixerDsp, LoudBoostedAnnouncementNeverPassesTheClipLevel) {
  introSoftLimiter lim;
  // 12 dB is a factor of about 3.98, so the sine peaks near 130400, far beyond the 16-bit range.
  const double boost = IntroBoostLinearGain(12);
  double maxOut = 0;
  for (int n = 0; n < 44100; ++n) {
    const double x = 32767 * std::sin(2 * std::numbers::pi * 300 * n / 44100.0) * boost;
    const auto [l, r] = lim.process(x, -x);
    maxOut = std::max({maxOut, std::fabs(l), std::fabs(r)});
  }
  // The ceiling is about 32390; the small addition covers floating-point rounding.
  EXPECT_LE(maxOut, 0.9885 * 32767 + 1e-9);
  EXPECT_GT(maxOut, 0.9 * 32767);  // it clips, it does not go quiet

  // A quiet voice passes untouched.
  introSoftLimiter quiet;
  // 3000 is about -21 dB of full scale, well below the knee, so the gain stays at 1. A separate
  // limiter is used because the first one has an envelope from the loud signal.
  for (int n = 0; n < 1000; ++n) {
    const auto [l, r] = quiet.process(3000, -3000);
    EXPECT_DOUBLE_EQ(l, 3000);
    EXPECT_DOUBLE_EQ(r, -3000);
  }
}

}  // namespace
}  // namespace vc::audio
