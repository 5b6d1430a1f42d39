// One lighting frame: all ten fixture profiles packed, uplights on, scene "Sound" with a loud
// audio feed (sound engine, scene engine, every profile's frame, uplights, smoothing, send).
// Target: under 50 µs a frame (the loop renders one every 33 ms, plus one per command).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/clock.h"
#include "dmx/controller.h"
#include "dmx/profiles/catalog.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> allProfiles() {
  std::vector<std::string> ids;
  for (const vc::dmx::FixtureProfile* p : vc::dmx::FixtureCatalog()) ids.push_back(p->ID());
  return ids;
}

void BM_RenderTickAllProfilesSound(benchmark::State& state) {
  vc::ManualClock clock;
  vc::dmx::Controller ctl(clock);
  if (!ctl.SetActiveFixtureProfiles(allProfiles())) {
    state.SkipWithError("fixture packing failed");
    return;
  }
  int n = 0;
  ctl.SetAudioFeed([&n] {
    ++n;
    double bass = (n % 8) < 2 ? 0.8 : 0.2;  // a kick every eighth frame
    return vc::dmx::AudioSample{0.5, 0.7, bass, true};
  });
  ctl.ApplyWeddingScene("Sound");
  for (auto _ : state) {
    clock.advance(33ms);
    ctl.step(clock.now());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderTickAllProfilesSound)->Unit(benchmark::kMicrosecond);

// A command render: the same frame without smoothing (dt = 0), as after every operator command.
void BM_CommandRenderAllProfilesSound(benchmark::State& state) {
  vc::ManualClock clock;
  vc::dmx::Controller ctl(clock);
  if (!ctl.SetActiveFixtureProfiles(allProfiles())) {
    state.SkipWithError("fixture packing failed");
    return;
  }
  ctl.SetAudioFeed([] { return vc::dmx::AudioSample{0.5, 0.7, 0.6, true}; });
  ctl.ApplyWeddingScene("Sound");
  int speed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ctl.SetSpeed(speed++ % 101));
}
BENCHMARK(BM_CommandRenderAllProfilesSound)->Unit(benchmark::kMicrosecond);

// The console's preview record with its JSON, as the lighting stream sends it 25 times a second.
void BM_LivePreviewJson(benchmark::State& state) {
  vc::ManualClock clock;
  vc::dmx::Controller ctl(clock);
  (void)ctl.SetActiveFixtureProfiles(allProfiles());
  ctl.ApplyWeddingScene("Dance — Party");
  for (auto _ : state) benchmark::DoNotOptimize(vc::dmx::toJson(ctl.LivePreviewSnapshot()));
}
BENCHMARK(BM_LivePreviewJson)->Unit(benchmark::kMicrosecond);

}  // namespace
