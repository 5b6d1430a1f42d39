// The console state built from a real application core and encoded: nine sections of 1,000
// tracks, the active one holding all 9,000 (the heavy side), the real player idle on a manual
// output and the real lighting controller. Target: under 5 ms per poll.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/lighting_adapter.h"
#include "app/player_adapter.h"
#include "app/section_table.h"
#include "audio/output_manual.h"
#include "audio/player.h"
#include "dmx/controller.h"
#include "dmx/virtual_output.h"
#include "server/snapshot_builder.h"
#include "server/snapshot_encoding.h"

namespace {

using namespace vc;

class NoLauncher final : public Launcher {
 public:
  VoidResult start(const std::vector<std::string>&) override { return {}; }
  Result<int> run(const std::vector<std::string>&) override { return 0; }
};

struct Core {
  audio::ManualOutputFactory out;
  TaskGroup playerTasks;
  FifoWorker events;
  audio::Player player{out, playerTasks, events};
  app::PlayerAdapter playerFace{player};
  ManualClock clock;
  dmx::Controller lighting{clock, std::make_unique<dmx::VirtualOutput>()};
  app::LightingAdapter lightsFace{lighting};
  NoLauncher launcher;
  TaskGroup appTasks;
  app::AppState state{app::AppDeps{playerFace, lightsFace, nullptr, clock, launcher, nullptr, appTasks, Paths{}, {}, {}, {}}};

  Core() {
    state.withLock([](app::AppData& d) {
      std::vector<app::Track> all;
      for (const auto& sec : app::kSections) {
        std::vector<app::Track> tracks;
        for (int i = 0; i < 1000; ++i) {
          app::Track t;
          t.Title = std::string(sec.name) + " — Track " + std::to_string(i) + " (Extended Mix)";
          t.Path = "/home/dj/Weddings/A & B/" + std::string(sec.folder) + "/" + t.Title + ".mp3";
          t.DurationSec = 180.25 + i * 0.37;
          tracks.push_back(t);
          all.push_back(t);
        }
        d.setSectionQueueLocked(std::string(sec.name), std::move(tracks));
      }
      d.setSectionQueueLocked(d.ActiveSection, std::move(all));
      d.Intros.resize(19);
    });
  }
  ~Core() {
    player.Close();
    events.drain();
    playerTasks.join();
    events.close();
    appTasks.join();
  }
};

void BM_BuildAndEncodeAppSnapshot9x1000(benchmark::State& state) {
  Core core;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string json = server::encodeStateSnapshot(server::BuildStateSnapshot(core.state));
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildAndEncodeAppSnapshot9x1000)->Unit(benchmark::kMillisecond);

// The build alone (copy under the lock, file look-ups, engine reads), for the split.
void BM_BuildAppSnapshot9x1000(benchmark::State& state) {
  Core core;
  for (auto _ : state) {
    auto s = server::BuildStateSnapshot(core.state);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_BuildAppSnapshot9x1000)->Unit(benchmark::kMillisecond);

}  // namespace
