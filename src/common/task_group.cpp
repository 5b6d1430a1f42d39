#include "common/task_group.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace vc {
namespace {

void runGuarded(const std::function<void()>& fn) {
  // A task's failure must not take the whole program down with std::terminate.
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vowcaster: task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "vowcaster: task failed\n");
  }
}

}  // namespace

TaskGroup::~TaskGroup() { join(); }

bool TaskGroup::post(std::function<void()> fn) {
  std::lock_guard lock(mu_);
  if (closed_) return false;
  reapFinishedLocked();
  ++running_;
  try {
    threads_.emplace_back([this, fn = std::move(fn)]() mutable {
      runGuarded(fn);
      fn = nullptr;  // captured state goes before the group hears the task is done
      std::lock_guard done(mu_);
      finished_.push_back(std::this_thread::get_id());
      --running_;
      idle_.notify_all();
    });
  } catch (const std::system_error&) {
    // No thread could be made (resource limit): the task is refused rather than counted forever.
    --running_;
    return false;
  }
  return true;
}

void TaskGroup::reapFinishedLocked() {
  // Each finished thread has left mu_ for the last time, so joining it here is immediate.
  for (const auto& id : finished_) {
    for (auto it = threads_.begin(); it != threads_.end(); ++it) {
      if (it->get_id() == id) {
        it->join();
        threads_.erase(it);
        break;
      }
    }
  }
  finished_.clear();
}

void TaskGroup::join() {
  std::list<std::thread> threads;
  {
    std::unique_lock lock(mu_);
    closed_ = true;
    idle_.wait(lock, [this] { return running_ == 0; });
    threads.swap(threads_);
    finished_.clear();
  }
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

TaskGroup::Busy TaskGroup::busy() {
  std::lock_guard lock(mu_);
  if (closed_) return Busy();
  ++running_;
  return Busy(this);
}

void TaskGroup::Busy::release() {
  if (group_ == nullptr) return;
  std::lock_guard lock(group_->mu_);
  --group_->running_;
  group_->idle_.notify_all();
  group_ = nullptr;
}

size_t TaskGroup::running() const {
  std::lock_guard lock(mu_);
  return running_;
}

FifoWorker::FifoWorker() : thread_([this] { run(); }) {}

FifoWorker::~FifoWorker() { close(); }

bool FifoWorker::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mu_);
    if (closed_) return false;
    queue_.push_back(std::move(fn));
  }
  cv_.notify_all();
  return true;
}

void FifoWorker::close() {
  std::thread worker;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    worker = std::move(thread_);
  }
  cv_.notify_all();
  if (worker.joinable()) worker.join();
}

void FifoWorker::drain() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void FifoWorker::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return;
    std::function<void()> fn = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    runGuarded(fn);
    fn = nullptr;
    lock.lock();
    --busy_;
    cv_.notify_all();
  }
}

}  // namespace vc
