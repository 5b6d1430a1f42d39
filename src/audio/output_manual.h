#pragma once
// The test output: nothing runs by itself; the test pulls frames through the ReadFn by hand.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/output.h"

namespace vc::audio {

class ManualOutputFactory final : public AudioOutputFactory {
 public:
  ManualOutputFactory();
  ~ManualOutputFactory() override;

  // Any thread. Every Open succeeds and becomes the output that Pump drives.
  Result<std::unique_ptr<AudioOutput>> Open(ReadFn read) override;

  // Test thread, no player lock held. Pulls `frames` frames through the ReadFn of the latest
  // output when it is playing and returns the bytes (frames * 4); returns nothing when there is no
  // output, or it is paused or closed (the ReadFn is then not called).
  std::vector<uint8_t> Pump(size_t frames);

  // Any thread.
  int openCount() const;
  bool playing() const;  // the latest output is playing
  bool closed() const;   // the latest output is closed (false when none was opened)

  struct State;

 private:
  std::shared_ptr<State> latest_;
  int opens_ = 0;
  mutable std::mutex mu_;
};

}  // namespace vc::audio
