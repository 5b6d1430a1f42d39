#pragma once
// A mutex with a rank. With VC_LOCK_CHECKS (debug and test builds) taking a lock whose rank is not
// higher than every rank the thread already holds is a lock-order violation, and taking the same
// mutex twice is re-entry; both call the violation handler (default: print and abort).
// The program's order: application -> lighting -> player; every other engine lock is a leaf.
#include <functional>
#include <mutex>
#include <string>

namespace vc {

enum class LockRank : int {
  Application = 100,
  Lighting = 200,
  BoothTVWindow = 240,  // held across a whole Booth TV window open or close, before the screen's lock
  BoothTV = 250,    // read while the application lock is held when a project is saved
  Player = 300,
  Spotify = 400,
  Leaf = 1000,      // locks that never nest: server registries, caches, writers
};

class RankedMutex {
 public:
  RankedMutex(LockRank rank, const char* name) : rank_(rank), name_(name) {}
  RankedMutex(const RankedMutex&) = delete;
  RankedMutex& operator=(const RankedMutex&) = delete;

  void lock();
  bool try_lock();
  void unlock();

  LockRank rank() const { return rank_; }
  const char* name() const { return name_; }
  // True when the calling thread holds this mutex (only tracked with VC_LOCK_CHECKS; else true).
  bool heldByCurrentThread() const;

 private:
  std::mutex mu_;
  LockRank rank_;
  const char* name_;
};

// Tests replace the handler to observe violations instead of aborting. Returns the previous one.
using LockViolationHandler = std::function<void(const std::string& message)>;
LockViolationHandler setLockViolationHandler(LockViolationHandler handler);

}  // namespace vc
