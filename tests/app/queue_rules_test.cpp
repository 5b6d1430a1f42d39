#include "app/queue_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/path_clean.h"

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


// The full-list rule written plainly with whole keys, to hold the quicker one to.
std::vector<Track> plainSyncOriginalOrder(const std::vector<Track>& original, const std::vector<Track>& queue) {
  if (original.empty()) return queue;
  std::set<std::string> queued;
  for (const auto& t : queue) queued.insert(normalizeTrackKey(t.Path));
  std::vector<Track> out;
  std::set<std::string> placed;
  size_t j = 0;
  for (const auto& t : original) {
    if (!queued.contains(normalizeTrackKey(t.Path))) {
      out.push_back(t);
    } else if (j < queue.size()) {
      placed.insert(normalizeTrackKey(queue[j].Path));
      out.push_back(queue[j++]);
    }
  }
  for (size_t k = j; k < queue.size(); ++k) {
    if (!placed.contains(normalizeTrackKey(queue[k].Path))) out.push_back(queue[k]);
  }
  return out;
}

bool sameTracks(const std::vector<Track>& a, const std::vector<Track>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Path != b[i].Path || a[i].Title != b[i].Title) return false;
  }
  return true;
}

// Generated full lists and queues over paths that are their own keys and paths that are not
// (letter case, "//", "/./", surrounding space, non-ASCII, a shared long tail), including the
// usual shapes: the full list equal to the queue, a moved entry, played tracks left in the full list.
TEST(SyncOriginalOrder, MatchesThePlainRuleOnGeneratedLists) {
  const std::vector<std::string> pool = {
      "/music/dinner/Artist 1 - First song title.mp3",  "/music/dinner/artist 1 - first song title.MP3",
      "/music/dinner//Artist 2 - Second song.mp3",      "/music/dinner/Artist 2 - Second song.mp3",
      "/music/dinner/./Artist 3 - Third.mp3",           "/music/dinner/Artist 3 - Third.mp3",
      " /music/dinner/Artist 4.mp3",                    "/music/dinner/Artist 4.mp3",
      "/music/dinner/Ärger - Fünf.mp3",                 "/music/dinner/ärger - fünf.mp3",
      "/a/same-tail-0123456789.mp3",                    "/b/same-tail-0123456789.mp3",
      "/m/x.mp3",                                       "/m/X.mp3",
      "/tmp/vowcaster-drop-ab/1/Our Song.mp3",          "/music/dinner/Artist 6 - Sixth song title.wav",
  };
  std::mt19937 rng(20261217);
  auto pick = [&](size_t n) {
    std::vector<Track> out;
    for (size_t i = 0; i < n; ++i) {
      const std::string& p = pool[rng() % pool.size()];
      out.push_back(Track{p, "t" + std::to_string(rng() % 1000), 1, 44100});
    }
    return out;
  };
  for (int round = 0; round < 600; ++round) {
    std::vector<Track> original, queue;
    switch (round % 4) {
      case 0:  // unrelated lists
        original = pick(rng() % 9);
        queue = pick(rng() % 9);
        break;
      case 1:  // the full list is the queue, one entry moved
      case 2: {  // and some of it played (left in the full list only)
        original = pick(1 + rng() % 10);
        queue = original;
        if (round % 4 == 2) {
          for (size_t k = rng() % 4; k > 0 && !queue.empty(); --k) queue.erase(queue.begin() + rng() % queue.size());
        }
        if (queue.size() > 1) {
          const size_t from = rng() % queue.size(), to = rng() % queue.size();
          Track moved = queue[from];
          queue.erase(queue.begin() + from);
          queue.insert(queue.begin() + to, moved);
        }
        break;
      }
      default:  // the queue holds tracks the full list lacks
        original = pick(rng() % 6);
        queue = original;
        for (const auto& t : pick(1 + rng() % 4)) queue.push_back(t);
        std::shuffle(queue.begin(), queue.end(), rng);
        break;
    }
    const auto want = plainSyncOriginalOrder(original, queue);
    EXPECT_TRUE(sameTracks(syncOriginalOrder(original, queue), want)) << "round " << round;
  }
}

// Appending what the full list lacks, against appending track by track with whole keys.
TEST(AppendMissingTracks, MatchesAppendingOneByOneOnGeneratedLists) {
  const std::vector<std::string> pool = {
      "/music/dinner/Artist 1 - First song title.mp3", "/music/DINNER/artist 1 - first song title.mp3",
      "/music/dinner//Artist 1 - First song title.mp3", "/music/dinner/Artist 2.mp3",
      "  ",                                            " /music/dinner/Artist 2.mp3",
      "/music/dinner/Ärger.mp3",                       "/music/dinner/ärger.mp3",
      "/m/x.mp3",                                      "",
  };
  std::mt19937 rng(1217);
  auto pick = [&](size_t n) {
    std::vector<Track> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Track{pool[rng() % pool.size()], std::to_string(i), 1, 44100});
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<Track> original = pick(rng() % 6);
    const std::vector<Track> more = pick(rng() % 8);
    std::vector<Track> want = original;
    for (const auto& t : more) {
      const std::string key = normalizeTrackKey(t.Path);
      if (key.empty()) continue;
      bool held = false;
      for (const auto& o : want) held = held || normalizeTrackKey(o.Path) == key;
      if (!held) want.push_back(t);
    }
    const size_t before = original.size();
    EXPECT_EQ(appendMissingTracks(original, more), want.size() - before) << "round " << round;
    EXPECT_TRUE(sameTracks(original, want)) << "round " << round;
  }
}

// Track keys compared without building them, against whole keys: a byte that makes the careful
// way necessary (non-ASCII, "//", "/.") at every place of paths 1 to 40 bytes long.
TEST(TrackKeyMatcher, AgreesWithWholeKeysWhereverTheUnusualByteSits) {
  for (size_t n = 1; n <= 40; ++n) {
    for (size_t at = 0; at < n; ++at) {
      for (const char* insert : {"//", "/.", "\xc3\x84", "/a"}) {
        std::string path(n, 'k');
        path.replace(at, std::min<size_t>(2, n - at), std::string(insert).substr(0, n - at));
        std::string upper = path;
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        for (const std::string& other : {upper, path + "/x", cleanPath(path)}) {
          EXPECT_EQ(TrackKeyMatcher(path).matches(other), normalizeTrackKey(path) == normalizeTrackKey(other))
              << "'" << path << "' vs '" << other << "'";
        }
      }
    }
  }
}
}  // namespace
}  // namespace vc::app
