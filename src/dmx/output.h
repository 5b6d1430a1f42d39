#pragma once
// A DMX frame sink. The controller sends every composed frame and ignores send errors; a hardware
// adapter would implement the same interface.
#include <string>

#include "common/error.h"
#include "dmx/universe.h"

namespace vc::dmx {

class DMXOutput {
 public:
  virtual ~DMXOutput() = default;
  // Lighting lock held. Once, at shut-down.
  virtual VoidResult Close() = 0;
  // Lighting lock held.
  virtual bool IsConnected() const = 0;
  // Lighting lock held.
  virtual std::string Name() const = 0;
  // Lighting lock held. One whole frame.
  virtual VoidResult Send(const Universe& frame) = 0;
  // Lighting lock held.
  virtual std::string Status() const = 0;
};

}  // namespace vc::dmx
