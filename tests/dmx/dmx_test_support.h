#pragma once
// Shared helpers of the lighting tests: a frame comparison that names the first differing
// channel, and an output that records every frame it is sent.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "dmx/output.h"
#include "dmx/universe.h"

namespace vc::dmx::testing {

inline ::testing::AssertionResult FramesEqual(const Universe& actual, const Universe& expected) {
  if (firstDifference(actual, expected) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "frames differ, first at " << describeDifference(actual, expected)
                                       << " (actual != expected)";
}

#define EXPECT_FRAME_EQ(actual, expected) EXPECT_TRUE(::vc::dmx::testing::FramesEqual(actual, expected))

// Records frames; can be told to fail every send.
class RecordingOutput final : public DMXOutput {
 public:
  VoidResult Close() override {
    std::lock_guard lock(mu_);
    closed_ = true;
    return {};
  }
  bool IsConnected() const override { return true; }
  std::string Name() const override { return "Recorder"; }
  std::string Status() const override { return "recording"; }
  VoidResult Send(const Universe& frame) override {
    std::lock_guard lock(mu_);
    frames_.push_back(frame);
    if (failing_) return fail("adapter unplugged");
    return {};
  }

  void setFailing(bool f) {
    std::lock_guard lock(mu_);
    failing_ = f;
  }
  size_t count() const {
    std::lock_guard lock(mu_);
    return frames_.size();
  }
  Universe last() const {
    std::lock_guard lock(mu_);
    return frames_.empty() ? Universe{} : frames_.back();
  }
  bool closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Universe> frames_;
  bool failing_ = false;
  bool closed_ = false;
};

}  // namespace vc::dmx::testing
