#pragma once
// Counts the open console pages (presence streams) and asks for shut-down when a page had been
// connected and none is left for the grace period, after the last stream ended or a closing
// beacon arrived. A page that comes back within the grace period stops the timer.
#include <chrono>
#include <cstdint>
#include <functional>

#include "common/ranked_mutex.h"
#include "common/signal.h"

namespace vc::server {

class Presence {
 public:
  // onGraceExpired runs on the timer's thread, with no lock held.
  Presence(std::chrono::steady_clock::duration grace, std::function<void()> onGraceExpired);
  ~Presence();

  // Request threads. A presence stream opened / ended.
  void streamOpened();
  void streamEnded();
  // Request threads. The page is being hidden or unloaded.
  void closingBeacon();
  // Any thread. Stops a pending grace timer (server closing). Later stream ends may arm it again.
  void stopTimer();

  // Any thread; for tests and the state of the server.
  int64_t clientCount() const;
  bool hadClient() const;
  bool graceArmed() const;

 private:
  void armGraceTimer(uint64_t generation);
  void graceFired(uint64_t generation);

  const std::chrono::steady_clock::duration grace_;
  const std::function<void()> onGraceExpired_;
  mutable RankedMutex clientMu_{LockRank::Leaf, "server.client"};
  int64_t clientCount_ = 0;
  bool hadClient_ = false;
  uint64_t graceGeneration_ = 0;  // bumped whenever a pending grace run must no longer act
  vc::Timer graceTimer_;
};

}  // namespace vc::server
