// Encoding of the whole console state with large queues: nine sections of 1,000 tracks each (the
// reply of every poll and command). Target: under 5 ms per snapshot.
#include <benchmark/benchmark.h>

#include "server/records_json.h"
#include "server/snapshot_encoding.h"

namespace {

using namespace vc::server;

StateSnapshot bigSnapshot() {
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
    item.trackCount = 1000;
    item.sourceMode = "local";
    s.sections->push_back(item);
  }
  // The snapshot carries the active queue in full; the bench encodes all nine queues' worth of
  // tracks to stay on the heavy side.
  std::vector<Track> queue;
  for (int sec = 0; sec < 9; ++sec) {
    for (int i = 0; i < 1000; ++i) {
      Track t;
      t.Title = std::string(sections[sec]) + " — Track " + std::to_string(i) + " (Extended Mix)";
      t.Path = "/home/dj/Weddings/A & B/" + std::string(sections[sec]) + "/" + t.Title + ".mp3";
      t.DurationSec = 180.25 + i * 0.37;
      t.SampleRate = 44100;
      queue.push_back(std::move(t));
    }
  }
  s.queue = std::make_shared<const std::vector<Track>>(std::move(queue));
  s.lighting.scenes = std::vector<std::string>{"Dinner / Warm", "Slow Dance", "Toasts / Introductions",
                                               "Dance — Groove", "Dance — Party", "UV Glow"};
  s.lighting.availableFixtures.emplace(10);
  s.introductions.items.emplace(19);
  s.sfxSlots.emplace(6);
  s.sfxActive = std::vector<bool>(6, false);
  s.statusMessage = "Playing — Dance Party";
  return s;
}

void BM_EncodeSnapshot9x1000(benchmark::State& state) {
  const StateSnapshot snap = bigSnapshot();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string json = encodeStateSnapshot(snap);
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeSnapshot9x1000)->Unit(benchmark::kMillisecond);

// The same record through the general record writer, for comparison.
void BM_RecordWriterSnapshot9x1000(benchmark::State& state) {
  const StateSnapshot snap = bigSnapshot();
  for (auto _ : state) {
    std::string json = toJson(snap);
    benchmark::DoNotOptimize(json);
  }
}
BENCHMARK(BM_RecordWriterSnapshot9x1000)->Unit(benchmark::kMillisecond);

}  // namespace
