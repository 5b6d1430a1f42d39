// Track events through the real player on a manual output: short generated WAVs play to their
// ends in each section's mode, and the core's queues follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "app/real_player_world.h"
#include "common/path_clean.h"

namespace vc::app {
namespace {

using testing::kBufferFrames;

// Joins the core's AppState to the real player of the base world. A test queues WAVs with queueUp,
// starts playback and calls pump. The player's events collect in held, deliver passes them to the
// core, and the results are read from seen, statuses and the state itself.
struct RealWorld : testing::RealPlayerWorld {
  // Built from the base's deps(), which works because a base class is fully constructed before the
  // members of the derived one.
  AppState state{deps()};
  std::vector<std::string> statuses;  // every distinct status seen after an event or a buffer
  std::vector<std::string> seen;      // "kind title" of every event the core handled

  // Guards held, which the player's callback fills and deliver empties, possibly on different
  // threads.
  std::mutex heldMu;
  std::vector<vc::audio::TrackEvent> held;  // events emitted during the current buffer

  RealWorld() {
    // Events are held back and handed to the core after each buffer, in order: the latest a
    // worker could deliver them, so the provider always runs ahead of the handler.
    player.SetOnTrackEvent([this](const vc::audio::TrackEvent& ev) {
      std::lock_guard lk(heldMu);
      held.push_back(ev);
    });
  }
  // stop() has to run here: by the time the base destructor runs, state, held and heldMu are
  // already gone, while the player's callback still points at this object.
  ~RealWorld() { stop(); }

  // Repeats until a round finds nothing held, because handling one event can make the player emit
  // another. The batch is swapped out under heldMu but handled without it: the callback takes the
  // same non-recursive mutex, so an event emitted during HandleTrackEvent would otherwise block.
  void deliver() {
    for (;;) {
      std::vector<vc::audio::TrackEvent> batch;
      events.drain();
      {
        std::lock_guard lk(heldMu);
        batch.swap(held);
      }
      if (batch.empty()) return;
      for (const auto& ev : batch) {
        // Recorded before the core handles the event, so an event the core then ignores is listed
        // too. An event without a title leaves a trailing space, which is why the tests expect
        // "queue_ended " and "auto_paused ".
        seen.push_back(std::string(vc::audio::eventKindName(ev.Kind)) + " " + ev.Title);
        state.HandleTrackEvent(ev);
        noteStatus();
      }
    }
  }

  // Player tasks are awaited first so that the events they emit are already held when deliver
  // runs. Events emitted during the second wait stay held until the next settle.
  void settle(std::source_location at = std::source_location::current()) {
    awaitPlayerTasks(at);
    deliver();
    // A handler may have loaded a deck, which can start more player work.
    awaitPlayerTasks(at);
  }

  // Settles once before the first buffer, so work started by the test's last call is finished
  // before audio moves. The status is also noted after each buffer, which catches changes that no
  // event caused. The default argument is evaluated at the call, so `at` carries the test's own
  // line.
  void pump(double seconds, std::source_location at = std::source_location::current()) {
    settle(at);
    pumpBuffers(seconds, [this, at] {
      settle(at);
      noteStatus();
    });
  }

  // Compares with the last entry only: a status that returns after another one is added again, so
  // A, A, B, A is kept as A, B, A.
  void noteStatus() {
    std::string s = status();
    if (statuses.empty() || statuses.back() != s) statuses.push_back(s);
  }

  std::string status() {
    return state.withLock([](AppData& d) { return d.StatusMessage; });
  }
  // Copies the titles while the lock is held, so the caller can compare them after it is released.
  std::vector<std::string> queueTitles(const std::string& section) {
    return state.withLock([&](AppData& d) {
      std::vector<std::string> t;
      for (const auto& tr : d.sectionQueueLocked(section)) t.push_back(tr.Title);
      return t;
    });
  }
  bool sawStatus(const std::string& s) const { return std::find(statuses.begin(), statuses.end(), s) != statuses.end(); }

  // The section is switched first because LoadTracks is given no section and fills the shown one.
  // The section queued last therefore stays shown, and a following PlayTrack or StartQueue acts on
  // it. A failed ASSERT here leaves this helper only, not the test that called it.
  void queueUp(const std::string& section, const std::vector<std::string>& paths) {
    state.SwitchSection(section);
    ASSERT_EQ(state.LoadTracks(paths).added, static_cast<int>(paths.size()));
  }
};

// A's 0.4 s and the 1 s gap put B's start at 1.4 s, so the first 1.6 s show it playing. The whole
// queue takes 3 × 0.4 + 2 × 1 = 3.2 s, well within the 4.6 s pumped in total.
TEST(TrackEventsRealPlayer, LiveQueuePlayedToItsEndRemovesEveryTrack) {
  RealWorld w;  // "Cocktail Hour": "1s Gap" -> "advanced" twice, then "queue_ended"
  w.queueUp("Cocktail Hour", {w.wav("A", 0.4), w.wav("B", 0.4), w.wav("C", 0.4)});
  ASSERT_TRUE(w.state.StartQueue());
  w.pump(1.6);
  EXPECT_TRUE(w.sawStatus("Playing: B"));
  w.pump(3.0);
  EXPECT_TRUE(w.queueTitles("Cocktail Hour").empty());
  EXPECT_EQ(w.status(), "Reached end of queue");
  w.state.withLock([&](AppData& d) {
    EXPECT_EQ(d.PlayedTracks.size(), 3u);
    // Removed tracks are kept as cleaned paths in the order they were played, so the expected
    // paths go through cleanPath as well.
    EXPECT_EQ(d.SectionRemoved["Cocktail Hour"], (std::vector<std::string>{
                                                     cleanPath(w.dir.file("A.wav")), cleanPath(w.dir.file("B.wav")),
                                                     cleanPath(w.dir.file("C.wav"))}));
    EXPECT_TRUE(d.PlayingPath.empty());
    EXPECT_EQ(d.PlayingIndex, -1);
    EXPECT_EQ(d.CurrentIndex, -1);
  });
}

// Both tracks are far shorter than the 3.5 s crossfade named in the status, so 2.5 s of audio is
// enough to see A lead to B and B lead back to A.
TEST(TrackEventsRealPlayer, IntroductionsLoopNeverRemovesTracks) {
  RealWorld w;  // "Intro Loop": standby crossfades wrap around the queue
  w.queueUp("Introductions", {w.wav("A", 0.6), w.wav("B", 0.6)});
  ASSERT_TRUE(w.state.StartQueue());
  w.pump(2.5);
  EXPECT_EQ(w.queueTitles("Introductions"), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(w.sawStatus("Intro Loop (3.5s equal-power) → B"));
  EXPECT_TRUE(w.sawStatus("Playing: B"));
  EXPECT_TRUE(w.sawStatus("Intro Loop (3.5s equal-power) → A"));  // wrapped to the first track
  w.state.withLock([](AppData& d) {
    EXPECT_TRUE(d.PlayedTracks.empty());
    EXPECT_TRUE(d.SectionRemoved["Introductions"].empty());
    // The loop has no end of its own, so something must still be playing after the last buffer.
    EXPECT_FALSE(d.PlayingPath.empty());
  });
}

// A lasts 0.5 s, less than the 6 s crossfade, so the crossfade is already running after the first
// 0.2 s. "advanced B" follows once B has taken over, and the queue ends after B because nothing is
// left to fade into.
TEST(TrackEventsRealPlayer, CrossfadeStartedThenAdvancedThenQueueEnded) {
  RealWorld w;  // "Dance Party": "Crossfade"
  w.queueUp("Dance Party", {w.wav("A", 0.5), w.wav("B", 1.5)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.pump(0.2);
  EXPECT_EQ(w.status(), "Crossfading 6s into: B");
  w.pump(8);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"crossfade_started B", "advanced B", "queue_ended "}));
  EXPECT_EQ(w.queueTitles("Dance Party"), std::vector<std::string>{});
  EXPECT_EQ(w.status(), "Reached end of queue");
}

// Playback starts at row 1, so B is removed from the middle. The next cue is the first track left,
// A at index 0, and not C, which followed B.
TEST(TrackEventsRealPlayer, AutoPausedAfterTheMiddleTrackCuesTheFirstRemaining) {
  RealWorld w;  // "Ceremony": "Auto-Pause"
  w.queueUp("Ceremony", {w.wav("A", 0.3), w.wav("B", 0.3), w.wav("C", 0.3)});
  auto played = w.state.PlayTrack(1);
  ASSERT_TRUE(played) << played.error().message();
  w.pump(0.6);
  EXPECT_EQ(w.queueTitles("Ceremony"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(w.status(), "Auto-Paused (removed played track) — Next cue ready: A");
  w.state.withLock([](AppData& d) {
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_TRUE(d.PlayingPath.empty());
  });
  EXPECT_FALSE(w.player.Status().IsPlaying);
}

// Each case starts A in Cocktail Hour, lets the DJ do something else and then checks how A ends.
// The mode of the section that is playing decides, whichever section is shown. Only a change to
// that section's own mode reaches the player.
TEST(TrackEventsRealPlayer, TheSongPlayingEndsTheWayItsOwnSectionSays) {
  // Cocktail Hour ("1s Gap") plays A; the DJ then works on other sections.
  struct Case {
    const char* name;
    std::function<void(AppState&)> meanwhile;
    std::string playerMode;  // the player's mode right after, and the playing section's tag
    std::string firstEvent;  // how A ends
  };
  const Case cases[] = {
      {"First Dance is only looked at", [](AppState& s) { s.SwitchSection("First Dance"); }, "1s Gap",
       "advanced B"},
      {"the shown section is set to Auto-Pause",
       [](AppState& s) {
         s.SwitchSection("Dinner");
         s.SetTransitionMode("", "Auto-Pause");
       },
       "1s Gap", "advanced B"},
      {"the shown section is cycled to Auto-Pause",
       [](AppState& s) {
         s.SwitchSection("Dance Party");
         // Usable in this lambda because it returns void. A failure leaves the lambda only, and
         // the checks after it still run.
         ASSERT_EQ(s.CycleTransitionMode(""), "Auto-Pause");
       },
       "1s Gap", "advanced B"},
      {"the playing section is set to Auto-Pause from another",
       [](AppState& s) {
         s.SwitchSection("First Dance");
         s.SetTransitionMode("Cocktail Hour", "Auto-Pause");
       },
       "Auto-Pause", "auto_paused "},
      {"the playing section is shown again", [](AppState& s) {
         s.SwitchSection("First Dance");
         s.SwitchSection("Cocktail Hour");
       },
       "1s Gap", "advanced B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealWorld w;
    w.queueUp("First Dance", {w.wav("F", 1)});
    w.queueUp("Dance Party", {w.wav("D", 1)});
    // Queued last so that Cocktail Hour is the shown section when StartQueue runs.
    w.queueUp("Cocktail Hour", {w.wav("A", 0.4), w.wav("B", 0.4)});
    ASSERT_TRUE(w.state.StartQueue());
    c.meanwhile(w.state);
    // Checked before any audio is pumped: the player must have the right mode as soon as the DJ's
    // action returns, and the section's stored mode must agree with it.
    EXPECT_EQ(w.player.Status().TransitionMode, c.playerMode);
    const std::string tag = w.state.withLock([&](AppData& d) { return d.sectionModeLocked("Cocktail Hour"); });
    EXPECT_EQ(tag, c.playerMode);
    // Covers A's 0.4 s, the 1 s gap and B's 0.4 s, 1.8 s in all.
    w.pump(2);
    // Must be an ASSERT, since front() on an empty vector is undefined.
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(w.seen.front(), c.firstEvent);
  }
}

// The counterpart of the test above: once StopTrack leaves nothing playing, no section holds on to
// the player's mode, so switching sections or changing the shown section's mode reaches the player
// at once.
TEST(TrackEventsRealPlayer, AnIdlePlayerTakesTheShownSectionsMode) {
  RealWorld w;
  w.queueUp("Cocktail Hour", {w.wav("A", 3)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.state.StopTrack();
  w.state.SwitchSection("Dance Party");
  EXPECT_EQ(w.player.Status().TransitionMode, "Crossfade 6s");
  w.state.SetTransitionMode("", "Auto-Pause");
  EXPECT_EQ(w.player.Status().TransitionMode, "Auto-Pause");
}

// The processional ends in Ceremony while First Dance is shown. The cue must name the first row of
// the shown queue, not Ceremony's Recessional, because that is the row Play starts. Status, cursor
// and the track that really starts are checked against each other, with and without removal of
// played tracks.
TEST(TrackEventsRealPlayer, AfterAnAutoPauseElsewhereTheStatusNamesWhatPlayStarts) {
  // Ceremony ("Auto-Pause") plays the processional while the DJ looks at First Dance.
  struct Case {
    bool live;
    const char* status;
  };
  const Case cases[] = {
      {true, "Auto-Paused (removed played track) — Next cue ready: Our First Dance"},
      {false, "Auto-Paused — Next cue ready: Our First Dance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.live ? "live" : "not live");
    RealWorld w;
    w.state.SetAutoRemovePlayed(c.live);
    w.queueUp("First Dance", {w.wav("Our First Dance", 1), w.wav("Last Waltz", 1)});
    // Queued after First Dance so that PlayTrack(0) starts the processional.
    w.queueUp("Ceremony", {w.wav("Processional", 0.4), w.wav("Recessional", 1)});
    ASSERT_TRUE(w.state.PlayTrack(0));
    w.state.SwitchSection("First Dance");
    w.pump(1);
    ASSERT_EQ(w.seen, std::vector<std::string>{"auto_paused "});
    EXPECT_EQ(w.status(), c.status);
    // Nothing plays: the deck shows the cursor's row, which Play starts.
    const auto st = w.player.Status();
    EXPECT_FALSE(st.IsPlaying || st.IsPaused);
    const std::string cued = w.state.withLock([](AppData& d) { return d.Queue[static_cast<size_t>(d.CurrentIndex)].Title; });
    EXPECT_EQ(cued, "Our First Dance");
    ASSERT_TRUE(w.state.TogglePlayPause());
    EXPECT_EQ(w.player.Status().CurrentTrack, "Our First Dance");
  }
}

// With most of a 45 s track left, the fade pauses it in place and it stays in the queue. Play then
// fades it back in instead of starting it again. The status shows whole seconds, so a 0.5 s fade
// reads "0s".
TEST(TrackEventsRealPlayer, AnnouncementFadeWithMuchLeftPausesAndFadesBackIn) {
  RealWorld w;  // "fade_paused"
  w.queueUp("Dinner", {w.wav("Long", 45)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.state.FadeOutAndStop(0.5);
  EXPECT_EQ(w.status(), "Fading out Long over 0s...");
  w.pump(0.7);
  EXPECT_EQ(w.status(), "Announcement pause: Long — click Fade In or Play to resume");
  EXPECT_TRUE(w.player.Status().IsFadePaused);
  ASSERT_TRUE(w.state.TogglePlayPause());
  EXPECT_EQ(w.status(), "Fading in Long over 3s...");
  EXPECT_TRUE(w.player.Status().IsPlaying);
  EXPECT_EQ(w.queueTitles("Dinner"), std::vector<std::string>{"Long"});
}

// The same call as in the test above, but A is only 2 s long. With so little left the core drops A
// and cues B paused, so Play resumes B.
TEST(TrackEventsRealPlayer, AnnouncementFadeNearTheEndCuesTheNextTrackPaused) {
  RealWorld w;  // "fade_advance_paused"
  w.queueUp("Dinner", {w.wav("A", 2), w.wav("B", 2)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.state.FadeOutAndStop(0.3);
  w.pump(0.5);
  EXPECT_EQ(w.status(), "Fade complete — Next track cued (paused): B");
  EXPECT_EQ(w.queueTitles("Dinner"), std::vector<std::string>{"B"});
  auto st = w.player.Status();
  EXPECT_TRUE(st.IsPaused);
  EXPECT_EQ(st.CurrentTrack, "B");
  ASSERT_TRUE(w.state.TogglePlayPause());
  EXPECT_EQ(w.status(), "Resumed: B");
  // B moved up to row 0 when A was removed.
  w.state.withLock([](AppData& d) { EXPECT_EQ(d.CurrentIndex, 0); });
}

// Introductions differs from Dinner: a fade near the end neither cues the next track nor removes
// the one that played. Playback stops and both rows stay.
TEST(TrackEventsRealPlayer, IntroductionsFadeOutStopsAndKeepsTheQueue) {
  RealWorld w;  // "fade_stopped"
  w.queueUp("Introductions", {w.wav("A", 3), w.wav("B", 3)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.state.FadeOutAndStop(0.3);
  EXPECT_EQ(w.status(), "Fading out Introductions music over 0s...");
  w.pump(0.5);
  EXPECT_EQ(w.status(), "Fade out complete — Playback stopped");
  EXPECT_EQ(w.queueTitles("Introductions"), (std::vector<std::string>{"A", "B"}));
  w.state.withLock([](AppData& d) { EXPECT_TRUE(d.PlayingPath.empty()); });
}

// Unlike FadeOutAndStop, this leaves A as the playing track, paused, even with only 3 s to play. B
// is not cued and no row is removed.
TEST(TrackEventsRealPlayer, FadeAndHoldKeepsThePlayingPosition) {
  RealWorld w;  // "fade_held"
  w.queueUp("Dinner", {w.wav("A", 3), w.wav("B", 3)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.state.FadeAndHold(0.3);
  w.pump(0.5);
  EXPECT_EQ(w.status(), "Fade & Hold complete: A paused — queue held for live request");
  EXPECT_TRUE(w.player.Status().IsPaused);
  EXPECT_EQ(w.queueTitles("Dinner"), (std::vector<std::string>{"A", "B"}));
  w.state.withLock([&](AppData& d) { EXPECT_EQ(d.PlayingPath, cleanPath(w.dir.file("A.wav"))); });
}

// Stops playback in the middle of another row's load. The gate holds B's opening while the stop
// runs, then lets it finish. The late load must not bring B to life or restore the playing
// position.
TEST(TrackEventsRealPlayer, StopWhileAPlayedRowLoadsLeavesNothingPlaying) {
  struct Case {
    const char* name;
    bool fadePausedFirst;  // the playing track is paused by an announcement fade first
    std::function<void(AppState&)> stop;
  };
  const Case cases[] = {
      {"stop", false, [](AppState& s) { s.StopTrack(); }},
      {"clear the queue", false, [](AppState& s) { s.ClearQueue(); }},
      {"switch away from a fade-paused track", true, [](AppState& s) { s.SwitchSection("Cocktail Hour"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealWorld w;
    const std::string next = w.wav("B", 3);
    w.gate.path = next;
    // The fade-paused case needs a long track, because a fade close to the end would cue the next
    // track instead of pausing this one.
    w.queueUp("Dinner", {w.wav("A", c.fadePausedFirst ? 45 : 3), next});
    ASSERT_TRUE(w.state.PlayTrack(0));
    if (c.fadePausedFirst) {
      w.state.FadeOutAndStop(0.3);
      w.pump(0.5);
      ASSERT_TRUE(w.player.Status().IsFadePaused);
    }

    // launch::async forces a separate thread. A deferred call would start only at get(), and the
    // gate would wait for an opening that never comes.
    std::future<VoidResult> play = std::async(std::launch::async, [&] { return w.state.PlayTrack(1); });
    ASSERT_TRUE(w.gate.waitEntered());
    c.stop(w.state);
    w.gate.release.set_value();
    // The overtaken PlayTrack still reports success; being stopped while loading is not an error.
    EXPECT_TRUE(play.get());
    // Gives a deck that was loaded too late the chance to sound before the checks.
    w.pump(0.3);

    const auto st = w.player.Status();
    EXPECT_FALSE(st.IsPlaying);
    EXPECT_FALSE(st.IsPaused);
    w.state.withLock([](AppData& d) {
      EXPECT_TRUE(d.PlayingPath.empty());
      EXPECT_EQ(d.PlayingIndex, -1);
    });
  }
}

// The pause arrives after the crossfade has asked for B but before B is open. After resuming, B
// must still come next: if the interrupted request had used up its place, the events would go
// straight to C.
TEST(TrackEventsRealPlayer, PauseWhileTheCrossfadeTrackOpensSkipsNoQueueTrack) {
  RealWorld w;  // "Dance Party": "Crossfade"; a 1 s track asks for its successor at once
  const std::string b = w.wav("B", 1);
  w.gate.path = b;
  w.queueUp("Dance Party", {w.wav("A", 1), b, w.wav("C", 1)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  // The buffer is pumped on its own thread so that this one stays free to pause while B's opening
  // is held.
  std::thread output([&] { w.out.Pump(kBufferFrames); });
  ASSERT_TRUE(w.gate.waitEntered());
  w.state.PauseTrack();
  w.gate.release.set_value();
  output.join();

  ASSERT_TRUE(w.state.TogglePlayPause());
  w.pump(6);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"crossfade_started B", "advanced B", "crossfade_started C",
                                              "advanced C", "queue_ended "}));
  EXPECT_EQ(w.queueTitles("Dance Party"), std::vector<std::string>{});
  EXPECT_EQ(w.status(), "Reached end of queue");
}

// While C is loading, A's crossfade asks for a successor and is given D. Once C replaces A, that
// crossfade is void, and C must be followed by D again rather than find the queue used up.
TEST(TrackEventsRealPlayer, CrossfadeAskedWhileAPlayedRowLoadsSkipsNoQueueTrack) {
  RealWorld w;  // "Dance Party": "Crossfade"; the old track asks for its successor as the row loads
  const std::string c = w.wav("C", 1);
  w.gate.path = c;
  w.queueUp("Dance Party", {w.wav("A", 1), w.wav("B", 1), c, w.wav("D", 1)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  std::future<VoidResult> play = std::async(std::launch::async, [&] { return w.state.PlayTrack(2); });
  ASSERT_TRUE(w.gate.waitEntered());
  // Pumps the output directly instead of through pump, so the event of this crossfade stays held
  // and reaches the core only after C has taken over.
  w.out.Pump(kBufferFrames);  // A's crossfade asks and gets the track after the row being loaded
  w.awaitPlayerTasks();       // ... on a task, which starts the crossfade
  w.gate.release.set_value();
  ASSERT_TRUE(play.get());

  // D's crossfade is expected twice because seen also lists the event the core drops.
  w.pump(5);
  // The first crossfade is the replaced track's: its event is stale and dropped.
  EXPECT_EQ(w.seen, (std::vector<std::string>{"crossfade_started D", "crossfade_started D", "advanced D",
                                              "queue_ended "}));
  // Only C and D were played to their ends. A, replaced by the click, keeps its row, and so does
  // B, which was passed over.
  EXPECT_EQ(w.queueTitles("Dance Party"), (std::vector<std::string>{"A", "B"}));
}

// The seek opens A's file again, and the crossfade to B that starts meanwhile is thrown away with
// the old deck. B must be offered a second time, so it appears twice in the events and C is not
// pulled forward.
TEST(TrackEventsRealPlayer, CrossfadeAskedWhileASeekOpensSkipsNoQueueTrack) {
  RealWorld w;  // "Dance Party": "Crossfade"
  const std::string a = w.wav("A", 1);
  w.gate.path = a;
  w.gate.letThrough = 1;  // the play's opening passes, the seek's is held
  w.queueUp("Dance Party", {a, w.wav("B", 1), w.wav("C", 1)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  std::future<VoidResult> seek = std::async(std::launch::async, [&] { return w.state.SeekTrack(0.2); });
  ASSERT_TRUE(w.gate.waitEntered());
  w.out.Pump(kBufferFrames);  // A's crossfade asks and starts (on a task); the seek then discards it
  w.awaitPlayerTasks();
  w.gate.release.set_value();
  ASSERT_TRUE(seek.get());

  w.pump(5);
  // The first crossfade is the one the seek discarded: its event is stale and dropped.
  EXPECT_EQ(w.seen, (std::vector<std::string>{"crossfade_started B", "crossfade_started B", "advanced B",
                                              "crossfade_started C", "advanced C", "queue_ended "}));
  EXPECT_EQ(w.queueTitles("Dance Party"), std::vector<std::string>{});
}

// A click on a row whose file cannot be opened must change nothing: A goes on playing, stays the
// playing row and still cannot be removed.
TEST(TrackEventsRealPlayer, AFailedRowClickLeavesThePlayingTrackLockedAndPlayedOnce) {
  RealWorld w;  // "Cocktail Hour": "1s Gap"; C's file disappears while A plays
  const std::string c = w.wav("C", 0.3);
  w.queueUp("Cocktail Hour", {w.wav("A", 0.5), w.wav("B", 0.3), c});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.pump(0.1);
  // Deleted after it was queued, so the row exists but opening it fails.
  std::remove(c.c_str());
  EXPECT_FALSE(w.state.PlayTrack(2));
  EXPECT_TRUE(w.player.Status().IsPlaying);
  w.state.withLock([&](AppData& d) {
    EXPECT_EQ(d.PlayingPath, cleanPath(w.dir.file("A.wav")));
    EXPECT_EQ(d.PlayingIndex, 0);
  });
  EXPECT_FALSE(w.state.RemoveTrack(0));
  EXPECT_EQ(w.status(), "Cannot remove currently playing song");

  w.pump(2);
  ASSERT_FALSE(w.seen.empty());
  EXPECT_EQ(w.seen.front(), "advanced B");
  // If the failed click had moved the playing position off A, A could be handed out again as a
  // next track.
  EXPECT_EQ(std::count(w.seen.begin(), w.seen.end(), "advanced A"), 0);
}

// With 1 s tracks the 6 s crossfade starts at once, so after 0.1 s both 00 and 01 are in use and
// rows 0 and 1 are locked.
TEST(TrackEventsRealPlayer, TheIncomingTrackOfACrossfadeIsLockedLikeThePlayingOne) {
  RealWorld w;  // "Dance Party": "Crossfade", live mode
  w.queueUp("Dance Party", {w.wav("00", 1), w.wav("01", 1), w.wav("02", 1), w.wav("03", 1)});
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.pump(0.1);
  ASSERT_EQ(w.status(), "Crossfading 6s into: 01");
  // Moved below unplayed songs, its end would end the queue: it and everything above it stay.
  const struct {
    // The first two pairs move the incoming track down, {3, 1} would push it down by taking its
    // place, and {2, 0} would put a song above both.
    int64_t from, to;
  } refused[] = {{1, 3}, {1, 2}, {3, 1}, {2, 0}};
  for (const auto& m : refused) {
    EXPECT_FALSE(w.state.ReorderTrack(m.from, m.to)) << m.from << "→" << m.to;
    EXPECT_EQ(w.status(), "Currently playing track is locked — reorder upcoming songs below it");
  }
  EXPECT_FALSE(w.state.RemoveTrack(1));
  EXPECT_EQ(w.status(), "Cannot remove currently playing song");
  EXPECT_TRUE(w.state.ReorderTrack(3, 2));  // below it, songs still move
  EXPECT_EQ(w.queueTitles("Dance Party"), (std::vector<std::string>{"00", "01", "03", "02"}));

  // The events must follow the new order, 03 before 02.
  w.pump(8);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"crossfade_started 01", "advanced 01", "crossfade_started 03",
                                              "advanced 03", "crossfade_started 02", "advanced 02",
                                              "queue_ended "}));
  EXPECT_TRUE(w.queueTitles("Dance Party").empty());
  EXPECT_EQ(w.status(), "Reached end of queue");
}

// The files vanish after queueing and before playback, so each failure shows up when the player
// opens the next track. Every missing file gives one "track_skipped" event, and the queue goes on
// with the first readable one, or ends when none is left, as in the last case.
TEST(TrackEventsRealPlayer, AnUnreadableNextFileIsSkippedAndNamedAndTheQueuePlaysOn) {
  struct Case {
    const char* section;  // its mode
    std::vector<std::string> missing;
    std::vector<std::string> events;
    std::string skipStatus;  // the last skip's status, seen while the music goes on
  };
  const Case cases[] = {
      {"Cocktail Hour",  // "1s Gap"
       {"B", "C"},
       {"track_skipped B", "track_skipped C", "advanced D", "queue_ended "},
       "C.wav"},
      {"Dance Party",  // "Crossfade": skipped when the crossfade starts, so the crossfade still happens
       {"B", "C"},
       {"track_skipped B", "track_skipped C", "crossfade_started D", "advanced D", "queue_ended "},
       "C.wav"},
      {"Cocktail Hour", {"B", "C", "D"}, {"track_skipped B", "track_skipped C", "track_skipped D", "queue_ended "},
       "D.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    RealWorld w;
    std::vector<std::string> paths;
    for (const char* t : {"A", "B", "C", "D"}) paths.push_back(w.wav(t, 1));
    w.queueUp(c.section, paths);
    for (const auto& m : c.missing) std::remove(w.dir.file(m + ".wav").c_str());
    ASSERT_TRUE(w.state.PlayTrack(0));
    w.pump(6);
    EXPECT_EQ(w.seen, c.events);
    // skipStatus is a file name, used both for the quoted name in the status and for the path in
    // its error text.
    const std::string missingPath = w.dir.file(c.skipStatus);
    EXPECT_TRUE(w.sawStatus("Skipped \"" + c.skipStatus + "\": open " + missingPath +
                            ": no such file or directory"))
        << ::testing::PrintToString(w.statuses);
    EXPECT_EQ(w.status(), "Reached end of queue");
    // Played tracks left the live queue; the skipped files stay for the DJ to see.
    EXPECT_EQ(w.queueTitles(c.section), c.missing);
  }
}

// Running out of file descriptors says nothing about the file itself, so B must be tried again
// until it opens. No "track_skipped" event may appear, and the queue must not end early.
TEST(TrackEventsRealPlayer, ANextFileShortOfDescriptorsIsOpenedAgainNotSkippedNorTheQueueEnd) {
  struct Case {
    const char* section;  // its mode
    // EMFILE is the limit of the process, ENFILE that of the whole system; both count as passing
    // shortages.
    int error;
    int shortages;  // failed openings of B before it opens
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"Cocktail Hour", EMFILE, 1, {"advanced B", "advanced C", "queue_ended "}},  // "1s Gap"
      {"Cocktail Hour", ENFILE, 3, {"advanced B", "advanced C", "queue_ended "}},
      {"Dance Party", EMFILE, 2, {"crossfade_started B", "advanced B", "crossfade_started C", "advanced C", "queue_ended "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.shortages));
    RealWorld w;
    std::vector<std::string> paths;
    for (const char* t : {"A", "B", "C"}) paths.push_back(w.wav(t, 1));
    w.queueUp(c.section, paths);
    w.gate.shortageErrno = c.error;
    w.gate.shortages = c.shortages;
    w.gate.shortOf = paths[1];
    ASSERT_TRUE(w.state.PlayTrack(0));
    w.pump(6);
    EXPECT_EQ(w.seen, c.events);
    EXPECT_TRUE(w.sawStatus("Playing: B")) << ::testing::PrintToString(w.statuses);
    // The counter starts at the number of failures, and ending below 0 rather than at 0 is taken
    // as proof that B was opened once more after the last of them.
    EXPECT_LT(w.gate.shortages.load(), 0) << "every failed opening was tried again";
    EXPECT_EQ(w.status(), "Reached end of queue");
  }
}

}  // namespace
}  // namespace vc::app
