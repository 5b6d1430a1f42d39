// Eight minutes of a dance floor through the mixer, buffer by buffer: four 320 kbps MP3s queued
// round and round in "Crossfade" (6 s), the equaliser on and talk-over ducking, pulled in 60 ms
// buffers the way the output thread pulls them, on a clock 60 times faster than the sound card's
// so that work the player does on its own threads still gets its share of time. Reports the mix
// time per buffer: mean, p99 and max. Target: max under 2 ms (no buffer waits on a file). The
// figures are wall time, since a buffer that waits on a lock is late as surely as one that
// decodes; max_cpu_us, the most CPU time this thread spent on one buffer, tells a machine busy
// with other programs apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/audio/audio_fixtures.h"
#include "audio/output_manual.h"
#include "audio/player.h"
#include "common/task_group.h"

namespace {

double threadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}

using namespace std::chrono_literals;
using vc::audio::testing::TempDir;

constexpr size_t kBufferFrames = 2646;               // 60 ms
constexpr int kTraceBuffers = 8000;                  // 480 s
constexpr auto kPullEvery = 1ms;                     // 60 ms of sound a millisecond
constexpr int kTracks = 4;
constexpr size_t kTrackFrames = 60 * 44100;
constexpr int kCrossfadeSeconds = 6;

struct Tracks {
  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  std::vector<std::string> paths;
  std::string why;
};

// Generated once per run, each from its own seed, encoded side by side.
const Tracks& tracks() {
  static Tracks t = [] {
    Tracks x;
    x.paths.resize(kTracks);
    std::vector<std::string> why(kTracks);
    {
      std::vector<std::jthread> encoders;
      for (int i = 0; i < kTracks; ++i) {
        encoders.emplace_back([&, i] {
          const auto frames = vc::audio::testing::musicLike(kTrackFrames, 44100, static_cast<uint32_t>(11 + i));
          auto mp3 = vc::audio::testing::makeMp3FromFrames(x.dir->file("track" + std::to_string(i) + ".mp3"), frames,
                                                           44100, {"-b", "320"}, &why[static_cast<size_t>(i)]);
          if (mp3) x.paths[static_cast<size_t>(i)] = *mp3;
        });
      }
    }
    for (int i = 0; i < kTracks; ++i) {
      if (x.paths[static_cast<size_t>(i)].empty()) {
        x.why = why[static_cast<size_t>(i)];
        x.paths.clear();
        break;
      }
    }
    return x;
  }();
  return t;
}

void BM_MixerTrace480sCrossfadeMp3(benchmark::State& state) {
  const Tracks& t = tracks();
  if (t.paths.empty()) {
    state.SkipWithError(("no MP3 tracks: " + t.why).c_str());
    return;
  }
  std::vector<double> micros;
  double maxCpu = 0;
  int crossfades = 0;
  for (auto _ : state) {
    vc::audio::ManualOutputFactory out;
    vc::TaskGroup tasks;
    vc::FifoWorker events;
    auto player = std::make_unique<vc::audio::Player>(out, tasks, events);
    std::atomic<int> started{0};
    std::atomic<int> next{1};
    player->SetNextTrackProvider([&] {
      const int i = next++ % kTracks;
      return vc::audio::NextTrack{t.paths[static_cast<size_t>(i)], "track" + std::to_string(i), i, true};
    });
    player->SetOnTrackEvent([&](const vc::audio::TrackEvent& ev) {
      if (ev.Kind == vc::audio::EventKind::CrossfadeStarted) ++started;
    });
    player->SetTransitionMode("Crossfade");
    player->SetCrossfadeSeconds(kCrossfadeSeconds);
    player->SetEQ(4, -3, 5);
    player->SetTalkOver(true);
    if (auto r = player->loadDeckA(t.paths[0], false); !r) {
      state.SkipWithError(("load: " + r.error().message()).c_str());
      return;
    }

    std::vector<uint8_t> buf(kBufferFrames * 4);
    micros.clear();
    micros.reserve(kTraceBuffers);
    double total = 0;
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < kTraceBuffers; ++i) {
      const double cpu0 = threadCpuMicros();
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(player->ReadMixedPCM(buf));
      benchmark::ClobberMemory();
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      maxCpu = std::max(maxCpu, threadCpuMicros() - cpu0);
      micros.push_back(us);
      total += us;
      due += kPullEvery;
      std::this_thread::sleep_until(due);
    }
    state.SetIterationTime(total / 1e6);
    const bool playing = player->Status().IsPlaying;
    player->Close();
    events.drain();
    tasks.join();
    events.close();
    crossfades = started.load();
    // 480 s of 60 s tracks with 6 s crossfades holds eight of them; one may wait for its deck.
    if (!playing || crossfades < 7) {
      state.SkipWithError(("the trace did not play through: " + std::to_string(crossfades) + " crossfades").c_str());
      return;
    }
  }
  std::vector<double> sorted = micros;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double us : sorted) sum += us;
  const size_t p99 = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(sorted.size()))) - 1;
  state.counters["mean_us"] = sum / static_cast<double>(sorted.size());
  state.counters["p99_us"] = sorted[p99];
  state.counters["max_us"] = sorted.back();
  state.counters["max_cpu_us"] = maxCpu;
  state.counters["crossfades"] = crossfades;
}
BENCHMARK(BM_MixerTrace480sCrossfadeMp3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
