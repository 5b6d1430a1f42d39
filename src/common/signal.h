#pragma once
// Synchronisation primitives: a one-shot Signal and a cancellable one-shot Timer.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vc {

// Fires once; every waiter wakes. Safe from any thread.
class Signal {
 public:
  // Returns true when this call fired it (false when already fired).
  bool fire();
  bool fired() const;
  void wait() const;
  // True when fired within the time-out.
  bool waitFor(std::chrono::steady_clock::duration timeout) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool fired_ = false;
};

// A one-shot timer on a thread of its own. Destroying it cancels and joins.
class Timer {
 public:
  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Any thread but the callback. Cancels a pending run, then arms: fn runs once after delay
  // unless cancelled first.
  void start(std::chrono::steady_clock::duration delay, std::function<void()> fn);
  // Any thread. Returns true when a pending run was stopped before it began. Does not wait for a
  // callback that is already running (so a callback may call cancel on its own timer).
  bool cancel();
  // Any thread. True while armed and not yet fired.
  bool pending() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
  mutable std::mutex mu_;
};

}  // namespace vc
