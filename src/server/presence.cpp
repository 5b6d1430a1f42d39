#include "server/presence.h"

#include <mutex>

namespace vc::server {

Presence::Presence(std::chrono::steady_clock::duration grace, std::function<void()> onGraceExpired)
    : grace_(grace), onGraceExpired_(std::move(onGraceExpired)) {}

Presence::~Presence() { graceTimer_.cancel(); }

void Presence::streamOpened() {
  std::lock_guard lock(clientMu_);
  ++clientCount_;
  hadClient_ = true;
  graceTimer_.cancel();
}

void Presence::streamEnded() {
  std::lock_guard lock(clientMu_);
  if (clientCount_ > 0) --clientCount_;
  if (hadClient_ && clientCount_ == 0) scheduleGraceShutdownLocked();
}

void Presence::closingBeacon() {
  std::lock_guard lock(clientMu_);
  if (hadClient_ && clientCount_ == 0) scheduleGraceShutdownLocked();
}

void Presence::stopTimer() {
  std::lock_guard lock(clientMu_);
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

void Presence::scheduleGraceShutdownLocked() {
  // start() replaces a pending run, so the full grace period begins again.
  graceTimer_.start(grace_, [this] { graceFired(); });
}

void Presence::graceFired() {
  bool idle;
  {
    std::lock_guard lock(clientMu_);
    idle = hadClient_ && clientCount_ == 0;
  }
  if (idle) onGraceExpired_();
}

}  // namespace vc::server
