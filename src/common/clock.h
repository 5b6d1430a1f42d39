#pragma once
// Injectable time. Engines take a Clock& so tests step time instead of sleeping.
#include <atomic>
#include <chrono>

namespace vc {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;
  virtual ~Clock() = default;
  // Any thread. Monotonic time.
  virtual time_point now() const = 0;
  // Any thread. Wall-clock time (dates in files, names).
  virtual std::chrono::system_clock::time_point wallNow() const = 0;
};

class SystemClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wallNow() const override { return std::chrono::system_clock::now(); }
  // The process-wide real clock.
  static SystemClock& instance();
};

// A clock that moves only when told to. Any thread.
class ManualClock final : public Clock {
 public:
  ManualClock();
  time_point now() const override { return time_point(duration(now_.load())); }
  std::chrono::system_clock::time_point wallNow() const override {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(duration(wall_.load())));
  }
  void advance(duration d) {
    now_ += d.count();
    wall_ += d.count();
  }

 private:
  std::atomic<duration::rep> now_;
  std::atomic<duration::rep> wall_;
};

}  // namespace vc
