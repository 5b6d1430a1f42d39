#pragma once
// The thread behind a pulled output: it calls the ReadFn for one chunk, hands the chunk to a sink
// (the device, or a clock), and repeats while playing. Pause and Close wait for a chunk in
// progress, so the ReadFn is never running when they return.
//
// A device that is lost for good (unplugged, sound server gone) stops the pulling, so the music
// waits where its sound stopped; the sink is reopened about once a second while playing, and
// the pulling goes on from there once it opens. DeviceError names the cause meanwhile.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/output.h"
#include "common/strings.h"

namespace vc::audio {

// Where chunks go. Every method runs on the feeder's thread except Release.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Once, before anything else, when the feeder's thread was refused real-time priority: a sink
  // that can queues more, since the thread may wait long for a core on a busy machine.
  virtual void QueueLonger() {}
  // Before the first chunk after a (re)start.
  virtual void Start() = 0;
  // Blocks until the device (or the clock) takes the chunk; gives up early once `abandon` is set
  // (a pause or close is waiting), so a stalled device cannot hold them up. An error means the
  // device is lost for good; short underruns are recovered inside.
  virtual VoidResult Write(std::span<const uint8_t> chunk, const std::atomic<bool>& abandon) = 0;
  // Any thread, after `abandon` was set: a Write waiting for the device looks at it at once.
  virtual void Interrupt() {}
  // After a lost device, with no chunk in flight: open the device again.
  virtual VoidResult Reopen() { return {}; }
  // On pause and before the thread ends: drop what is queued.
  virtual void Stop() = 0;
  // After the thread has been joined: release the device.
  virtual void Release() = 0;
};

class OutputFeeder final : public AudioOutput {
 public:
  // Starts the thread, paused. chunkFrames frames go through the ReadFn at a time. With realtime
  // the thread asks for real-time priority first (a device's feeder; a test clock has no need).
  OutputFeeder(ReadFn read, size_t chunkFrames, std::unique_ptr<OutputSink> sink, bool realtime = false);
  ~OutputFeeder() override;

  VoidResult Play() override;
  void Pause() override;
  void Close() override;
  std::string DeviceError() const override;

  // How long a lost device waits between attempts to open it again.
  static constexpr std::chrono::milliseconds kReopenEvery{1000};

 private:
  void run();

  ReadFn read_;
  std::vector<uint8_t> chunk_;
  std::unique_ptr<OutputSink> sink_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool playing_ = false;
  bool idle_ = true;     // the thread is not inside the ReadFn or a write
  bool closing_ = false;
  bool closed_ = false;
  std::string deviceError_;  // set while the device is lost
  std::atomic<bool> abandon_{false};
  std::thread thread_;
};

}  // namespace vc::audio
