// The core's commands and callbacks over a recording player: start-up defaults, the provider,
// track events, skips, section switching, transition modes, queue editing, meter and shut-down.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/app_state.h"
#include "app/fakes.h"
#include "app/queue_rules.h"
#include "app/wav_fixture.h"
#include "common/path_clean.h"

namespace vc::app {
namespace {

using testing::FakeWorld;
using testing::track;

using vc::audio::TrackEvent;

// A prober that knows every path without touching the disk.
TrackProber nameProber() {
  // A path containing "broken" anywhere fails to decode, so a test picks good and bad files by
  // name alone. The failure text reappears word for word in the error and status that LoadTracks
  // reports.
  return [](const std::string& p) -> Result<Track> {
    if (p.find("broken") != std::string::npos) return fail("decode " + p + ": not an audio file");
    return track(p);
  };
}

// Each test builds its own World, so queues, the played marks and recorded calls don't carry over
// from one test to another. Live mode starts on, so finished tracks leave the queue unless a test
// turns it off.
struct World : FakeWorld {
  World() : FakeWorld(nameProber()) {}
  // Puts tracks into a section's queue through the console's own command.
  void fill(const std::string& section, std::vector<std::string> paths) {
    // LoadTracks takes no section and adds to the active one, so the switch has to come first. It
    // also leaves this section active afterwards: after several fills, PlayTrack's index counts in
    // the section filled last.
    state->SwitchSection(section);
    // A failed ASSERT returns from this helper only; the calling test records the failure and runs
    // on. The count falls short if a path can't be decoded or, in live mode, has already been
    // played.
    ASSERT_EQ(state->LoadTracks(paths).added, static_cast<int>(paths.size()));
  }
  std::vector<std::string> titles(const std::string& section) {
    // Reads whichever section is named, active or not, and copies the titles while the lock is
    // held, so the result can be compared after it is released.
    return state->withLock([&](AppData& d) {
      std::vector<std::string> t;
      for (const auto& tr : d.sectionQueueLocked(section)) t.push_back(tr.Title);
      return t;
    });
  }
  template <class Fn>
  auto with(Fn&& fn) {
    // The plain auto return type drops references, so a test that returns a queue or list from its
    // lambda gets a copy that later commands can't change.
    return state->withLock(std::forward<Fn>(fn));
  }
  void playing(bool on, bool paused = false, const std::string& title = "") {
    // Starts from the player's present status so that only the three fields below change. With the
    // default title, CurrentTrack is emptied as well.
    vc::audio::Status st = player.Status();
    st.IsPlaying = on;
    st.IsPaused = paused;
    st.CurrentTrack = title;
    player.setStatus(st);
  }
  void event(std::string kind, std::string path = "", std::string finished = "", std::string title = "",
             int next = 0) {
    // The event's fields are positional and in a different order from this helper's parameters:
    // the next index comes second. The generation is read at the moment of the call, so the event
    // counts as one from the track now loaded; a test for late events must build its own.
    state->HandleTrackEvent(TrackEvent{testing::eventKindNamed(kind), next, std::move(path), std::move(finished), std::move(title),
                                       player.Generation()});
  }
  void openProject() {
    // An empty project gives the saves and the per-section values something to land in; tests that
    // count project writes or read Project call this first.
    with([](AppData& d) { d.Project = std::make_shared<WeddingProject>(); });
  }
};

TEST(StartUp, Defaults) {
  World w;
  EXPECT_EQ(w.status(), "Ready — File → Create Wedding Project or drop MP3/WAV files into the queue");
  // This is the mode of "Cocktail Hour", the section active at start, already handed to the player
  // before any command.
  EXPECT_TRUE(w.player.called("SetTransitionMode 1s Gap"));
  EXPECT_TRUE(w.lights.feed_ != nullptr);
  EXPECT_TRUE(w.player.provider() != nullptr);
  EXPECT_EQ(AppState::WindowTitle(), "Vowcaster");
  w.with([](AppData& d) {
    EXPECT_EQ(d.ActiveSection, "Cocktail Hour");
    EXPECT_EQ(d.PlayingSection, "Cocktail Hour");
    EXPECT_EQ(d.CurrentIndex, -1);
    EXPECT_TRUE(d.IsLiveMode && d.AutoRemovePlayed);
    EXPECT_EQ(d.Settings.CrossfadeSeconds, 6);
    EXPECT_DOUBLE_EQ(d.Settings.MeterThreshold, 0.78);
    EXPECT_EQ(d.MeterSource, "app");
    const std::map<std::string, std::string> modes{
        {"Pre-Ceremony", "1s Gap"},      {"Ceremony", "Auto-Pause"},    {"Cocktail Hour", "1s Gap"},
        {"Introductions", "Intro Loop"}, {"First Dance", "Auto-Pause"}, {"Parent Dances", "Auto-Pause"},
        {"Dinner", "1s Gap"},            {"Dance Party", "Crossfade"},  {"Last Dance", "Auto-Pause"}};
    // The whole map is compared, so a section that is added, dropped or given another default mode
    // fails here. The Spotify map below must hold the same number of sections, nine.
    EXPECT_EQ(d.SectionModes, modes);
    EXPECT_EQ(d.SectionSpotify.size(), 9u);
    EXPECT_EQ(d.SectionSpotify["Dinner"].SourceMode, "local");
  });
}

TEST(Provider, FollowsThePlayingPathAndLoopsTheIntroductions) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  auto provide = w.player.provider();
  EXPECT_FALSE(provide().Found);  // nothing played in "Dinner" yet: the playing section is empty
  // Starting B at index 1 makes Dinner the playing section, and the provider then answers with the
  // entry after it: C at index 2.
  ASSERT_TRUE(w.state->PlayTrack(1));
  auto n = provide();
  EXPECT_TRUE(n.Found);
  EXPECT_EQ(n.Path, "/m/C.mp3");
  EXPECT_EQ(n.Index, 2);
  // Live mode takes B out on this event, leaving A and C with C last at index 1. The 2 passed here
  // is C's place before that removal.
  w.event("advanced", "/m/C.mp3", "/m/B.mp3", "C", 2);
  EXPECT_FALSE(provide().Found);  // C is last

  w.fill("Introductions", {"/i/1.mp3", "/i/2.mp3"});
  // Entry 1 is the last of two, so the following entry can only come from wrapping round to index
  // 0.
  ASSERT_TRUE(w.state->PlayTrack(1));
  n = provide();
  EXPECT_EQ(n.Path, "/i/1.mp3");  // wraps
  EXPECT_EQ(n.Index, 0);

  World one;
  one.fill("Introductions", {"/i/only.mp3"});
  ASSERT_TRUE(one.state->PlayTrack(0));
  EXPECT_EQ(one.player.provider()().Path, "/i/only.mp3");  // a single track loops on itself
  // Without a playing status the skip would be turned down earlier with "no active playback to
  // skip". Here it gets as far as looking for another entry: the provider may repeat a lone track,
  // but a skip may not.
  one.playing(true);
  EXPECT_EQ(one.state->SkipNextTrack().error().message(), "no next track in queue");
  EXPECT_EQ(one.status(), "No next track in queue");
}

TEST(Provider, AnAnswerNotYetConfirmedIsNotHandedOutTwice) {
  World w;
  w.fill("Dance Party", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  auto provide = w.player.provider();
  // The second call has to count from the answer just given, B, and not from A, which is still the
  // confirmed playing track. Counting from A would hand out B twice.
  EXPECT_EQ(provide().Path, "/m/B.mp3");
  // B, shorter than the crossfade, took over and asks for its successor before its "advanced"
  // event reached the core.
  EXPECT_EQ(provide().Path, "/m/C.mp3");
  w.event("advanced", "/m/B.mp3", "/m/A.mp3", "B", 1);
  // The first event removed A, so B and C now stand at 0 and 1. This one removes B and confirms C,
  // which has no successor.
  w.event("advanced", "/m/C.mp3", "/m/B.mp3", "C", 1);
  EXPECT_FALSE(provide().Found);
  EXPECT_EQ(w.titles("Dance Party"), std::vector<std::string>{"C"});
}

TEST(TrackEvents, AdvancedInLiveModeRemovesTheFinishedTrackAndSaves) {
  World w;
  w.openProject();
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  // Taken after the fill and the play, so that saves made by those commands don't count towards
  // the single one expected from the event.
  const int saves = w.writes.projectWrites;
  w.event("advanced", "/m/B.mp3", "/m/A.mp3", "B", 1);
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(w.status(), "Playing: B");
  EXPECT_EQ(w.writes.projectWrites, saves + 1);
  w.with([](AppData& d) {
    // B was entry 1; with A removed from in front of it, both the playing index and the cursor
    // must shift down to 0.
    EXPECT_EQ(d.PlayingIndex, 0);
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_EQ(d.SectionRemoved["Dinner"], std::vector<std::string>{"/m/A.mp3"});
    // The lookup is asked with other letter case than the path that was played, so played marks
    // must match regardless of case.
    EXPECT_TRUE(d.isTrackPlayedLocked("/M/a.mp3"));
  });
}

TEST(TrackEvents, AdvancedInIntroductionsRefreshesTheStandbyAndRemovesNothing) {
  World w;
  w.fill("Introductions", {"/i/1.mp3", "/i/2.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  w.event("advanced", "/i/2.mp3", "/i/1.mp3", "2", 1);
  EXPECT_EQ(w.titles("Introductions"), (std::vector<std::string>{"1", "2"}));
  // In this section an advance makes the player prepare its standby track again, since the loop
  // goes on instead of using up the queue.
  EXPECT_TRUE(w.player.called("RefreshIntroStandby"));
  w.with([](AppData& d) { EXPECT_TRUE(d.PlayedTracks.empty()); });
}

TEST(TrackEvents, AnIntroductionsTrackLeavesOnlyWhenItEndsTheMusic) {
  // The loop's advance keeps it; an end that stops or pauses the music (the player having been
  // put in another section's mode meanwhile) takes it out in live mode like any other track.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"advanced", {"1", "2"}},
      {"auto_paused", {"2"}},
      {"queue_ended", {"2"}},
      {"fade_advance_paused", {"2"}},
  };
  // Every kind gets a fresh World and the same paths, so the difference in the resulting queue
  // comes from the event kind alone.
  for (const auto& [kind, queue] : cases) {
    World w;
    w.fill("Introductions", {"/i/1.mp3", "/i/2.mp3"});
    ASSERT_TRUE(w.state->PlayTrack(0));
    w.event(kind, "/i/2.mp3", "/i/1.mp3", "2", 1);
    EXPECT_EQ(w.titles("Introductions"), queue) << kind;
    // One entry left means track 1 was taken out and must also be marked as played; with both
    // entries left, as after "advanced", it must not be.
    w.with([&](AppData& d) { EXPECT_EQ(d.isTrackPlayedLocked("/i/1.mp3"), queue.size() == 1) << kind; });
  }
}

TEST(TrackEvents, OutOfOrderAdvancesRemoveNothingTwice) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  // The later advance arrives first and takes out B; the earlier one then takes out A. Each event
  // removes the track it names as finished, wherever that track stands, so C is left whichever
  // order they come in.
  w.event("advanced", "/m/C.mp3", "/m/B.mp3", "C", 2);
  w.event("advanced", "/m/B.mp3", "/m/A.mp3", "B", 1);
  EXPECT_EQ(w.titles("Dinner"), std::vector<std::string>{"C"});
  w.with([](AppData& d) {
    EXPECT_EQ(d.PlayingPath, "/m/B.mp3");  // the event handled last
    // B became the playing path only after it had left the queue, so there is no index for it and
    // -1 is the right answer.
    EXPECT_EQ(d.PlayingIndex, -1);
    EXPECT_EQ(d.SectionRemoved["Dinner"].size(), 2u);
  });
}

TEST(TrackEvents, EventsOfAReplacedTrackAreDropped) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  // Has to be read before the second PlayTrack, because that load gives the player a new
  // generation and the test needs the number belonging to A.
  const uint64_t oldGen = w.player.Generation();
  ASSERT_TRUE(w.state->PlayTrack(2));  // the operator jumps to C while A's end is on its way
  // Built by hand because event() would stamp the current generation. If this were handled, live
  // mode would take A out of the queue and the cursor would leave C.
  w.state->HandleTrackEvent(TrackEvent{testing::eventKindNamed("auto_paused"), 0, "", "/m/A.mp3", "", oldGen});
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"A", "B", "C"}));
  w.with([](AppData& d) {
    EXPECT_EQ(d.PlayingPath, "/m/C.mp3");
    EXPECT_EQ(d.CurrentIndex, 2);
  });
  w.event("queue_ended", "", "", "");  // current generation: handled, C removed via PlayingPath
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(w.status(), "Reached end of queue");
}

TEST(TrackEvents, AutoPausedOutsideLiveModeCuesTheNextOrEndsTheQueue) {
  World w;
  // With live mode off, finished tracks stay in the queue, so indices stay put and the cursor
  // moves on by itself: A at 0 ends, B at 1 is cued.
  w.state->SetLiveMode(false);
  w.fill("Ceremony", {"/m/A.mp3", "/m/B.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  w.event("auto_paused", "", "/m/A.mp3");
  EXPECT_EQ(w.status(), "Auto-Paused — Next cue ready: B");
  w.with([](AppData& d) { EXPECT_EQ(d.CurrentIndex, 1); });
  ASSERT_TRUE(w.state->PlayTrack(1));
  w.event("auto_paused", "", "/m/B.mp3");
  EXPECT_EQ(w.status(), "Auto-Paused — End of queue");
  EXPECT_EQ(w.titles("Ceremony"), (std::vector<std::string>{"A", "B"}));
  w.with([](AppData& d) {
    // At the end of the queue the cursor stays on the last entry instead of running past it, while
    // the playing path is cleared.
    EXPECT_EQ(d.CurrentIndex, 1);
    EXPECT_TRUE(d.PlayingPath.empty());
  });
}

TEST(TrackEvents, FadeAdvancePausedCuesTheNextEntryPaused) {
  World w;
  w.state->SetLiveMode(false);
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  w.event("fade_advance_paused", "", "/m/A.mp3");
  EXPECT_EQ(w.status(), "Fade complete — Next track cued (paused): B");
  // The next file is loaded onto the deck in a paused state, and it already counts as the playing
  // path although no sound is coming from it.
  EXPECT_TRUE(w.player.called("loadDeckAPaused /m/B.mp3"));
  w.with([](AppData& d) {
    EXPECT_EQ(d.PlayingPath, "/m/B.mp3");
    EXPECT_EQ(d.CurrentIndex, 1);
  });
  w.event("fade_advance_paused", "", "/m/B.mp3");
  EXPECT_EQ(w.status(), "Fade out complete — End of queue");
}

TEST(TrackEvents, StatusTexts) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  // The order matters: "fade_stopped" clears the playing path, so it comes last. The 6s in the
  // first text is the default crossfade length, not something the event carries.
  const std::pair<std::string, std::string> cases[] = {
      {"crossfade_started", "Crossfading 6s into: B"},
      {"fade_paused", "Announcement pause: B — click Fade In or Play to resume"},
      {"fade_held", "Fade & Hold complete: B paused — queue held for live request"},
      {"fade_stopped", "Fade out complete — Playback stopped"},
  };
  for (const auto& [kind, want] : cases) {
    w.event(kind, "/m/B.mp3", "", "B", 1);
    EXPECT_EQ(w.status(), want) << kind;
  }
  w.with([](AppData& d) { EXPECT_TRUE(d.PlayingPath.empty()); });  // cleared by "fade_stopped"
  // A kind the core doesn't know must change nothing, so the status still shows the text of the
  // last known event.
  w.event("unknown_kind", "/m/B.mp3", "", "B");
  EXPECT_EQ(w.status(), "Fade out complete — Playback stopped");
}

TEST(Skip, LiveSkipRemovesThePlayingTrackAndLoadsTheNext) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  ASSERT_TRUE(w.state->SkipNextTrack());
  // The skip removes A before B's position is settled, so B, loaded from index 1, ends up as entry
  // 0 for both the playing index and the cursor.
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(w.status(), "Skipped to: B");
  EXPECT_TRUE(w.player.called("loadDeckA /m/B.mp3"));
  w.with([](AppData& d) {
    EXPECT_EQ(d.PlayingIndex, 0);
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_TRUE(d.isTrackPlayedLocked("/m/A.mp3"));
  });
}

TEST(Skip, AFailedLoadRestoresThePositionAndTheQueue) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  // Set after A has started, so only the skip's load fails. The skip must then undo everything it
  // did for A: the removal from the queue, the played mark, the removed list and both indices.
  w.player.failLoadsOf("/m/B.mp3");
  auto r = w.state->SkipNextTrack();
  ASSERT_FALSE(r);
  EXPECT_EQ(w.status(), "Skip playback error: open /m/B.mp3: no such file or directory");
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"A", "B", "C"}));
  w.with([](AppData& d) {
    EXPECT_EQ(d.PlayingPath, "/m/A.mp3");
    EXPECT_EQ(d.PlayingIndex, 0);
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_FALSE(d.isTrackPlayedLocked("/m/A.mp3"));
    EXPECT_TRUE(d.SectionRemoved["Dinner"].empty());
  });
  // The provider's own position must be rolled back too; if it still counted from B, the next
  // answer would be C and B would be passed over.
  EXPECT_EQ(w.player.provider()().Path, "/m/B.mp3");  // A's end still leads to B
}

// The recording player with a hook run inside each deck A load, while the track being replaced
// still plays: its fade can end and report meanwhile.
class LoadHookPlayer final : public PlaybackEngine {
 public:
  explicit LoadHookPlayer(testing::FakePlayer& p) : p_(p) {}
  // Runs once, in the next deck A load only; set it again for another load. Paused loads go
  // straight to the wrapped player and don't run it.
  std::function<void()> duringLoad;

  void SetNextTrackProvider(vc::audio::NextTrackFn fn) override { p_.SetNextTrackProvider(std::move(fn)); }
  void SetOnTrackEvent(vc::audio::TrackEventFn fn) override { p_.SetOnTrackEvent(std::move(fn)); }
  VoidResult loadDeckA(const std::string& path, bool open) override {
    // The hook is emptied before it runs, so a load started from inside it can't run it again. It
    // runs before the wrapped player sees the load, so the fake's generation is still the old
    // track's at that point.
    if (auto hook = std::exchange(duringLoad, nullptr)) hook();
    return p_.loadDeckA(path, open);
  }
  VoidResult loadDeckAPaused(const std::string& path, bool idle) override { return p_.loadDeckAPaused(path, idle); }
  void Pause() override { p_.Pause(); }
  VoidResult Resume() override { return p_.Resume(); }
  void Stop() override { p_.Stop(); }
  VoidResult Seek(double s) override { return p_.Seek(s); }
  vc::audio::Status Status() const override { return p_.Status(); }
  uint64_t Generation() const override { return p_.Generation(); }
  void Close() override { p_.Close(); }
  void SetTransitionMode(std::string_view m) override { p_.SetTransitionMode(m); }
  void SetCrossfadeSeconds(int s) override { p_.SetCrossfadeSeconds(s); }
  int CrossfadeSeconds() const override { return p_.CrossfadeSeconds(); }
  void RefreshIntroStandby() override { p_.RefreshIntroStandby(); }
  void FadeOutAndStop(double s) override { p_.FadeOutAndStop(s); }
  void FadeAndHold(double s) override { p_.FadeAndHold(s); }
  void AnnouncementFadeOut(double s) override { p_.AnnouncementFadeOut(s); }
  VoidResult FadeInResume(double s) override { return p_.FadeInResume(s); }
  vc::audio::EQGains SetEQ(double b, double m, double t) override { return p_.SetEQ(b, m, t); }
  bool SetTalkOver(bool on) override { return p_.SetTalkOver(on); }
  bool SetMonoOutput(bool on) override { return p_.SetMonoOutput(on); }
  void SetVolume(int v) override { p_.SetVolume(v); }

 private:
  // Held by reference and not owned: the wrapped player must outlive this one. Tests read calls
  // and status from it directly.
  testing::FakePlayer& p_;
};

TEST(TrackEvents, AFadeEndingWhileANewTrackLoadsLeavesTheNewTrackPlaying) {
  // The old track's fade ends while the operator's row or skip is loading: the player stamps that
  // end with a generation of its own, which must not pass for the new track's.
  struct Case {
    const char* kind;
    bool skip;
  };
  // Two kinds of fade end crossed with two commands that load a track, since a row play and a skip
  // must both withstand the late event.
  for (const Case c : {Case{"fade_stopped", false}, Case{"fade_advance_paused", false}, Case{"fade_stopped", true},
                       Case{"fade_advance_paused", true}}) {
    SCOPED_TRACE(std::string(c.kind) + (c.skip ? " during a skip" : " during a row play"));
    // World brings its own player, so the core is built by hand here around the hooked one. The
    // state is declared last and is therefore destroyed first, while the player, lights, clock and
    // tasks it was given still exist.
    testing::FakePlayer fake;
    LoadHookPlayer player(fake);
    testing::FakeLights lights;
    testing::FakeLauncher launcher;
    ManualClock clock;
    TaskGroup tasks;
    AppState state(AppDeps{player, lights, nullptr, clock, launcher, nullptr, tasks, Paths{}, nameProber(), {}, {}});
    // Keeps A in the queue during the skip, so positions don't shift and B is still entry 1 when
    // checked below.
    state.SetLiveMode(false);
    state.SwitchSection("Dinner");
    ASSERT_EQ(state.LoadTracks({"/m/A.mp3", "/m/B.mp3", "/m/C.mp3", "/m/D.mp3"}).added, 4);
    ASSERT_TRUE(state.PlayTrack(0));
    player.duringLoad = [&] {
      // The event is handled in the middle of PlayTrack or SkipNextTrack, on the same thread. Its
      // number is one above what the fake reports before the load, so it looks newer than the old
      // track; a check that merely drops lower numbers would let it through.
      state.HandleTrackEvent(TrackEvent{testing::eventKindNamed(c.kind), 0, "", "/m/A.mp3", "A", fake.Generation() + 1});
    };
    const int64_t want = c.skip ? 1 : 2;  // a skip goes to B; the row played is C
    ASSERT_TRUE(c.skip ? state.SkipNextTrack() : state.PlayTrack(want));
    state.withLock([&](AppData& d) {
      EXPECT_EQ(d.PlayingPath, d.Queue[want].Path);
      EXPECT_EQ(d.PlayingIndex, want);
      EXPECT_EQ(d.CurrentIndex, want);
    });
    // Following "fade_advance_paused" for A would have cued B, the entry after it. In the skip
    // cases B is loaded too, but by the ordinary load and not the paused one.
    EXPECT_FALSE(fake.called("loadDeckAPaused /m/B.mp3"));
    // The new track's own events are still followed.
    state.HandleTrackEvent(TrackEvent{testing::eventKindNamed("advanced"), 3, "/m/D.mp3", "", "D", fake.Generation()});
    state.withLock([](AppData& d) { EXPECT_EQ(d.PlayingPath, "/m/D.mp3"); });
    // Joined while the state and the fakes are still alive, since the locals go out of scope right
    // after this.
    tasks.join();
  }
}

TEST(Skip, NothingPlaying) {
  World w;
  w.fill("Dinner", {"/m/A.mp3"});
  // A default status is neither playing nor paused. The queue does hold a track, so the refusal
  // comes from the player's status and not from an empty queue.
  w.player.setStatus({});
  EXPECT_EQ(w.state->SkipNextTrack().error().message(), "no active playback to skip");
}

TEST(Playback, CommandTable) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3"});
  // The queue holds two entries, so -1 and 2 are the nearest indices outside the valid range on
  // either side.
  EXPECT_EQ(w.state->PlayTrack(-1).error().message(), "track index out of range");
  EXPECT_EQ(w.state->PlayTrack(2).error().message(), "track index out of range");
  w.player.failLoadsOf("/m/B.mp3");
  EXPECT_FALSE(w.state->PlayTrack(1));
  EXPECT_EQ(w.status(), "Playback error: open /m/B.mp3: no such file or directory");
  // Nothing was playing before the failed load, so the core must not go on claiming B as its
  // playing track.
  w.with([](AppData& d) { EXPECT_TRUE(d.PlayingPath.empty()); });

  w.with([](AppData& d) { d.CurrentIndex = -1; });
  ASSERT_TRUE(w.state->TogglePlayPause());  // cursor -1: plays entry 0
  EXPECT_EQ(w.status(), "Playing: A");
  EXPECT_EQ(w.state->StartQueue().error().message(),
            "queue is already running — stop playback before starting again");

  w.player.clearCalls();
  // Zero or less means the command's own default length: 7 seconds for this fade, 8 for Fade &
  // Hold below. The fake records tenths of a second, so 7 seconds shows up as 70.
  w.state->FadeOutAndStop(0);
  EXPECT_TRUE(w.player.called("AnnouncementFadeOut 70"));
  EXPECT_EQ(w.status(), "Fading out A over 7s...");
  w.state->FadeAndHold(-1);
  EXPECT_TRUE(w.player.called("FadeAndHold 80"));

  // Volume is limited to 0 to 100 before it reaches the player: 150 arrives as 100 and -5 as 0.
  w.state->SetMasterVolume(150);
  w.state->SetMasterVolume(-5);
  EXPECT_TRUE(w.player.called("SetVolume 100"));
  EXPECT_TRUE(w.player.called("SetVolume 0"));

  w.state->StopTrack();
  EXPECT_EQ(w.status(), "Playback stopped");
  w.player.setStatus({});
  // Three seconds is a usable length, so what stops this fade and the hold below is the empty
  // player status alone.
  w.state->FadeOutAndStop(3);
  EXPECT_EQ(w.status(), "No active track to fade out");
  w.state->FadeAndHold(3);
  EXPECT_EQ(w.status(), "No active track to Fade & Hold");

  w.state->ClearQueue();
  EXPECT_EQ(w.state->StartQueue().error().message(), "queue is empty");
  EXPECT_EQ(w.status(), "Queue is empty — click + Add Audio or drop MP3/WAV files");
}

TEST(Playback, FadeOutOnAFadePausedTrackFadesItBackIn) {
  World w;
  w.fill("Dinner", {"/m/A.mp3"});
  vc::audio::Status st;
  st.IsPaused = st.IsFadePaused = true;
  st.CurrentTrack = "A";
  w.player.setStatus(st);
  // On a fade-paused track the same command works the other way round. The 10 seconds asked for
  // are not used: the fade back in takes 3 seconds, recorded as 30.
  w.state->FadeOutAndStop(10);
  EXPECT_TRUE(w.player.called("FadeInResume 30"));
  EXPECT_EQ(w.status(), "Fading in A over 3s...");
}

TEST(Playback, AudioSettingsAreWrittenBack) {
  World w;
  w.with([](AppData& d) { d.SettingsPath = "/cfg/settings.json"; });
  w.state->SetMasterEQ(20, -3, 1);
  EXPECT_EQ(w.writes.settingsWrites, 1);
  // The bass gain of 20 is cut to 12, and the value written to the settings is the limited one,
  // not the one asked for.
  EXPECT_DOUBLE_EQ(w.writes.lastSettings.EQBassDB, 12);
  EXPECT_TRUE(w.state->SetMonoOutput(true));
  EXPECT_EQ(w.status(), "Master Output: MONO (Left + Right summed)");
  EXPECT_TRUE(w.writes.lastSettings.MonoOutput);
  // The return value is the state now in force and not a sign of success: false here means that
  // talk-over is off, just as true above meant that mono is on.
  EXPECT_FALSE(w.state->SetTalkOver(false));
  EXPECT_EQ(w.status(), "Talk-Over OFF — main music restored to 100%");
}

TEST(Sections, SwitchingPutsTheCursorOnThePlayingTrackOrTheFirstEntry) {
  World w;
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  w.fill("Ceremony", {"/c/X.mp3", "/c/Y.mp3"});
  // The second fill left Ceremony active; without this switch PlayTrack(1) would start Y instead
  // of B.
  w.state->SwitchSection("Dinner");
  ASSERT_TRUE(w.state->PlayTrack(1));
  w.state->SwitchSection("Ceremony");
  w.with([](AppData& d) {
    // Dinner's B isn't in this queue, so the cursor falls back to the first entry.
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_EQ(d.Queue.size(), 2u);
  });
  EXPECT_EQ(w.status(), "Section: Ceremony — Auto-Pause");
  w.with([](AppData& d) {  // the playing section's queue changed meanwhile
    auto& q = d.SectionQueues["Dinner"].edit();
    // Turns A, B, C into C, B, A behind the core's back. B is still entry 1, and that is where the
    // cursor must land on the way back.
    std::swap(q[0], q[2]);
  });
  w.state->SwitchSection("Dinner");
  w.with([](AppData& d) {
    EXPECT_EQ(d.CurrentIndex, 1);
    EXPECT_EQ(d.Queue[1].Title, "B");
  });
  w.state->SwitchSection("Last Dance");
  // An empty section has no first entry to fall back on, so the cursor becomes -1.
  w.with([](AppData& d) { EXPECT_EQ(d.CurrentIndex, -1); });
  // Not one of the known sections, so the switch is ignored and Last Dance stays active.
  w.state->SwitchSection("Open Dancing");
  w.with([](AppData& d) { EXPECT_EQ(d.ActiveSection, "Last Dance"); });
  w.state->SwitchSection("Dance Party");
  EXPECT_EQ(w.status(), "Section: Dance Party — Crossfade 6s");
  EXPECT_FALSE(w.player.called("SetTransitionMode Crossfade")) << "Dinner's track still plays in its own mode";
  w.state->StopTrack();
  // Dance Party is already active, but the switch isn't a no-op: with Dinner's track stopped, the
  // section's mode is now passed to the player.
  w.state->SwitchSection("Dance Party");
  EXPECT_TRUE(w.player.called("SetTransitionMode Crossfade"));
}

TEST(Sections, LeavingAFadePausedTrackStopsItButNotAPlayingOne) {
  World w;
  w.fill("Dinner", {"/m/A.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  w.player.clearCalls();
  w.state->SwitchSection("Ceremony");
  EXPECT_FALSE(w.player.called("Stop"));
  w.with([](AppData& d) { EXPECT_EQ(d.PlayingPath, "/m/A.mp3"); });
  vc::audio::Status st;
  st.IsPaused = st.IsFadePaused = true;
  // A fade-paused track is stopped by any section switch, even this one, which goes back to the
  // track's own section. The playing track above survived its switch.
  w.player.setStatus(st);
  w.state->SwitchSection("Dinner");
  EXPECT_TRUE(w.player.called("Stop"));
  w.with([](AppData& d) {
    EXPECT_TRUE(d.PlayingPath.empty());
    EXPECT_EQ(d.PlayingIndex, -1);
  });
}

TEST(Sections, TransitionModes) {
  World w;
  w.openProject();
  w.state->SwitchSection("Dinner");
  // The cycle runs 1s Gap, Crossfade, Auto-Pause and back to 1s Gap. Dinner starts at 1s Gap, so
  // three calls bring it round again.
  EXPECT_EQ(w.state->CycleTransitionMode("Dinner"), "Crossfade");
  EXPECT_EQ(w.status(), "Dinner transition mode: Crossfade 6s");
  // An empty name means the active section, which is Dinner here.
  EXPECT_EQ(w.state->CycleTransitionMode(""), "Auto-Pause");
  EXPECT_EQ(w.state->CycleTransitionMode("Dinner"), "1s Gap");
  EXPECT_TRUE(w.player.called("SetTransitionMode Auto-Pause"));
  // Introductions has one fixed mode: neither cycling nor setting changes it, and the status
  // explains why.
  EXPECT_EQ(w.state->CycleTransitionMode("Introductions"), "Intro Loop");
  EXPECT_EQ(w.status(),
            "Introductions uses dedicated High-Energy Seamless Loop (3.5s equal-power crossfade, 0:20 loop-in)");
  w.state->SetTransitionMode("Introductions", "Auto-Pause");
  w.with([](AppData& d) { EXPECT_EQ(d.sectionModeLocked("Introductions"), "Intro Loop"); });

  w.state->SetTransitionMode("Ceremony", "crossfade");  // lower case: ignored
  w.with([](AppData& d) { EXPECT_EQ(d.SectionModes["Ceremony"], "Auto-Pause"); });
  // A mode may come with its length attached, as a label shows it; only the plain name "Crossfade"
  // is stored, in the section modes and in the open project alike.
  w.state->SetTransitionMode("Ceremony", "Crossfade 8s");
  w.with([](AppData& d) {
    EXPECT_EQ(d.SectionModes["Ceremony"], "Crossfade");
    EXPECT_EQ(d.Project->Sections["Ceremony"].TransitionMode, "Crossfade");
  });
  w.state->SwitchSection("Ceremony");
  // Acts on the active section, hence the switch before it. Turning auto-pause off always gives 1s
  // Gap here, even though the section was on Crossfade.
  w.state->SetAutoPause(false);
  w.with([](AppData& d) { EXPECT_EQ(d.SectionModes["Ceremony"], "1s Gap"); });

  // Zero selects the default of 6, while other values are held between 3 and 12. The pair that
  // stays unchanged comes last, because the section text after the loop shows its 8 seconds.
  const std::pair<int, int> crossfades[] = {{0, 6}, {2, 3}, {20, 12}, {8, 8}};
  for (auto [in, want] : crossfades) {
    w.state->SetCrossfadeSeconds(in);
    EXPECT_TRUE(w.player.called("SetCrossfadeSeconds " + std::to_string(want))) << in;
    EXPECT_EQ(w.status(), "Dance crossfade duration set to " + std::to_string(want) + "s");
  }
  w.state->SwitchSection("Dance Party");
  EXPECT_EQ(w.status(), "Section: Dance Party — Crossfade 8s");
}

TEST(QueueEdit, LiveModeRefusesPlayedTracksWithANotice) {
  World w;
  w.fill("Dinner", {"/m/A.mp3"});
  // Marked directly, then the queue is cleared, so the refusal below can only come from the played
  // mark and not from the track still being queued.
  w.with([](AppData& d) { d.markTrackPlayedLocked("/m/A.mp3"); });
  w.state->ClearQueue();
  const uint64_t seq = w.with([](AppData& d) { return d.QueueNoticeSeq; });

  auto r = w.state->LoadTracks({"/m/A.mp3", "/m/New.mp3"});
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(w.status(), "Added 1 track(s) · 1 already played — cannot re-add");
  w.with([&](AppData& d) {
    EXPECT_EQ(d.QueueNotice, "Added 1 track(s) · 1 already played — cannot re-add");
    EXPECT_EQ(d.QueueNoticeSeq, seq + 1);
  });

  r = w.state->LoadTracks({"/m/A.mp3"});
  EXPECT_EQ(r.added, 0);
  // A track refused as already played is reported through the status and the notice, not as an
  // error, so callers can't rely on the error to learn that nothing was added.
  EXPECT_FALSE(r.error);
  EXPECT_EQ(w.status(), "Already played — cannot re-add \"A\"");
  w.with([&](AppData& d) { EXPECT_EQ(d.QueueNoticeSeq, seq + 2); });

  w.state->SetLiveMode(false);
  EXPECT_EQ(w.state->LoadTracks({"/m/A.mp3"}).added, 1);
  EXPECT_EQ(w.status(), "Added track: A");
}

TEST(QueueEdit, UndecodableFilesAreReportedWhileTheOthersAreAdded) {
  World w;
  w.state->SwitchSection("Dinner");
  // The blank path is passed over without an error, and the broken file doesn't stop B, which
  // comes after it: four inputs give two tracks and one error.
  auto r = w.state->LoadTracks({"/m/A.mp3", "/m/broken.mp3", "/m/B.mp3", "  "});
  EXPECT_EQ(r.added, 2);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message(), "decode /m/broken.mp3: not an audio file");
  EXPECT_EQ(w.status(), "Added 2 audio tracks to Dinner");
  w.with([](AppData& d) { EXPECT_EQ(d.CurrentIndex, 0); });
  // When nothing at all could be added, the status shows the decode error; above, with two tracks
  // added, it showed the count and left the error to the return value.
  r = w.state->LoadTracks({"/m/broken.mp3"});
  EXPECT_EQ(w.status(), "Could not load audio: decode /m/broken.mp3: not an audio file");
}

// The full list after a move is what the full-list rule makes of the list before it and the
// moved queue, whether the full list is the queue itself or differs from it.
TEST(QueueEdit, ReorderedFullListFollowsTheRule) {
  const std::vector<std::string> paths{"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3", "/m/5.mp3"};
  const struct {
    const char* name;
    std::function<void(std::vector<Track>&)> change;  // applied to the full list before the move
  } cases[] = {
      {"the full list is the queue", [](std::vector<Track>&) {}},
      {"a removed track in slot 2", [](std::vector<Track>& full) { full.insert(full.begin() + 1, track("/m/gone.mp3")); }},
      {"an entry with other facts", [](std::vector<Track>& full) { full[3].DurationSec = 7; }},
      {"an entry in other letter case", [](std::vector<Track>& full) { full[2].Path = "/M/3.mp3"; }},
  };
  for (const auto& c : cases) {
    // One move to the top, one from the top to the very end and one between inner places, so that
    // both directions and both ends are covered for each kind of list.
    for (const auto& [from, to] : {std::pair{2, 0}, std::pair{0, 4}, std::pair{3, 1}}) {
      World w;
      w.fill("Dinner", paths);
      // The lambda returns by value, so this is a copy of the full list after the change and
      // before the move, untouched by ReorderTrack.
      const auto before = w.with([&](AppData& d) {
        c.change(d.SectionOriginals["Dinner"]);
        return d.SectionOriginals["Dinner"];
      });
      ASSERT_TRUE(w.state->ReorderTrack(from, to));
      w.with([&](AppData& d) {
        // The expected list is computed by the rule itself from the old full list and the queue
        // after the move. This checks that the command agrees with the rule; fixed orders are
        // checked in the next test.
        const auto want = syncOriginalOrder(before, d.Queue.tracks());
        const auto& got = d.SectionOriginals["Dinner"];
        // Guards the loop below, which indexes both lists. It leaves only this lambda, so the
        // remaining moves still run.
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_EQ(got[i].Path, want[i].Path) << c.name << " " << from << "→" << to << " slot " << i;
          EXPECT_EQ(got[i].DurationSec, want[i].DurationSec) << c.name << " " << from << "→" << to << " slot " << i;
        }
      });
    }
  }
}

TEST(QueueEdit, ReorderLockAndCursor) {
  World w;
  w.fill("Dinner", {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3", "/m/5.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(1));
  // Entry 1 is playing, so places 2 and up may be rearranged. This is the only move of the five
  // that takes effect; the others cross the playing entry, go nowhere or end past index 4.
  EXPECT_TRUE(w.state->ReorderTrack(3, 2));
  EXPECT_FALSE(w.state->ReorderTrack(3, 0));
  EXPECT_EQ(w.status(), "Currently playing track is locked — reorder upcoming songs below it");
  EXPECT_FALSE(w.state->ReorderTrack(0, 2));
  EXPECT_FALSE(w.state->ReorderTrack(2, 2));
  EXPECT_FALSE(w.state->ReorderTrack(0, 5));
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"1", "2", "4", "3", "5"}));

  w.state->StopTrack();
  w.player.setStatus({});
  w.with([](AppData& d) { d.CurrentIndex = 4; });
  // The second argument is an offset, unlike ReorderTrack's target index: 4 - 4 = 0. Below, 3 - 1
  // = 2 puts "4" in front of "2".
  EXPECT_TRUE(w.state->MoveTrack(4, -4));
  EXPECT_EQ(w.status(), "Moved \"5\" to #1");
  w.with([](AppData& d) {
    EXPECT_EQ(d.CurrentIndex, 0);  // followed the moved entry
    std::vector<std::string> full;
    for (const auto& t : d.SectionOriginals["Dinner"]) full.push_back(t.Title);
    EXPECT_EQ(full, (std::vector<std::string>{"5", "1", "2", "4", "3"}));
  });
  EXPECT_TRUE(w.state->MoveTrack(3, -1));
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"5", "1", "4", "2", "3"}));
}

TEST(QueueEdit, RemovingThePlayingEntryOnlyAfterAStop) {
  World w;
  w.openProject();
  w.fill("Dinner", {"/m/A.mp3", "/m/B.mp3", "/m/C.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(1));
  // Paused still counts as being played, so the entry stays protected until the player reports
  // neither state.
  w.playing(false, true);  // paused
  EXPECT_FALSE(w.state->RemoveTrack(1));
  EXPECT_EQ(w.status(), "Cannot remove currently playing song");
  EXPECT_TRUE(w.state->RemoveTrack(0));
  w.with([](AppData& d) {
    EXPECT_EQ(d.PlayingIndex, 0);
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_EQ(d.SectionRemoved["Dinner"], std::vector<std::string>{"/m/A.mp3"});
  });
  w.player.setStatus({});
  EXPECT_TRUE(w.state->RemoveTrack(0));
  EXPECT_EQ(w.status(), "Removed \"B\" from queue");
  w.with([](AppData& d) {
    EXPECT_TRUE(d.PlayingPath.empty());
    EXPECT_EQ(d.PlayingIndex, -1);
    // Removing a track by hand doesn't mark it as played, so live mode would accept it again.
    EXPECT_FALSE(d.isTrackPlayedLocked("/m/B.mp3"));
  });
  // Adding a removed file again takes it out of the removed entries.
  EXPECT_EQ(w.state->LoadTracks({"/m/A.mp3"}).added, 1);
  // Only the file added again leaves the removed list; B, taken out just before, stays on it.
  w.with([](AppData& d) { EXPECT_EQ(d.SectionRemoved["Dinner"], std::vector<std::string>{"/m/B.mp3"}); });
}

TEST(QueueEdit, ClearingAnotherSectionLeavesPlaybackAlone) {
  World w;
  w.fill("Dinner", {"/m/A.mp3"});
  ASSERT_TRUE(w.state->PlayTrack(0));
  w.fill("Ceremony", {"/c/X.mp3"});
  w.player.clearCalls();
  // Clears the active section, which the last fill made Ceremony, while the track playing belongs
  // to Dinner. Only clearing Dinner's own queue, further down, stops the player.
  w.state->ClearQueue();
  EXPECT_FALSE(w.player.called("Stop"));
  EXPECT_EQ(w.status(), "Cleared Ceremony queue");
  w.with([](AppData& d) { EXPECT_EQ(d.PlayingPath, "/m/A.mp3"); });
  w.state->SwitchSection("Dinner");
  w.state->ClearQueue();
  EXPECT_TRUE(w.player.called("Stop"));
  w.with([](AppData& d) { EXPECT_TRUE(d.PlayingPath.empty()); });
}

TEST(Meter, ThresholdAndSource) {
  World w;
  struct Case {
    double in, stored;
    const char* status;
  };
  // Zero and NaN give the default of 0.78, and other values are held between 0.1 and 0.98. Only
  // the text is rounded: 0.785 is stored as it is but shown as 79%.
  const Case cases[] = {{0, 0.78, "Sound meter limit calibrated to 78%"},
                        {0.05, 0.1, "Sound meter limit calibrated to 10%"},
                        {1, 0.98, "Sound meter limit calibrated to 98%"},
                        {0.785, 0.785, "Sound meter limit calibrated to 79%"},
                        {std::nan(""), 0.78, "Sound meter limit calibrated to 78%"}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(w.state->SetMeterThreshold(c.in), c.stored) << c.in;
    EXPECT_EQ(w.status(), c.status);
  }
  EXPECT_EQ(w.state->SetMeterSource("  MIC "), "mic");
  EXPECT_EQ(w.status(), "Sound meter & Dance visuals: Live USB Mic input");
  // Surrounding blanks and letter case are ignored, as the call above shows, but a name that isn't
  // known falls back to the app source.
  EXPECT_EQ(w.state->SetMeterSource("line-in"), "app");
  EXPECT_EQ(w.status(), "Sound meter & Dance visuals: App audio output");
}

TEST(Meter, MicrophoneValuesClampAndGoStale) {
  World w;
  w.state->SetMeterSource("mic");
  // Levels are held between 0 and 1, and NaN counts as 0, so the lights never receive a value
  // outside that range from here.
  w.state->UpdateMicTelemetry(1.7, -0.2, std::nan(""));
  auto s = w.lights.feed_();
  EXPECT_TRUE(s.Active);
  EXPECT_EQ(s.Level, 1);
  EXPECT_EQ(s.Peak, 0);
  EXPECT_EQ(s.Bass, 0);
  w.state->UpdateMicTelemetry(0.5, 0.6, 0.7);
  // 1400 ms after the last post the values are still used; another 200 ms makes 1600 and they are
  // dropped. The manual clock makes this exact without waiting.
  w.clock.advance(std::chrono::milliseconds(1400));
  EXPECT_TRUE(w.lights.feed_().Active);
  w.clock.advance(std::chrono::milliseconds(200));
  s = w.lights.feed_();
  EXPECT_FALSE(s.Active);
  EXPECT_EQ(s.Level, 0);
  auto t = w.state->currentMeterTelemetry(w.player.Status());
  EXPECT_EQ(t.source, "mic");
  EXPECT_TRUE(t.active);  // the snapshot keeps the microphone source active, at zero
  EXPECT_EQ(t.level, 0);

  // Back to "app" and to "mic" again without a new post: old levels never come back.
  w.state->UpdateMicTelemetry(0.9, 0.9, 0.9);
  w.state->SetMeterSource("app");
  w.state->SetMeterSource("mic");
  // The clock hasn't moved since the 0.9 values were posted, so age can't be what discards them;
  // switching the source has to.
  EXPECT_FALSE(w.lights.feed_().Active);
  t = w.state->currentMeterTelemetry(w.player.Status());
  EXPECT_TRUE(t.active);
  EXPECT_EQ(t.peak, 0);
}

TEST(Meter, AppSourceReadsThePlayersMeters) {
  World w;
  vc::audio::Status st;
  // A paused player makes the source inactive, yet its levels are passed through unchanged and not
  // set to zero as stale microphone values are.
  st.IsPaused = true;
  st.AudioLevel = 0.3;
  st.AudioPeak = 0.4;
  st.AudioBass = 0.5;
  w.player.setStatus(st);
  auto s = w.lights.feed_();
  EXPECT_FALSE(s.Active);
  EXPECT_DOUBLE_EQ(s.Bass, 0.5);
  auto t = w.state->currentMeterTelemetry(st);
  EXPECT_EQ(t.source, "app");
  EXPECT_FALSE(t.active);
  EXPECT_DOUBLE_EQ(t.level, 0.3);
  EXPECT_DOUBLE_EQ(t.threshold, 0.78);
}

TEST(ShutDown, RunsOnceAndRefusesLaterCommands) {
  World w;
  w.fill("Dinner", {"/m/A.mp3"});
  // Both threads may enter at the same time; whichever comes second must not stop or close the
  // player again. Both are joined before the calls are counted.
  std::thread a([&] { w.state->Shutdown(); });
  std::thread b([&] { w.state->Shutdown(); });
  a.join();
  b.join();
  auto calls = w.player.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Close"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Stop"), 1);
  EXPECT_TRUE(w.lights.closed);
  EXPECT_EQ(w.status(), "Playback stopped");

  // Emptied so that the last check sees only calls made after shut-down. StopTrack and
  // SwitchSection aren't checked for an error here; for them that empty list is the proof.
  w.player.clearCalls();
  EXPECT_EQ(w.state->PlayTrack(0).error().message(), "application is shutting down");
  EXPECT_EQ(w.state->StartQueue().error().message(), "application is shutting down");
  w.state->StopTrack();
  w.state->SwitchSection("Ceremony");
  EXPECT_EQ(w.state->LoadTracks({"/m/B.mp3"}).error->message(), "application is shutting down");
  EXPECT_TRUE(w.player.calls().empty());  // no engine touched, none reopened
}

}  // namespace
}  // namespace vc::app
