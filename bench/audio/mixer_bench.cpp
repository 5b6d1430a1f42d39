// The mixer per 60 ms output buffer (2,646 frames) in its busiest state: a 12 s full-energy
// crossfade running, the equaliser on, talk-over ducking, six pads and a boosted announcement clip.
// Target: under 0.25 ms a buffer on one core.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

struct Scene {
  vc::audio::ManualOutputFactory out;
  vc::TaskGroup tasks;
  vc::FifoWorker events;
  std::string dir;
  std::unique_ptr<Player> player;
  std::string outgoing, incoming, clip;
  std::vector<uint8_t> buf = std::vector<uint8_t>(kBufferFrames * 4);

  explicit Scene(bool busy) {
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
      for (int i = 0; i < 6; ++i)
        (void)player->RegisterHouseSFX("pad" + std::to_string(i), toneWav(40, 1500, 200 + 50 * i));
    }
    start(busy);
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
  void start(bool busy) {
    (void)player->loadDeckA(outgoing, false);
    for (int i = 0; i < 20; ++i) player->ReadMixedPCM(buf);
    if (!player->Status().IsCrossfading) throw std::runtime_error("crossfade did not start");
    if (!busy) return;
    for (int i = 0; i < 6; ++i) (void)player->triggerHouseSFX(i, "pad" + std::to_string(i), false);
    (void)player->playIntroClip(clip, nullptr, false);
  }
};

void mixBuffers(benchmark::State& state, bool busy) {
  // One scene per kind for the whole run: the benchmark library calls this several times.
  static Scene busyScene(true), plainScene(false);
  Scene& scene = busy ? busyScene : plainScene;
  scene.start(busy);
  int n = 0;
  for (auto _ : state) {
    // A 12 s crossfade lasts 200 buffers; start a fresh one before it ends.
    if (++n % 180 == 0) {
      state.PauseTiming();
      scene.start(busy);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(scene.player->ReadMixedPCM(scene.buf));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBufferFrames));
}

void BM_Mixer60msCrossfadeEqTalkOverSixPadsAndClip(benchmark::State& state) { mixBuffers(state, true); }
void BM_Mixer60msCrossfadeOnly(benchmark::State& state) { mixBuffers(state, false); }

BENCHMARK(BM_Mixer60msCrossfadeEqTalkOverSixPadsAndClip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixer60msCrossfadeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
