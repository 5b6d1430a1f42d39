#include "common/signal.h"

namespace vc {

bool Signal::fire() {
  // Notified under the lock: a waiter that returns may destroy the Signal at once, so fire()
  // must be done with it by the time the lock is free.
  std::lock_guard lock(mu_);
  if (fired_) return false;
  fired_ = true;
  cv_.notify_all();
  return true;
}

bool Signal::fired() const {
  std::lock_guard lock(mu_);
  return fired_;
}

void Signal::wait() const {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return fired_; });
}

bool Signal::waitFor(std::chrono::steady_clock::duration timeout) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return fired_; });
}

struct Timer::State {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  bool started = false;
};

namespace {

// A timer thread may be the caller when the callback restarts or destroys its own timer; it cannot
// join itself and is about to finish, so it is let go.
void finish(std::thread& t) {
  if (!t.joinable()) return;
  if (t.get_id() == std::this_thread::get_id())
    t.detach();
  else
    t.join();
}

}  // namespace

Timer::~Timer() {
  cancel();
  std::thread t;
  {
    std::lock_guard lock(mu_);
    t = std::move(thread_);
  }
  finish(t);
}

void Timer::start(std::chrono::steady_clock::duration delay, std::function<void()> fn) {
  for (;;) {
    std::thread old;
    {
      std::lock_guard lock(mu_);
      if (!thread_.joinable()) {
        auto state = std::make_shared<State>();
        state_ = state;
        const auto deadline = std::chrono::steady_clock::now() + delay;
        thread_ = std::thread([state, deadline, fn = std::move(fn)] {
          {
            std::unique_lock l(state->mu);
            if (state->cv.wait_until(l, deadline, [&] { return state->cancelled; })) return;
            state->started = true;
          }
          fn();
        });
        return;
      }
      if (state_) {
        std::lock_guard l(state_->mu);
        state_->cancelled = true;
        state_->cv.notify_all();
      }
      old = std::move(thread_);
    }
    // Joined outside mu_: a running callback may call cancel() on this timer.
    finish(old);
  }
}

bool Timer::cancel() {
  std::shared_ptr<State> state;
  {
    std::lock_guard lock(mu_);
    state = state_;
  }
  if (!state) return false;
  std::lock_guard l(state->mu);
  if (state->started || state->cancelled) return false;
  state->cancelled = true;
  state->cv.notify_all();
  return true;
}

bool Timer::pending() const {
  std::shared_ptr<State> state;
  {
    std::lock_guard lock(mu_);
    state = state_;
  }
  if (!state) return false;
  std::lock_guard l(state->mu);
  return !state->started && !state->cancelled;
}

}  // namespace vc
