// Commands, provider calls, track events, rescans and the lighting feed from several threads at
// once, against the real player pumped on its own thread, with the lock-order checker watching.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "app/app_state.h"
#include "app/real_player_world.h"
#include "common/ranked_mutex.h"

namespace vc::app {
namespace {

// Six seeded workers make 400 rounds of calls each on one shared AppState while a further thread
// pumps the audio output, so that application, lighting and player locks are taken in many
// interleavings. A handler installed before the world is built counts lock-order violations from
// whichever thread reports one and keeps the first message. The workers finish before the pump is
// stopped, and the world is stopped before the handler is put back. Only then are the violation
// count and the relations between queue, section and index checked.
struct StressWorld : testing::RealPlayerWorld {
  AppState state{deps()};
  ~StressWorld() { stop(); }
};

TEST(Stress, ConcurrentCommandsCallbacksAndEventsKeepTheLockOrderAndTheInvariants) {
  std::atomic<int> violations{0};
  // A plain mutex, not a ranked one, so that locking it inside the handler is not itself a ranked
  // acquisition.
  std::mutex violationMu;
  std::string firstViolation;
  auto previous = setLockViolationHandler([&](const std::string& m) {
    std::lock_guard lk(violationMu);
    if (violations++ == 0) firstViolation = m;
  });

  StressWorld w;
  AppState& state = w.state;
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) files.push_back(w.wav("t" + std::to_string(i), 0.15 + 0.05 * i));

  state.SwitchSection("Dinner");
  ASSERT_TRUE(state.LinkSectionFolder("Dinner", w.dir.path().string()));
  state.SwitchSection("Introductions");
  ASSERT_EQ(state.LoadTracks({files[0], files[1]}).added, 2);
  state.SwitchSection("Dinner");

  // The threads start after the ASSERTs above, which return from the test on failure: a
  // std::thread that is still joinable when destroyed ends the process.
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    while (!stop) w.out.Pump(testing::kBufferFrames);
  });

  constexpr int kRounds = 400;
  auto worker = [&](unsigned seed, auto body) {
    // Seed and body are captured by value because the thread outlives this call. The fixed seed
    // repeats each worker's choices, though not the interleaving.
    return std::thread([&, seed, body] {
      std::mt19937 rng(seed);
      for (int i = 0; i < kRounds; ++i) body(rng);
    });
  };
  const char* sections[] = {"Dinner", "Introductions", "Dance Party", "Ceremony"};
  RankedMutex lightingLock{LockRank::Lighting, "stand-in lighting"};

  std::vector<std::thread> threads;
  threads.push_back(worker(1, [&](std::mt19937& rng) {  // transport
    switch (rng() % 8) {
      // Indexes are drawn without looking at the queue, so a command may find no such track; the
      // result is dropped because a refusal is as valid as a success here.
      case 0: (void)state.PlayTrack(rng() % 4); break;
      case 1: (void)state.SkipNextTrack(); break;
      case 2: (void)state.TogglePlayPause(); break;
      case 3: state.StopTrack(); break;
      case 4: state.FadeOutAndStop(0.05); break;
      case 5: state.FadeAndHold(0.05); break;
      case 6: (void)state.SeekTrack(0.05); break;
      default: (void)state.StartQueue(); break;
    }
  }));
  threads.push_back(worker(2, [&](std::mt19937& rng) {  // queue editing and sections
    switch (rng() % 7) {
      case 0: (void)state.LoadTracks({files[rng() % files.size()]}); break;
      case 1: (void)state.ReorderTrack(rng() % 5, rng() % 5); break;
      case 2: (void)state.RemoveTrack(rng() % 4); break;
      case 3: state.SwitchSection(sections[rng() % 4]); break;
      case 4: (void)state.ResetCurrentQueue(); break;
      case 5: state.SetLiveMode(rng() % 2); break;
      default: (void)state.CycleTransitionMode(""); break;
    }
  }));
  threads.push_back(worker(3, [&](std::mt19937& rng) {  // the player's callbacks, out of turn
    (void)state.ProvideNextTrack();
    const char* kinds[] = {"advanced", "auto_paused", "queue_ended", "fade_advance_paused", "fade_stopped"};
    // The file list is not changed once the workers run, so they read it without a lock.
    const std::string& path = files[rng() % files.size()];
    // The number and both paths are drawn independently, so an event need not agree with the queue
    // it arrives at.
    state.HandleTrackEvent(vc::audio::TrackEvent{testing::eventKindNamed(kinds[rng() % 5]), static_cast<int>(rng() % 4),
                                                 path, files[rng() % files.size()], "t", w.player.Generation()});
  }));
  threads.push_back(worker(4, [&](std::mt19937& rng) {  // rescans
    state.RescanSectionFolder("Dinner");
    if (rng() % 8 == 0) state.ClearQueue();
  }));
  threads.push_back(worker(5, [&](std::mt19937& rng) {  // lighting feed from a command render
    {
      // Released at the end of this block: a command that took the application lock with this one
      // still held would reverse the order used by the last worker.
      std::lock_guard lk(lightingLock);
      (void)state.CurrentDMXAudioSample();
    }
    state.UpdateMicTelemetry(0.5, 0.5, 0.5);
    if (rng() % 16 == 0) (void)state.SetMeterSource(rng() % 2 ? "mic" : "app");
  }));
  threads.push_back(worker(6, [&](std::mt19937&) {  // application -> lighting -> player, as allowed
    state.withLock([&](AppData&) {
      std::lock_guard lk(lightingLock);
      (void)state.CurrentDMXAudioSample();
    });
  }));
  for (auto& t : threads) t.join();
  stop = true;
  pump.join();
  w.stop();
  // The handler refers to locals of this test, so it must be gone before they are.
  setLockViolationHandler(previous);

  EXPECT_EQ(violations.load(), 0) << firstViolation;
  state.withLock([](AppData& d) {
    // The visible queue and the active section's stored queue must hold the same paths in the same
    // order, whichever edit, switch or rescan came last.
    EXPECT_EQ(d.Queue.size(), d.SectionQueues[d.ActiveSection].size());
    for (size_t i = 0; i < d.Queue.size(); ++i) EXPECT_EQ(d.Queue[i].Path, d.SectionQueues[d.ActiveSection][i].Path);
    EXPECT_GE(d.CurrentIndex, -1);
    // With three tracks the index may be -1 to 2; with an empty queue both bounds together leave
    // only -1.
    EXPECT_LT(d.CurrentIndex, static_cast<int64_t>(d.Queue.size()));
    if (d.CurrentIndex < 0) {
      EXPECT_TRUE(d.Queue.empty() || d.CurrentIndex == -1);
    }
    EXPECT_EQ(d.IsLiveMode, d.AutoRemovePlayed);
  });
}

}  // namespace
}  // namespace vc::app
