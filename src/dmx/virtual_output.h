#pragma once
// The only output of the system: keeps the last frame and reports that no adapter is connected.
#include <cstdint>

#include "common/ranked_mutex.h"
#include "dmx/output.h"

namespace vc::dmx {

class VirtualOutput final : public DMXOutput {
 public:
  static constexpr const char* kName = "Virtual Preview";
  static constexpr const char* kStatus = "Preview Mode — No USB-DMX Adapter Connected";

  // Any thread.
  VoidResult Close() override { return {}; }
  // Any thread.
  bool IsConnected() const override { return false; }
  // Any thread.
  std::string Name() const override { return kName; }
  // Any thread. Keeps a copy of the frame and counts it.
  VoidResult Send(const Universe& frame) override;
  // Any thread.
  std::string Status() const override { return kStatus; }

  // Any thread.
  Universe lastFrame() const;
  // Any thread.
  uint64_t frameCount() const;

 private:
  mutable RankedMutex mu_{LockRank::Leaf, "dmx virtual output"};
  Universe lastFrame_;
  uint64_t frameCount_ = 0;
};

}  // namespace vc::dmx
