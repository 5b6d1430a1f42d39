#pragma once
// A player wired to the manual output, with a queue-backed next-track provider and a recorder of
// track events. The test pulls the mixer itself, one 60 ms buffer at a time, and lets the
// player's background work (next tracks and standby decks opening, clip callbacks, deck refills)
// settle between buffers, so every run is deterministic.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_fixtures.h"
#include "audio/deck_open_gate.h"
#include "audio/output_manual.h"
#include "audio/player.h"
#include "common/task_group.h"

namespace vc::audio::testing {

inline constexpr size_t kBufferFrames = 2646;  // 60 ms

// Frames of a constant level on both channels: easy to tell which deck sounds.
inline Frames level(size_t frames, int16_t value) {
  Frames f(frames * 2, value);
  return f;
}

inline size_t sec(double s) { return static_cast<size_t>(s * 44100 + 0.5); }

struct PlayerHarness {
  ManualOutputFactory out;
  TaskGroup tasks;
  FifoWorker events;
  std::unique_ptr<Player> player;
  TempDir dir;

  std::mutex mu;
  std::vector<TrackEvent> got;
  std::vector<std::string> queue;
  size_t next = 0;  // provider cursor
  std::atomic<int> providerCalls{0};
  std::vector<int16_t> heard;  // every sample pulled, interleaved

  // mode: a transition mode to start in; tests of the mixer and transport use "Auto-Pause", where
  // a track plays whole, untouched by tapers and crossfades.
  explicit PlayerHarness(std::string_view mode = {}, DeckOpener openDeck = openPCMDeckCustom) {
    player = std::make_unique<Player>(out, tasks, events, std::move(openDeck));
    if (!mode.empty()) player->SetTransitionMode(mode);
    player->SetOnTrackEvent([this](const TrackEvent& e) {
      std::lock_guard lk(mu);
      got.push_back(e);
    });
  }
  ~PlayerHarness() {
    player->Close();
    events.drain();
    tasks.join();
    events.close();
    player.reset();
  }

  std::string track(const std::string& name, const Frames& frames) { return writeWav(dir.file(name + ".wav"), frames); }

  // The provider hands out queue[next], queue[next+1], ... then nothing.
  void provideQueue(std::vector<std::string> paths, size_t startAt) {
    {
      std::lock_guard lk(mu);
      queue = std::move(paths);
      next = startAt;
    }
    player->SetNextTrackProvider([this] {
      ++providerCalls;
      std::lock_guard lk(mu);
      NextTrack n;
      if (next < queue.size()) {
        n = {queue[next], "", static_cast<int>(next), true};
        ++next;
      }
      return n;
    });
  }

  void settle() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((tasks.running() > 0 || player->DeckReadsPending()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
  }

  // Pulls `frames` frames in 60 ms buffers; returns them (also appended to `heard`).
  std::vector<int16_t> pump(size_t frames) {
    std::vector<int16_t> got16;
    settle();
    while (frames > 0) {
      const size_t n = std::min(frames, kBufferFrames);
      std::vector<uint8_t> bytes = out.Pump(n);
      std::vector<int16_t> s(n * 2, 0);
      if (!bytes.empty()) std::memcpy(s.data(), bytes.data(), bytes.size());
      got16.insert(got16.end(), s.begin(), s.end());
      frames -= n;
      settle();
    }
    heard.insert(heard.end(), got16.begin(), got16.end());
    return got16;
  }

  std::vector<TrackEvent> events_() {
    settle();  // a next track still opening reports its transition when it is ready
    events.drain();
    std::lock_guard lk(mu);
    return got;
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> k;
    for (const TrackEvent& e : events_()) k.emplace_back(eventKindName(e.Kind));
    return k;
  }
  // Left sample of frame i of everything heard so far.
  int16_t leftAt(size_t frame) const { return heard.at(frame * 2); }
};

}  // namespace vc::audio::testing
