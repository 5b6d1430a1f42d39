/*
 * Lets a test run a real AppState against engines that mostly just keep records. FakeWorld owns
 * the engines, the clock and the task group, hands them to the AppState through AppDeps, and swaps
 * the project and settings writers for counters in WriteLog. A test sets what the fakes will
 * answer, drives the state, then reads back call strings, flags and counts. FakeDialogs is not
 * part of FakeWorld; it can also block a picker so that a test can act while it is open.
 */
#pragma once
// Recording stand-ins for the engines behind the core's faces. The player fake guards itself with
// a mutex of the player's rank, so the lock-order checker sees every call the core makes.
#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "audio/probe.h"
#include "common/clock.h"
#include "common/launcher.h"
#include "common/ranked_mutex.h"

namespace vc::app::testing {

// The event kind of a name; a value outside the enum for an unknown one.
inline vc::audio::EventKind eventKindNamed(std::string_view name) {
  // The position in the table is taken as the enumerator's value, so this holds only while
  // kEventKindNames lists the names in enum order, starting from zero. An unknown name gives the
  // table's size.
  const auto& names = vc::audio::kEventKindNames;
  return static_cast<vc::audio::EventKind>(std::find(names.begin(), names.end(), name) - names.begin());
}

class FakePlayer final : public PlaybackEngine {
 public:
  // Test thread: what Status reports.
  void setStatus(const vc::audio::Status& st) {
    std::lock_guard lk(mu_);
    status_ = st;
  }
  void failLoadsOf(const std::string& path) {
    std::lock_guard lk(mu_);
    failing_.insert(path);
  }
  std::vector<std::string> calls() const {
    std::lock_guard lk(mu_);
    return calls_;
  }
  void clearCalls() {
    std::lock_guard lk(mu_);
    calls_.clear();
  }
  bool called(const std::string& call) const {
    // calls() takes the lock and returns a copy, so this method must not hold mu_ itself. The
    // match is on the full string, arguments included: "SetVolume 80", not "SetVolume".
    auto c = calls();
    return std::find(c.begin(), c.end(), call) != c.end();
  }
  vc::audio::NextTrackFn provider() const {
    std::lock_guard lk(mu_);
    // Returned as a copy so the test runs the callback after mu_ is released; a callback that asks
    // the player for something would otherwise meet a lock already held.
    return provider_;
  }
  vc::audio::TrackEventFn onEvent() const {
    std::lock_guard lk(mu_);
    return onEvent_;
  }

  void SetNextTrackProvider(vc::audio::NextTrackFn fn) override {
    std::lock_guard lk(mu_);
    provider_ = std::move(fn);
  }
  void SetOnTrackEvent(vc::audio::TrackEventFn fn) override {
    std::lock_guard lk(mu_);
    onEvent_ = std::move(fn);
  }
  VoidResult loadDeckA(const std::string& path, bool) override {
    std::lock_guard lk(mu_);
    calls_.push_back("loadDeckA " + path);
    // A failed load is recorded but changes neither gen_ nor status_, so the track that was
    // playing stays reported.
    if (failing_.contains(path)) return fail("open " + path + ": no such file or directory");
    ++gen_;
    status_.IsPlaying = true;
    status_.IsPaused = false;
    status_.IsFadePaused = false;
    status_.CurrentPath = path;
    status_.CurrentTrack = vc::audio::titleFromPath(path);
    return {};
  }
  VoidResult loadDeckAPaused(const std::string& path, bool) override {
    std::lock_guard lk(mu_);
    calls_.push_back("loadDeckAPaused " + path);
    return {};
  }
  // Recorded only: status_ does not turn paused, so a test that needs that state calls setStatus.
  void Pause() override { record("Pause"); }
  VoidResult Resume() override {
    record("Resume");
    return {};
  }
  void Stop() override {
    std::lock_guard lk(mu_);
    calls_.push_back("Stop");
    ++gen_;
    status_.IsPlaying = status_.IsPaused = status_.IsFadePaused = false;
  }
  VoidResult Seek(double) override {
    record("Seek");
    return {};
  }
  vc::audio::Status Status() const override {
    std::lock_guard lk(mu_);
    return status_;
  }
  uint64_t Generation() const override {
    std::lock_guard lk(mu_);
    return gen_;
  }
  void Close() override { record("Close"); }
  void SetTransitionMode(std::string_view mode) override { record("SetTransitionMode " + std::string(mode)); }
  void SetCrossfadeSeconds(int s) override {
    std::lock_guard lk(mu_);
    crossfade_ = s;
    calls_.push_back("SetCrossfadeSeconds " + std::to_string(s));
  }
  int CrossfadeSeconds() const override {
    std::lock_guard lk(mu_);
    return crossfade_;
  }
  void RefreshIntroStandby() override { record("RefreshIntroStandby"); }
  // Seconds are logged as whole tenths, cut off rather than rounded: 2.5 gives "FadeOutAndStop 25"
  // and 0.25 gives "FadeOutAndStop 2".
  void FadeOutAndStop(double s) override { record("FadeOutAndStop " + std::to_string(static_cast<int>(s * 10))); }
  void FadeAndHold(double s) override { record("FadeAndHold " + std::to_string(static_cast<int>(s * 10))); }
  void AnnouncementFadeOut(double s) override {
    record("AnnouncementFadeOut " + std::to_string(static_cast<int>(s * 10)));
  }
  VoidResult FadeInResume(double s) override {
    record("FadeInResume " + std::to_string(static_cast<int>(s * 10)));
    return {};
  }
  vc::audio::EQGains SetEQ(double b, double m, double t) override {
    record("SetEQ");
    return {std::clamp(b, -12.0, 12.0), std::clamp(m, -12.0, 12.0), std::clamp(t, -12.0, 12.0)};
  }
  bool SetTalkOver(bool on) override { return on; }
  bool SetMonoOutput(bool on) override { return on; }
  void SetVolume(int v) override { record("SetVolume " + std::to_string(v)); }
  // Pads: every call recorded; custom files "decode" unless failLoadsOf names them.
  Result<vc::audio::ClipSamples> loadCustomSFXPCM(const std::string& path) override {
    std::lock_guard lk(mu_);
    calls_.push_back("loadCustomSFXPCM " + path);
    if (failing_.contains(path)) return fail("decode " + path + ": not audio");
    return std::make_shared<const std::vector<int16_t>>(88200, int16_t{100});
  }
  Result<int> triggerHouseSFX(int slot, const std::string& id, bool) override {
    record("triggerHouseSFX " + std::to_string(slot) + " " + id);
    return 1000;
  }
  Result<int> triggerCustomSFX(int slot, const std::string& path, bool) override {
    record("triggerCustomSFX " + std::to_string(slot) + " " + path);
    return 1000;
  }
  void StopSFXSlot(int slot) override { record("StopSFXSlot " + std::to_string(slot)); }

 private:
  void record(std::string c) {
    std::lock_guard lk(mu_);
    calls_.push_back(std::move(c));
  }
  // Mutable so that the const getters can lock it. record() locks it too, so methods already
  // holding it push to calls_ directly.
  mutable RankedMutex mu_{LockRank::Player, "fake player"};
  vc::audio::Status status_;
  std::set<std::string> failing_;
  std::vector<std::string> calls_;
  // Goes up on a successful loadDeckA and on Stop; setStatus, failed loads and loadDeckAPaused
  // leave it alone.
  uint64_t gen_ = 0;
  int crossfade_ = 6;
  vc::audio::NextTrackFn provider_;
  vc::audio::TrackEventFn onEvent_;
};

class FakeLights final : public LightingEngine {
 public:
  void SetAudioFeed(AudioFeed feed) override { feed_ = std::move(feed); }
  void Start() override { started = true; }
  void Close() override { closed = true; }
  AudioFeed feed_;
  std::atomic<bool> started{false}, closed{false};
};

class FakeLauncher final : public Launcher {
 public:
  VoidResult start(const std::vector<std::string>& argv) override {
    std::lock_guard lk(mu);
    started.push_back(argv);
    return {};
  }
  Result<int> run(const std::vector<std::string>&) override { return 0; }
  std::mutex mu;
  std::vector<std::vector<std::string>> started;
};

// Native pickers that answer what a test set and remember what they were asked: by default every
// picker is cancelled. holdNextOpen keeps the next picker shown open until the test closes it.
class FakeDialogs final : public Dialogs {
 public:
  Result<std::vector<std::string>> audio = std::vector<std::string>{};
  Result<std::string> single = std::string(), project = std::string(), image = std::string(),
                      folder = std::string();
  std::string singleTitle, folderTitle;
  int imagePicks = 0, folderPicks = 0;
  std::atomic<int> shown{0};  // pickers of any kind

  struct Held {
    std::future<void> opened;   // ready once the picker shows
    std::promise<void> close;  // fulfil to let the operator close it (cancelled)
  };
  // Call this before the picker is triggered, and trigger it on another thread, since the picker
  // blocks its caller. Then wait on opened, do what has to happen while it is open, and fulfil
  // close.
  Held holdNextOpen() {
    Held h;
    // A promise hands out its future once and can be fulfilled once, so each arming needs a new
    // one.
    opened_ = {};
    h.opened = opened_.get_future();
    hold_ = h.close.get_future();
    return h;
  }

  Result<std::vector<std::string>> PickAudioFiles() override {
    if (showHeld()) return std::vector<std::string>{};
    return audio;
  }
  Result<std::string> PickSingleAudioFile(std::string_view title) override {
    // Stored before showHeld() can block, so the title is already set while the picker is held.
    singleTitle = title;
    if (showHeld()) return std::string();
    return single;
  }
  Result<std::string> PickProjectFile() override { return showHeld() ? std::string() : project; }
  Result<std::string> PickImageFile() override {
    ++imagePicks;
    return showHeld() ? std::string() : image;
  }
  Result<std::string> PickFolder(std::string_view title) override {
    ++folderPicks;
    folderTitle = title;
    return showHeld() ? std::string() : folder;
  }

 private:
  // True when this picker was held open (and has now been closed by the test).
  bool showHeld() {
    ++shown;
    if (!hold_.valid()) return false;
    // Moving hold_ out leaves it invalid, so the next picker is not held. Dropping Held without
    // fulfilling close also releases the picker: the broken promise makes the future ready, and
    // wait(), unlike get(), does not throw for it.
    std::future<void> hold = std::move(hold_);
    opened_.set_value();
    hold.wait();
    return true;
  }
  std::promise<void> opened_;
  std::future<void> hold_;
};

// Counts the quiet project saves and settings writes the core makes.
struct WriteLog {
  std::atomic<int> projectWrites{0}, settingsWrites{0};
  AppSettings lastSettings;
  std::mutex mu;
};

// An AppState over fakes, with a project open when asked.
struct FakeWorld {
  FakePlayer player;
  FakeLights lights;
  FakeLauncher launcher;
  ManualClock clock;
  TaskGroup tasks;
  WriteLog writes;
  // Declared last so that it is destroyed first, while the engines, clock and task group it was
  // given still exist.
  std::unique_ptr<AppState> state;

  explicit FakeWorld(TrackProber probe = {}, SpotifyEngine* spotify = nullptr, WindowHost* consoleWindow = nullptr) {
    AppDeps deps{player, lights, spotify, clock, launcher, nullptr, tasks, Paths{}, std::move(probe), {}, {}};
    deps.consoleWindow = consoleWindow;
    // Both writers capture this and report success without touching the disk. The FakeWorld must
    // therefore stay at one address for as long as state lives.
    deps.writeProject = [this](const WeddingProject&, uint64_t) -> VoidResult {
      ++writes.projectWrites;
      return {};
    };
    deps.writeSettings = [this](const std::string&, const AppSettings& s, uint64_t) -> VoidResult {
      std::lock_guard lk(writes.mu);
      writes.lastSettings = s;
      ++writes.settingsWrites;
      return {};
    };
    state = std::make_unique<AppState>(std::move(deps));
  }
  // Runs before any member is destroyed, so tasks still going can finish with state and the fakes
  // alive.
  ~FakeWorld() { tasks.join(); }

  std::string status() {
    return state->withLock([](AppData& d) { return d.StatusMessage; });
  }
};

inline Track track(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // The name is what lies between the last slash and the last dot: "/m/a.b.mp3" gives "a.b".
  // Without a slash, npos + 1 wraps to 0, so "song.mp3" gives "song"; without a dot the length is
  // too large and substr stops at the end.
  return Track{path, path.substr(slash + 1, dot - slash - 1), 60, 44100};
}

}  // namespace vc::app::testing
