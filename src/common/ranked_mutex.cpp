#include "common/ranked_mutex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(VC_LOCK_CHECKS) && VC_LOCK_CHECKS
#define VC_RANKED_CHECKS 1
#else
#define VC_RANKED_CHECKS 0
#endif

namespace vc {
namespace {

std::mutex& handlerMutex() {
  static std::mutex mu;
  return mu;
}

LockViolationHandler& handlerSlot() {
  static LockViolationHandler handler;
  return handler;
}

void reportViolation(const std::string& message) {
  LockViolationHandler handler;
  {
    std::lock_guard lock(handlerMutex());
    handler = handlerSlot();
  }
  if (handler) {
    handler(message);
    return;
  }
  std::fprintf(stderr, "vowcaster: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

#if VC_RANKED_CHECKS
// The ranked mutexes this thread holds, in the order taken. A mutex appears twice only after a
// re-entry that a test handler let through.
thread_local std::vector<const RankedMutex*> t_held;

std::string describe(const RankedMutex& m) {
  return std::string("\"") + m.name() + "\" (rank " + std::to_string(static_cast<int>(m.rank())) + ")";
}

// Returns true when the caller must not lock the underlying mutex (re-entry let through).
bool checkBeforeLock(const RankedMutex& m) {
  if (std::find(t_held.begin(), t_held.end(), &m) != t_held.end()) {
    reportViolation("lock re-entry: " + describe(m) + " is already held by this thread");
    return true;
  }
  const RankedMutex* highest = nullptr;
  for (const RankedMutex* h : t_held)
    if (!highest || h->rank() > highest->rank()) highest = h;
  if (highest && highest->rank() >= m.rank())
    reportViolation("lock order violation: taking " + describe(m) + " while holding " + describe(*highest));
  return false;
}
#endif

}  // namespace

LockViolationHandler setLockViolationHandler(LockViolationHandler handler) {
  std::lock_guard lock(handlerMutex());
  LockViolationHandler previous = std::move(handlerSlot());
  handlerSlot() = std::move(handler);
  return previous;
}

void RankedMutex::lock() {
#if VC_RANKED_CHECKS
  if (checkBeforeLock(*this)) {
    t_held.push_back(this);
    return;
  }
  mu_.lock();
  t_held.push_back(this);
#else
  mu_.lock();
#endif
}

bool RankedMutex::try_lock() {
#if VC_RANKED_CHECKS
  // A try cannot deadlock, so only re-entry (undefined for std::mutex) is checked.
  if (std::find(t_held.begin(), t_held.end(), this) != t_held.end()) {
    reportViolation("lock re-entry: " + describe(*this) + " is already held by this thread");
    return false;
  }
  if (!mu_.try_lock()) return false;
  t_held.push_back(this);
  return true;
#else
  return mu_.try_lock();
#endif
}

void RankedMutex::unlock() {
#if VC_RANKED_CHECKS
  const auto last = std::find(t_held.rbegin(), t_held.rend(), this);
  if (last == t_held.rend()) {
    reportViolation("unlock of " + describe(*this) + " which this thread does not hold");
    return;
  }
  t_held.erase(std::next(last).base());
  // A re-entered level that was let through holds nothing of its own.
  if (std::find(t_held.begin(), t_held.end(), this) != t_held.end()) return;
#endif
  mu_.unlock();
}

bool RankedMutex::heldByCurrentThread() const {
#if VC_RANKED_CHECKS
  return std::find(t_held.begin(), t_held.end(), this) != t_held.end();
#else
  return true;
#endif
}

}  // namespace vc
