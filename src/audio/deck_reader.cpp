/*
 * One worker thread serves two queues guarded by mu_: a fixed array of decks to refill and a list
 * of dropped decks to destroy. Callers queue a deck and signal; run() takes work in a loop and
 * gives up the lock around decoding and freeing, so neither holds callers up.
 */
#include "audio/deck_reader.h"

#include <algorithm>

namespace vc::audio {

DeckReader::DeckReader() {
  retired_.reserve(kMaxPending * 2);
  thread_ = std::thread([this] { run(); });
}

DeckReader::~DeckReader() { stop(); }

void DeckReader::requestFill(pcmDeck& deck, int64_t target) {
  if (deck.fillRequested.load(std::memory_order_relaxed)) return;
  std::lock_guard lk(mu_);
  // A full array drops the ask with fillRequested still clear, so the deck can simply ask again on
  // a later call.
  if (stopping_ || pendingCount_ == pending_.size()) return;
  deck.fillTarget = target;
  deck.fillRequested.store(true, std::memory_order_relaxed);
  pending_[pendingCount_++] = &deck;
  wake_.notify_one();
}

void DeckReader::retire(std::unique_ptr<pcmDeck> deck) {
  if (!deck) return;
  std::unique_lock lk(mu_);
  // Once the thread is joined nothing would empty retired_, so the deck is freed here, after
  // unlocking.
  if (stopping_ && !thread_.joinable()) {
    lk.unlock();
    deck.reset();
    return;
  }
  retired_.push_back(std::move(deck));
  wake_.notify_one();
}

bool DeckReader::busy() const {
  std::lock_guard lk(mu_);
  return pendingCount_ > 0 || filling_ != nullptr || !retired_.empty();
}

void DeckReader::stop() {
  {
    std::lock_guard lk(mu_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
}

void DeckReader::run() {
  std::unique_lock lk(mu_);
  std::vector<std::unique_ptr<pcmDeck>> freeing;
  freeing.reserve(kMaxPending * 2);
  for (;;) {
    wake_.wait(lk, [this] { return pendingCount_ > 0 || !retired_.empty() || stopping_; });
    // Dropped decks first, so none of them is refilled after it was dropped.
    if (!retired_.empty()) {
      for (auto& d : retired_) {
        auto end = pending_.begin() + static_cast<std::ptrdiff_t>(pendingCount_);
        // Closes the gap and keeps the order: A, B, C with B dropped becomes A, C and the count
        // falls to 2.
        auto it = std::remove(pending_.begin(), end, d.get());
        pendingCount_ = static_cast<size_t>(it - pending_.begin());
        freeing.push_back(std::move(d));
      }
      retired_.clear();
      lk.unlock();
      freeing.clear();  // closes the files and frees the rings
      lk.lock();
      continue;
    }
    if (pendingCount_ > 0) {
      pcmDeck* d = pending_[0];
      std::move(pending_.begin() + 1, pending_.begin() + static_cast<std::ptrdiff_t>(pendingCount_), pending_.begin());
      --pendingCount_;
      // The deck has left pending_, so filling_ is what keeps busy() true while the lock is
      // released.
      filling_ = d;
      lk.unlock();
      d->fillLookahead(d->fillTarget);
      // Cleared only after the fill, so a deck is never queued twice.
      d->fillRequested.store(false, std::memory_order_relaxed);
      lk.lock();
      filling_ = nullptr;
      continue;
    }
    // Reached only with both queues empty, which is how a stop drains them first.
    if (stopping_) return;
  }
}

}  // namespace vc::audio
