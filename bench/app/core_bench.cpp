// The application lock's hot holders at 9×1000 and 9×5000 (nine sections of 1,000 or 5,000 tracks):
// the next-track provider (the whole call runs under the lock), queue commands, and the lock-held
// part of a quiet project save. Target: the application lock held under 100 µs per call. Opening a
// 9×1000 project from its file, with real folders of small audio files: under 0.35 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/project_file.h"
#include "app/section_table.h"
#include "common/clock.h"
#include "common/file_writer.h"
#include "common/launcher.h"
#include "common/task_group.h"

namespace vc::app {
namespace {

// A player that answers at once; the benchmark measures the core, not the engine.
class IdlePlayer final : public PlaybackEngine {
 public:
  void SetNextTrackProvider(vc::audio::NextTrackFn) override {}
  void SetOnTrackEvent(vc::audio::TrackEventFn) override {}
  VoidResult loadDeckA(const std::string&, bool) override { return {}; }
  VoidResult loadDeckAPaused(const std::string&, bool) override { return {}; }
  void Pause() override {}
  VoidResult Resume() override { return {}; }
  void Stop() override {}
  VoidResult Seek(double) override { return {}; }
  vc::audio::Status Status() const override {
    vc::audio::Status st;
    st.IsPlaying = true;
    return st;
  }
  uint64_t Generation() const override { return 1; }
  void Close() override {}
  void SetTransitionMode(std::string_view) override {}
  void SetCrossfadeSeconds(int) override {}
  int CrossfadeSeconds() const override { return 6; }
  void RefreshIntroStandby() override {}
  void FadeOutAndStop(double) override {}
  void FadeAndHold(double) override {}
  void AnnouncementFadeOut(double) override {}
  VoidResult FadeInResume(double) override { return {}; }
  vc::audio::EQGains SetEQ(double b, double m, double t) override { return {b, m, t}; }
  bool SetTalkOver(bool on) override { return on; }
  bool SetMonoOutput(bool on) override { return on; }
  void SetVolume(int) override {}
};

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

constexpr int kTracksPerSection = 1000;

// Any file is a three-minute track; the benchmarks that open real files use the real probe.
Result<Track> anyFileIsATrack(const std::string& p) { return Track{p, "Our Song", 180, 44100}; }

struct Fixture {
  IdlePlayer player;
  NoLights lights;
  NoLauncher launcher;
  TaskGroup tasks;
  AppState state;

  explicit Fixture(bool withProject, int perSection = kTracksPerSection, TrackProber probe = anyFileIsATrack,
                   ProjectWriter writer = {})
      : state(AppDeps{player, lights, nullptr, SystemClock::instance(), launcher, nullptr, tasks, Paths{},
                      std::move(probe), std::move(writer), {}}) {
    state.withLock([&](AppData& d) {
      for (const auto& s : kSections) {
        const std::string name(s.name);
        const std::string folder = "/home/dj/Music/Vowcaster/Anna_Ben/" + std::string(s.folder);
        std::vector<Track> tracks;
        for (int i = 0; i < perSection; ++i) {
          // Names as a DJ's library has them: many end alike ("(Extended Mix).mp3").
          const std::string title = "Artist " + std::to_string(i) + " - Song title number " + std::to_string(i) +
                                    (i % 2 ? " (Extended Mix)" : " (Radio Edit)");
          tracks.push_back(Track{folder + "/" + title + ".mp3", title, 200, 44100});
        }
        d.SectionFolders[name] = folder;
        d.SectionOriginals[name] = tracks;
        d.SectionQueues[name] = std::move(tracks);
      }
      d.ActiveSection = d.PlayingSection = "Dinner";
      d.Queue = d.SectionQueues["Dinner"];
      d.PlayingIndex = d.CurrentIndex = perSection / 2;
      d.PlayingPath = d.Queue[perSection / 2].Path;
      if (withProject) d.Project = std::make_shared<WeddingProject>();
      return 0;
    });
  }
};

void BM_ProvideNextTrack(benchmark::State& st) {
  Fixture f(false);
  for (auto _ : st) benchmark::DoNotOptimize(f.state.ProvideNextTrack());
}
BENCHMARK(BM_ProvideNextTrack)->Unit(benchmark::kMicrosecond);

std::string sizeLabel(int64_t perSection) { return "9x" + std::to_string(perSection); }

// Moves an entry below the playing track back and forth (the playing track stays locked above).
void BM_ReorderTrack(benchmark::State& st) {
  const int n = static_cast<int>(st.range(1));
  Fixture f(st.range(0) != 0, n);
  const int64_t from = n * 6 / 10, to = n - 2;
  bool flip = false;
  for (auto _ : st) {
    benchmark::DoNotOptimize(flip ? f.state.ReorderTrack(to, from) : f.state.ReorderTrack(from, to));
    flip = !flip;
  }
  st.SetLabel(sizeLabel(n) + (st.range(0) ? ", with project (includes the quiet save)" : ", no project"));
}
BENCHMARK(BM_ReorderTrack)
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({0, 5000})
    ->Args({1, 5000})
    ->Unit(benchmark::kMicrosecond);

// The same in live mode after 200 tracks were played: they stay in the full list only.
void BM_ReorderTrackLive(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  Fixture f(false, n);
  f.state.withLock([&](AppData& d) {
    for (int i = 0; i < 200; ++i) d.markTrackPlayedLocked(d.Queue[i].Path);
    auto& q = d.Queue.edit();
    q.erase(q.begin(), q.begin() + 200);
    d.activeQueueChangedLocked();
    d.PlayingIndex = d.CurrentIndex = n / 2 - 200;
    return 0;
  });
  const int64_t from = n * 6 / 10 - 200, to = n - 202;
  bool flip = false;
  for (auto _ : st) {
    benchmark::DoNotOptimize(flip ? f.state.ReorderTrack(to, from) : f.state.ReorderTrack(from, to));
    flip = !flip;
  }
  st.SetLabel(sizeLabel(n) + ", no project, 200 played");
}
BENCHMARK(BM_ReorderTrackLive)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Adding one dropped file to the active queue and removing it again (no project open).
void BM_LoadThenRemoveTrack(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  Fixture f(false, n);
  f.state.SetLiveMode(false);
  const std::vector<std::string> drop{"/tmp/vowcaster-drop-x/1/Our Song.mp3"};
  for (auto _ : st) {
    benchmark::DoNotOptimize(f.state.LoadTracks(drop));
    benchmark::DoNotOptimize(f.state.RemoveTrack(n));
  }
  st.SetLabel(sizeLabel(n) + ", two commands per iteration");
}
BENCHMARK(BM_LoadThenRemoveTrack)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A small MP3 the audio engine's probe accepts: eight silent MPEG-1 Layer III frames (128 kbit/s,
// 44,100 Hz, stereo; a frame with all-zero side information decodes to silence), about 0.2 s.
std::string silentMp3() {
  constexpr size_t kFrameBytes = 144 * 128000 / 44100;  // 417, no padding
  std::string frame(kFrameBytes, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';  // MPEG-1, Layer III, no CRC
  frame[2] = '\x90';  // 128 kbit/s, 44,100 Hz
  std::string file;
  for (int i = 0; i < 8; ++i) file += frame;
  return file;
}

// A project tree on disk: nine section folders of small audio files and the project's record,
// removed at the end.
class ProjectTree {
 public:
  explicit ProjectTree(int perSection = kTracksPerSection) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vc-bench-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    const std::string root = dir_ + "/Anna_Ben";
    const std::string audio = silentMp3();
    for (const auto& s : kSections) {
      const std::string folder = root + "/" + std::string(s.folder);
      std::filesystem::create_directories(folder);
      for (int i = 0; i < perSection; ++i) {
        std::ofstream(folder + "/Artist " + std::to_string(i) + " - Song title number " + std::to_string(i) + ".mp3",
                      std::ios::binary)
            .write(audio.data(), static_cast<std::streamsize>(audio.size()));
      }
      SectionProjectData entry;
      entry.FolderPath = folder;
      entry.TransitionMode = std::string(s.defaultMode);
      entry.SourceMode = "local";
      record_.Sections[std::string(s.name)] = std::move(entry);
    }
    record_.Name = "Anna & Ben";
    record_.RootDir = root;
    record_.ProjectFile = root + "/Anna_Ben.vcq.json";
  }
  ~ProjectTree() { std::filesystem::remove_all(dir_); }
  const WeddingProject& record() const { return record_; }

 private:
  std::string dir_;
  WeddingProject record_;
};

VoidResult writeProjectFile(const WeddingProject& p, uint64_t sequence) {
  return writeWeddingProjectFile(p, sequence, SystemClock::instance());
}

// Opening a project from its file as the console's open command does: the file read, the player
// stopped, the project installed, every folder rescanned with each file probed by the audio
// engine, the project saved and the recent list updated. One open before the timed rounds writes
// the queues' order into the file, as a project that was open before has it.
void BM_OpenProject(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  ProjectTree tree(n);
  if (!writeProjectFile(tree.record(), vc::nextWriteSequence())) std::abort();
  Fixture f(false, n, {}, writeProjectFile);
  if (!f.state.OpenWeddingProject(tree.record().ProjectFile)) std::abort();
  size_t queued = 0;
  for (auto _ : st) {
    if (!f.state.OpenWeddingProject(tree.record().ProjectFile)) std::abort();
    queued = f.state.withLock([](AppData& d) {
      size_t total = 0;
      for (const auto& [name, q] : d.SectionQueues) total += q.size();
      return total;
    });
  }
  if (queued != static_cast<size_t>(9 * n)) std::abort();  // every file probed and queued
  st.SetLabel(sizeLabel(n) + ", real probe and project file");
}
BENCHMARK(BM_OpenProject)->Arg(1000)->Iterations(8)->Unit(benchmark::kMillisecond);

// What the first quiet save after opening a project holds the lock for: the project installed and
// every section folder rescanned as opening does, then the save that ends the opening, timed alone.
// Installing and scanning 9,000 files is slow, so the rounds are few.
void BM_BuildProjectForSaveLocked(benchmark::State& st) {
  ProjectTree tree;
  Fixture f(false);
  for (auto _ : st) {
    f.state.applyLoadedProject(tree.record());
    for (const auto& s : kSections) f.state.RescanSectionFolder(std::string(s.name));
    const auto start = std::chrono::steady_clock::now();
    auto copy = f.state.withLock([&](AppData&) { return f.state.buildProjectForSaveLocked(); });
    const auto stop = std::chrono::steady_clock::now();
    st.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    benchmark::DoNotOptimize(copy);
  }
  st.SetLabel("after opening: install and nine rescans");
}
BENCHMARK(BM_BuildProjectForSaveLocked)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// A second rescan of a 1,000-file section whose full list is already filled, the whole call (two
// folder scans with the lock released, then the install under it).
void BM_RescanScannedSection(benchmark::State& st) {
  ProjectTree tree;
  Fixture f(false);
  f.state.applyLoadedProject(tree.record());
  for (const auto& s : kSections) f.state.RescanSectionFolder(std::string(s.name));
  for (auto _ : st) f.state.RescanSectionFolder("Dinner");
  st.SetLabel("whole call");
}
BENCHMARK(BM_RescanScannedSection)->Iterations(50)->Unit(benchmark::kMicrosecond);

// The quiet save's lock hold after a queue edit, alone: the edited section's order entries rebuilt
// and the record copied for the writer; the copy is released outside the timed region, as the
// writer would after its write.
void BM_QuietSaveLockHold(benchmark::State& st) {
  Fixture f(true);
  f.state.withLock([&](AppData&) { return f.state.buildProjectForSaveLocked(); });
  for (auto _ : st) {
    f.state.withLock([&](AppData& d) {
      auto& q = d.Queue.edit();
      std::rotate(q.begin() + 600, q.begin() + 601, q.begin() + 999);
      d.activeQueueChangedLocked();
      return 0;
    });
    const auto start = std::chrono::steady_clock::now();
    auto copy = f.state.withLock([&](AppData&) { return f.state.buildProjectForSaveLocked(); });
    const auto stop = std::chrono::steady_clock::now();
    st.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_QuietSaveLockHold)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vc::app
