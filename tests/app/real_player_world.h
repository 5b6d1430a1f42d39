#pragma once
// The real player on a manual output (each Pump plays what the output thread would), with what an
// application core over it needs from a test: fake lights and launcher, a manual clock, a task
// group and a scratch folder, and a gate that can hold the opening of one file. The pad, track
// event, introduction and server wiring tests build their worlds on it, each adding its core and
// whatever that core uses.
//
// Lifetime: a world built on this one calls stop() first in its own destructor. Its members go
// before this one's, and the player's events and the core's tasks may still reach them until the
// player is closed and every task joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <source_location>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/fakes.h"
#include "app/player_adapter.h"
#include "app/wav_fixture.h"
#include "audio/deck_open_gate.h"
#include "audio/output_manual.h"
#include "audio/player.h"

namespace vc::app::testing {

inline constexpr size_t kBufferFrames = 2646;  // 60 ms, one buffer of the output thread

struct RealPlayerWorld {
  ScratchDir dir;
  vc::audio::ManualOutputFactory out;
  TaskGroup playerTasks;
  FifoWorker events;
  vc::audio::testing::DeckOpenGate gate;  // holds the opening of gate.path when a test sets it
  vc::audio::Player player{out, playerTasks, events, gate.opener()};
  PlayerAdapter adapter{player};
  FakeLights lights;
  FakeLauncher launcher;
  ManualClock clock;
  TaskGroup appTasks;

  RealPlayerWorld() = default;
  RealPlayerWorld(const RealPlayerWorld&) = delete;
  RealPlayerWorld& operator=(const RealPlayerWorld&) = delete;
  ~RealPlayerWorld() { stop(); }

  // The core's pieces from this world: no folders, writers, pickers or services until a world
  // sets them.
  AppDeps deps(LightingEngine& lighting) {
    return AppDeps{adapter, lighting, nullptr, clock, launcher, nullptr, appTasks, Paths{}, {}, {}, {}};
  }
  AppDeps deps() { return deps(lights); }

  // Closes the player, hands its last events over and joins every task; the first call only.
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    player.Close();
    events.drain();
    playerTasks.join();
    events.close();
    appTasks.join();
  }

  // A tone of `seconds` in the scratch folder.
  std::string wav(const std::string& name, double seconds) {
    const std::string p = dir.file(name + ".wav");
    writeToneWav(p, seconds);
    return p;
  }

  // Waits for the player's tasks: next tracks opening, standby loads, clip callbacks. A task still
  // running after taskPatience fails the test at the caller's line (a helper that waits passes its
  // own caller's `at` on); the world's later waits then return at once, so a hung test ends.
  void awaitPlayerTasks(std::source_location at = std::source_location::current()) {
    if (hung_) return;
    const auto deadline = std::chrono::steady_clock::now() + taskPatience;
    while (playerTasks.running() > 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        hung_ = true;
        const bool gateHolds = gate.held && gate.released.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line()))
            << playerTasks.running() << " player task(s) still running after " << taskPatience.count()
            << " ms (next-track openings, standby loads, clip callbacks)"
            << (gateHolds ? "; the deck-open gate still holds " + gate.path : std::string());
        return;
      }
      std::this_thread::yield();
    }
  }
  std::chrono::milliseconds taskPatience{10000};

  // Plays `seconds` of the mix one output buffer at a time, calling afterEach after every buffer.
  template <class AfterEach>
  void pumpBuffers(double seconds, AfterEach afterEach) {
    auto frames = static_cast<size_t>(seconds * 44100);
    while (frames > 0) {
      const size_t n = std::min(frames, kBufferFrames);
      out.Pump(n);
      frames -= n;
      afterEach();
    }
  }

 private:
  bool stopped_ = false;
  bool hung_ = false;
};

}  // namespace vc::app::testing
