#pragma once
// A deck opener that holds one opening of one path until the test releases it, so a test can
// act at a chosen moment while a load, a seek or a next track is being opened. Until a path is set
// it holds nothing, so a world may always open its decks through one.
#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "audio/deck.h"
#include "audio/player.h"

namespace vc::audio::testing {

struct DeckOpenGate {
  std::string path;                // set before the opening that is to be held
  std::atomic<int> letThrough{0};  // openings of path that pass before the held one
  std::promise<void> entered, release;
  std::shared_future<void> released{release.get_future().share()};
  std::atomic<bool> held{false};

  // Hand to the player's constructor; the gate must outlive the player.
  DeckOpener opener() {
    return [this](const std::string& p, const std::string& title, bool introLoop, bool skip, double start) {
      if (!path.empty() && p == path && letThrough-- <= 0 && !held.exchange(true)) {
        entered.set_value();
        released.wait();
      }
      return openPCMDeckCustom(p, title, introLoop, skip, start);
    };
  }
  // Test thread, once: true when the held opening has begun within 10 s.
  bool waitEntered() { return entered.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
};

}  // namespace vc::audio::testing
