#include "app/queue_rules.h"

#include <string>
#include <unordered_set>

namespace vc::app {

int64_t movedIndex(int64_t i, int64_t from, int64_t to) {
  if (i == from) return to;
  if (from < i && i <= to) return i - 1;
  if (to <= i && i < from) return i + 1;
  return i;
}

bool reorderLockedByPlaying(int64_t p, int64_t from, int64_t to) { return p >= 0 && (p >= from || p >= to); }

int64_t cursorAfterRemoval(int64_t cursor, int64_t removed, int64_t newLength) {
  if (newLength <= 0) return -1;
  if (removed < cursor) return cursor - 1;
  if (cursor >= newLength) return newLength - 1;
  return cursor;
}

std::vector<Track> syncOriginalOrder(std::span<const Track> original, std::span<const Track> queue) {
  if (original.empty()) return {queue.begin(), queue.end()};
  std::unordered_set<std::string> queued;
  for (const auto& t : queue) queued.insert(normalizeTrackKey(t.Path));

  std::vector<Track> out;
  out.reserve(original.size() + queue.size());
  std::unordered_set<std::string> placed;
  size_t j = 0;
  for (const auto& t : original) {
    if (!queued.contains(normalizeTrackKey(t.Path))) {
      out.push_back(t);
      continue;
    }
    if (j >= queue.size()) continue;
    placed.insert(normalizeTrackKey(queue[j].Path));
    out.push_back(queue[j]);
    ++j;
  }
  for (const auto& t : queue) {
    if (!placed.contains(normalizeTrackKey(t.Path))) out.push_back(t);
  }
  return out;
}

}  // namespace vc::app
