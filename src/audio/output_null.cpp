/*
 * Provides two outputs that need no sound device: one runs the usual feeder against a steady clock
 * and drops the samples, the other refuses every Open with a given message.
 */
#include <chrono>
#include <thread>

#include "audio/output_feeder.h"

namespace vc::audio {
namespace {

constexpr size_t kNullChunkFrames = 441;  // 10 ms

// Takes chunks at the pace a device would, and throws them away.
class ClockSink final : public OutputSink {
 public:
  // Restarts the schedule; after a long pause the old deadline would lie in the past and chunks
  // would rush through unslept.
  void Start() override { next_ = std::chrono::steady_clock::now(); }
  VoidResult Write(std::span<const uint8_t> chunk, const std::atomic<bool>&) override {
    auto frames = static_cast<int64_t>(chunk.size() / kOutputFrameBytes);
    // Advances from the previous deadline, not from now, so late wakeups do not add up. For 441
    // frames: 441 * 1000000 / 44100 = 10000 microseconds.
    next_ += std::chrono::microseconds(frames * 1000000 / kOutputRate);
    std::this_thread::sleep_until(next_);
    return {};
  }
  void Stop() override {}
  void Release() override {}

 private:
  std::chrono::steady_clock::time_point next_;
};

class NullClockedFactory final : public AudioOutputFactory {
 public:
  Result<std::unique_ptr<AudioOutput>> Open(ReadFn read) override {
    return std::make_unique<OutputFeeder>(std::move(read), kNullChunkFrames, std::make_unique<ClockSink>());
  }
};

class FailingFactory final : public AudioOutputFactory {
 public:
  explicit FailingFactory(std::string message) : message_(std::move(message)) {}
  Result<std::unique_ptr<AudioOutput>> Open(ReadFn) override { return fail(message_); }

 private:
  std::string message_;
};

}  // namespace

std::unique_ptr<AudioOutputFactory> MakeNullClockedOutputFactory() { return std::make_unique<NullClockedFactory>(); }

std::unique_ptr<AudioOutputFactory> MakeFailingOutputFactory(std::string message) {
  return std::make_unique<FailingFactory>(std::move(message));
}

}  // namespace vc::audio
