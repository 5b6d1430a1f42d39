// Synthesises the seven built-in sound effects at build time: 16-bit stereo 44.1 kHz WAV files of
// exact frame counts, each from its own seeded generator so every build writes the same bytes.
//
//   vc_sfx_synth <folder>
//
// The sounds are made from scratch here (noise, oscillators, filters, a small room): no recorded
// sample goes into them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr double kTwoPi = 2 * std::numbers::pi;

// splitmix64: small, seedable, the same sequence everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double noise() { return 2 * uniform() - 1; }

 private:
  uint64_t s_;
};

// RBJ biquad, direct form I.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  enum class Kind { Low, High, Band };
  static Biquad make(Kind k, double hz, double q) {
    const double w = kTwoPi * hz / kRate, c = std::cos(w), al = std::sin(w) / (2 * q);
    Biquad f;
    double a0 = 1 + al;
    switch (k) {
      case Kind::Low: f.b0 = (1 - c) / 2, f.b1 = 1 - c, f.b2 = (1 - c) / 2; break;
      case Kind::High: f.b0 = (1 + c) / 2, f.b1 = -(1 + c), f.b2 = (1 + c) / 2; break;
      case Kind::Band: f.b0 = al, f.b1 = 0, f.b2 = -al; break;
    }
    f.a1 = -2 * c;
    f.a2 = 1 - al;
    f.b0 /= a0, f.b1 /= a0, f.b2 /= a0, f.a1 /= a0, f.a2 /= a0;
    return f;
  }
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};
Biquad lowpass(double hz, double q = 0.707) { return Biquad::make(Biquad::Kind::Low, hz, q); }
Biquad highpass(double hz, double q = 0.707) { return Biquad::make(Biquad::Kind::High, hz, q); }
Biquad bandpass(double hz, double q) { return Biquad::make(Biquad::Kind::Band, hz, q); }

struct Stereo {
  std::vector<double> l, r;
  explicit Stereo(size_t frames) : l(frames), r(frames) {}
  size_t frames() const { return l.size(); }
  // Adds a mono value panned with constant power (pan -1 left .. +1 right).
  void add(size_t i, double v, double pan) {
    if (i >= l.size()) return;
    const double a = (pan + 1) * std::numbers::pi / 4;
    l[i] += v * std::cos(a);
    r[i] += v * std::sin(a);
  }
};

size_t at(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kRate); }

// A small Schroeder room: four combs and two all-passes per side, the sides detuned.
void addRoom(Stereo& s, double wet, double decay, double damp = 0.35) {
  auto side = [&](const std::vector<double>& in, int spread) {
    std::vector<double> out(in.size());
    const std::array<int, 4> combs{1116, 1188, 1277, 1356};
    for (int len0 : combs) {
      const size_t len = static_cast<size_t>(len0 + spread);
      std::vector<double> buf(len);
      double lp = 0;
      size_t p = 0;
      for (size_t i = 0; i < in.size(); ++i) {
        const double y = buf[p];
        lp = y * (1 - damp) + lp * damp;
        buf[p] = in[i] * 0.25 + lp * decay;
        out[i] += y;
        p = (p + 1) % len;
      }
    }
    for (int len0 : {556, 441}) {
      const size_t len = static_cast<size_t>(len0 + spread);
      std::vector<double> buf(len);
      size_t p = 0;
      for (double& v : out) {
        const double b = buf[p];
        buf[p] = v + b * 0.5;
        v = b - v * 0.5;
        p = (p + 1) % len;
      }
    }
    return out;
  };
  const auto wl = side(s.l, 0), wr = side(s.r, 23);
  for (size_t i = 0; i < s.frames(); ++i) s.l[i] += wet * wl[i], s.r[i] += wet * wr[i];
}

// A feedback echo; with cross the repeats bounce between the sides.
void addEcho(Stereo& s, double seconds, double feedback, double mix, bool cross, double toneHz = 3500) {
  const size_t d = at(seconds);
  std::vector<double> bl(d), br(d);
  Biquad fl = lowpass(toneHz), fr = lowpass(toneHz);
  size_t p = 0;
  for (size_t i = 0; i < s.frames(); ++i) {
    const double el = bl[p], er = br[p];
    const double inl = s.l[i] + feedback * (cross ? er : el);
    const double inr = s.r[i] + feedback * (cross ? el : er);
    bl[p] = fl(inl);
    br[p] = fr(inr);
    s.l[i] += mix * el;
    s.r[i] += mix * er;
    p = (p + 1) % d;
  }
}

// Attack-decay envelope: linear rise over attack seconds, then exponential decay of time constant tau.
double adEnv(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// A glass struck: an inharmonic set of partials ringing down, with a tiny click on impact.
void clink(Stereo& s, Rng& rng, double start, double f0, double gain, double pan) {
  static constexpr std::array<double, 5> ratio{1.0, 2.32, 4.25, 6.63, 9.38};
  static constexpr std::array<double, 5> amp{1.0, 0.55, 0.35, 0.18, 0.08};
  static constexpr std::array<double, 5> tau{0.95, 0.55, 0.28, 0.14, 0.07};
  const size_t i0 = at(start), n = at(2.6);
  const double ring = rng.range(0.7, 1.15);
  for (size_t k = 0; k < ratio.size(); ++k) {
    const double f = f0 * ratio[k] * rng.range(0.995, 1.005);
    if (f > 18000) continue;
    const double beat = rng.range(0.8, 2.5);  // two close modes of the same partial shimmer
    const double phase = rng.range(0, kTwoPi);
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double e = adEnv(t, 0.0008, tau[k] * ring);
      if (t > 0.01 && e < 1e-4) break;
      const double v = amp[k] * e * std::sin(kTwoPi * f * t + phase) * (0.85 + 0.15 * std::cos(kTwoPi * beat * t));
      s.add(i0 + i, gain * v, pan);
    }
  }
  Biquad hp = highpass(5000);
  for (size_t i = 0; i < at(0.004); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s.add(i0 + i, gain * 0.25 * hp(rng.noise()) * std::exp(-t / 0.0008), pan);
  }
}

Stereo champagneKissClinks(size_t frames) {
  Rng rng(0x51ACE001);
  Stereo s(frames);
  // The toast: two glasses meet, then the tables join in and it thins out.
  struct Hit { double t, f, g, pan; };
  std::vector<Hit> hits{{0.0, 2650, 0.9, -0.2}, {0.07, 3120, 0.8, 0.25}};
  double t = 0.45;
  while (t < 4.9) {
    const double f = rng.range(2100, 3900), pan = rng.range(-0.8, 0.8), g = rng.range(0.35, 0.75);
    hits.push_back({t, f, g, pan});
    if (rng.uniform() < 0.6) hits.push_back({t + rng.range(0.05, 0.11), f * rng.range(1.08, 1.25), g * 0.85, -pan});
    const double density = t < 2.5 ? 0.22 : 0.38;  // busiest in the middle of the toast
    t += rng.range(0.6, 1.4) * density;
  }
  hits.push_back({5.05, 2780, 0.95, -0.1});
  hits.push_back({5.13, 3310, 0.85, 0.15});
  for (const Hit& h : hits) clink(s, rng, h.t, h.f, h.g, h.pan);
  addRoom(s, 0.22, 0.78, 0.25);
  return s;
}

// A square-ish wave: a sine pushed into saturation.
double squareish(double phase, double drive) { return std::tanh(drive * std::sin(phase)) / std::tanh(drive); }

Stereo clubSiren(size_t frames) {
  Rng rng(0x51ACE002);
  Stereo s(frames);
  // The dub siren: a rising "wup" repeated, into a tape-like echo that keeps ringing after it stops.
  const double stop = 3.05;
  double ph = 0, ph2 = 0;
  Biquad tone = lowpass(4200);
  for (size_t i = 0; i < at(stop + 0.05); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double rate = t < 0.9 ? 2.2 : 4.4;  // slow wails first, then the fast rolls
    const double saw = std::fmod(t * rate, 1.0);
    const double f = 440 * std::pow(2.0, 1.35 * saw + 0.04 * std::sin(kTwoPi * 6 * t));
    ph += kTwoPi * f / kRate;
    ph2 += kTwoPi * f * 1.006 / kRate;
    double env = std::min(1.0, t / 0.02);
    if (t > stop) env *= std::max(0.0, 1 - (t - stop) / 0.05);
    const double v = tone(0.5 * squareish(ph, 2.5) + 0.3 * squareish(ph2, 2.5)) * env * 0.6;
    s.add(i, v, -0.15);
    s.add(i, v, 0.15);
  }
  (void)rng;
  addEcho(s, 0.273, 0.55, 0.75, true, 2600);
  addRoom(s, 0.12, 0.7);
  return s;
}

Stereo clubSiren2(size_t frames) {
  Rng rng(0x51ACE003);
  Stereo s(frames);
  // The wail: a siren sweeping up and down ("wee-ooo"), two horns slightly apart, a flutter on top.
  double ph1 = 0, ph2 = 0;
  const double end = 3.9;
  for (size_t i = 0; i < at(end); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double cycle = 0.5 - 0.5 * std::cos(kTwoPi * t / 1.3);
    const double f = 620 + 720 * cycle;
    const double flutter = 1 + 0.012 * std::sin(kTwoPi * 7.5 * t);
    ph1 += kTwoPi * f * flutter / kRate;
    ph2 += kTwoPi * f * 1.498 * flutter / kRate;  // a fifth above, like a two-note horn
    double env = std::min(1.0, t / 0.08);
    if (t > end - 0.6) env *= std::max(0.0, (end - t) / 0.6);
    const double v = (0.55 * squareish(ph1, 3.0) + 0.28 * squareish(ph2, 3.0)) * env * 0.55;
    const double pan = 0.5 * std::sin(kTwoPi * t / 2.1);  // sweeping past
    s.add(i, v, pan);
  }
  (void)rng;
  addEcho(s, 0.19, 0.3, 0.35, true, 5000);
  addRoom(s, 0.25, 0.8);
  return s;
}

// One clap: a burst of band-passed noise.
void clap(Stereo& s, Rng& rng, double start, double gain, double pan) {
  Biquad bp = bandpass(rng.range(900, 2600), rng.range(0.9, 1.8));
  Biquad hp = highpass(400);
  const double tau = rng.range(0.006, 0.014);
  const size_t i0 = at(start);
  // A real clap is a few reflections between the palms, milliseconds apart.
  const double gap = rng.range(0.004, 0.009);
  for (size_t i = 0; i < at(0.09); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double e = adEnv(t, 0.0004, tau) + 0.5 * adEnv(t - gap, 0.0004, tau);
    s.add(i0 + i, gain * e * hp(bp(rng.noise())) * 2.5, pan);
  }
}

// One voice of the crowd: a rising "woo" shaped by two vowel formants.
void cheerVoice(Stereo& s, Rng& rng, double start, double length, double gain, double pan) {
  const double base = rng.range(220, 520);
  const bool oo = rng.uniform() < 0.5;
  const double f1 = oo ? 380 : 760, f2 = oo ? 900 : 1250;
  Biquad form1 = bandpass(f1 * rng.range(0.9, 1.1), 4), form2 = bandpass(f2 * rng.range(0.9, 1.1), 5);
  Biquad breath = bandpass(2500, 0.8);
  const double vibRate = rng.range(4.5, 6.5);
  double ph = 0;
  const size_t i0 = at(start);
  for (size_t i = 0; i < at(length); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double glide = 1 + 0.45 * (1 - std::exp(-t / 0.22)) - 0.25 * std::max(0.0, t - length + 0.5);
    const double f = base * glide * (1 + 0.025 * std::sin(kTwoPi * vibRate * t));
    ph += kTwoPi * f / kRate;
    // Band-limited pulse-like source: the first harmonics of a sawtooth.
    double src = 0;
    for (int h = 1; h <= 12 && h * f < 6000; ++h) src += std::sin(h * ph) / h;
    double env = std::min(1.0, t / 0.12) * std::min(1.0, (length - t) / 0.35);
    env = std::max(env, 0.0);
    const double v = (form1(src) * 1.0 + form2(src) * 0.6 + 0.15 * breath(rng.noise())) * env;
    s.add(i0 + i, gain * v, pan);
  }
}

Stereo crowdCheerApplause(size_t frames) {
  Rng rng(0x51ACE004);
  Stereo s(frames);
  const double len = static_cast<double>(frames) / kRate;
  auto swell = [&](double t) {
    const double in = 0.25 + 0.75 * std::min(1.0, t / 0.35);
    const double out = t > len - 1.9 ? std::max(0.0, (len - t) / 1.9) : 1.0;
    return in * out;
  };
  // Applause: many hands, at first a few, then a dense rain of claps.
  for (double t = 0.0; t < len - 0.1;) {
    const double w = swell(t);
    clap(s, rng, t, 0.55 * w * rng.range(0.4, 1.0), rng.range(-0.9, 0.9));
    const double rate = 35 + 65 * std::min(1.0, t / 0.5);  // claps a second
    t += -std::log(1 - rng.uniform() * 0.999) / rate;
  }
  // Cheers and whoops rising out of the crowd.
  for (int v = 0; v < 16; ++v) {
    const double start = rng.range(0.05, 2.2);
    const double length = rng.range(1.0, std::min(3.2, len - start - 0.3));
    cheerVoice(s, rng, start, length, 0.08 * swell(start + 0.3), rng.range(-0.8, 0.8));
  }
  // The room's murmur under it all.
  Biquad bl = bandpass(900, 0.6), br = bandpass(1100, 0.6);
  for (size_t i = 0; i < frames; ++i) {
    const double w = swell(static_cast<double>(i) / kRate) * 0.05;
    s.l[i] += w * bl(rng.noise());
    s.r[i] += w * br(rng.noise());
  }
  addRoom(s, 0.3, 0.82);
  return s;
}

void snare(Stereo& s, Rng& rng, double start, double gain, double pan, double tau) {
  Biquad hp = highpass(1800), bp = bandpass(5200, 0.8);
  const size_t i0 = at(start);
  double ph = 0;
  for (size_t i = 0; i < at(tau * 7); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 190 * (1 + 0.5 * std::exp(-t / 0.006));
    ph += kTwoPi * f / kRate;
    const double body = (std::sin(ph) + 0.4 * std::sin(1.74 * ph)) * adEnv(t, 0.0005, tau * 0.5);
    const double n = rng.noise();
    const double wires = (0.7 * hp(n) + 0.6 * bp(n)) * adEnv(t, 0.0005, tau);
    s.add(i0 + i, gain * (0.55 * body + wires), pan);
  }
}

Stereo drumrollCrash(size_t frames) {
  Rng rng(0x51ACE005);
  Stereo s(frames);
  // The roll speeds up and swells for 3.6 s, then lands on a kick, a snare and a crash cymbal.
  const double hitAt = 3.62;
  double t = 0.0;
  bool right = false;
  while (t < hitAt - 0.03) {
    const double p = t / hitAt;
    const double gain = (0.4 + 0.45 * p * p) * (right ? 0.85 : 1.0) * rng.range(0.9, 1.1);
    snare(s, rng, t, gain, right ? 0.12 : -0.12, 0.05);
    right = !right;
    t += 1.0 / (11 + 13 * p) + rng.range(-0.003, 0.003);
  }
  snare(s, rng, hitAt, 1.0, 0, 0.11);
  // Kick: a sine falling fast in pitch.
  double ph = 0;
  for (size_t i = 0; i < at(0.6); ++i) {
    const double tt = static_cast<double>(i) / kRate;
    ph += kTwoPi * (50 + 110 * std::exp(-tt / 0.035)) / kRate;
    s.add(at(hitAt) + i, 1.1 * std::sin(ph) * adEnv(tt, 0.001, 0.16), 0);
  }
  // Crash: bright noise and a cluster of detuned metallic square waves, long and wide.
  static constexpr std::array<double, 6> metal{587, 845, 1011, 1437, 1780, 2397};
  std::array<double, 6> mph{};
  Biquad hl = highpass(4500), hr = highpass(4500), ml = highpass(3000), mr = highpass(3000);
  Biquad sl = highpass(9000), sr = highpass(9000);
  const size_t c0 = at(hitAt);
  for (size_t i = c0; i < frames; ++i) {
    const double tt = static_cast<double>(i - c0) / kRate;
    double m = 0;
    for (size_t k = 0; k < metal.size(); ++k) {
      mph[k] += kTwoPi * metal[k] / kRate;
      m += std::sin(mph[k]) > 0 ? 1 : -1;
    }
    const double body = adEnv(tt, 0.002, 0.55), shimmer = adEnv(tt, 0.004, 1.1);
    const double nl = rng.noise(), nr = rng.noise();
    s.l[i] += 0.55 * body * hl(nl) + 0.35 * shimmer * sl(nl) + 0.06 * body * ml(m);
    s.r[i] += 0.55 * body * hr(nr) + 0.35 * shimmer * sr(nr) + 0.06 * body * mr(m);
  }
  addRoom(s, 0.28, 0.8);
  return s;
}

// One laser shot: a tone diving from high to low in pitch.
void pew(Stereo& s, double start, double fHigh, double fLow, double dur, double gain, double pan) {
  double ph = 0;
  const size_t i0 = at(start);
  for (size_t i = 0; i < at(dur); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = fLow + (fHigh - fLow) * std::exp(-t / (dur * 0.28));
    ph += kTwoPi * f / kRate;
    const double env = std::min(1.0, t / 0.002) * std::pow(1 - t / dur, 1.5);
    const double v = 0.7 * std::sin(ph) + 0.3 * squareish(ph * 2, 1.5);
    s.add(i0 + i, gain * env * v, pan);
  }
}

Stereo laserBurst(size_t frames) {
  Rng rng(0x51ACE006);
  Stereo s(frames);
  // Three shots, a rapid volley, then one long zap, bouncing between the sides.
  double t = 0.0;
  for (int k = 0; k < 3; ++k, t += 0.16) pew(s, t, 3600, 240, 0.15, 0.75, k % 2 ? 0.6 : -0.6);
  t += 0.22;
  for (int k = 0; k < 6; ++k, t += 0.085)
    pew(s, t, rng.range(3000, 4200), rng.range(180, 320), 0.09, 0.6, rng.range(-0.9, 0.9));
  t += 0.15;
  pew(s, t, 5200, 90, 0.65, 0.9, 0);
  addEcho(s, 0.18, 0.42, 0.5, true, 4500);
  addRoom(s, 0.15, 0.72);
  return s;
}

Stereo subBassDrop(size_t frames) {
  Rng rng(0x51ACE007);
  Stereo s(frames);
  // A rising noise riser, then the drop: a sine boom falling from 160 Hz to the sub-bass, driven a
  // little so its harmonics carry on small speakers.
  const double dropAt = 0.55;
  Biquad bl = bandpass(1000, 1.2), br = bandpass(1000, 1.2);
  for (size_t i = 0; i < at(dropAt); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 400 * std::pow(20.0, t / dropAt);
    if (i % 64 == 0) {
      Biquad nbl = bandpass(f, 1.2), nbr = bandpass(f * 1.05, 1.2);
      // Keep the filter state, change only its coefficients, so the sweep does not click.
      nbl.x1 = bl.x1, nbl.x2 = bl.x2, nbl.y1 = bl.y1, nbl.y2 = bl.y2;
      nbr.x1 = br.x1, nbr.x2 = br.x2, nbr.y1 = br.y1, nbr.y2 = br.y2;
      bl = nbl, br = nbr;
    }
    const double g = 0.4 + 0.6 * std::pow(t / dropAt, 2);
    s.l[i] += g * bl(rng.noise());
    s.r[i] += g * br(rng.noise());
  }
  double ph = 0;
  const size_t d0 = at(dropAt);
  const double len = static_cast<double>(frames - d0) / kRate;
  for (size_t i = d0; i < frames; ++i) {
    const double t = static_cast<double>(i - d0) / kRate;
    const double f = 32 + 128 * std::exp(-t / 0.45);
    ph += kTwoPi * f / kRate;
    const double env = std::min(1.0, t / 0.003) * (0.35 + 0.65 * std::exp(-t / 1.1)) * std::max(0.0, 1 - t / len);
    const double v = std::tanh(2.2 * std::sin(ph)) * env;
    const double click = t < 0.01 ? std::exp(-t / 0.002) * rng.noise() * 0.4 : 0;
    s.l[i] += 0.9 * v + click;
    s.r[i] += 0.9 * v + click;
  }
  return s;
}

// Drive into a look-ahead peak limiter (ceiling -1 dBFS), so short peaks such as a glass's strike
// or a clap do not hold the whole effect down, then a short fade at both ends; 16-bit.
std::vector<int16_t> finish(const Stereo& s, double driveDB) {
  const size_t n = s.frames(), look = at(0.003), fadeIn = at(0.002), fadeOut = at(0.03);
  double peak = 1e-9;
  for (size_t i = 0; i < n; ++i) peak = std::max({peak, std::abs(s.l[i]), std::abs(s.r[i])});
  const double ceiling = 0.891, drive = ceiling / peak * std::pow(10.0, driveDB / 20);
  // Gain each frame needs to keep itself under the ceiling, then the smallest over the look-ahead
  // window, released slowly (80 ms) and reached within the window.
  std::vector<double> need(n);
  for (size_t i = 0; i < n; ++i) need[i] = std::min(1.0, ceiling / (drive * std::max({std::abs(s.l[i]), std::abs(s.r[i]), 1e-9})));
  std::vector<double> gain(n);
  const double release = 1 - std::exp(-1 / (0.08 * kRate)), attack = 1 - std::exp(-1 / (0.0008 * kRate));
  double g = 1;
  for (size_t i = 0; i < n; ++i) {
    double want = 1;
    for (size_t k = i; k < std::min(n, i + look); ++k) want = std::min(want, need[k]);
    g += (want < g ? attack : release) * (want - g);
    gain[i] = std::min(g, need[i]);
  }
  std::vector<int16_t> out(n * 2);
  for (size_t i = 0; i < n; ++i) {
    double f = drive * gain[i];
    if (i < fadeIn) f *= static_cast<double>(i) / fadeIn;
    if (i + fadeOut > n) f *= static_cast<double>(n - i) / fadeOut;
    out[2 * i] = static_cast<int16_t>(std::lround(std::clamp(s.l[i] * f, -ceiling, ceiling) * 32767));
    out[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(s.r[i] * f, -ceiling, ceiling) * 32767));
  }
  return out;
}

bool writeWav(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> b;
  auto u16 = [&](uint16_t v) { b.push_back(v & 0xff), b.push_back(v >> 8); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); };
  tag("RIFF"), u32(36 + dataBytes), tag("WAVE"), tag("fmt "), u32(16), u16(1), u16(2);
  u32(44100), u32(44100 * 4), u16(4), u16(16), tag("data"), u32(dataBytes);
  for (int16_t v : samples) u16(static_cast<uint16_t>(v));
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(f);
}

struct Effect {
  const char* file;
  size_t frames;  // exact lengths: 6.25 s, 4.35 s, 4.3 s, 5.8 s, 5.97 s, 3.3 s, 3.25 s at 44.1 kHz
  Stereo (*make)(size_t);
  double driveDB;  // how hard the limiter is pushed: percussive effects need more to carry
};

constexpr Effect kEffects[] = {
    {"Vowcaster_champagne_kiss_clinks.wav", 275625, champagneKissClinks, 6},
    {"Vowcaster_club_siren.wav", 191835, clubSiren, 3},
    {"Vowcaster_club_siren 2.wav", 189630, clubSiren2, 3},
    {"Vowcaster_crowd_cheer_applause.wav", 255780, crowdCheerApplause, 9},
    {"Vowcaster_drumroll_crash.wav", 263277, drumrollCrash, 9},
    {"Vowcaster_laser_burst.wav", 145530, laserBurst, 4},
    {"Vowcaster_sub_bass_drop.wav", 143325, subBassDrop, 3},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const Effect& e : kEffects) {
    if (!writeWav(dir / e.file, finish(e.make(e.frames), e.driveDB))) {
      std::fprintf(stderr, "cannot write %s\n", (dir / e.file).c_str());
      return 1;
    }
  }
  return 0;
}
