// From MCIntroPlay to the announcement clip's first audible frame at the output while music plays:
// the real core and player on a manual output, the output pulled in 5 ms periods as the device
// thread would. A cached clip (played before) and a first play (decoded on the call) are measured.
// Target: under 100 ms for a cached clip. The device's 60 ms stream buffer comes on top of what is
// measured here, at most once.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/player_adapter.h"
#include "audio/output_manual.h"
#include "audio/player.h"
#include "common/clock.h"
#include "common/launcher.h"
#include "common/task_group.h"

namespace vc::app {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPeriodFrames = 220;       // 5 ms
constexpr int16_t kMusicAmplitude = 1500;   // quiet music: a louder frame is the clip
constexpr int kClipThreshold = 4000;

void writeTone(const fs::path& path, double seconds, double freq, int16_t amplitude) {
  const auto frames = static_cast<uint32_t>(seconds * 44100);
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + frames * 4);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * freq * i / 44100.0));
    u16(static_cast<uint16_t>(s));
    u16(static_cast<uint16_t>(s));
  }
}

class NoLights final : public LightingEngine {
 public:
  void SetAudioFeed(AudioFeed) override {}
  void Start() override {}
  void Close() override {}
};

class NoLauncher final : public Launcher {
 public:
  VoidResult start(const std::vector<std::string>&) override { return {}; }
  Result<int> run(const std::vector<std::string>&) override { return 0; }
};

struct World {
  fs::path dir;
  vc::audio::ManualOutputFactory out;
  TaskGroup playerTasks;
  FifoWorker events;
  vc::audio::Player player{out, playerTasks, events};
  PlayerAdapter adapter{player};
  NoLights lights;
  NoLauncher launcher;
  TaskGroup appTasks;
  std::unique_ptr<AppState> state;
  std::string clip;
  bool ready = false;

  World() {
    std::string tmpl = (fs::temp_directory_path() / "vc-intro-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    state = std::make_unique<AppState>(
        AppDeps{adapter, lights, nullptr, SystemClock::instance(), launcher, nullptr, appTasks, Paths::under(dir), {}, {}, {}});
    const fs::path music = dir / "music.wav";
    writeTone(music, 600, 220, kMusicAmplitude);
    writeTone(dir / "voice.wav", 3, 660, 16000);
    clip = (dir / "voice.mp3").string();
    const std::string cmd = "lame --quiet -b 128 '" + (dir / "voice.wav").string() + "' '" + clip + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    state->withLock([&](AppData& d) {
      for (IntroItem& r : d.Intros) r.Include = false;
      d.Intros.back().Include = true;
      d.Intros.back().AudioPath = clip;
    });
    state->SwitchSection("Dinner");
    if (state->LoadTracks({music.string()}).added != 1 || !state->StartQueue()) return;
    out.Pump(4410);
    ready = true;
  }
  ~World() {
    player.Close();
    events.drain();
    playerTasks.join();
    events.close();
    appTasks.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Pulls periods until a frame louder than the music appears; false when none came within 1 s.
bool pullUntilClip(vc::audio::ManualOutputFactory& out) {
  for (int period = 0; period < 200; ++period) {
    const std::vector<uint8_t> pcm = out.Pump(kPeriodFrames);
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      const auto s = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
      if (std::abs(s) > kClipThreshold) return true;
    }
  }
  return false;
}

void runIntroPlay(benchmark::State& st, bool cached) {
  World w;
  if (!w.ready) {
    st.SkipWithError("lame is needed to make the clip");
    return;
  }
  double worst = 0;
  for (auto _ : st) {
    if (!cached) w.player.InvalidateSFXCache(w.clip);
    const auto t0 = std::chrono::steady_clock::now();
    auto played = w.state->MCIntroPlay();
    const bool heard = played && pullUntilClip(w.out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!heard) {
      st.SkipWithError("the clip was not heard");
      return;
    }
    st.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    w.state->MCIntroStop();
    w.out.Pump(kPeriodFrames * 4);  // the stop ramp and the music coming back up
  }
  st.counters["worst_ms"] = worst * 1000;
}

void BM_MCIntroPlayCachedClip(benchmark::State& st) { runIntroPlay(st, true); }
void BM_MCIntroPlayFirstPlay(benchmark::State& st) { runIntroPlay(st, false); }
BENCHMARK(BM_MCIntroPlayCachedClip)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MCIntroPlayFirstPlay)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vc::app
