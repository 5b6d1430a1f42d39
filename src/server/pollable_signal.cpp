/*
 * Backs the one-shot signal with an eventfd: the first fire() raises its counter above zero, and
 * later calls return before the write.
 */
#include "server/pollable_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vc::server {

PollableSignal::PollableSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PollableSignal::~PollableSignal() {
  if (fd_ >= 0) ::close(fd_);
}

bool PollableSignal::fire() {
  if (!signal_.fire()) return false;
  uint64_t one = 1;
  if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
  return true;
}

}  // namespace vc::server
