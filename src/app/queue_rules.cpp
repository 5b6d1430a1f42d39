#include "app/queue_rules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/strings.h"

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

namespace {

// Track keys without building them: the usual clean ASCII path is hashed and compared with its
// letter case folded on the fly; anything else goes through normalizeTrackKey.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool fastKeyEligible(std::string_view p) {
  if (p.empty() || isAsciiSpace(p.front()) || isAsciiSpace(p.back())) return false;
  for (char c : p) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return isCleanPath(p);
}

// ASCII upper-case letters of eight bytes at once turned lower-case (bytes >= 0x80 untouched).
uint64_t lowerAsciiWord(uint64_t w) {
  const uint64_t low7 = w & 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t atLeastA = low7 + 0x3F3F3F3F3F3F3F3FULL;  // high bit: byte >= 'A'
  const uint64_t aboveZ = low7 + 0x2525252525252525ULL;    // high bit: byte > 'Z'
  const uint64_t upper = atLeastA & ~aboveZ & ~w & 0x8080808080808080ULL;
  return w | (upper >> 2);
}

// A hash of the text with ASCII letters folded to lower case, eight bytes a step.
uint64_t hashLowered(std::string_view s) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  uint64_t h = s.size() * kMul;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ lowerAsciiWord(w)) * kMul;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, s.data() + i, s.size() - i);
  h = (h ^ lowerAsciiWord(tail)) * kMul;
  return h ^ (h >> 32);
}

struct KeyOf {
  uint64_t hash;
  bool fast;
};

KeyOf keyOf(std::string_view path) {
  if (fastKeyEligible(path)) return {hashLowered(path), true};
  return {hashLowered(normalizeTrackKey(path)), false};
}

bool equalFoldedAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y && lowerAsciiWord(x) != lowerAsciiWord(y)) return false;
  }
  uint64_t x = 0, y = 0;
  std::memcpy(&x, a.data() + i, a.size() - i);
  std::memcpy(&y, b.data() + i, b.size() - i);
  return x == y || lowerAsciiWord(x) == lowerAsciiWord(y);
}

bool sameKey(std::string_view a, bool aFast, std::string_view b, bool bFast) {
  if (aFast && bFast) return equalFoldedAscii(a, b);
  return normalizeTrackKey(a) == normalizeTrackKey(b);
}

// Queue keys sorted by hash, for membership tests of the full list's entries.
class KeyIndex {
 public:
  KeyIndex(std::span<const Track> tracks, const std::vector<KeyOf>& keys) : tracks_(tracks), keys_(keys) {
    order_.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) order_.push_back({keys[i].hash, i});
    std::sort(order_.begin(), order_.end());
  }
  // An index (below `limit`) of a track with the same key, or -1.
  int64_t find(std::string_view path, KeyOf key, size_t limit) const {
    auto it = std::lower_bound(order_.begin(), order_.end(), std::pair<uint64_t, size_t>{key.hash, 0});
    for (; it != order_.end() && it->first == key.hash; ++it) {
      if (it->second < limit && sameKey(path, key.fast, tracks_[it->second].Path, keys_[it->second].fast)) {
        return static_cast<int64_t>(it->second);
      }
    }
    return -1;
  }

 private:
  std::span<const Track> tracks_;
  const std::vector<KeyOf>& keys_;
  std::vector<std::pair<uint64_t, size_t>> order_;
};

}  // namespace

std::vector<Track> syncOriginalOrder(std::span<const Track> original, std::span<const Track> queue) {
  std::vector<Track> out(original.begin(), original.end());
  syncOriginalOrderInPlace(out, queue);
  return out;
}

void syncOriginalOrderInPlace(std::vector<Track>& original, std::span<const Track> queue) {
  if (original.empty()) {
    original.assign(queue.begin(), queue.end());
    return;
  }
  std::vector<KeyOf> queueKeys;
  queueKeys.reserve(queue.size());
  for (const auto& t : queue) queueKeys.push_back(keyOf(t.Path));
  const KeyIndex queued(queue, queueKeys);

  // Queued slots take the queue's entries in order (copy-assigned into the old entries' storage);
  // slots past the end of the queue are dropped; the rest keep their tracks.
  size_t write = 0, j = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    const bool isQueued = queued.find(original[i].Path, keyOf(original[i].Path), queue.size()) >= 0;
    if (!isQueued) {
      if (write != i) original[write] = std::move(original[i]);
      ++write;
    } else if (j < queue.size()) {
      original[write++] = queue[j++];
    }
  }
  original.resize(write);
  // Queue entries whose key no placed entry had are appended in queue order.
  for (size_t k = j; k < queue.size(); ++k) {
    if (queued.find(queue[k].Path, queueKeys[k], j) < 0) original.push_back(queue[k]);
  }
}

}  // namespace vc::app
