// The four transition modes taking a queue of generated tracks to its end, and their hard corners:
// a crossfade's look-ahead over trailing silence and under a hold, paced "Intro Loop" standby
// retries, and a pause landing at a track end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <numbers>
#include <thread>

#include "player_test_harness.h"

namespace vc::audio::testing {
namespace {

using Kinds = std::vector<std::string>;

// Queues tracks with the provider at the second, sets the transition mode (and the crossfade
// length, when given) and plays the first from its start.
VoidResult playQueue(PlayerHarness& h, const std::vector<std::string>& tracks, std::string_view mode,
                     int crossfadeSeconds = 0) {
  h.provideQueue(tracks, 1);
  h.player->SetTransitionMode(mode);
  if (crossfadeSeconds > 0) h.player->SetCrossfadeSeconds(crossfadeSeconds);
  return h.player->loadDeckA(tracks.front(), true);
}

TEST(PlayerTransitions, AutoPausePlaysTrailingSilenceThenPausesWithoutAskingForMore) {
  PlayerHarness h;
  const std::string t1 = h.track("one", concat(level(sec(1), 4000), silence(sec(0.5))));
  const std::string t2 = h.track("two", level(sec(1), 8000));
  h.provideQueue({t2}, 0);
  h.player->SetTransitionMode("Auto-Pause");
  ASSERT_TRUE(h.player->loadDeckA(t1, true));

  h.pump(sec(1.4));
  EXPECT_TRUE(h.kinds().empty());
  EXPECT_TRUE(h.player->Status().IsPlaying);
  h.pump(sec(0.3));

  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), Kinds{"auto_paused"});
  EXPECT_EQ(ev[0].FinishedPath, t1);
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_FALSE(s.IsPaused);
  EXPECT_TRUE(s.AutoPause);
  EXPECT_EQ(h.providerCalls.load(), 0);
  EXPECT_EQ(h.leftAt(100), 4000);
  EXPECT_EQ(h.leftAt(sec(1.2)), 0);
}

TEST(PlayerTransitions, OneSecondGapTapersHardEndingsAndPausesOneSecond) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(4), 4000));
  const std::string b = h.track("b", level(sec(4), 8000));
  const std::string c = h.track("c", level(sec(4), 12000));
  ASSERT_TRUE(playQueue(h, {a, b, c}, "1s Gap"));
  h.pump(sec(3 * 4 + 2 + 0.5));

  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), (Kinds{"advanced", "advanced", "queue_ended"}));
  EXPECT_EQ(ev[0].NextIndex, 1);
  EXPECT_EQ(ev[0].Path, b);
  EXPECT_EQ(ev[0].FinishedPath, a);
  EXPECT_EQ(ev[0].Title, "b");
  EXPECT_EQ(ev[1].NextIndex, 2);
  EXPECT_EQ(ev[1].Path, c);
  EXPECT_EQ(ev[1].FinishedPath, b);
  EXPECT_EQ(ev[2].FinishedPath, c);

  // Full level until the last 3 s, then a quarter-cosine taper.
  EXPECT_EQ(h.leftAt(sec(0.5)), 4000);
  EXPECT_EQ(h.leftAt(sec(1)), 4000);
  EXPECT_NEAR(h.leftAt(sec(1) + 66150), 4000 * std::cos(std::numbers::pi / 4), 1);
  EXPECT_LT(std::abs(h.leftAt(sec(4) - 1)), 10);
  // One second of silence, then the next track.
  for (size_t f = sec(4); f <= sec(5); ++f) ASSERT_EQ(h.leftAt(f), 0) << f;
  EXPECT_EQ(h.leftAt(sec(5) + 10), 8000);
  EXPECT_EQ(h.leftAt(sec(14.2)), 0);

  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_EQ(s.CurrentPath, c);
}

TEST(PlayerTransitions, OneSecondGapLeavesARecordedFadeOutAlone) {
  PlayerHarness h;
  const std::string a = h.track("a", concat(level(sec(5), 8000), ramp(level(sec(3), 8000), 1, 0)));
  const std::string b = h.track("b", level(sec(1), 4000));
  ASSERT_TRUE(playQueue(h, {a, b}, "1s Gap"));
  h.pump(sec(7));
  // Half way down the recorded fade the level is the recording's own (a taper would halve it).
  EXPECT_NEAR(h.leftAt(sec(6.5)), 4000, 10);
}

TEST(PlayerTransitions, CrossfadeOverlapsWithTheFullEnergyLaw) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(8), 4000));
  const std::string b = h.track("b", level(sec(8), 8000));
  const std::string c = h.track("c", level(sec(8), 12000));
  ASSERT_TRUE(playQueue(h, {a, b, c}, "Crossfade", 3));
  EXPECT_EQ(h.player->Status().TransitionMode, "Crossfade 3s");
  h.pump(sec(8 + 5 + 5 + 0.5));

  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), (Kinds{"crossfade_started", "advanced", "crossfade_started", "advanced", "queue_ended"}));
  EXPECT_EQ(ev[0].NextIndex, 1);
  EXPECT_EQ(ev[0].Path, b);
  EXPECT_EQ(ev[0].Title, "b");
  EXPECT_EQ(ev[1].FinishedPath, a);
  EXPECT_EQ(ev[1].Path, b);
  EXPECT_EQ(ev[2].NextIndex, 2);
  EXPECT_EQ(ev[3].FinishedPath, b);
  EXPECT_EQ(ev[4].FinishedPath, c);

  const size_t start = sec(5);  // 3 s before the end of an 8 s track
  EXPECT_EQ(h.leftAt(start - 1), 4000);
  EXPECT_EQ(h.leftAt(start), 4000);
  // Ramp = 0.4 x 132300 = 52920 frames.
  EXPECT_EQ(h.leftAt(start + 26460), std::lround(4000 * 0.94 + 8000 * std::sin(std::numbers::pi / 4)));
  EXPECT_EQ(h.leftAt(start + 52920 + 39690), std::lround(4000 * 0.88 * std::cos(std::numbers::pi / 4) + 8000));
  EXPECT_EQ(h.leftAt(sec(9)), 8000);      // b alone
  EXPECT_EQ(h.leftAt(sec(15)), 12000);    // c alone
  EXPECT_EQ(h.leftAt(sec(18.1)), 0);      // after the queue's end
}

TEST(PlayerTransitions, LongerCrossfadeSetLateStartsAtOnceOverWhatIsLeft) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(10), 4000));
  const std::string b = h.track("b", level(sec(20), 8000));
  ASSERT_TRUE(playQueue(h, {a, b}, "Crossfade", 3));
  h.pump(sec(5));
  EXPECT_FALSE(h.player->Status().IsCrossfading);
  h.player->SetCrossfadeSeconds(12);
  h.pump(1);
  EXPECT_TRUE(h.player->Status().IsCrossfading);
  h.pump(sec(5) - 100);
  EXPECT_TRUE(h.player->Status().IsCrossfading);
  h.pump(200);
  EXPECT_EQ(h.kinds(), (Kinds{"crossfade_started", "advanced"}));
  // 5 s long: its 2 s ramp, then the fall over 3 s.
  EXPECT_EQ(h.leftAt(sec(5) + 110250), std::lround(4000 * 0.88 * std::cos(std::numbers::pi / 12) + 8000));
}

TEST(PlayerTransitions, CrossfadeWaitsForTrailingSilenceTrimWithTheFullLengthTopUp) {
  // With only a 7.5 s refill the end would be known too late for a 12 s crossfade after 3 s of
  // trailing silence; the topped-up look-ahead starts it 12 s before the trimmed end.
  PlayerHarness h;
  const std::string a = h.track("a", concat(level(sec(17), 4000), silence(sec(3))));
  const std::string b = h.track("b", level(sec(20), 8000));
  ASSERT_TRUE(playQueue(h, {a, b}, "Crossfade 12s", 12));

  const size_t trimmedEnd = sec(17) - 1 + 1765;  // last audible frame + the 40 ms pad
  const size_t start = trimmedEnd - sec(12);
  h.pump(start - 300);
  EXPECT_FALSE(h.player->Status().IsCrossfading);
  h.pump(600);
  EXPECT_TRUE(h.player->Status().IsCrossfading);
  EXPECT_EQ(h.player->Status().IncomingTrack, "b");
  h.pump(sec(12) + sec(1));
  ASSERT_EQ(h.kinds(), (Kinds{"crossfade_started", "advanced"}));
  // The whole 12 s law: the 2 s ramp ends at full incoming level over the 0.88 outgoing one.
  EXPECT_NEAR(h.leftAt(start + 88200), 4000 * 0.88 + 8000, 2);
  EXPECT_NEAR(h.leftAt(start + 88200 + (sec(12) - 88200) / 2), 4000 * 0.88 * std::cos(std::numbers::pi / 4) + 8000, 2);
  EXPECT_EQ(h.leftAt(trimmedEnd + 100), 8000);
}

TEST(PlayerTransitions, IntroLoopHandsOverEarlyToTheStandbyDeckStartedPartWayIn) {
  PlayerHarness h;
  // 2 s of a marker level, then the body; the next tracks start at a fifth of 10 s, past the marker.
  const std::string a = h.track("a", concat(level(sec(2), 500), level(sec(8), 4000)));
  const std::string b = h.track("b", concat(level(sec(2), 500), level(sec(8), 8000)));
  const std::string c = h.track("c", concat(level(sec(2), 500), level(sec(8), 12000)));
  ASSERT_TRUE(playQueue(h, {a, b, c}, "Intro Loop"));
  h.pump(sec(22));

  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), (Kinds{"crossfade_started", "advanced", "crossfade_started", "advanced", "queue_ended"}));
  EXPECT_EQ(ev[0].NextIndex, 1);
  EXPECT_EQ(ev[0].Path, b);
  EXPECT_EQ(ev[1].FinishedPath, a);
  EXPECT_EQ(ev[2].Path, c);
  EXPECT_EQ(ev[4].FinishedPath, c);

  // a plays from its start; 10 s tracks hand over 2.5 s before the end with a 2.5 s equal-power fade.
  EXPECT_EQ(h.leftAt(sec(1)), 500);
  EXPECT_EQ(h.leftAt(sec(7.5) - 1), 4000);
  const double th = 1000.0 / 110250 * std::numbers::pi / 2;
  EXPECT_EQ(h.leftAt(sec(7.5) + 1000), std::lround(4000 * std::cos(th) + 8000 * std::sin(th)));
  EXPECT_EQ(h.leftAt(sec(7.5) + 55125), std::lround(12000 * std::sqrt(0.5)));
  EXPECT_EQ(h.leftAt(sec(10) + 100), 8000);
  // b (entered at 2 s, 4.5 s in at a's end) hands over 3 s later; c then plays to its real end.
  EXPECT_EQ(h.leftAt(sec(13) + 55125), std::lround(20000 * std::sqrt(0.5)));
  EXPECT_EQ(h.leftAt(sec(20.9)), 12000);
  EXPECT_EQ(h.leftAt(sec(21.1)), 0);
}

TEST(PlayerTransitions, IntroLoopStandbyRetriesAtMostOnceASecondThenPlaysToTheRealEnd) {
  PlayerHarness h;
  const std::string a = h.track("a", concat(level(sec(9), 4000), silence(sec(1))));
  h.provideQueue({}, 0);
  h.player->SetTransitionMode("Intro Loop");
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(9.8));
  EXPECT_TRUE(h.kinds().empty());  // trailing silence plays in "Intro Loop"
  const int duringTrack = h.providerCalls.load();
  EXPECT_GE(duringTrack, 5);
  EXPECT_LE(duringTrack, 11);  // one at the load, then one a second
  h.pump(sec(0.4));
  ASSERT_EQ(h.kinds(), Kinds{"queue_ended"});
  // Asked again at the end (and perhaps one last paced retry in the same second).
  EXPECT_GE(h.providerCalls.load(), duringTrack + 1);
  EXPECT_LE(h.providerCalls.load(), duringTrack + 2);
}

TEST(PlayerTransitions, FadeAndHoldOverACrossfadeReportsTheIncomingTrack) {
  // Deck B silently replacing deck A under a hold becomes the current track, reported as
  // "advanced", so the provider does not hand it out again.
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(8), 4000));
  const std::string b = h.track("b", level(sec(8), 8000));
  ASSERT_TRUE(playQueue(h, {a, b}, "Crossfade", 3));
  h.pump(sec(5.5));
  ASSERT_TRUE(h.player->Status().IsCrossfading);
  h.player->FadeAndHold(5);
  h.pump(sec(3));
  auto s = h.player->Status();
  EXPECT_TRUE(s.IsFadeHolding);
  EXPECT_EQ(s.CurrentPath, b);
  EXPECT_EQ(s.CurrentTrack, "b");
  h.pump(sec(3));
  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), (Kinds{"crossfade_started", "advanced", "fade_held"}));
  EXPECT_EQ(ev[1].Path, b);
  EXPECT_EQ(ev[1].FinishedPath, a);
  EXPECT_EQ(ev[1].NextIndex, 1);
  EXPECT_EQ(ev[2].Path, b);
  EXPECT_EQ(ev[2].Title, "b");
  s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_EQ(h.providerCalls.load(), 1);
  ASSERT_TRUE(h.player->Resume());
  h.pump(100);
  EXPECT_EQ(h.heard[h.heard.size() - 2], 8000);  // the held track at full level
}

TEST(PlayerTransitions, FadeOutAndStopOverACrossfadeEndsOnTheIncomingTrack) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(8), 4000));
  const std::string b = h.track("b", level(sec(8), 8000));
  ASSERT_TRUE(playQueue(h, {a, b}, "Crossfade", 3));
  h.pump(sec(5.5));
  h.player->FadeOutAndStop(5);
  h.pump(sec(6));
  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), (Kinds{"crossfade_started", "fade_stopped"}));
  EXPECT_EQ(ev[1].FinishedPath, b);
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_FALSE(s.IsPaused);
}

// Pause lands while the track-end handling asks the provider with the lock released.
struct BlockingProvider {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released{release.get_future().share()};
  std::atomic<bool> called{false};
  NextTrack answer;
  NextTrack operator()() {
    if (!called.exchange(true)) entered.set_value();
    released.wait();
    return answer;
  }
};

void pauseDuringTrackEnd(PlayerHarness& h, BlockingProvider& p) {
  std::thread output([&] { h.out.Pump(sec(1.5)); });
  auto entered = p.entered.get_future();
  ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  h.player->Pause();
  p.release.set_value();
  output.join();
  h.settle();  // the next track, opened on a task, is handed over when it is ready
}

TEST(PlayerTransitions, PauseDuringATrackEndStaysPausedOnTheNextTrack) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(1), 4000));
  const std::string b = h.track("b", level(sec(2), 8000));
  BlockingProvider p;
  p.answer = {b, "b", 1, true};
  h.player->SetNextTrackProvider([&p] { return p(); });
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  pauseDuringTrackEnd(h, p);

  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), Kinds{"advanced"});
  EXPECT_EQ(ev[0].Path, b);
  EXPECT_EQ(ev[0].FinishedPath, a);
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_EQ(s.CurrentPath, b);
  ASSERT_TRUE(h.player->Resume());
  const auto heard = h.pump(100);
  EXPECT_EQ(heard[2 * 50], 8000);
}

TEST(PlayerTransitions, PauseWhileTheCrossfadeTrackOpensKeepsItForTheResume) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(4), 4000));
  const std::string b = h.track("b", level(sec(4), 8000));
  const std::string c = h.track("c", level(sec(4), 12000));
  // The first answer is held until the pause has landed; each answer moves on, as the core's does.
  BlockingProvider gate;
  std::vector<NextTrack> answers{{b, "b", 1, true}, {c, "c", 2, true}};
  std::atomic<size_t> asked{0};
  h.player->SetNextTrackProvider([&] {
    const size_t i = asked++;
    if (i == 0) gate();
    return i < answers.size() ? answers[i] : NextTrack{};
  });
  h.player->SetTransitionMode("Crossfade");
  h.player->SetCrossfadeSeconds(3);
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  pauseDuringTrackEnd(h, gate);  // the crossfade asks 3 s before a's end, inside the first 1.5 s pumped

  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_EQ(s.IncomingTrack, "b");
  ASSERT_TRUE(h.player->Resume());
  const auto heard = h.pump(sec(10));
  std::vector<std::string> advancedTo;
  for (const TrackEvent& e : h.events_())
    if (e.Kind == EventKind::Advanced) advancedTo.push_back(e.Path);
  EXPECT_EQ(advancedTo, (std::vector<std::string>{b, c}));
  EXPECT_NE(std::find(heard.begin(), heard.end(), 8000), heard.end());  // b sounded on its own
}

TEST(PlayerTransitions, PauseDuringTheLastTrackEndReportsTheQueueEnd) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(1), 4000));
  BlockingProvider p;
  h.player->SetNextTrackProvider([&p] { return p(); });  // answers nothing
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  pauseDuringTrackEnd(h, p);
  ASSERT_EQ(h.kinds(), Kinds{"queue_ended"});
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_EQ(h.player->Resume().error().message(), "no track loaded");
}

// ---- next tracks opened off the output thread ----

// Pulls frames without waiting for the player's tasks, as a real output does.
std::vector<int16_t> pullFrames(PlayerHarness& h, size_t frames) {
  std::vector<int16_t> got;
  while (frames > 0) {
    const size_t n = std::min(frames, kBufferFrames);
    const std::vector<uint8_t> bytes = h.out.Pump(n);
    std::vector<int16_t> s(n * 2, 0);
    if (!bytes.empty()) std::memcpy(s.data(), bytes.data(), bytes.size());
    got.insert(got.end(), s.begin(), s.end());
    frames -= n;
  }
  return got;
}

TEST(PlayerNextTrack, SlowOpenDelaysTheCrossfadeWhileTheCurrentTrackPlaysOn) {
  DeckOpenGate gate;
  PlayerHarness h({}, gate.opener());
  const std::string a = h.track("a", level(sec(8), 4000));
  const std::string b = h.track("b", level(sec(8), 8000));
  gate.path = b;
  ASSERT_TRUE(playQueue(h, {a, b}, "Crossfade", 3));

  // The crossfade is due at 5 s; b is still opening, so a plays on alone at full level.
  std::vector<int16_t> heard = pullFrames(h, sec(6));
  ASSERT_TRUE(gate.waitEntered());
  EXPECT_EQ(heard[2 * (sec(6) - 1)], 4000);
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPlaying);
  EXPECT_FALSE(s.IsCrossfading);
  EXPECT_EQ(s.IncomingPath, "");  // not the player's until it has opened

  gate.release.set_value();
  h.settle();
  s = h.player->Status();
  EXPECT_TRUE(s.IsCrossfading);
  EXPECT_EQ(s.IncomingTrack, "b");
  // What is left of a (2 s) becomes the crossfade: b rises over it and then plays alone.
  heard = h.pump(sec(1));
  EXPECT_EQ(heard[0], 4000);
  EXPECT_GT(heard[2 * (sec(1) - 1)], 8000);
  heard = h.pump(sec(1.5));
  EXPECT_EQ(heard[2 * (sec(1.5) - 1)], 8000);
  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), (Kinds{"crossfade_started", "advanced"}));
  EXPECT_EQ(ev[1].Path, b);
  EXPECT_EQ(ev[1].FinishedPath, a);
}

TEST(PlayerNextTrack, ANextTrackOpenedAheadCountsAsIncoming) {
  // The queue-edit lock asks for the incoming path: a track opened for the coming transition is
  // already the player's, before its crossfade or gap has begun.
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(8), 4000));
  const std::string b = h.track("b", level(sec(8), 8000));
  ASSERT_TRUE(playQueue(h, {a, b}, "Crossfade", 3));
  h.pump(sec(2.5));
  EXPECT_EQ(h.player->Status().IncomingPath, "");  // 5.5 s left: not asked yet
  h.pump(sec(1));
  Status s = h.player->Status();
  EXPECT_FALSE(s.IsCrossfading);
  EXPECT_EQ(s.IncomingTrack, "");
  EXPECT_EQ(s.IncomingPath, b);
  h.pump(sec(2));
  EXPECT_TRUE(h.player->Status().IsCrossfading);
  EXPECT_EQ(h.player->Status().IncomingPath, b);
}

TEST(PlayerNextTrack, SlowOpenAtATrackEndKeepsSilenceUntilTheNextTrackIsReady) {
  DeckOpenGate gate;
  PlayerHarness h({}, gate.opener());
  const std::string a = h.track("a", level(sec(1), 4000));
  const std::string b = h.track("b", level(sec(2), 8000));
  gate.path = b;
  ASSERT_TRUE(playQueue(h, {a, b}, "1s Gap"));

  // a ends at 1 s and its second of silence is over at 2 s; b is still opening at 3 s.
  std::vector<int16_t> heard = pullFrames(h, sec(3));
  ASSERT_TRUE(gate.waitEntered());
  EXPECT_EQ(heard[2 * 100], 4000);
  for (size_t f = sec(1); f < sec(3); ++f) ASSERT_EQ(heard[2 * f], 0) << f;
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPlaying);
  EXPECT_EQ(s.CurrentPath, a);

  gate.release.set_value();
  h.settle();
  heard = h.pump(sec(0.5));
  EXPECT_EQ(heard[0], 8000);  // at once, the gap being long over
  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), Kinds{"advanced"});
  EXPECT_EQ(ev[0].Path, b);
  EXPECT_EQ(ev[0].FinishedPath, a);
}

TEST(PlayerNextTrack, NoTrackIsOpenedOnTheMixingThread) {
  // Every mode that asks for a next track takes a three-track queue to its end, the mixer pulled
  // on a thread of its own; each open notes the thread it ran on.
  for (const char* mode : {"1s Gap", "Crossfade", "Intro Loop"}) {
    SCOPED_TRACE(mode);
    std::mutex mu;
    std::vector<std::thread::id> openedOn;
    PlayerHarness h({}, [&](const std::string& p, const std::string& t, bool intro, bool skip, double start) {
      {
        std::lock_guard lk(mu);
        openedOn.push_back(std::this_thread::get_id());
      }
      return openPCMDeckCustom(p, t, intro, skip, start);
    });
    const std::string a = h.track("a", level(sec(5), 4000));
    const std::string b = h.track("b", level(sec(5), 8000));
    const std::string c = h.track("c", level(sec(5), 12000));
    ASSERT_TRUE(playQueue(h, {a, b, c}, mode, 3));
    std::thread::id mixerThread;
    std::thread output([&] {
      mixerThread = std::this_thread::get_id();
      h.pump(sec(18));
    });
    output.join();
    const auto kinds = h.kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "advanced"), 2);
    std::lock_guard lk(mu);
    ASSERT_GE(openedOn.size(), 3u);  // a by the load, then b and c
    for (size_t i = 1; i < openedOn.size(); ++i) EXPECT_NE(openedOn[i], mixerThread) << i;
  }
}

// A source that notes every thread it is decoded on.
class ThreadNotingSource final : public PcmSource {
 public:
  ThreadNotingSource(Frames frames, std::mutex& mu, std::vector<std::thread::id>& readOn)
      : inner_(std::move(frames)), mu_(mu), readOn_(readOn) {}
  ReadResult Read(std::span<uint8_t> buf) override {
    {
      std::lock_guard lk(mu_);
      readOn_.push_back(std::this_thread::get_id());
    }
    return inner_.Read(buf);
  }
  Result<int64_t> Seek(int64_t offset, int whence) override { return inner_.Seek(offset, whence); }
  int64_t Length() const override { return inner_.Length(); }
  int SampleRate() const override { return inner_.SampleRate(); }

 private:
  FramesSource inner_;
  std::mutex& mu_;
  std::vector<std::thread::id>& readOn_;
};

TEST(PlayerNextTrack, NothingIsDecodedOnTheMixingThread) {
  // Tracks longer than the look-ahead, so the playing decks are refilled while they play.
  for (const char* mode : {"1s Gap", "Crossfade"}) {
    SCOPED_TRACE(mode);
    std::mutex mu;
    std::vector<std::thread::id> readOn;
    PlayerHarness h({}, [&](const std::string& p, const std::string& t, bool, bool skip, double) {
      const int16_t v = p.ends_with("a.wav") ? 4000 : 8000;
      auto d = newPCMDeckFromSource(std::make_unique<ThreadNotingSource>(level(sec(25), v), mu, readOn), skip);
      if (d) {
        (*d)->path = p;
        (*d)->title = t;
      }
      return d;
    });
    const std::string a = h.track("a", level(1, 1));
    const std::string b = h.track("b", level(1, 1));
    ASSERT_TRUE(playQueue(h, {a, b}, mode, 3));
    size_t readsAtOpen = 0;
    {
      std::lock_guard lk(mu);
      readsAtOpen = readOn.size();
    }
    std::thread::id mixerThread;
    std::thread output([&] {
      mixerThread = std::this_thread::get_id();
      h.pump(sec(30));
    });
    output.join();
    ASSERT_EQ(h.kinds().front(), std::string(mode) == "Crossfade" ? "crossfade_started" : "advanced");
    std::lock_guard lk(mu);
    EXPECT_GT(readOn.size(), readsAtOpen + 10);  // refills of a, and b opened
    for (size_t i = 0; i < readOn.size(); ++i) ASSERT_NE(readOn[i], mixerThread) << i;
  }
}

// ---- fades ----

TEST(PlayerFades, FadeOutAndStopFollowsAQuarterCosine) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(10), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(1));
  const uint64_t before = h.player->Generation();
  h.player->FadeOutAndStop(1);
  EXPECT_TRUE(h.player->Status().IsFadingOut);
  EXPECT_NEAR(h.player->Status().FadeOutRemainingSec, 1.0, 1e-9);
  h.pump(sec(1.5));
  EXPECT_EQ(h.leftAt(sec(1)), 8000);
  EXPECT_EQ(h.leftAt(sec(1.5)), std::lround(8000 * std::cos(std::numbers::pi / 4)));
  EXPECT_EQ(h.leftAt(sec(2) + 5), 0);
  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), Kinds{"fade_stopped"});
  EXPECT_EQ(ev[0].FinishedPath, a);
  EXPECT_EQ(ev[0].Generation, before + 1);
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_FALSE(s.IsPaused);
  EXPECT_EQ(s.CurrentPath, a);
}

TEST(PlayerFades, AnnouncementFadePausesALongTrackAndFadesBackIn) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(45), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(1));
  h.player->AnnouncementFadeOut(1);
  h.pump(sec(1.5));
  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), Kinds{"fade_paused"});
  EXPECT_EQ(ev[0].Path, a);
  EXPECT_EQ(ev[0].Title, "a");
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_TRUE(s.IsFadePaused);
  EXPECT_NEAR(s.ElapsedSec, 2.0, 0.001);

  ASSERT_TRUE(h.player->FadeInResume(0));
  s = h.player->Status();
  EXPECT_TRUE(s.IsFadingIn);
  EXPECT_FALSE(s.IsFadePaused);
  const auto heard = h.pump(sec(3.5));
  EXPECT_EQ(heard[0], 0);
  EXPECT_EQ(heard[2 * sec(1.5)], std::lround(8000 * std::sin(std::numbers::pi / 4)));
  EXPECT_EQ(heard[2 * sec(3.2)], 8000);
  EXPECT_NEAR(h.player->Status().ElapsedSec, 5.5, 0.001);
  EXPECT_FALSE(h.player->Status().IsFadingIn);
}

TEST(PlayerFades, AnnouncementFadeEndsATrackWithLittleLeft) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(5), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(1));
  h.player->AnnouncementFadeOut(1);
  h.pump(sec(1.5));
  const auto ev = h.events_();
  ASSERT_EQ(h.kinds(), Kinds{"fade_advance_paused"});
  EXPECT_EQ(ev[0].FinishedPath, a);
  EXPECT_FALSE(h.player->Status().IsPaused);
  EXPECT_EQ(h.player->FadeInResume(0).error().message(), "no fade-paused track to fade in");
}

TEST(PlayerFades, FadeAndHoldKeepsThePlaceAndResumesAtFullLevel) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(10), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(1));
  h.player->FadeAndHold(1);
  EXPECT_TRUE(h.player->Status().IsFadeHolding);
  EXPECT_NEAR(h.player->Status().FadeHoldRemainingSec, 1.0, 1e-9);
  h.pump(sec(1.2));
  ASSERT_EQ(h.kinds(), Kinds{"fade_held"});
  Status s = h.player->Status();
  EXPECT_TRUE(s.IsPaused);
  EXPECT_FALSE(s.IsFadeHolding);
  EXPECT_NEAR(s.ElapsedSec, 2.0, 0.001);
  ASSERT_TRUE(h.player->Resume());
  const auto heard = h.pump(10);
  EXPECT_EQ(heard[0], 8000);
}

TEST(PlayerFades, TrackEndingDuringAHoldLeavesThePlayerIdle) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(1.5), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(1));
  h.player->FadeAndHold(3);
  h.pump(sec(1));
  ASSERT_EQ(h.kinds(), Kinds{"fade_held"});
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
}

TEST(PlayerFades, FadeLengthsBeyondAnyIntegerStillCountDown) {
  // A length from a request may be absurd; it must still give a running fade with time left.
  struct Case {
    const char* name;
    void (Player::*start)(double);
    bool hold;
  } cases[] = {{"fade out and stop", &Player::FadeOutAndStop, false},
               {"fade and hold", &Player::FadeAndHold, true},
               {"announcement fade", &Player::AnnouncementFadeOut, false}};
  for (const Case& c : cases) {
    PlayerHarness h;
    const std::string a = h.track("a", level(sec(2), 8000));
    ASSERT_TRUE(h.player->loadDeckA(a, true));
    (h.player.get()->*c.start)(1e300);
    h.pump(100);
    const Status s = h.player->Status();
    EXPECT_TRUE(s.IsFadingOut) << c.name;
    EXPECT_GT(s.FadeOutRemainingSec, 1e290) << c.name;
    EXPECT_EQ(s.FadeHoldRemainingSec > 1e290, c.hold) << c.name;
    EXPECT_EQ(h.heard[2 * 99], 8000) << c.name;
  }
}

TEST(PlayerFades, PauseCancelsAFadeAndFadeCommandsNeedPlayback) {
  PlayerHarness h;
  const std::string a = h.track("a", level(sec(10), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(0.5));
  h.player->AnnouncementFadeOut(2);
  h.pump(sec(1));
  h.player->Pause();
  EXPECT_FALSE(h.player->Status().IsFading);
  h.player->FadeOutAndStop(5);  // ignored while paused
  h.player->FadeAndHold(5);
  EXPECT_FALSE(h.player->Status().IsFading);
  EXPECT_TRUE(h.player->Status().IsPaused);
  ASSERT_TRUE(h.player->Resume());
  const auto heard = h.pump(10);
  EXPECT_EQ(heard[0], 8000);
  h.player->Pause();
  h.player->FadeOutAndStop(0);  // stops at once, even paused
  const Status s = h.player->Status();
  EXPECT_FALSE(s.IsPaused);
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_TRUE(h.kinds().empty());
}

}  // namespace
}  // namespace vc::audio::testing
