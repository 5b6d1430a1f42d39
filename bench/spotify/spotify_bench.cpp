// The Spotify bridge's hot paths against a private desktop with the fake "spotify" running:
// one status poll (process scan, window lookup, title read), target under 2 ms; and the volume
// glide's steps (each a PulseAudio round trip) against their 31.25 ms schedule, reported as
// jitter counters in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "common/launcher.h"
#include "desktop_world.h"
#include "spotify/controller.h"
#include "spotify/linux_platform.h"

namespace vc::spotify {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

struct Desktop {
  testing::DesktopWorld world;
  SpawnLauncher launcher;
  std::unique_ptr<Platform> layer;
  pid_t fake = -1;

  Desktop() {
    if (!world.ok()) return;
    layer = NewLinuxPlatform(LinuxPlatformOptions{
        .launcher = &launcher,
        .display = world.display(),
        .busAddress = world.busAddress(),
        .pulseServer = world.pulseServer(),
        .searchPath = {testing::DesktopWorld::fakeDir()},
        .installLocations = {"/nonexistent/spotify"},
        .processFilter = {},
    });
    fake = world.startFake();
    for (int i = 0; i < 500 && layer->pollPlayback().title.empty(); ++i) std::this_thread::sleep_for(20ms);
    // The tone's stream must exist before the glide is measured.
    for (int i = 0; i < 200 && world.capture({"pactl", "list", "short", "sink-inputs"}).empty(); ++i) {
      std::this_thread::sleep_for(20ms);
    }
  }
  ~Desktop() { world.stopFake(fake); }
  bool ready() { return layer && !layer->pollPlayback().title.empty(); }
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

void BM_StatusPoll(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.ready()) {
    state.SkipWithError("no private desktop with the fake running");
    return;
  }
  for (auto _ : state) {
    PollSample s = d.layer->pollPlayback();
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StatusPoll)->Unit(benchmark::kMicrosecond);

// Passes every call to the real layer and notes when each volume step was sent.
class TimedLayer final : public Platform {
 public:
  explicit TimedLayer(Platform& p) : p_(p) {}
  std::vector<Steady::time_point> sends() {
    std::lock_guard lk(mu_);
    return sends_;
  }
  std::string findExecutable() override { return p_.findExecutable(); }
  PollSample pollPlayback() override { return p_.pollPlayback(); }
  VoidResult launchCompact(bool m) override { return p_.launchCompact(m); }
  VoidResult openPlaylist(const std::string& u, bool a) override { return p_.openPlaylist(u, a); }
  VoidResult transport(std::string_view c) override { return p_.transport(c); }
  VoidResult dockWindow(const DockRect& r) override { return p_.dockWindow(r); }
  void undockWindow() override { p_.undockWindow(); }
  void parkWindow() override { p_.parkWindow(); }
  VoidResult floatSpotify() override { return p_.floatSpotify(); }
  VoidResult setAppVolume(int64_t percent) override {
    VoidResult r = p_.setAppVolume(percent);
    std::lock_guard lk(mu_);
    sends_.push_back(Steady::now());
    return r;
  }
  std::string audioBackend() const override { return p_.audioBackend(); }
  std::string windowBackend() const override { return p_.windowBackend(); }

 private:
  Platform& p_;
  std::mutex mu_;
  std::vector<Steady::time_point> sends_;
};

void BM_DuckGlideJitter(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.ready()) {
    state.SkipWithError("no private desktop with the fake running");
    return;
  }
  double worst = 0, sum = 0;
  int steps = 0;
  for (auto _ : state) {
    TimedLayer timed(*d.layer);
    RealSleeper sleeper;
    Controller ctl(ControllerDeps{timed, SystemClock::instance(), sleeper, nullptr, {}});
    const auto start = Steady::now();
    ctl.ToggleDuck();
    while (timed.sends().size() < 16) std::this_thread::sleep_for(5ms);
    const auto sends = timed.sends();
    for (size_t i = 1; i < sends.size(); ++i) {
      // Step i+1 is due i × 31.25 ms after the first step was sent.
      const double due = std::chrono::duration<double, std::micro>(sends[0] - start).count() + 31250.0 * static_cast<double>(i);
      const double off = std::abs(std::chrono::duration<double, std::micro>(sends[i] - start).count() - due);
      worst = std::max(worst, off);
      sum += off;
      ++steps;
    }
    ctl.Close();  // back to full volume
  }
  state.counters["jitter_max_us"] = worst;
  state.counters["jitter_mean_us"] = steps ? sum / steps : 0;
}
BENCHMARK(BM_DuckGlideJitter)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vc::spotify
