#include "app/queue_rules.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/strings.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr uint64_t kHighs = 0x8080808080808080ULL;

// ASCII upper-case letters of eight bytes at once turned lower-case (bytes >= 0x80 untouched).
uint64_t lowerAsciiWord(uint64_t w) {
  const uint64_t low7 = w & 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t atLeastA = low7 + 0x3F3F3F3F3F3F3F3FULL;  // high bit: byte >= 'A'
  const uint64_t aboveZ = low7 + 0x2525252525252525ULL;    // high bit: byte > 'Z'
  const uint64_t upper = atLeastA & ~aboveZ & ~w & kHighs;
  return w | (upper >> 2);
}

constexpr uint64_t kHashMul = 0x9E3779B97F4A7C15ULL;

// A hash of a key over every byte, ASCII letters folded to lower case, eight bytes a step. Paths
// of one library often end alike ("(Extended Mix).mp3"), so no part of the key may be left out.
uint64_t hashLowered(std::string_view s) {
  const size_t n = s.size();
  uint64_t h = n * kHashMul;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ lowerAsciiWord(w)) * kHashMul;
    h ^= h >> 29;
  }
  uint64_t w = 0;
  std::memcpy(&w, s.data() + i, n - i);
  h = (h ^ lowerAsciiWord(w)) * kHashMul;
  return h ^ (h >> 32);
}

struct KeyOf {
  uint64_t hash;
  bool fast;
};

// Whether the bytes hold no byte of 0x80 or above and no "/" followed by "." or "/".
#if defined(__SSE2__)
bool plainAsciiWithoutDotOrEmptyElements(const char* p, size_t n) {
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i dot = _mm_set1_epi8('.');
  __m128i bad = _mm_setzero_si128();
  auto check = [&](__m128i bytes, __m128i following) {
    const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(bytes, slash),
                                       _mm_or_si128(_mm_cmpeq_epi8(following, dot), _mm_cmpeq_epi8(following, slash)));
    bad = _mm_or_si128(bad, _mm_or_si128(bytes, pair));  // high bits: non-ASCII bytes and bad pairs
  };
  size_t i = 0;
  for (; i + 16 < n; i += 16) {  // sixteen bytes with at least one after them
    check(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)));
  }
  if (n >= 16) {  // the last sixteen bytes (checking some twice is harmless); nothing follows the last
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    check(bytes, _mm_srli_si128(bytes, 1));
  } else {
    alignas(16) char last[32] = {};  // a short path, followed by zeros
    std::memcpy(last, p, n);
    check(_mm_load_si128(reinterpret_cast<const __m128i*>(last)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + 1)));
  }
  return _mm_movemask_epi8(bad) == 0;
}
#else
constexpr uint64_t kOnes = 0x0101010101010101ULL;

// High bit set in each byte of x equal to c (a byte right after a true match may also be
// flagged; callers only use this to decide on the careful path, so a false flag costs time only).
uint64_t bytesEqual(uint64_t x, uint8_t c) {
  const uint64_t y = x ^ (kOnes * c);
  return (y - kOnes) & ~y & kHighs;
}

bool plainAsciiWithoutDotOrEmptyElements(const char* p, size_t n) {
  uint64_t bad = 0;
  auto check = [&](uint64_t w, uint64_t following) {
    bad |= (w & kHighs) | (bytesEqual(w, '/') & (bytesEqual(following, '.') | bytesEqual(following, '/')));
  };
  size_t i = 0;
  for (; i + 8 < n; i += 8) {  // words with at least one byte after them
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    check(w, (w >> 8) | (static_cast<uint64_t>(static_cast<unsigned char>(p[i + 8])) << 56));
  }
  uint64_t w = 0;  // the last word, 1 to 8 bytes
  std::memcpy(&w, p + i, n - i);
  check(w, w >> 8);
  return bad == 0;
}
#endif

// The usual path (ASCII, no surrounding space, no "//" and no "/." anywhere, so certainly clean)
// is its own key up to letter case.
bool isOwnKey(std::string_view p) {
  const size_t n = p.size();
  return n > 0 && !isAsciiSpace(p.front()) && !isAsciiSpace(p.back()) && p.front() != '.' &&
         (p.back() != '/' || n == 1) && plainAsciiWithoutDotOrEmptyElements(p.data(), n);
}

// A path's key hash; anything that is not its own key takes the careful way through
// normalizeTrackKey.
KeyOf keyOf(std::string_view p) {
  if (isOwnKey(p)) return {hashLowered(p), true};
  return {hashLowered(normalizeTrackKey(p)), false};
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

// Tracks' keys in an open-addressing table, for membership tests. The tracks must stay where they
// are while the index is used; room for `capacity` entries, the first keys.size() entered at once.
class KeyIndex {
 public:
  KeyIndex(const Track* tracks, const std::vector<KeyOf>& keys, size_t capacity) : tracks_(tracks), keys_(keys) {
    size_t cap = 16;
    while (cap < capacity * 2) cap <<= 1;
    mask_ = cap - 1;
    slots_.assign(cap, kEmpty);
    for (size_t i = 0; i < keys.size(); ++i) insert(i);
  }
  // Enters track i (its key already in keys).
  void insert(size_t i) {
    size_t s = keys_[i].hash & mask_;
    while (slots_[s] != kEmpty) s = (s + 1) & mask_;
    slots_[s] = i;
  }
  // Whether a queued track has exactly this path. A path that is its own key hashes like its key;
  // any other may miss here, and the caller then asks find.
  bool hasExact(std::string_view path) const {
    const uint64_t hash = hashLowered(path);
    for (size_t s = hash & mask_; slots_[s] != kEmpty; s = (s + 1) & mask_) {
      const size_t i = slots_[s];
      if (keys_[i].hash == hash && tracks_[i].Path == path) return true;
    }
    return false;
  }
  // An index (below `limit`) of a track with the same key, or -1.
  int64_t find(std::string_view path, KeyOf key, size_t limit) const {
    for (size_t s = key.hash & mask_; slots_[s] != kEmpty; s = (s + 1) & mask_) {
      const size_t i = slots_[s];
      if (i < limit && keys_[i].hash == key.hash && sameKey(path, key.fast, tracks_[i].Path, keys_[i].fast)) {
        return static_cast<int64_t>(i);
      }
    }
    return -1;
  }

 private:
  static constexpr size_t kEmpty = ~size_t{0};
  const Track* tracks_;
  const std::vector<KeyOf>& keys_;
  std::vector<size_t> slots_;
  size_t mask_ = 0;
};

}  // namespace

TrackKeyMatcher::TrackKeyMatcher(std::string_view path) : path_(path) {
  const KeyOf k = keyOf(path);
  hash_ = k.hash;
  fast_ = k.fast;
}

bool TrackKeyMatcher::matches(std::string_view other) const {
  const KeyOf k = keyOf(other);
  return k.hash == hash_ && sameKey(path_, fast_, other, k.fast);
}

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
  // First by exact paths, which needs no keys: the hash of a path that is its own key is the hash
  // of its path, so the queue is indexed by path hashes until a key is needed.
  std::vector<KeyOf> queueKeys;
  queueKeys.reserve(queue.size());
  for (const auto& t : queue) queueKeys.push_back({hashLowered(t.Path), true});
  std::optional<KeyIndex> queued(std::in_place, queue.data(), queueKeys, queue.size());
  size_t exactPrefix = 0;  // the full list's leading entries that are queued paths exactly
  while (exactPrefix < original.size() && queued->hasExact(original[exactPrefix].Path)) ++exactPrefix;
  // Every entry queued and none missing: every slot is a queued slot, so the list becomes the queue.
  if (exactPrefix == original.size() && original.size() >= queue.size()) {
    original.assign(queue.begin(), queue.end());
    return;
  }
  bool rehashed = false;
  for (size_t i = 0; i < queue.size(); ++i) {
    if (isOwnKey(queue[i].Path)) continue;
    queueKeys[i] = {hashLowered(normalizeTrackKey(queue[i].Path)), false};
    rehashed = true;
  }
  if (rehashed) queued.emplace(queue.data(), queueKeys, queue.size());

  // Queued slots take the queue's entries in order (copy-assigned into the old entries' storage);
  // slots past the end of the queue are dropped; the rest keep their tracks.
  size_t write = 0, j = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    const std::string& path = original[i].Path;
    const bool isQueued =
        i < exactPrefix || queued->hasExact(path) || queued->find(path, keyOf(path), queue.size()) >= 0;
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
    if (queued->find(queue[k].Path, queueKeys[k], j) < 0) original.push_back(queue[k]);
  }
}

size_t appendMissingTracks(std::vector<Track>& original, std::span<const Track> more) {
  if (more.empty()) return 0;
  original.reserve(original.size() + more.size());  // the index reads the tracks where they are
  std::vector<KeyOf> keys;
  keys.reserve(original.size() + more.size());
  for (const auto& t : original) keys.push_back(keyOf(t.Path));
  KeyIndex index(original.data(), keys, original.size() + more.size());
  size_t appended = 0;
  for (const auto& t : more) {
    const bool plainStart = !t.Path.empty() && !isAsciiSpace(t.Path.front()) &&
                            static_cast<unsigned char>(t.Path.front()) < 0x80;
    if (!plainStart && trimSpace(t.Path).empty()) continue;
    const KeyOf key = keyOf(t.Path);
    if (index.find(t.Path, key, keys.size()) >= 0) continue;
    original.push_back(t);
    keys.push_back(key);
    index.insert(keys.size() - 1);
    ++appended;
  }
  return appended;
}

}  // namespace vc::app
