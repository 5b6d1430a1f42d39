#include "app/queue_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::app {
namespace {

struct MoveCase {
  int64_t i, from, to, want;
};

TEST(MoveRule, Table) {
  const MoveCase cases[] = {
      {2, 2, 0, 0},  // the moved entry lands at `to`
      {0, 2, 0, 1},  // to <= i < from shifts down
      {1, 2, 0, 2},
      {3, 2, 0, 3},  // below both: unchanged
      {1, 1, 3, 3},
      {2, 1, 3, 1},  // from < i <= to shifts up
      {3, 1, 3, 2},
      {0, 1, 3, 0},  // above both: unchanged
      {4, 1, 3, 4},
      {-1, 1, 3, -1},  // no cursor stays none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(movedIndex(c.i, c.from, c.to), c.want) << c.i << " after " << c.from << "->" << c.to;
  }
}

struct LockCase {
  int64_t playing, from, to;
  bool locked;
};

TEST(ReorderLock, PlayingTrackAndEverythingAboveStayPut) {
  // Second of five playing (index 1).
  const LockCase cases[] = {
      {1, 3, 1, true},    // entry 4 to position 2 would pass above the playing track
      {1, 3, 2, false},   // entry 4 to position 3 stays below it
      {1, 3, 0, true},    // entry 4 to position 1
      {1, 0, 2, true},    // entry 1 to position 3 moves an entry above the playing track
      {1, 1, 4, true},    // the playing track itself
      {1, 4, 2, false},
      {-1, 0, 4, false},  // nothing playing: every move works
      {0, 1, 2, false},
      {0, 0, 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reorderLockedByPlaying(c.playing, c.from, c.to), c.locked)
        << "p=" << c.playing << " " << c.from << "->" << c.to;
  }
}

struct RemovalCase {
  int64_t cursor, removed, newLength, want;
};

TEST(CursorAfterRemoval, Table) {
  const RemovalCase cases[] = {
      {0, 0, 0, -1},  // queue now empty
      {3, 1, 4, 2},   // an entry above the cursor left
      {1, 3, 4, 1},   // an entry below left
      {2, 2, 4, 2},   // the cursor's own entry left: it now points at the next one
      {4, 4, 4, 3},   // the cursor's own entry was the last: new last index
      {-1, 0, 3, -1}, // no cursor stays none
      {-1, 2, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cursorAfterRemoval(c.cursor, c.removed, c.newLength), c.want)
        << "cursor " << c.cursor << " removed " << c.removed;
  }
}

std::vector<Track> tracks(std::initializer_list<const char*> paths) {
  std::vector<Track> out;
  for (const char* p : paths) out.push_back(Track{p, p, 1, 44100});
  return out;
}

std::vector<std::string> pathsOf(const std::vector<Track>& ts) {
  std::vector<std::string> out;
  for (const auto& t : ts) out.push_back(t.Path);
  return out;
}

struct SyncCase {
  const char* name;
  std::vector<Track> original, queue;
  std::vector<std::string> want;
};

TEST(SyncOriginalOrder, Table) {
  const SyncCase cases[] = {
      {"empty full list copies the queue", {}, tracks({"/m/b", "/m/a"}), {"/m/b", "/m/a"}},
      {"removed track keeps its slot while the third queued moves to the top",
       tracks({"/m/1", "/m/r", "/m/2", "/m/3", "/m/4", "/m/5"}),
       tracks({"/m/3", "/m/1", "/m/2", "/m/4", "/m/5"}),
       {"/m/3", "/m/r", "/m/1", "/m/2", "/m/4", "/m/5"}},
      {"queued slots take the new order; what is left over is appended",
       tracks({"/m/a", "/m/x"}), tracks({"/m/b", "/m/a"}), {"/m/b", "/m/x", "/m/a"}},
      {"keys ignore letter case and cleaning", tracks({"/M/A", "/m/x"}), tracks({"/m/./a"}),
       {"/m/./a", "/m/x"}},
      {"non-ASCII letters fold too", tracks({"/m/x", "/m/ÄRGER.mp3"}), tracks({"/m/ärger.mp3", "/m/x"}),
       {"/m/ärger.mp3", "/m/x"}},
      {"paths that end alike but differ earlier are different tracks",
       tracks({"/a/z/the-same-tail-1234.mp3", "/b/z/the-same-tail-1234.mp3", "/c/q.mp3"}),
       tracks({"/c/q.mp3", "/b/z/the-same-tail-1234.mp3"}),
       {"/a/z/the-same-tail-1234.mp3", "/c/q.mp3", "/b/z/the-same-tail-1234.mp3"}},
      {"an empty queue leaves only the tracks that are not queued", tracks({"/m/a", "/m/b"}), {},
       {"/m/a", "/m/b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathsOf(syncOriginalOrder(c.original, c.queue)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vc::app
