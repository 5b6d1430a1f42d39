#pragma once
// The pure rules of queue editing, kept apart from the state so they can be read and tested as
// tables: where an index goes when an entry moves, which moves the playing track locks, where the
// cursor goes when an entry leaves, and how the full list follows a re-ordered queue.
#include <cstdint>
#include <span>
#include <vector>

#include "app/track_paths.h"

namespace vc::app {

// Any thread. Index i after moving the entry at `from` to `to`.
int64_t movedIndex(int64_t i, int64_t from, int64_t to);

// Any thread. While a track plays or is paused at index p, it and every entry above it stay put:
// a move touching index p or above is refused. p < 0 locks nothing.
bool reorderLockedByPlaying(int64_t p, int64_t from, int64_t to);

// Any thread. The cursor after the entry at `removed` left a queue that now holds newLength
// entries: -1 when empty; one less when the removed entry lay above it; the new last index when it
// now lies past the end; otherwise unchanged.
int64_t cursorAfterRemoval(int64_t cursor, int64_t removed, int64_t newLength);

// Any thread. Whether two paths have the same track key, mostly without building the keys.
class TrackKeyMatcher {
 public:
  explicit TrackKeyMatcher(std::string_view path);
  bool matches(std::string_view other) const;

 private:
  std::string_view path_;
  uint64_t hash_;
  bool fast_;
};

// Any thread. The full list re-ordered to follow the queue: queued tracks take the slots queued
// tracks held before, in their new queue order; tracks that are not queued keep their slots;
// queued tracks the full list lacked are appended. Keys are track keys (normalizeTrackKey).
std::vector<Track> syncOriginalOrder(std::span<const Track> original, std::span<const Track> queue);
// The same, re-ordering the full list where it is.
void syncOriginalOrderInPlace(std::vector<Track>& original, std::span<const Track> queue);

// Any thread. Appends to the full list, in order, each track of `more` whose key it does not hold
// yet (tracks appended before count too); blank paths are skipped. Returns how many were appended.
size_t appendMissingTracks(std::vector<Track>& original, std::span<const Track> more);

}  // namespace vc::app
