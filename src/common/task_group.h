#pragma once
// Executors we own. "A task" is work posted here, never a detached thread: at shut-down every task
// is joined. Tasks may block (dialogs, network), so each runs on a thread of its own.
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace vc {

class TaskGroup {
 public:
  TaskGroup() = default;
  ~TaskGroup();  // joins
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Any thread. Runs fn on a new thread; returns false (fn not run) once join() has begun.
  bool post(std::function<void()> fn);
  // Any thread but a task of this group. Refuses new work and waits for every task to finish.
  void join();
  // Any thread. Number of tasks still running.
  size_t running() const;

  // Work done elsewhere (a thread of the caller's own) that counts as a running task while its
  // token lives: running() and join() wait for it. Lets a thread that must not start threads
  // (the audio output) hand work to a standing worker and still be waited for.
  class Busy {
   public:
    Busy() = default;
    Busy(Busy&& other) noexcept : group_(other.group_) { other.group_ = nullptr; }
    Busy& operator=(Busy&& other) noexcept {
      if (this != &other) {
        release();
        group_ = other.group_;
        other.group_ = nullptr;
      }
      return *this;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    ~Busy() { release(); }
    // Any thread. Ends the count (once).
    void release();
    // Any thread. True until released (false for a token refused after join()).
    bool active() const { return group_ != nullptr; }

   private:
    friend class TaskGroup;
    explicit Busy(TaskGroup* group) : group_(group) {}
    TaskGroup* group_ = nullptr;
  };
  // Any thread. A token counted as a running task; an empty one once join() has begun.
  Busy busy();

 private:
  void reapFinishedLocked();

  mutable std::mutex mu_;
  std::condition_variable idle_;
  std::list<std::thread> threads_;
  std::list<std::thread::id> finished_;
  size_t running_ = 0;
  bool closed_ = false;
};

// One thread running posted work strictly in posting order (track events).
class FifoWorker {
 public:
  FifoWorker();
  ~FifoWorker();  // drains what is queued, then joins
  FifoWorker(const FifoWorker&) = delete;
  FifoWorker& operator=(const FifoWorker&) = delete;

  // Any thread. Returns false once close() has begun.
  bool post(std::function<void()> fn);
  // Any thread but the worker. Runs what is queued, then stops.
  void close();
  // Any thread but the worker. Waits until everything posted so far has run (tests).
  void drain();

 private:
  void run();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  size_t busy_ = 0;
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace vc
