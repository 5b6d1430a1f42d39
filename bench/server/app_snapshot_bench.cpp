// The console state built from a real application core and encoded, at 9×1000 and 9×5000: nine
// sections of 1,000 or 5,000 tracks, the active section's queue in the working queue with a track
// of it playing on the real player (a manual output nobody pumps, so it stays playing), and the
// real lighting controller. Targets: the application lock held under 20 µs per snapshot, and a
// poll whose queue did not change encoded in under 0.1 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/app_snapshot.h"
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

// Ten seconds of 16-bit stereo silence at 44,100 Hz: the one queue entry that really plays.
void writeSilentWav(const std::string& path) {
  const uint32_t dataBytes = 44100 * 4 * 10;
  auto le = [](std::ofstream& f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4);
  le(f, 36 + dataBytes, 4);
  f.write("WAVEfmt ", 8);
  le(f, 16, 4);
  le(f, 1, 2);          // PCM
  le(f, 2, 2);          // stereo
  le(f, 44100, 4);
  le(f, 44100 * 4, 4);  // bytes a second
  le(f, 4, 2);          // bytes a frame
  le(f, 16, 2);
  f.write("data", 4);
  le(f, dataBytes, 4);
  const std::string zeros(dataBytes, '\0');
  f.write(zeros.data(), zeros.size());
}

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
  std::string dir;

  explicit Core(int perSection) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vc-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    const std::string playing = dir + "/Our Song.wav";
    writeSilentWav(playing);
    const int64_t playingAt = perSection / 2;
    state.withLock([&](app::AppData& d) {
      for (const auto& sec : app::kSections) {
        std::vector<app::Track> tracks;
        for (int i = 0; i < perSection; ++i) {
          app::Track t;
          t.Title = std::string(sec.name) + " — Track " + std::to_string(i) + " (Extended Mix)";
          t.Path = "/home/dj/Weddings/A & B/" + std::string(sec.folder) + "/" + t.Title + ".mp3";
          t.DurationSec = 180.25 + i * 0.37;
          tracks.push_back(t);
        }
        if (sec.name == d.ActiveSection) tracks[playingAt].Path = playing;
        d.setSectionQueueLocked(std::string(sec.name), std::move(tracks));
      }
      d.Intros.resize(19);
      return 0;
    });
    if (!state.PlayTrack(playingAt) || !player.Status().IsPlaying) std::abort();
  }
  ~Core() {
    player.Close();
    events.drain();
    playerTasks.join();
    events.close();
    appTasks.join();
    std::filesystem::remove_all(dir);
  }
};

void label(benchmark::State& st) { st.SetLabel("9x" + std::to_string(st.range(0)) + ", playing"); }

// The application lock's hold in a snapshot: the locked region alone, the engines read before it
// as a poll reads them; the copy is released outside the timed region.
void BM_SnapshotLockHold(benchmark::State& st) {
  Core core(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    const audio::Status status = core.state.player().Status();
    app::SnapshotCopy c;
    const auto start = std::chrono::steady_clock::now();
    core.state.withLock([&](app::AppData&) {
      core.state.copyForSnapshotLocked(status, c);
      return 0;
    });
    const auto stop = std::chrono::steady_clock::now();
    st.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    benchmark::DoNotOptimize(c);
  }
  label(st);
}
BENCHMARK(BM_SnapshotLockHold)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A poll whose queue did not change since the last one: the snapshot built once, then encoded as
// the state route encodes it, the queue's JSON kept from the first encoding.
void BM_EncodeUnchangedPoll(benchmark::State& st) {
  Core core(static_cast<int>(st.range(0)));
  const server::StateSnapshot snap = server::BuildStateSnapshot(core.state);
  server::QueueJsonCache cache;
  size_t bytes = 0;
  (void)server::encodeStateParts(snap, &cache);
  for (auto _ : st) {
    server::EncodedState e = server::encodeStateParts(snap, &cache);
    bytes = e.text.size() + (e.queue ? e.queue->size() : 0);
    benchmark::DoNotOptimize(e);
  }
  st.counters["bytes"] = static_cast<double>(bytes);
  label(st);
}
BENCHMARK(BM_EncodeUnchangedPoll)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The whole server side of such a poll: the snapshot built (player status, the locked copy, file
// look-ups, the other engines) and encoded with the kept queue.
void BM_PollUnchangedQueue(benchmark::State& st) {
  Core core(static_cast<int>(st.range(0)));
  server::QueueJsonCache cache;
  for (auto _ : st) {
    server::EncodedState e = server::encodeStateParts(server::BuildStateSnapshot(core.state), &cache);
    benchmark::DoNotOptimize(e);
  }
  label(st);
}
BENCHMARK(BM_PollUnchangedQueue)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The first poll after the queue changed: built and encoded in full.
void BM_BuildAndEncodeAppSnapshot(benchmark::State& st) {
  Core core(static_cast<int>(st.range(0)));
  size_t bytes = 0;
  for (auto _ : st) {
    std::string json = server::encodeStateSnapshot(server::BuildStateSnapshot(core.state));
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  st.counters["bytes"] = static_cast<double>(bytes);
  label(st);
}
BENCHMARK(BM_BuildAndEncodeAppSnapshot)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The build alone (the locked copy, file look-ups, engine reads), for the split.
void BM_BuildAppSnapshot(benchmark::State& st) {
  Core core(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    auto s = server::BuildStateSnapshot(core.state);
    benchmark::DoNotOptimize(s);
  }
  label(st);
}
BENCHMARK(BM_BuildAppSnapshot)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
