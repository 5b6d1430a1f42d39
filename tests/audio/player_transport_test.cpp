// Loading, pausing, resuming, stopping, seeking, status, the lazily opened output and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "player_test_harness.h"

namespace vc::audio::testing {
namespace {

TEST(PlayerTransport, LoadOpensTheOutputOnceAndPlaysFromTheStart) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("first song", concat(level(sec(1), 1000), level(sec(1), 2000)));
  // Building the player opens no output; the count moves from 0 to 1 only with the load below.
  EXPECT_EQ(h.out.openCount(), 0);
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  EXPECT_EQ(h.out.openCount(), 1);
  EXPECT_TRUE(h.out.playing());
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPlaying);
  EXPECT_FALSE(s.IsPaused);
  EXPECT_EQ(s.CurrentTrack, "first song");
  EXPECT_EQ(s.CurrentPath, a);
  // The track joins two one-second sections at levels 1000 and 2000, so the level heard also tells
  // which second is playing.
  EXPECT_DOUBLE_EQ(s.DurationSec, 2);
  EXPECT_EQ(s.ElapsedSec, 0);
  EXPECT_EQ(s.TransitionMode, "Auto-Pause");
  EXPECT_TRUE(s.AutoPause);
  EXPECT_EQ(s.CrossfadeSeconds, 6);
  EXPECT_EQ(s.Volume, 100);
  EXPECT_EQ(s.AudioError, "");

  const auto heard = h.pump(sec(0.5));
  // Samples come interleaved, left then right, so indexes 0 and 1 are the two channels of the
  // first frame. Frame n starts at index 2 * n, as later tests use it.
  EXPECT_EQ(heard[0], 1000);
  EXPECT_EQ(heard[1], 1000);
  EXPECT_NEAR(h.player->Status().ElapsedSec, 0.5, 1e-4);
  EXPECT_NEAR(h.player->Status().RemainingSec, 1.5, 1e-4);

  // A second load reuses the open output.
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  EXPECT_EQ(h.out.openCount(), 1);
  // The position was 0.5 s before this load, so 0 shows that loading the same path again restarts
  // the track instead of carrying on.
  EXPECT_EQ(h.player->Status().ElapsedSec, 0);
}

TEST(PlayerTransport, FailedLoadsLeaveThePlayingTrackAlone) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(3), 3000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(0.2));
  // Taken before the bad loads and compared after them: an unchanged number shows that none of the
  // calls below counted as a new load.
  const uint64_t g = h.player->Generation();

  EXPECT_EQ(h.player->loadDeckA("", true).error().message(), "empty track path");
  auto missing = h.player->loadDeckA(h.dir.file("missing.wav"), true);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("missing.wav"), std::string::npos);
  // x.ogg is never created, yet the error names the format and not a missing file, so the
  // extension is checked before the file is looked for.
  auto unsupported = h.player->loadDeckA(h.dir.file("x.ogg"), true);
  ASSERT_FALSE(unsupported);
  EXPECT_EQ(unsupported.error().message(), "unsupported audio format \".ogg\" (expected .mp3 or .wav)");

  // Cueing paused "only if idle" while a track plays changes nothing.
  const std::string b = h.track("b", level(sec(1), 5000));
  // Returns success although b is not taken up: being busy is no error for an "only if idle" cue,
  // so callers can't read true as "b is cued".
  EXPECT_TRUE(h.player->loadDeckAPaused(b, true));

  const Status s = h.player->Status();
  EXPECT_TRUE(s.IsPlaying);
  EXPECT_EQ(s.CurrentPath, a);
  EXPECT_EQ(h.player->Generation(), g);
  // Level 3000 belongs to a; 5000 would mean that b had replaced it.
  EXPECT_EQ(h.pump(10)[0], 3000);
}

TEST(PlayerTransport, CueingPausedWhenIdleDoesNotOpenTheOutput) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(1), 3000));
  ASSERT_TRUE(h.player->loadDeckAPaused(a, true));
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_EQ(s.CurrentTrack, "a");
  EXPECT_EQ(h.out.openCount(), 0);
  // Resuming a cued track opens the output, so it is heard.
  ASSERT_TRUE(h.player->Resume());
  EXPECT_EQ(h.out.openCount(), 1);
  EXPECT_EQ(h.pump(10)[0], 3000);
}

TEST(PlayerTransport, PauseHoldsThePlaceAndResumeGoesOn) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", concat(level(sec(1), 1000), level(sec(1), 2000)));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  // Stopping at 0.9 s leaves 0.1 s of the first section, so the 0.2 s heard after the resume
  // crosses the change of level.
  h.pump(sec(0.9));
  h.player->Pause();
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
  // The output goes on pulling while paused and gets zeros. Those 0.5 s must not count: the
  // position stays at 0.9 s and doesn't become 1.4 s.
  const auto quiet = h.pump(sec(0.5));
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
  EXPECT_NEAR(h.player->Status().ElapsedSec, 0.9, 1e-4);
  ASSERT_TRUE(h.player->Resume());
  const auto heard = h.pump(sec(0.2));
  EXPECT_EQ(heard[0], 1000);
  // 0.15 s after resuming at 0.9 s is 1.05 s into the track, just inside the second section.
  EXPECT_EQ(heard[2 * sec(0.15)], 2000);
}

TEST(PlayerTransport, SeekClampsAndKeepsPlayingOrPaused) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", concat(level(sec(1), 1000), level(sec(1), 2000)));
  h.player->SetTransitionMode("Auto-Pause");
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  // Moves off the start, so that the seek to -5 has to bring the position back to 0 and can't pass
  // by doing nothing.
  h.pump(sec(0.1));

  // The three seeks run in turn on one playing track: below zero is clamped to 0, 1.5 s jumps
  // forward into the second section, and 0.5 s goes back into the first.
  struct Case {
    double seconds;
    double elapsed;
    int16_t heard;
  } cases[] = {{-5, 0, 1000}, {1.5, 1.5, 2000}, {0.5, 0.5, 1000}};
  for (const Case& c : cases) {
    ASSERT_TRUE(h.player->Seek(c.seconds)) << c.seconds;
    // Read before pumping, so the seek itself must move the reported position without waiting for
    // the next pull of the output.
    EXPECT_NEAR(h.player->Status().ElapsedSec, c.elapsed, 1e-4) << c.seconds;
    EXPECT_EQ(h.pump(1)[0], c.heard) << c.seconds;
  }

  h.player->Pause();
  ASSERT_TRUE(h.player->Seek(1.2));
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_NEAR(s.ElapsedSec, 1.2, 1e-4);

  // Beyond the end: lands at the end and the track finishes at once.
  ASSERT_TRUE(h.player->Resume());
  ASSERT_TRUE(h.player->Seek(99));
  h.pump(10);
  // Compares the whole list of events, so the earlier seeks and the pause must have raised none;
  // the only event is the end of the track, reached within the 10 frames pumped.
  ASSERT_EQ(h.kinds(), std::vector<std::string>{"auto_paused"});
  EXPECT_FALSE(h.player->Status().IsPlaying);
}

TEST(PlayerTransport, StopKeepsTheTrackNamesAndNeedsALoadAgain) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(2), 1000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(0.5));
  const uint64_t g = h.player->Generation();
  h.player->Stop();
  // Stopping moves the generation on by one even though nothing new is loaded.
  EXPECT_EQ(h.player->Generation(), g + 1);
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_FALSE(s.IsPaused);
  EXPECT_EQ(s.CurrentTrack, "a");
  EXPECT_EQ(s.CurrentPath, a);
  EXPECT_DOUBLE_EQ(s.DurationSec, 2);
  EXPECT_EQ(s.ElapsedSec, 0);
  EXPECT_DOUBLE_EQ(s.RemainingSec, 2);
  // The name, path and duration above are kept for display only. The deck itself is empty, so
  // resuming and seeking are both refused until the next load.
  EXPECT_EQ(h.player->Resume().error().message(), "no track loaded");
  EXPECT_EQ(h.player->Seek(1).error().message(), "no track loaded");
  const auto quiet = h.pump(100);
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
}

// Makes a stop land in the middle of a load, by holding the load at the moment it opens the new
// file. The load must then report success but leave the player stopped, with the earlier track
// still shown as current.
TEST(PlayerTransport, StopWhileATrackOpensWinsOverTheLoad) {
  struct Case {
    const char* name;
    bool oldPlays;  // the earlier track still plays when the load begins
    bool cue;       // loadDeckAPaused(only if idle) instead of loadDeckA
  };
  for (const Case c : {Case{"play over a playing track", true, false}, Case{"play while idle", false, false},
                       Case{"cue while idle", false, true}}) {
    SCOPED_TRACE(c.name);
    // Declared before the harness so that it is destroyed after it: the player holds an opener
    // that comes from this gate.
    DeckOpenGate gate;
    PlayerHarness h("Auto-Pause", gate.opener());
    const std::string old = h.track("old", level(sec(3), 3000));
    // The gate gets the new path only, so the load of the old track on the next line runs through
    // without a release.
    gate.path = h.track("new", level(sec(3), 7000));
    ASSERT_TRUE(h.player->loadDeckA(old, true));
    h.pump(sec(0.1));
    // Stopping makes the player idle but keeps the old path, which is why the check of CurrentPath
    // below holds in all three cases.
    if (!c.oldPlays) h.player->Stop();

    // The load blocks inside the opener until it is released, so it needs a thread of its own
    // while this one calls Stop.
    std::future<VoidResult> load = std::async(std::launch::async, [&] {
      return c.cue ? h.player->loadDeckAPaused(gate.path, true) : h.player->loadDeckA(gate.path, true);
    });
    // Without this wait the stop could run before the load had begun, and the load would then
    // rightly play.
    ASSERT_TRUE(gate.waitEntered());
    h.player->Stop();
    gate.release.set_value();
    // A load overtaken by a stop is not a failure, so it returns success although its track isn't
    // playing.
    EXPECT_TRUE(load.get());

    const Status s = h.player->Status();
    EXPECT_FALSE(s.IsPlaying);
    EXPECT_FALSE(s.IsPaused);
    EXPECT_EQ(s.CurrentPath, old);
    const auto quiet = h.pump(sec(0.2));
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
    // The stop cancelled that one load, not the next.
    ASSERT_TRUE(h.player->loadDeckA(gate.path, true));
    EXPECT_EQ(h.pump(10).at(0), 7000);
  }
}

TEST(PlayerTransport, OutputThatCannotOpenFailsTheLoadAndShowsTheCause) {
  TaskGroup tasks;
  FifoWorker events;
  auto failing = MakeFailingOutputFactory("no such device");
  TempDir dir;
  const std::string a = writeWav(dir.file("a.wav"), level(sec(1), 1000));
  {
    // The inner scope ends the player's life before the task group is joined and before the
    // factory and the event worker are destroyed.
    Player p(*failing, tasks, events);
    auto r = p.loadDeckA(a, true);
    ASSERT_FALSE(r);
    // The caller's error carries a prefix that says which step failed, while Status shows the bare
    // cause.
    EXPECT_EQ(r.error().message(), "audio output init failed: no such device");
    Status s = p.Status();
    EXPECT_EQ(s.AudioError, "no such device");
    // The file itself is good, but the path stays empty: a load that can't get its output leaves
    // no track behind.
    EXPECT_EQ(s.CurrentPath, "");
    EXPECT_FALSE(s.IsPlaying);
    // A load that does not need the output still works.
    ASSERT_TRUE(p.loadDeckA(a, false));
    EXPECT_EQ(p.Status().CurrentPath, a);
    p.Close();
  }
  tasks.join();
}

TEST(PlayerTransport, CloseIsFinal) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(2), 1000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  // Registered before closing, so that the trigger further down has a known id and a slot in range
  // and only the closed state can refuse it.
  ASSERT_TRUE(h.player->RegisterHouseSFX("x", makeWavBytes(level(100, 500))));
  h.pump(100);
  h.player->Close();
  EXPECT_TRUE(h.out.closed());
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_FALSE(s.IsPaused);
  EXPECT_TRUE(h.out.Pump(10).empty());  // the stream no longer pulls

  // Nothing reopens the output afterwards.
  EXPECT_EQ(h.player->loadDeckA(a, true).error().message(), "audio player is closed");
  EXPECT_EQ(h.player->loadDeckA(a, false).error().message(), "audio player is closed");
  EXPECT_EQ(h.player->loadDeckAPaused(a, false).error().message(), "audio player is closed");
  EXPECT_EQ(h.player->triggerHouseSFX(0, "x", true).error().message(), "audio player is closed");
  EXPECT_EQ(h.player->playIntroClip(a, nullptr, true).error().message(), "audio player is closed");
  // Resume doesn't mention the closing: Close leaves the deck without a track, and that is the
  // error it reports.
  EXPECT_EQ(h.player->Resume().error().message(), "no track loaded");
  EXPECT_EQ(h.out.openCount(), 1);
  // The mixer writes silence.
  std::vector<uint8_t> buf(400, 0xAB);
  EXPECT_EQ(h.player->ReadMixedPCM(buf), 400u);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0; }));
  h.player->Close();  // a second close does nothing
}

TEST(PlayerTransport, EventsCarryTheGenerationOfTheirLoad) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(0.5), 1000));
  h.player->SetTransitionMode("Auto-Pause");
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  const uint64_t first = h.player->Generation();
  // 0.6 s runs past the end of the 0.5 s track, so each load yields exactly one event.
  h.pump(sec(0.6));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(0.6));
  const auto ev = h.events_();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].Generation, first);
  // Reaching the end didn't change the generation; only the second load did, hence one more and
  // not two.
  EXPECT_EQ(ev[1].Generation, first + 1);
}

}  // namespace
}  // namespace vc::audio::testing
