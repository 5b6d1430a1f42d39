#pragma once
// The thread that keeps the playing decks' look-ahead filled, so the output thread never decodes:
// the mixer asks for a refill (a flag and a wake-up, no allocation) and reads on from what is
// buffered; the reader decodes into the deck's ring with no player lock held. Decks the player
// drops are handed here too and closed and freed on this thread, never while a refill runs on them.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/deck.h"

namespace vc::audio {

class DeckReader {
 public:
  // Starts the thread.
  DeckReader();
  // Stops: what is asked is filled, what was dropped is freed, then the thread is joined.
  ~DeckReader();
  DeckReader(const DeckReader&) = delete;
  DeckReader& operator=(const DeckReader&) = delete;

  // Output thread (under the player's lock). Asks for deck to be topped up to more than target - 1
  // frames; does nothing while an earlier ask of the deck is still pending or running.
  void requestFill(pcmDeck& deck, int64_t target);
  // Any thread (the player's lock may be held). The player no longer uses deck: it is closed and
  // freed on the reader's thread once no refill runs on it.
  void retire(std::unique_ptr<pcmDeck> deck);
  // Any thread. True while a refill is asked for or running, or a dropped deck waits to be freed.
  bool busy() const;
  // Any thread but the reader's. Finishes what is queued and joins; later asks are ignored and
  // later dropped decks are freed on the caller's thread.
  void stop();

 private:
  void run();

  static constexpr size_t kMaxPending = 8;  // decks refilled at once: A, B and a few dropped ones

  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::array<pcmDeck*, kMaxPending> pending_{};
  size_t pendingCount_ = 0;
  pcmDeck* filling_ = nullptr;
  std::vector<std::unique_ptr<pcmDeck>> retired_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vc::audio
