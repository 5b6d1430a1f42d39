#pragma once
// A deck opener that holds one opening of one path until the test releases it, so a test can
// act at a chosen moment while a load, a seek or a next track is being opened; it can also make
// the openings of one path fail for want of descriptors a number of times. Until a path is set
// it holds nothing, so a world may always open its decks through one.
#include <atomic>
#include <cerrno>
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
  std::string shortOf;               // openings of this path fail for want of descriptors ...
  std::atomic<int> shortages{0};     // ... this many times, with this errno
  int shortageErrno = EMFILE;

  // Hand to the player's constructor; the gate must outlive the player.
  DeckOpener opener() {
    return [this](const std::string& p, const std::string& title, bool introLoop, bool skip,
                  double start) -> Result<std::unique_ptr<pcmDeck>> {
      if (!path.empty() && p == path && letThrough-- <= 0 && !held.exchange(true)) {
        entered.set_value();
        released.wait();
      }
      if (!shortOf.empty() && p == shortOf && shortages.fetch_sub(1) > 0) return failErrno("open " + p, shortageErrno);
      return openPCMDeckCustom(p, title, introLoop, skip, start);
    };
  }
  // Test thread, once: true when the held opening has begun within 10 s.
  bool waitEntered() { return entered.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
};

}  // namespace vc::audio::testing
