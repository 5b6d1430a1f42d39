// Encoding of the whole console state with large queues (the reply of every poll and command):
// an active queue of 1,000, 5,000 or 9,000 tracks (all nine sections' worth of 9×1000, the heavy
// side). Targets: under 5 ms per snapshot encoded in full; under 0.1 ms for a poll whose queue did
// not change, its JSON kept from the poll before.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "server/records_json.h"
#include "server/snapshot_encoding.h"

namespace {

using namespace vc::server;

StateSnapshot bigSnapshot(int queueLength) {
  static const char* sections[] = {"Pre-Ceremony", "Ceremony",     "Cocktail Hour", "Introductions", "First Dance",
                                   "Parent Dances", "Dinner",      "Dance Party",   "Last Dance"};
  StateSnapshot s;
  s.windowTitle = "Vowcaster";
  s.activeSection = "Dance Party";
  s.playingSection = "Dance Party";
  s.playingPath = "/home/dj/Weddings/A & B/07_Dance_Party/0001 Track <Remix>.mp3";
  s.sections.emplace();
  for (const char* name : sections) {
    SectionItem item;
    item.name = name;
    item.transitionMode = "Crossfade 6s";
    item.folderPath = std::string("/home/dj/Weddings/A & B/") + name;
    item.trackCount = std::min(queueLength, 5000);
    item.sourceMode = "local";
    s.sections->push_back(item);
  }
  // The snapshot carries the active queue in full.
  std::vector<Track> queue;
  const int perSection = queueLength >= 9000 ? queueLength / 9 : queueLength;
  for (int sec = 0; sec < queueLength / perSection; ++sec) {
    for (int i = 0; i < perSection; ++i) {
      Track t;
      t.Title = std::string(sections[sec]) + " — Track " + std::to_string(i) + " (Extended Mix)";
      t.Path = "/home/dj/Weddings/A & B/" + std::string(sections[sec]) + "/" + t.Title + ".mp3";
      t.DurationSec = 180.25 + i * 0.37;
      t.SampleRate = 44100;
      queue.push_back(std::move(t));
    }
  }
  s.queue = std::make_shared<const std::vector<Track>>(std::move(queue));
  s.queueVersion = 7;
  s.lighting.scenes = std::vector<std::string>{"Dinner / Warm", "Slow Dance", "Toasts / Introductions",
                                               "Dance — Groove", "Dance — Party", "UV Glow"};
  s.lighting.availableFixtures = std::make_shared<const std::vector<vc::dmx::FixtureMetadata>>(10);
  s.introductions.items.emplace(19);
  s.sfxSlots.emplace(6);
  s.sfxActive = std::vector<bool>(6, false);
  s.statusMessage = "Playing — Dance Party";
  return s;
}

void BM_EncodeSnapshot(benchmark::State& state) {
  const StateSnapshot snap = bigSnapshot(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string json = encodeStateSnapshot(snap);
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeSnapshot)->Arg(1000)->Arg(5000)->Arg(9000)->Unit(benchmark::kMillisecond);

// A poll with the queue unchanged: everything but the queue encoded, the queue's JSON taken from
// where the first encoding left it.
void BM_EncodeSnapshotUnchangedQueue(benchmark::State& state) {
  const StateSnapshot snap = bigSnapshot(static_cast<int>(state.range(0)));
  QueueJsonCache cache;
  (void)encodeStateParts(snap, &cache);
  for (auto _ : state) {
    EncodedState e = encodeStateParts(snap, &cache);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EncodeSnapshotUnchangedQueue)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same record through the general record writer, for comparison.
void BM_RecordWriterSnapshot9x1000(benchmark::State& state) {
  const StateSnapshot snap = bigSnapshot(9000);
  for (auto _ : state) {
    std::string json = toJson(snap);
    benchmark::DoNotOptimize(json);
  }
}
BENCHMARK(BM_RecordWriterSnapshot9x1000)->Unit(benchmark::kMillisecond);

}  // namespace
