// The mixer per 60 ms output buffer (2,646 frames) in its busiest state: a 12 s full-energy
// crossfade running, the equaliser on, talk-over ducking, six pads and a boosted announcement clip,
// the pads playing long test tones or the program's built-in effects. Beside it, a straight-line
// loop doing the same maths over plain arrays (no player, no lock, no decks) on the same pad clips,
// timed in alternation with the mixer in one run. Targets: the busiest buffer under 120 us on one
// core, and at most 1.5 times the straight-line loop with test tones, 1.3 times with the built-in
// effects (loud enough to drive the output limiter into its curve).
//
// And the pad latency: from the trigger of a built-in effect, with music and the five other pads
// playing, to the first mixed frame that carries it. Target: under one 60 ms output buffer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/announcement.h"
#include "audio/eq.h"
#include "audio/limiter.h"
#include "audio/meters.h"
#include "audio/output_manual.h"
#include "audio/player.h"
#include "audio/sfx.h"
#include "common/task_group.h"

namespace {

using vc::audio::Player;

constexpr size_t kBufferFrames = 2646;

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xff));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 44.1 kHz stereo WAV of a few tones, like music enough for the filters and the limiter.
std::vector<uint8_t> toneWav(double seconds, double amplitude, double baseHz) {
  const auto frames = static_cast<uint32_t>(seconds * 44100);
  std::vector<uint8_t> b;
  b.reserve(44 + frames * 4);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + frames * 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, 2);
  put32(b, 44100);
  put32(b, 44100 * 4);
  put16(b, 4);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    const double l = amplitude * (0.5 * std::sin(2 * std::numbers::pi * baseHz * t) +
                                  0.3 * std::sin(2 * std::numbers::pi * baseHz * 2.5 * t) +
                                  0.2 * std::sin(2 * std::numbers::pi * 3000 * t));
    const double r = amplitude * (0.5 * std::sin(2 * std::numbers::pi * baseHz * 1.5 * t) +
                                  0.5 * std::sin(2 * std::numbers::pi * 440 * t));
    put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(l))));
    put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(r))));
  }
  return b;
}

std::string writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The built-in effects as the build synthesised them.
const std::vector<std::string> kBuiltIns{
    "Vowcaster_champagne_kiss_clinks.wav", "Vowcaster_club_siren.wav", "Vowcaster_club_siren 2.wav",
    "Vowcaster_crowd_cheer_applause.wav", "Vowcaster_drumroll_crash.wav", "Vowcaster_laser_burst.wav",
    "Vowcaster_sub_bass_drop.wav"};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.empty()) throw std::runtime_error("missing " + path);
  return bytes;
}

enum class Pads { None, Tones, BuiltIn };

struct Scene {
  vc::audio::ManualOutputFactory out;
  vc::TaskGroup tasks;
  vc::FifoWorker events;
  std::string dir;
  std::unique_ptr<Player> player;
  std::string outgoing, incoming, clip;
  std::vector<uint8_t> buf = std::vector<uint8_t>(kBufferFrames * 4);

  Pads pads;

  explicit Scene(Pads p) : pads(p) {
    const bool busy = pads != Pads::None;
    char tmpl[] = "/tmp/vc-mixer-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    outgoing = writeFile(dir + "/outgoing.wav", toneWav(13, 9000, 110));
    incoming = writeFile(dir + "/incoming.wav", toneWav(40, 9000, 98));
    clip = writeFile(dir + "/announcement.wav", toneWav(40, 7000, 180));
    player = std::make_unique<Player>(out, tasks, events);
    player->SetNextTrackProvider([this] { return vc::audio::NextTrack{incoming, "incoming", 1, true}; });
    player->SetTransitionMode("Crossfade");
    player->SetCrossfadeSeconds(12);
    if (busy) {
      player->SetEQ(4, -3, 5);
      player->SetTalkOver(true);
      player->SetIntroBoostDB(6);
      for (int i = 0; i < 6; ++i) {
        if (pads == Pads::Tones) {
          (void)player->RegisterHouseSFX(padID(i), toneWav(40, 1500, 200 + 50 * i));
        } else if (auto r = player->RegisterHouseSFX(padID(i), readFile(std::string(VC_SFX_DIR) + "/" + kBuiltIns[i])); !r) {
          throw std::runtime_error(r.error().message());
        }
      }
    }
    start();
  }
  std::string padID(int i) const { return pads == Pads::BuiltIn ? kBuiltIns[static_cast<size_t>(i)] : "pad" + std::to_string(i); }
  void triggerPads() {
    for (int i = 0; i < 6; ++i) (void)player->triggerHouseSFX(i, padID(i), false);
  }
  ~Scene() {
    player->Close();
    events.drain();
    tasks.join();
    events.close();
    player.reset();
    std::filesystem::remove_all(dir);
  }

  // Loads the outgoing track and plays its first second: the 12 s crossfade is then running.
  void start() {
    (void)player->loadDeckA(outgoing, false);
    // The incoming track opens on a task and the decks refill on the reader: let them settle
    // between buffers, as real time would.
    for (int i = 0; i < 20; ++i) {
      player->ReadMixedPCM(buf);
      while (tasks.running() > 0 || player->DeckReadsPending()) std::this_thread::yield();
    }
    if (!player->Status().IsCrossfading) throw std::runtime_error("crossfade did not start");
    if (pads == Pads::None) return;
    triggerPads();
    (void)player->playIntroClip(clip, nullptr, false);
  }
};

Scene& sceneOf(Pads pads) {
  // One scene per kind for the whole run: the benchmark library calls each benchmark several times.
  static Scene tones(Pads::Tones), builtIn(Pads::BuiltIn), plain(Pads::None);
  return pads == Pads::Tones ? tones : pads == Pads::BuiltIn ? builtIn : plain;
}

void mixBuffers(benchmark::State& state, Pads pads) {
  Scene& scene = sceneOf(pads);
  scene.start();
  int n = 0;
  for (auto _ : state) {
    // A 12 s crossfade lasts 200 buffers; start a fresh one before it ends. The shortest built-in
    // effect lasts 54 buffers: fire them again before any ends.
    if (++n % 180 == 0) {
      state.PauseTiming();
      scene.start();
      state.ResumeTiming();
    } else if (pads == Pads::BuiltIn && n % 50 == 0) {
      state.PauseTiming();
      scene.triggerPads();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(scene.player->ReadMixedPCM(scene.buf));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBufferFrames));
}

void BM_Mixer60msCrossfadeEqTalkOverSixPadsAndClip(benchmark::State& state) { mixBuffers(state, Pads::Tones); }
void BM_Mixer60msCrossfadeEqTalkOverSixBuiltInPadsAndClip(benchmark::State& state) { mixBuffers(state, Pads::BuiltIn); }
void BM_Mixer60msCrossfadeOnly(benchmark::State& state) { mixBuffers(state, Pads::None); }

// The busiest buffer's maths in one straight loop over plain arrays, every state in locals: the
// same tones and pad clips as the scene, the full-energy crossfade law (turned by a phasor, as the
// mixer does), the three equaliser bands, talk-over, six pads, the boosted clip through its
// limiter, the volume slew, the soft limiter and the meters. What the mixer takes beyond this is its own overhead.
struct Reference {
  static std::vector<int16_t> samples(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> s((wav.size() - 44) / 2);
    std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
    return s;
  }
  std::vector<int16_t> outgoing = samples(toneWav(13, 9000, 110));
  std::vector<int16_t> incoming = samples(toneWav(40, 9000, 98));
  std::vector<int16_t> clip = samples(toneWav(40, 7000, 180));
  std::vector<std::vector<int16_t>> pads;
  size_t padFrames = 0;  // the shortest pad: all of them start again before it would end
  std::vector<uint8_t> buf = std::vector<uint8_t>(kBufferFrames * 4);

  // Crossfade: 12 s, its 2 s ramp, and where it is (restarted 1.2 s in, as the scene does).
  const double total = 12 * 44100.0, ramp = 2 * 44100.0;
  const double rampStep = std::numbers::pi / 2 / ramp, fallStep = std::numbers::pi / 2 / (total - ramp);
  double pos = 0, cosA = 1, sinA = 0;
  size_t padPos = 0;
  double eq[3][5];        // b0, b1, b2, a1, a2 of bass, mid, treble
  double z[3][4] = {};    // z1L, z2L, z1R, z2R
  double talk = 1, boostNow = 1, boostTarget = vc::audio::IntroBoostLinearGain(6), env = 0, master = 1;
  double bx1 = 0, bx2 = 0, by1 = 0, by2 = 0;
  vc::audio::BassFilterCoefficients bass = vc::audio::bassMeterCoefficients();
  double level = 0;  // keeps the meter sums alive

  explicit Reference(Pads kind) {
    for (int i = 0; i < 6; ++i) {
      if (kind == Pads::BuiltIn) {
        auto decoded = vc::audio::decodeSFXBytes(readFile(std::string(VC_SFX_DIR) + "/" + kBuiltIns[static_cast<size_t>(i)]), ".wav");
        if (!decoded) throw std::runtime_error(decoded.error().message());
        pads.push_back(std::move(*decoded));
      } else {
        pads.push_back(samples(toneWav(40, 1500, 200 + 50 * i)));
      }
      padFrames = padFrames == 0 ? pads.back().size() / 2 : std::min(padFrames, pads.back().size() / 2);
    }
    vc::audio::stereoBiquad f[3];
    f[0].setLowShelf(vc::audio::kEQLowShelfHz, 4);
    f[1].setPeaking(vc::audio::kEQPeakHz, vc::audio::kEQPeakQ, -3);
    f[2].setHighShelf(vc::audio::kEQHighShelfHz, 5);
    for (int k = 0; k < 3; ++k) {
      const double c[5] = {f[k].b0, f[k].b1, f[k].b2, f[k].a1, f[k].a2};
      std::copy(std::begin(c), std::end(c), eq[k]);
    }
    restart();
  }
  void restart() {
    pos = 20 * kBufferFrames;
    padPos = 0;
    const double angle = pos < ramp ? pos / ramp * std::numbers::pi / 2 : (pos - ramp) / (total - ramp) * std::numbers::pi / 2;
    cosA = std::cos(angle);
    sinA = std::sin(angle);
  }

  void mix() {
    if (pos + kBufferFrames >= total) restart();
    const size_t fa = static_cast<size_t>(pos) % (outgoing.size() / 2), fb = (static_cast<size_t>(pos) - 20 * kBufferFrames) % (incoming.size() / 2 - kBufferFrames);
    const int16_t* a = outgoing.data() + std::min(fa, outgoing.size() / 2 - kBufferFrames) * 2;
    const int16_t* b = incoming.data() + fb * 2;
    const int16_t* c = clip.data() + padPos * 2;
    const int16_t* p[6];
    for (int i = 0; i < 6; ++i) p[i] = pads[static_cast<size_t>(i)].data() + padPos * 2;
    uint8_t* out = buf.data();
    double sumSquares = 0, peak = 0, bassSquares = 0;
    double rs = std::sin(pos < ramp ? rampStep : fallStep), rc = std::cos(pos < ramp ? rampStep : fallStep);
    for (size_t i = 0; i < kBufferFrames; ++i) {
      double gOut, gIn;
      if (pos < ramp) {
        gOut = 1 - vc::audio::kFullEnergyDip * (pos / ramp);
        gIn = sinA;
      } else {
        gOut = vc::audio::kFullEnergyHold * cosA;
        gIn = 1;
      }
      pos += 1;
      if (pos == ramp) {  // the fall starts from its own angle 0
        cosA = 1;
        sinA = 0;
        rs = std::sin(fallStep);
        rc = std::cos(fallStep);
      } else {
        const double nc = cosA * rc - sinA * rs;
        sinA = sinA * rc + cosA * rs;
        cosA = nc;
      }
      double l = a[2 * i] * gOut + b[2 * i] * gIn;
      double r = a[2 * i + 1] * gOut + b[2 * i + 1] * gIn;
      if (l != 0 || r != 0) {
        for (int k = 0; k < 3; ++k) {
          const double* q = eq[k];
          double* s = z[k];
          const double yl = q[0] * l + s[0];
          s[0] = q[1] * l - q[3] * yl + s[1];
          s[1] = q[2] * l - q[4] * yl;
          const double yr = q[0] * r + s[2];
          s[2] = q[1] * r - q[3] * yr + s[3];
          s[3] = q[2] * r - q[4] * yr;
          l = yl;
          r = yr;
        }
      }
      talk = std::max(vc::audio::kTalkOverDuckedGain, talk - vc::audio::kTalkOverDuckStep);
      double fxL = 0, fxR = 0;
      for (int v = 0; v < 6; ++v) {
        fxL += p[v][2 * i];
        fxR += p[v][2 * i + 1];
      }
      boostNow += vc::audio::kIntroGainSmoothing * (boostTarget - boostNow);
      {
        constexpr double inv = 1.0 / 32767;
        const double cl = c[2 * i] * boostNow, cr = c[2 * i + 1] * boostNow;
        const double pk = std::max(std::fabs(cl), std::fabs(cr)) * inv;
        env += (pk > env ? vc::audio::kIntroLimiterAttack : vc::audio::kIntroLimiterRelease) * (pk - env);
        double g = 1;
        if (env > vc::audio::kIntroKneeStartEnv) {
          vc::audio::introSoftLimiter lim{env};
          g = lim.gainForEnvelope();
        }
        fxL += std::clamp(cl * inv * g, -vc::audio::kIntroClipLevel, vc::audio::kIntroClipLevel) * 32767;
        fxR += std::clamp(cr * inv * g, -vc::audio::kIntroClipLevel, vc::audio::kIntroClipLevel) * 32767;
      }
      l = l * talk + fxL;
      r = r * talk + fxR;
      const double diff = 1 - master;
      master = std::fabs(diff) <= vc::audio::kMasterGainMaxStep ? 1 : master + (diff > 0 ? vc::audio::kMasterGainMaxStep : -vc::audio::kMasterGainMaxStep);
      const int16_t ol = vc::audio::softLimitInt16(l * master), orr = vc::audio::softLimitInt16(r * master);
      const uint16_t ul = static_cast<uint16_t>(ol), ur = static_cast<uint16_t>(orr);
      out[i * 4 + 0] = static_cast<uint8_t>(ul & 0xff);
      out[i * 4 + 1] = static_cast<uint8_t>(ul >> 8);
      out[i * 4 + 2] = static_cast<uint8_t>(ur & 0xff);
      out[i * 4 + 3] = static_cast<uint8_t>(ur >> 8);
      constexpr double inv = 1.0 / vc::audio::kFullScale;
      const double lf = ol * inv, rf = orr * inv;
      sumSquares += (lf * lf + rf * rf) / 2;
      peak = std::max(peak, std::max(std::fabs(lf), std::fabs(rf)));
      const double m = (lf + rf) / 2;
      const double y = bass.b0 * m + bass.b2 * bx2 - bass.a1 * by1 - bass.a2 * by2;
      bx2 = bx1;
      bx1 = m;
      by2 = by1;
      by1 = y;
      bassSquares += y * y;
    }
    padPos += kBufferFrames;
    if (padPos + kBufferFrames > padFrames) padPos = 0;
    level = sumSquares + peak + bassSquares;
  }
};

void BM_Mixer60msReferenceLoop(benchmark::State& state) {
  static Reference ref(Pads::Tones);
  for (auto _ : state) {
    ref.mix();
    benchmark::DoNotOptimize(ref.buf.data());
    benchmark::DoNotOptimize(ref.level);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBufferFrames));
}

// This thread's CPU time: on a shared machine, time taken by other programs falls on neither side.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The busiest buffer and the straight-line loop in alternation, so machine load hits both alike.
void busiestVsReference(benchmark::State& state, Pads pads, double ratioTarget) {
  static Reference tonesRef(Pads::Tones), builtInRef(Pads::BuiltIn);
  Reference& ref = pads == Pads::BuiltIn ? builtInRef : tonesRef;
  Scene& scene = sceneOf(pads);
  scene.start();
  double mixerSec = 0, refSec = 0;
  int64_t n = 0;
  for (auto _ : state) {
    if ((n + 1) % 180 == 0) {
      state.PauseTiming();
      scene.start();
      state.ResumeTiming();
    } else if (pads == Pads::BuiltIn && (n + 1) % 50 == 0) {
      state.PauseTiming();
      scene.triggerPads();
      state.ResumeTiming();
    }
    const double t0 = threadCpuSeconds();
    benchmark::DoNotOptimize(scene.player->ReadMixedPCM(scene.buf));
    benchmark::ClobberMemory();
    const double t1 = threadCpuSeconds();
    ref.mix();
    benchmark::DoNotOptimize(ref.buf.data());
    benchmark::DoNotOptimize(ref.level);
    benchmark::ClobberMemory();
    const double t2 = threadCpuSeconds();
    mixerSec += t1 - t0;
    refSec += t2 - t1;
    ++n;
  }
  state.counters["busiest_us"] = n ? mixerSec / static_cast<double>(n) * 1e6 : 0;
  state.counters["reference_us"] = n ? refSec / static_cast<double>(n) * 1e6 : 0;
  state.counters["ratio"] = refSec > 0 ? mixerSec / refSec : 0;
  char label[64];
  std::snprintf(label, sizeof label, "target: busiest < 120 us, ratio <= %.1f", ratioTarget);
  state.SetLabel(label);
}

void BM_Mixer60msBusiestVsReference(benchmark::State& state) { busiestVsReference(state, Pads::Tones, 1.5); }
void BM_Mixer60msBusiestBuiltInPadsVsReference(benchmark::State& state) { busiestVsReference(state, Pads::BuiltIn, 1.3); }

// Frames from a trigger to the first mixed frame that differs from the same mix without it: two
// identical scenes are pulled in step, the pad fired in one of them only.
int64_t framesToFirstPadFrame() {
  Scene with(Pads::BuiltIn), without(Pads::BuiltIn);
  // Pad 1 falls silent in both (its 25 ms ramp ends inside one buffer); the other five play on.
  for (Scene* s : {&with, &without}) {
    s->player->StopSFXSlot(0);
    s->player->ReadMixedPCM(s->buf);
  }
  (void)with.player->triggerHouseSFX(0, "Vowcaster_laser_burst.wav", false);
  for (int64_t buffers = 0; buffers < 10; ++buffers) {
    with.player->ReadMixedPCM(with.buf);
    without.player->ReadMixedPCM(without.buf);
    for (size_t f = 0; f < kBufferFrames; ++f)
      if (std::memcmp(&with.buf[f * 4], &without.buf[f * 4], 4) != 0) return buffers * static_cast<int64_t>(kBufferFrames) + static_cast<int64_t>(f);
  }
  return -1;
}

// The trigger itself and the mix of the first 64 frames after it (the pull that carries the pad),
// with the crossfade, the equaliser, talk-over, five other pads and the announcement running.
void BM_PadTriggerToFirstMixedFrame(benchmark::State& state) {
  static const int64_t frames = framesToFirstPadFrame();
  if (frames < 0) {
    state.SkipWithError("the pad never reached the mix");
    return;
  }
  Scene& scene = sceneOf(Pads::BuiltIn);
  scene.start();
  std::vector<uint8_t> first(64 * 4);
  int n = 0;
  for (auto _ : state) {
    if (++n % 150 == 0) {
      state.PauseTiming();
      scene.start();
      state.ResumeTiming();
    }
    (void)scene.player->triggerHouseSFX(0, "Vowcaster_laser_burst.wav", false);
    benchmark::DoNotOptimize(scene.player->ReadMixedPCM(first));
    benchmark::ClobberMemory();
  }
  state.counters["latency_frames"] = static_cast<double>(frames);
  state.counters["latency_ms"] = static_cast<double>(frames) * 1000.0 / 44100.0;
}

BENCHMARK(BM_Mixer60msCrossfadeEqTalkOverSixPadsAndClip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixer60msCrossfadeEqTalkOverSixBuiltInPadsAndClip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixer60msCrossfadeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixer60msReferenceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixer60msBusiestVsReference)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Mixer60msBusiestBuiltInPadsVsReference)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PadTriggerToFirstMixedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
