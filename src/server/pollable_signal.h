#pragma once
// A one-shot signal that can also be waited on with poll(): once fired, its descriptor stays
// readable, so socket loops and event streams wake at once together with every other waiter.
#include <chrono>

#include "common/signal.h"

namespace vc::server {

class PollableSignal {
 public:
  PollableSignal();
  ~PollableSignal();
  PollableSignal(const PollableSignal&) = delete;
  PollableSignal& operator=(const PollableSignal&) = delete;

  // Any thread. True when this call fired it.
  bool fire();
  // Any thread.
  bool fired() const { return signal_.fired(); }
  // Any thread. Blocks until fired.
  void wait() const { signal_.wait(); }
  // Any thread. True when fired within the time-out.
  bool waitFor(std::chrono::steady_clock::duration timeout) const { return signal_.waitFor(timeout); }
  // Readable once fired; never read from, so it stays readable.
  int fd() const { return fd_; }

 private:
  vc::Signal signal_;
  int fd_ = -1;
};

}  // namespace vc::server
