// The application lock's hot holders with nine sections of 1,000 tracks each: the next-track
// provider (the whole call runs under the lock), a queue command, and the lock-held part of a
// quiet project save. Target: the application lock held under 100 µs per call.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/section_table.h"
#include "common/clock.h"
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

struct Fixture {
  IdlePlayer player;
  NoLights lights;
  NoLauncher launcher;
  TaskGroup tasks;
  AppState state{AppDeps{player, lights, nullptr, SystemClock::instance(), launcher, nullptr, tasks, Paths{},
                         [](const std::string& p) -> Result<Track> { return Track{p, "Our Song", 180, 44100}; },
                         {}, {}}};

  explicit Fixture(bool withProject) {
    state.withLock([&](AppData& d) {
      for (const auto& s : kSections) {
        const std::string name(s.name);
        const std::string folder = "/home/dj/Music/Vowcaster/Anna_Ben/" + std::string(s.folder);
        std::vector<Track> tracks;
        for (int i = 0; i < kTracksPerSection; ++i) {
          const std::string title = "Artist " + std::to_string(i) + " - Song title number " + std::to_string(i);
          tracks.push_back(Track{folder + "/" + title + ".mp3", title, 200, 44100});
        }
        d.SectionFolders[name] = folder;
        d.SectionOriginals[name] = tracks;
        d.SectionQueues[name] = std::move(tracks);
      }
      d.ActiveSection = d.PlayingSection = "Dinner";
      d.Queue = d.SectionQueues["Dinner"];
      d.PlayingIndex = d.CurrentIndex = 500;
      d.PlayingPath = d.Queue[500].Path;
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

// Moves an entry below the playing track back and forth (the playing track stays locked above).
void BM_ReorderTrack(benchmark::State& st) {
  Fixture f(st.range(0) != 0);
  bool flip = false;
  for (auto _ : st) {
    benchmark::DoNotOptimize(flip ? f.state.ReorderTrack(998, 600) : f.state.ReorderTrack(600, 998));
    flip = !flip;
  }
  st.SetLabel(st.range(0) ? "with project (includes the quiet save)" : "no project");
}
BENCHMARK(BM_ReorderTrack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same in live mode after 200 tracks were played: they stay in the full list only.
void BM_ReorderTrackLive(benchmark::State& st) {
  Fixture f(false);
  f.state.withLock([&](AppData& d) {
    for (int i = 0; i < 200; ++i) d.markTrackPlayedLocked(d.Queue[i].Path);
    auto& q = d.Queue.edit();
    q.erase(q.begin(), q.begin() + 200);
    d.activeQueueChangedLocked();
    d.PlayingIndex = d.CurrentIndex = 300;
    return 0;
  });
  bool flip = false;
  for (auto _ : st) {
    benchmark::DoNotOptimize(flip ? f.state.ReorderTrack(798, 400) : f.state.ReorderTrack(400, 798));
    flip = !flip;
  }
  st.SetLabel("no project, 200 played");
}
BENCHMARK(BM_ReorderTrackLive)->Unit(benchmark::kMicrosecond);

// Adding one dropped file to a 1,000-track queue and removing it again (no project open).
void BM_LoadThenRemoveTrack(benchmark::State& st) {
  Fixture f(false);
  f.state.SetLiveMode(false);
  const std::vector<std::string> drop{"/tmp/vowcaster-drop-x/1/Our Song.mp3"};
  for (auto _ : st) {
    benchmark::DoNotOptimize(f.state.LoadTracks(drop));
    benchmark::DoNotOptimize(f.state.RemoveTrack(kTracksPerSection));
  }
  st.SetLabel("two commands per iteration");
}
BENCHMARK(BM_LoadThenRemoveTrack)->Unit(benchmark::kMicrosecond);

// A project tree on disk: nine section folders of 1,000 (empty) audio files each, removed at the end.
class ProjectTree {
 public:
  ProjectTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vc-bench-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    const std::string root = dir_ + "/Anna_Ben";
    for (const auto& s : kSections) {
      const std::string folder = root + "/" + std::string(s.folder);
      std::filesystem::create_directories(folder);
      for (int i = 0; i < kTracksPerSection; ++i) {
        std::ofstream(folder + "/Artist " + std::to_string(i) + " - Song title number " + std::to_string(i) + ".mp3");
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
