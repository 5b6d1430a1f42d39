/*
 * Keeps the latest frame and a running count under one mutex; separate getter calls may straddle a
 * Send, so frame and count need not match.
 */
#include "dmx/virtual_output.h"

#include <mutex>

namespace vc::dmx {

VoidResult VirtualOutput::Send(const Universe& frame) {
  std::lock_guard lock(mu_);
  lastFrame_ = frame;
  ++frameCount_;
  return {};
}

Universe VirtualOutput::lastFrame() const {
  std::lock_guard lock(mu_);
  return lastFrame_;
}

uint64_t VirtualOutput::frameCount() const {
  std::lock_guard lock(mu_);
  return frameCount_;
}

}  // namespace vc::dmx
