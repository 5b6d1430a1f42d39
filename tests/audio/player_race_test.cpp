// Races: a next-track provider that blocks while transport commands, fades, pads and loads hit the
// player from other threads and the output thread keeps pulling. Nothing may deadlock, the lock
// order must hold, and every status read must be consistent. Run under ThreadSanitizer by
// `make tsan`.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "audio/audio_fixtures.h"
#include "audio/output_manual.h"
#include "audio/player.h"
#include "common/ranked_mutex.h"
#include "common/task_group.h"
#include "common/thread_state.h"

namespace vc::audio::testing {
namespace {

// Aborts the run with a message when the scope is not left in time: a deadlock must fail loudly
// rather than hang the suite.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) {
    thread_ = std::thread([this, limit] {
      std::unique_lock lk(mu_);
      if (!cv_.wait_for(lk, limit, [this] { return done_; })) {
        std::fprintf(stderr, "player race: no progress within the time limit (deadlock?)\n");
        std::abort();
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lk(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

Frames levelFrames(size_t frames, int16_t v) { return Frames(frames * 2, v); }

TEST(PlayerRace, BlockingProviderAgainstConcurrentCommands) {
  Watchdog watchdog(std::chrono::seconds(120));
  std::mutex violationsMu;
  std::vector<std::string> violations;
  auto previous = setLockViolationHandler([&](const std::string& m) {
    std::lock_guard lk(violationsMu);
    violations.push_back(m);
  });

  ManualOutputFactory out;
  TaskGroup tasks;
  FifoWorker events;
  TempDir dir;
  std::vector<std::string> tracks;
  for (int i = 0; i < 4; ++i)
    tracks.push_back(writeWav(dir.file("t" + std::to_string(i) + ".wav"),
                              levelFrames(13230 + 4410 * static_cast<size_t>(i), static_cast<int16_t>(1000 * (i + 1)))));
  auto player = std::make_unique<Player>(out, tasks, events);
  Player& p = *player;
  ASSERT_TRUE(p.RegisterHouseSFX("blip", makeWavBytes(levelFrames(2205, 500))));

  // The provider blocks until some other thread has done something (or 20 ms pass).
  std::mutex gateMu;
  std::condition_variable gate;
  uint64_t ops = 0;
  std::atomic<int> providerCalls{0}, racedCalls{0};
  p.SetNextTrackProvider([&] {
    ++providerCalls;
    std::unique_lock lk(gateMu);
    const uint64_t seen = ops;
    if (gate.wait_for(lk, std::chrono::milliseconds(20), [&] { return ops != seen; })) ++racedCalls;
    const int i = static_cast<int>(seen % tracks.size());
    return NextTrack{tracks[static_cast<size_t>(i)], "", i, seen % 7 != 0};
  });
  std::atomic<int> eventsSeen{0};
  p.SetOnTrackEvent([&](const TrackEvent& e) {
    ++eventsSeen;
    if (e.Kind == EventKind::Advanced) p.RefreshIntroStandby();  // what the application does, lock-free here
    (void)p.Status();
  });
  ASSERT_TRUE(p.loadDeckA(tracks[0], true));

  std::atomic<bool> stop{false};
  std::thread output([&] {
    while (!stop) out.Pump(2646);
  });

  std::atomic<bool> stopRacing{false};
  auto racer = [&](unsigned seed) {
    std::mt19937 rng(seed);
    const char* modes[] = {"Auto-Pause", "1s Gap", "Crossfade", "Intro Loop"};
    for (int n = 0; n < 400 || !stopRacing; ++n) {
      const std::string& t = tracks[rng() % tracks.size()];
      switch (rng() % 16) {
        case 0: p.Stop(); break;
        case 1: (void)p.Seek(static_cast<double>(rng() % 40) / 100.0); break;
        case 2: p.Pause(); break;
        case 3: (void)p.Resume(); break;
        case 4: (void)p.loadDeckA(t, true); break;
        case 5: p.SetTransitionMode(modes[rng() % 4]); break;
        case 6: p.FadeOutAndStop(0.05); break;
        case 7: p.FadeAndHold(0.05); break;
        case 8: p.AnnouncementFadeOut(0.05); break;
        case 9: (void)p.FadeInResume(0); break;
        case 10: (void)p.triggerHouseSFX(static_cast<int>(rng() % 6), "blip", true); break;
        case 11: (void)p.loadDeckAPaused(t, true); break;
        case 12: p.SetCrossfadeSeconds(3); break;
        case 13: p.StopSFXSlot(static_cast<int>(rng() % 6)); break;
        case 14: (void)p.playIntroClip(t, [] {}, true); break;
        default: break;
      }
      const Status s = p.Status();
      EXPECT_FALSE(s.IsPlaying && s.IsPaused);
      if (s.IsCrossfading) {
        EXPECT_FALSE(s.IncomingTrack.empty());
      }
      if (s.IsFadeHolding) {
        EXPECT_TRUE(s.IsFadingOut);
      }
      {
        std::lock_guard lk(gateMu);
        ++ops;
      }
      gate.notify_all();
    }
  };
  std::vector<std::thread> racers;
  for (unsigned i = 0; i < 3; ++i) racers.emplace_back(racer, 11u + i);
  // Race until track ends and blocked provider calls have both happened a few times (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((eventsSeen < 10 || racedCalls < 10) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  stopRacing = true;
  for (std::thread& t : racers) t.join();
  stop = true;
  output.join();

  // Whatever state the race left, the player still obeys.
  p.Stop();
  ASSERT_TRUE(p.loadDeckA(tracks[3], true));
  EXPECT_TRUE(p.Status().IsPlaying);
  p.Stop();
  Status s = p.Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_FALSE(s.IsPaused);
  p.Close();
  events.drain();
  tasks.join();
  events.close();
  player.reset();
  setLockViolationHandler(previous);

  EXPECT_TRUE(violations.empty()) << violations.front();
  EXPECT_GT(providerCalls.load(), 0);
  EXPECT_GT(racedCalls.load(), 0);  // commands really landed while the provider held the mixer
  EXPECT_GT(eventsSeen.load(), 0);
}

TEST(PlayerRace, CloseWaitsForTheMixerStuckInTheProvider) {
  Watchdog watchdog(std::chrono::seconds(60));
  ManualOutputFactory out;
  TaskGroup tasks;
  FifoWorker events;
  TempDir dir;
  const std::string a = writeWav(dir.file("a.wav"), levelFrames(4410, 1000));
  const std::string b = writeWav(dir.file("b.wav"), levelFrames(44100, 2000));
  auto player = std::make_unique<Player>(out, tasks, events);
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> eventCount{0};
  player->SetNextTrackProvider([&] {
    entered.set_value();
    released.wait();
    return NextTrack{b, "b", 1, true};
  });
  player->SetOnTrackEvent([&](const TrackEvent&) { ++eventCount; });
  ASSERT_TRUE(player->loadDeckA(a, true));

  std::thread output([&] { out.Pump(8820); });
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Commands still get the lock while the mixer waits on the provider.
  EXPECT_TRUE(player->Status().IsPlaying);
  std::atomic<pid_t> closerId{0};
  std::thread closer([&] {
    closerId = vc::testing::currentThreadId();
    player->Close();
  });
  // The provider answers only once Close is waiting for the mixer, so the answer comes too late.
  EXPECT_TRUE(vc::testing::waitUntilAsleep(closerId)) << "Close did not wait for the mixer";
  release.set_value();
  closer.join();
  output.join();

  EXPECT_TRUE(out.closed());
  const Status s = player->Status();
  EXPECT_FALSE(s.IsPlaying);
  EXPECT_EQ(s.IncomingTrack, "");
  events.drain();
  EXPECT_EQ(eventCount.load(), 0);  // the opened next track was discarded, nothing reported
  EXPECT_EQ(player->loadDeckA(b, true).error().message(), "audio player is closed");
  tasks.join();
  events.close();
}

}  // namespace
}  // namespace vc::audio::testing
