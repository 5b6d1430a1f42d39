#include "common/ranked_mutex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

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
// re-entry that a test handler let through. Plain storage with no destructor: objects destroyed
// at exit still lock after the main thread's thread-locals are gone.
struct HeldLocks {
  static constexpr int kCapacity = 32;
  const RankedMutex* items[kCapacity];
  int count;

  const RankedMutex* const* begin() const { return items; }
  const RankedMutex* const* end() const { return items + count; }
  bool contains(const RankedMutex* m) const { return std::find(begin(), end(), m) != end(); }
  void push(const RankedMutex* m) {
    if (count == kCapacity) {
      reportViolation("lock nesting deeper than " + std::to_string(kCapacity) + " ranked mutexes");
      return;
    }
    items[count++] = m;
  }
  // Removes the last entry of m; false when this thread does not hold it.
  bool popLast(const RankedMutex* m) {
    for (int i = count - 1; i >= 0; --i) {
      if (items[i] != m) continue;
      std::copy(items + i + 1, items + count, items + i);
      --count;
      return true;
    }
    return false;
  }
};
static_assert(std::is_trivially_destructible_v<HeldLocks>);
thread_local constinit HeldLocks t_held{};

std::string describe(const RankedMutex& m) {
  return std::string("\"") + m.name() + "\" (rank " + std::to_string(static_cast<int>(m.rank())) + ")";
}

// Returns true when the caller must not lock the underlying mutex (re-entry let through).
bool checkBeforeLock(const RankedMutex& m) {
  if (t_held.contains(&m)) {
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
    t_held.push(this);
    return;
  }
  mu_.lock();
  t_held.push(this);
#else
  mu_.lock();
#endif
}

bool RankedMutex::try_lock() {
#if VC_RANKED_CHECKS
  // A try cannot deadlock, so only re-entry (undefined for std::mutex) is checked.
  if (t_held.contains(this)) {
    reportViolation("lock re-entry: " + describe(*this) + " is already held by this thread");
    return false;
  }
  if (!mu_.try_lock()) return false;
  t_held.push(this);
  return true;
#else
  return mu_.try_lock();
#endif
}

void RankedMutex::unlock() {
#if VC_RANKED_CHECKS
  if (!t_held.popLast(this)) {
    reportViolation("unlock of " + describe(*this) + " which this thread does not hold");
    return;
  }
  // A re-entered level that was let through holds nothing of its own.
  if (t_held.contains(this)) return;
#endif
  mu_.unlock();
}

bool RankedMutex::heldByCurrentThread() const {
#if VC_RANKED_CHECKS
  return t_held.contains(this);
#else
  return true;
#endif
}

}  // namespace vc
