#include "server/presence.h"

#include <mutex>

namespace vc::server {

Presence::Presence(std::chrono::steady_clock::duration grace, std::function<void()> onGraceExpired)
    : grace_(grace), onGraceExpired_(std::move(onGraceExpired)) {}

Presence::~Presence() { graceTimer_.cancel(); }

// The timer is started and stopped outside the client lock: starting it joins a previous timer
// thread whose callback may be waiting for that lock. The generation makes a timer that was
// stopped or replaced harmless even when it has already begun to fire.

void Presence::streamOpened() {
  {
    std::lock_guard lock(clientMu_);
    ++clientCount_;
    hadClient_ = true;
    ++graceGeneration_;
  }
  graceTimer_.cancel();
}

void Presence::streamEnded() {
  uint64_t generation;
  {
    std::lock_guard lock(clientMu_);
    if (clientCount_ > 0) --clientCount_;
    if (!hadClient_ || clientCount_ != 0) return;
    generation = ++graceGeneration_;
  }
  armGraceTimer(generation);
}

void Presence::closingBeacon() {
  uint64_t generation;
  {
    std::lock_guard lock(clientMu_);
    if (!hadClient_ || clientCount_ != 0) return;
    generation = ++graceGeneration_;
  }
  armGraceTimer(generation);
}

void Presence::stopTimer() {
  {
    std::lock_guard lock(clientMu_);
    ++graceGeneration_;
  }
  graceTimer_.cancel();
}

int64_t Presence::clientCount() const {
  std::lock_guard lock(clientMu_);
  return clientCount_;
}

bool Presence::hadClient() const {
  std::lock_guard lock(clientMu_);
  return hadClient_;
}

bool Presence::graceArmed() const { return graceTimer_.pending(); }

void Presence::armGraceTimer(uint64_t generation) {
  // start() replaces a pending run, so the full grace period begins again.
  graceTimer_.start(grace_, [this, generation] { graceFired(generation); });
}

void Presence::graceFired(uint64_t generation) {
  bool idle;
  {
    std::lock_guard lock(clientMu_);
    idle = generation == graceGeneration_ && hadClient_ && clientCount_ == 0;
  }
  if (idle) onGraceExpired_();
}

}  // namespace vc::server
