// The Spotify controller against a recording desktop layer and a stepped clock.
#include "spotify/controller.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace vc::spotify {
namespace {

using namespace std::chrono_literals;

// Records every call; the volume sends carry the clock's time.
class FakePlatform final : public Platform {
 public:
  explicit FakePlatform(Clock& clock) : clock_(clock) {}

  std::string exe = "/usr/bin/spotify";
  // The key is the first word of the recorded call, so "open" fails openPlaylist whatever its URI.
  // Volume sends look up "volume" instead. Polls, undock and park don't consult this map and can't
  // be made to fail.
  std::map<std::string, Error> failures;  // operation -> error it returns

  struct Send {
    int64_t level;
    Clock::time_point at;
  };

  // What the next polls see; the controller's poll thread reads it.
  void setSample(const PollSample& s) {
    std::lock_guard lk(mu_);
    sample_ = s;
  }
  // Returns a copy taken under the lock, so a test can walk the list while controller threads go
  // on recording.
  std::vector<std::string> calls() {
    std::lock_guard lk(mu_);
    return calls_;
  }
  std::vector<Send> sends() {
    std::lock_guard lk(mu_);
    return sends_;
  }
  std::vector<int64_t> levels() {
    std::vector<int64_t> out;
    for (const Send& s : sends()) out.push_back(s.level);
    return out;
  }
  int count(const std::string& call) {
    auto c = calls();
    return static_cast<int>(std::count(c.begin(), c.end(), call));
  }
  // The n-th volume send (counting from 1) blocks inside the layer until release().
  void holdAtSend(size_t n) {
    std::lock_guard lk(mu_);
    holdAt_ = n;
  }
  // Returns once the chosen send is inside the layer. Call holdAtSend() first, and before the
  // glide or fade starts, or the wanted send may already have gone past.
  void waitHeld() {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return held_; });
  }
  void release() {
    std::lock_guard lk(mu_);
    // Zero means no hold, so the blocked send and those after it run freely. The blocked thread
    // waits for this value, not for held_.
    holdAt_ = 0;
    held_ = false;
    cv_.notify_all();
  }

  std::string findExecutable() override { return exe; }
  PollSample pollPlayback() override {
    log("poll");
    std::lock_guard lk(mu_);
    return sample_;
  }
  VoidResult launchCompact(bool minimized) override { return op(minimized ? "launch minimised" : "launch"); }
  VoidResult openPlaylist(const std::string& uri, bool autoplay) override {
    return op("open " + uri + (autoplay ? " play" : ""));
  }
  VoidResult transport(std::string_view command) override { return op(std::string(command)); }
  VoidResult dockWindow(const DockRect& r) override {
    return op("dock " + std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
              std::to_string(r.Height));
  }
  void undockWindow() override { log("undock"); }
  void parkWindow() override { log("park"); }
  VoidResult floatSpotify() override { return op("float"); }
  // Volume sends go to sends_ and not to calls_, so count() never sees them. A send that is set to
  // fail is still recorded.
  VoidResult setAppVolume(int64_t percent) override {
    std::unique_lock lk(mu_);
    // The held send is recorded only after release(): with holdAtSend(5), sends() shows four
    // entries during the hold. Waiting on cv_ gives up mu_, so the test can still read calls and
    // sends meanwhile.
    if (holdAt_ != 0 && sends_.size() + 1 == holdAt_) {
      held_ = true;
      cv_.notify_all();
      cv_.wait(lk, [&] { return holdAt_ == 0; });
    }
    sends_.push_back({percent, clock_.now()});
    auto it = failures.find("volume");
    if (it != failures.end()) return std::unexpected(it->second);
    return {};
  }
  std::string audioBackend() const override { return "audio label"; }
  std::string windowBackend() const override { return "window label"; }

 private:
  void log(std::string c) {
    std::lock_guard lk(mu_);
    calls_.push_back(std::move(c));
  }
  VoidResult op(std::string c) {
    const std::string name = c.substr(0, c.find(' '));
    // log() locks mu_ itself and std::mutex is not recursive, so the call is recorded before the
    // lock below is taken. A call that then fails has been recorded too.
    log(std::move(c));
    std::lock_guard lk(mu_);
    auto it = failures.find(name);
    if (it != failures.end()) return std::unexpected(it->second);
    return {};
  }

  Clock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> calls_;
  std::vector<Send> sends_;
  // Until a test sets another sample, Spotify counts as running and paused.
  PollSample sample_{true, "Paused", false, "", ""};
  size_t holdAt_ = 0;
  bool held_ = false;
};

// Sleeps move the manual clock; re-poll delays are recorded and pass at once; the poll loop ticks
// only when the test says so.
class SteppedSleeper final : public Sleeper {
 public:
  explicit SteppedSleeper(ManualClock& clock) : clock_(clock) {}

  void sleepUntil(Clock::time_point t) override {
    std::lock_guard lk(mu_);
    // Moves the clock only forward: a deadline that has already passed returns at once. The clock
    // lands exactly on the deadline, which is why the tests can compare send times for equality.
    if (t > clock_.now()) clock_.advance(t - clock_.now());
  }
  bool waitFor(const Signal& stop, Clock::duration d) override {
    {
      std::lock_guard lk(mu_);
      delays_.push_back(d);
    }
    return stop.fired();
  }
  bool waitTick(const Signal& stop) override {
    std::unique_lock lk(mu_);
    // entries_ counts arrivals here and ticked_ counts ticks handed out, so entries_ > ticked_
    // means that the loop is waiting in this function.
    ++entries_;
    cv_.notify_all();
    for (;;) {
      if (stop.fired()) return true;
      if (ticks_ > 0) {
        --ticks_;
        ++ticked_;
        cv_.notify_all();
        return false;
      }
      // Firing the stop signal doesn't notify cv_, so the wait wakes every 5 ms of real time to
      // look at it again.
      cv_.wait_for(lk, 5ms);
    }
  }
  // Lets the poll loop pass one tick and waits until it has handled it and waits again.
  void tick() {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return entries_ > ticked_; });  // the loop waits for a tick
    const int target = ticked_ + 1;
    ++ticks_;
    cv_.notify_all();
    // A consumed tick isn't enough, as the loop may still be working on it. For the first tick the
    // target is 1: ticked_ reaches 1, and entries_ reaches 2 only when the loop has come back.
    cv_.wait(lk, [&] { return ticked_ >= target && entries_ > target; });
  }
  std::vector<Clock::duration> delays() {
    std::lock_guard lk(mu_);
    return delays_;
  }

 private:
  ManualClock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  int ticks_ = 0, ticked_ = 0, entries_ = 0;
  std::vector<Clock::duration> delays_;
};

// The order of the members matters: the platform and the sleeper keep references to the clock, and
// ctl comes last so that it is destroyed first, while the objects its threads use still exist.
struct World {
  ManualClock clock;
  FakePlatform platform{clock};
  SteppedSleeper sleeper{clock};
  std::unique_ptr<Controller> ctl;

  World() { ctl = std::make_unique<Controller>(ControllerDeps{platform, clock, sleeper, nullptr, {}}); }
  // Waits until every task that has been started so far (glides, re-polls) has ended.
  template <class Pred>
  void waitUntil(Pred p) {
    // Polls in real time, up to 4000 sleeps of 1 ms, because the controller's work runs on other
    // threads whatever the manual clock says.
    for (int i = 0; i < 4000 && !p(); ++i) std::this_thread::sleep_for(1ms);
    // On a timeout this fails the test but returns only from waitUntil; the calling test runs on.
    ASSERT_TRUE(p());
  }
  Status st() { return ctl->status(); }
};

// Short work areas shrink the rectangle: at 800x600 it ends at 44 + 536 = 580, 20 above the
// bottom. In the 600x500 corner case the right edge is 112 + 468 = 580, again 20 inside. The
// 300-high and empty areas still get the full 480x620.
TEST(SpotifyLayerHelpers, FloatRectangles) {
  struct Case {
    int64_t l, t, r, b;
    ScreenRect want;
  } cases[] = {
      {0, 0, 1920, 1040, {1006, 210, 480, 620}},
      {0, 0, 1280, 680, {415, 44, 480, 616}},
      {0, 0, 800, 600, {300, 44, 480, 536}},
      {100, 50, 600, 500, {112, 94, 468, 386}},
      {0, 0, 1000, 300, {186, 8, 480, 620}},
      {0, 0, 0, 0, {476, 54, 480, 620}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    EXPECT_EQ(ComputeFloatRect(c.l, c.t, c.r, c.b), c.want);
  }
}

// The window title names the artist first, while the sample holds the title first. Only the first
// " - " splits, so "A - B" stays whole as a title, and a dash with nothing before it doesn't split
// at all.
TEST(SpotifyLayerHelpers, TitlesGivePlayState) {
  struct Case {
    const char* title;
    PollSample want;
  } cases[] = {
      {"Artist - Song", {true, "Playing", true, "Song", "Artist"}},
      {"  The Band  -  A - B  ", {true, "Playing", true, "A - B", "The Band"}},
      {"Spotify Premium", {true, "Paused", false, "", ""}},
      {"spotify", {true, "Paused", false, "", ""}},
      {"Advertisement", {true, "Paused", false, "", ""}},
      {"", {true, "Paused", false, "", ""}},
      {"Just A Title", {true, "Playing", true, "Just A Title", ""}},
      {"- leading dash", {true, "Playing", true, "- leading dash", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(sampleFromTitle(c.title), c.want);
  }
}

TEST(SpotifyController, StartsWithAPollAndTheBackendLabels) {
  World w;
  w.platform.setSample(PollSample{true, "Playing", true, "Song", "Artist"});
  // The controller made by World may have polled before the sample was set. A new one shows that
  // its own first poll, without any call from the test, fills the status.
  w.ctl = std::make_unique<Controller>(ControllerDeps{w.platform, w.clock, w.sleeper, nullptr, {}});
  w.waitUntil([&] { return w.st().Running; });
  const Status s = w.st();
  EXPECT_TRUE(s.Installed);
  EXPECT_EQ(s.TrackTitle, "Song");
  EXPECT_EQ(s.TrackArtist, "Artist");
  EXPECT_EQ(s.VolumePercent, 100);
  EXPECT_EQ(s.AudioBackend, "audio label");
  EXPECT_EQ(s.WindowBackend, "window label");
}

TEST(SpotifyController, PollsEverySecondOnlyWhilePollingIsOn) {
  World w;
  // The first poll runs on another thread; without this wait it could land after the ticks and
  // blur the count.
  w.waitUntil([&] { return w.platform.count("poll") == 1; });
  w.sleeper.tick();
  w.sleeper.tick();
  EXPECT_EQ(w.platform.count("poll"), 1);  // off: ticks pass without a poll
  w.ctl->SetPollingActive(true);            // one poll at once
  w.waitUntil([&] { return w.platform.count("poll") == 2; });
  w.sleeper.tick();
  w.waitUntil([&] { return w.platform.count("poll") == 3; });
  w.ctl->SetPollingActive(false);
  // tick() returns only when the loop is waiting again, so a poll made by the loop for this tick
  // would already be in the count.
  w.sleeper.tick();
  EXPECT_EQ(w.platform.count("poll"), 3);
}

TEST(SpotifyController, SamplesUpdateTheStatus) {
  World w;
  w.platform.setSample(PollSample{true, "Playing", true, "Song", "Artist"});
  // pollOnce() updates the status before it returns, so the checks need no wait.
  w.ctl->pollOnce();
  ASSERT_TRUE(w.ctl->DockWindow(DockRect{0, 0, 400, 400}));
  ASSERT_TRUE(w.ctl->FloatSpotify(true));
  // Playing without a title keeps the last one.
  w.platform.setSample(PollSample{true, "Playing", true, "", ""});
  w.ctl->pollOnce();
  EXPECT_EQ(w.st().TrackTitle, "Song");
  // Paused without a title clears it.
  w.platform.setSample(PollSample{true, "Paused", false, "", ""});
  w.ctl->pollOnce();
  EXPECT_EQ(w.st().TrackTitle, "");
  EXPECT_EQ(w.st().PlaybackStatus, "Paused");
  // Spotify quit: stopped, not docked, but still floating.
  w.platform.setSample(PollSample{});
  w.ctl->pollOnce();
  const Status s = w.st();
  EXPECT_FALSE(s.Running);
  EXPECT_EQ(s.PlaybackStatus, "Stopped");
  EXPECT_FALSE(s.Docked);
  EXPECT_TRUE(s.Floating);
}

TEST(SpotifyController, CommandsCallTheLayerAndRePollAfterTheirDelay) {
  World w;
  // The layer call is expected before the command returns, the re-poll on a task of its own. The
  // last row must stay last, since the checks after the loop read the URI and label it leaves. It
  // also shows a web link turned into a URI, with its query dropped.
  struct Case {
    const char* name;
    std::function<VoidResult(Controller&)> run;
    const char* call;
    Clock::duration rePoll;
  } cases[] = {
      {"play/pause", [](Controller& c) { return c.PlayPause(); }, "playpause", 250ms},
      {"pause", [](Controller& c) { return c.Pause(); }, "pause", 250ms},
      {"stop sends pause", [](Controller& c) { return c.Stop(); }, "pause", 250ms},
      {"next", [](Controller& c) { return c.Next(); }, "next", 350ms},
      {"previous", [](Controller& c) { return c.Previous(); }, "previous", 350ms},
      {"launch", [](Controller& c) { return c.LaunchCompact(false); }, "launch", 1200ms},
      {"float", [](Controller& c) { return c.FloatSpotify(true); }, "float", 350ms},
      {"open", [](Controller& c) { return c.OpenPlaylist("https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=1", "Dinner", true); },
       "open spotify:playlist:37i9dQZF1DXcBWIGoYBM5M play", 450ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = w.sleeper.delays().size();
    // Counts are compared with the value before the command because two rows both send "pause".
    const int calls = w.platform.count(c.call);
    ASSERT_TRUE(c.run(*w.ctl));
    EXPECT_EQ(w.platform.count(c.call), calls + 1);
    // Waiting for this row's delay also keeps it from being counted in the next row.
    w.waitUntil([&] { return w.sleeper.delays().size() == before + 1; });
    EXPECT_EQ(w.sleeper.delays().back(), c.rePoll);
  }
  EXPECT_EQ(w.st().ActiveURI, "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M");
  EXPECT_EQ(w.st().ActiveLabel, "Dinner");
}

TEST(SpotifyController, FailuresLandInLastErrorAndSomeSuccessesClearIt) {
  World w;
  w.platform.failures.emplace("next", Error("Spotify Desktop is not running"));
  auto r = w.ctl->Next();
  ASSERT_FALSE(r);
  EXPECT_EQ(w.st().LastError, "Spotify Desktop is not running");
  // A media command that succeeds leaves the error; a bad address is returned untouched.
  w.platform.failures.clear();
  ASSERT_TRUE(w.ctl->PlayPause());
  auto bad = w.ctl->OpenPlaylist("spotify:track:abcdefghij", "x", false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "expected a Spotify playlist URI (spotify:playlist:<ID>), got \"spotify:track:abcdefghij\"");
  auto none = w.ctl->OpenPlaylist("  ", "x", false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "no Spotify playlist configured for this section");
  // Too small a dock area: refused without calling the layer or touching the error.
  auto small = w.ctl->DockWindow(DockRect{10, 10, 400, 199});
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().message(), "dock area too small for Spotify window");
  EXPECT_EQ(w.platform.count("dock 10,10 400x199"), 0);
  // Checked once for all the calls since Next() failed: the successful PlayPause, both refused
  // playlists and the small dock area have left the error alone. The successful dock below clears
  // it.
  EXPECT_EQ(w.st().LastError, "Spotify Desktop is not running");
  ASSERT_TRUE(w.ctl->DockWindow(DockRect{10, 10, 400, 300}));
  EXPECT_EQ(w.st().LastError, "");
  EXPECT_TRUE(w.st().Docked);
}

TEST(SpotifyController, ParkingFollowsTheWindowState) {
  World w;
  ASSERT_TRUE(w.ctl->FloatSpotify(true));
  w.ctl->ParkWindow();
  EXPECT_EQ(w.platform.count("park"), 0);  // floating stays where the operator put it
  // Ending the float parks the window by itself, without a ParkWindow() call.
  ASSERT_TRUE(w.ctl->FloatSpotify(false));
  EXPECT_EQ(w.platform.count("park"), 1);
  EXPECT_FALSE(w.st().Floating);
  // Docked while Spotify has stopped: parked all the same.
  ASSERT_TRUE(w.ctl->DockWindow(DockRect{0, 0, 300, 300}));
  w.platform.setSample(PollSample{});  // quit, and no poll has seen it yet
  w.ctl->ParkWindow();
  EXPECT_EQ(w.platform.count("park"), 2);
  EXPECT_FALSE(w.st().Docked);
  // Neither docked nor running: nothing to park.
  w.ctl->pollOnce();
  w.ctl->ParkWindow();
  EXPECT_EQ(w.platform.count("park"), 2);
}

TEST(SpotifyController, DuckGlidesInSixteenStepsOnSchedule) {
  World w;
  const auto t0 = w.clock.now();
  EXPECT_TRUE(w.ctl->ToggleDuck());
  EXPECT_TRUE(w.st().IsDucked);
  w.waitUntil([&] { return w.platform.sends().size() == 16; });
  // Each level is 100 plus the truncated part of the -85 change. Step 1 is 100 - trunc(5.31) = 95
  // and step 4 is 100 - trunc(21.25) = 79, so levels on the way down round up.
  EXPECT_EQ(w.platform.levels(),
            (std::vector<int64_t>{95, 90, 85, 79, 74, 69, 63, 58, 53, 47, 42, 37, 31, 26, 21, 15}));
  const auto sends = w.platform.sends();
  for (size_t i = 0; i < sends.size(); ++i) {
    // The first step goes out at once and the rest follow 500 ms / 16 = 31.25 ms apart, so step 16
    // falls at 468.75 ms.
    EXPECT_EQ(sends[i].at - t0, std::chrono::microseconds(31250) * static_cast<int>(i)) << "step " << i + 1;
  }
  // A send is recorded before the controller notes its level. Toggling too early would start the
  // next glide from 21, giving 25 as its first level and not 20.
  w.waitUntil([&] { return w.st().VolumePercent == 15; });

  const auto t1 = w.clock.now();
  EXPECT_FALSE(w.ctl->ToggleDuck());
  w.waitUntil([&] { return w.platform.sends().size() == 32; });
  const auto all = w.platform.sends();
  EXPECT_EQ(all[16].level, 20);  // 15 + 0.0625 * 85 = 20.3
  EXPECT_EQ(all.back().level, 100);
  // The way back takes 800 ms / 16 = 50 ms a step, with the first step again at once.
  EXPECT_EQ(all.back().at - t1, 50ms * 15);
  w.waitUntil([&] { return w.st().VolumePercent == 100; });
  EXPECT_FALSE(w.st().IsDucked);
}

TEST(SpotifyController, FadeOutPausesThenRestoresTheVolume) {
  struct Case {
    double seconds;
    Clock::duration step;
  } cases[] = {
      {0, 100ms},    // 0 s fades over 3 s
      {0.3, 20ms},   // 10 ms steps are raised to 20 ms
      {6, 200ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // A new World for each case starts the clock, the send list and the pause count afresh.
    World w;
    const auto t0 = w.clock.now();
    w.platform.holdAtSend(1);  // hold the fade at its first step while its state is read
    w.ctl->FadeOutAndPause(c.seconds);
    w.platform.waitHeld();
    EXPECT_TRUE(w.st().IsFading);
    EXPECT_FALSE(w.st().IsDucked);
    w.platform.release();
    w.waitUntil([&] { return !w.st().IsFading; });
    const auto sends = w.platform.sends();
    ASSERT_EQ(sends.size(), 31u);  // 30 steps, then the restore
    // The fade truncates the level itself, not the change: 100 * 29/30 = 96.67 gives 96, where the
    // duck's rule would give 97.
    EXPECT_EQ(sends[0].level, 96);
    EXPECT_EQ(sends[1].level, 93);
    EXPECT_EQ(sends[14].level, 50);
    EXPECT_EQ(sends[29].level, 0);
    EXPECT_EQ(sends[29].at - t0, c.step * 29);
    EXPECT_EQ(sends[30].level, 100);
    // After the step to 0 the fade waits one more interval, pauses, then waits 300 ms. With 100 ms
    // steps the restore goes out at 3300 ms.
    EXPECT_EQ(sends[30].at - t0, c.step * 30 + 300ms);  // the pause settles first
    EXPECT_EQ(w.platform.count("pause"), 1);
    EXPECT_EQ(w.st().VolumePercent, 100);
  }
}

TEST(SpotifyController, AFadeStartedAtZeroVolumeFadesFromFull) {
  World w;
  // Sends 1 to 30 are the fade's steps, so holding send 31 stops the controller while its volume
  // is 0 and the music is already paused.
  w.platform.holdAtSend(31);  // the first fade's restore
  w.ctl->FadeOutAndPause(3);
  w.platform.waitHeld();
  EXPECT_EQ(w.st().VolumePercent, 0);
  w.ctl->FadeOutAndPause(3);  // supersedes the restore
  w.platform.release();
  w.waitUntil([&] { return !w.st().IsFading; });
  const auto levels = w.platform.levels();
  // The held restore still goes out once released, as entry 30, so the second fade's own 31 sends
  // begin at entry 31.
  ASSERT_EQ(levels.size(), 31u + 31u);
  EXPECT_EQ(levels[31], 96);  // from 100, not from 0
  EXPECT_EQ(w.platform.count("pause"), 2);
}

TEST(SpotifyController, ADuckDuringAFadeCancelsTheFadeFromItsLevel) {
  World w;
  w.platform.holdAtSend(5);
  w.ctl->FadeOutAndPause(3);
  w.platform.waitHeld();  // the fade is inside its fifth step (83); four steps recorded (86)
  EXPECT_TRUE(w.ctl->ToggleDuck());
  EXPECT_FALSE(w.st().IsFading);
  w.platform.release();
  // The fifth fade step was already in the layer and is still recorded; the 16 duck steps follow
  // it. Further sends from the fade would break this count.
  w.waitUntil([&] { return w.platform.sends().size() == 5u + 16u; });
  w.waitUntil([&] { return w.st().VolumePercent == 15; });
  const auto levels = w.platform.levels();
  EXPECT_EQ(levels[4], 83);
  EXPECT_EQ(levels[5], 82);  // 86 + trunc(0.0625 * (15 - 86))
  EXPECT_EQ(levels.back(), 15);
  EXPECT_EQ(w.platform.count("pause"), 0);  // the superseded fade never pauses
}

TEST(SpotifyController, CloseRestoresTheVolumeAfterAStepInFlight) {
  World w;
  ASSERT_TRUE(w.ctl->FloatSpotify(true));
  w.platform.holdAtSend(4);
  w.ctl->ToggleDuck();
  w.platform.waitHeld();
  // Close() blocks until release(), which this thread has to call, so it must run on another
  // thread.
  auto closing = std::async(std::launch::async, [&] { w.ctl->Close(); });
  // Close waits for the step in flight before it restores.
  EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout);
  w.platform.release();
  closing.get();
  // Real time for a stray step of the cancelled glide to show up in the list below.
  std::this_thread::sleep_for(30ms);
  // The restore is a single jump from 79 to 100, not a glide.
  EXPECT_EQ(w.platform.levels(), (std::vector<int64_t>{95, 90, 85, 79, 100}));
  // Unlike ParkWindow(), which leaves a floating window alone, Close() parks it.
  EXPECT_EQ(w.platform.count("park"), 1);  // it was floating
  const Status s = w.st();
  EXPECT_FALSE(s.IsDucked);
  EXPECT_FALSE(s.Floating);
  EXPECT_EQ(s.VolumePercent, 100);
  // The commands still work after Close.
  EXPECT_TRUE(w.ctl->Next());
}

TEST(SpotifyController, CloseWithNothingToRestoreSendsNoVolume) {
  World w;
  ASSERT_TRUE(w.ctl->DockWindow(DockRect{0, 0, 300, 300}));
  w.ctl->Close();
  // The volume was never moved from 100, so Close() has nothing to put back. A docked window is
  // undocked, not parked.
  EXPECT_TRUE(w.platform.sends().empty());
  EXPECT_EQ(w.platform.count("undock"), 1);
  EXPECT_EQ(w.platform.count("park"), 0);
}

}  // namespace
}  // namespace vc::spotify
