// The mixer per 60 ms output buffer (2,646 frames) in its busiest state: a 12 s full-energy
// crossfade running, the equaliser on, talk-over ducking, six pads and a boosted announcement clip,
// the pads playing long test tones or the program's seven built-in effects. Target: under 0.25 ms
// a buffer on one core.
//
// And the pad latency: from the trigger of a built-in effect, with music and the five other pads
// playing, to the first mixed frame that carries it. Target: under one 60 ms output buffer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "audio/output_manual.h"
#include "audio/player.h"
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
    for (int i = 0; i < 20; ++i) player->ReadMixedPCM(buf);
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
BENCHMARK(BM_PadTriggerToFirstMixedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
