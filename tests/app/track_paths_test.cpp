/*
 * Pins the rules for naming tracks by path, through tables of input and expected output. Keys fold
 * case, while queue look-up and the cleaned comparison respect it. Order entries shorten a path to
 * its file name when it lies directly in the folder, and resolving puts the folder back. No test
 * creates the files it names.
 */
#include "app/track_paths.h"

#include <gtest/gtest.h>

namespace vc::app {
namespace {

TEST(TrackKeys, Table) {
  struct Case {
    const char* path;
    const char* key;
    const char* alias;
  };
  const Case cases[] = {
      {"  /Music/Dinner/Song.MP3 ", "/music/dinner/song.mp3", ""},
      {"/music/./a/../Song.mp3", "/music/song.mp3", ""},
      {"   ", "", ""},
      {"/tmp/vowcaster-drop-AB12/3/Our Song.MP3", "/tmp/vowcaster-drop-ab12/3/our song.mp3", "drop:our song.mp3"},
      {"/Musik/ÄRGER.wav", "/musik/ärger.wav", ""},
  };
  for (const auto& c : cases) {
    std::string key = normalizeTrackKey(c.path);
    EXPECT_EQ(key, c.key) << c.path;
    // The alias is taken from the finished key, so it is already lower case; the numbered folder
    // between the drop folder and the file name is left out of it.
    EXPECT_EQ(dropTempAliasKey(key), c.alias) << c.path;
  }
}

TEST(TrackKeys, QueueLookUpIsExactWhileKeysIgnoreCase) {
  std::vector<Track> q{{"/m/Song.mp3", "Song", 1, 44100}, {"/m/other.mp3", "other", 1, 44100}};
  // Differs from the first track only in case, so it is not found, although both spellings share
  // one key.
  EXPECT_EQ(findTrackIndexByPath(q, "/m/song.mp3"), -1);
  EXPECT_EQ(findTrackIndexByPath(q, "/m/./Song.mp3"), 0);
  EXPECT_EQ(findTrackIndexByPath(q, "/m/x/../other.mp3"), 1);
  EXPECT_EQ(findTrackIndexByPath(q, ""), -1);
  EXPECT_EQ(normalizeTrackKey("/m/song.mp3"), normalizeTrackKey("/m/Song.mp3"));
}

TEST(TrackKeys, CleanedComparisonWithoutCleaningTable) {
  struct Case {
    const char* raw;
    const char* want;  // already clean
    bool same;
  };
  // The raw side may hold doubled slashes, dot steps or a closing slash; an empty path cleans to
  // ".".
  const Case cases[] = {
      {"/m/a.mp3", "/m/a.mp3", true},     {"/m//a.mp3", "/m/a.mp3", true}, {"/m/./a.mp3", "/m/a.mp3", true},
      {"/m/x/../a.mp3", "/m/a.mp3", true}, {"/m/a.mp3/", "/m/a.mp3", true}, {"/m/A.mp3", "/m/a.mp3", false},
      {"/m/ab.mp3", "/m/a.mp3", false},   {"", ".", true},                 {"/m/b.mp3", "/m/a.mp3", false},
      {"/music/a.mp3", "/m/a.mp3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sameCleanedPath(c.raw, c.want), c.same) << c.raw;
  EXPECT_TRUE(isCleanPath("/m/a b.mp3"));
  EXPECT_FALSE(isCleanPath("m/../a"));
  EXPECT_FALSE(isCleanPath("/m/"));
}

TEST(OrderEntries, Table) {
  struct Case {
    const char* folder;
    const char* path;
    const char* entry;
  };
  // Only a direct child is shortened: "/w/D" is no parent of "/w/Dinner/a.mp3", though its text is
  // a prefix of it. A blank path gives an empty entry, but spaces around a real name are kept.
  const Case cases[] = {
      {"/w/06_Dinner", "/w/06_Dinner/a.mp3", "a.mp3"},
      {"/w/06_Dinner/", "/w/06_Dinner/./a.mp3", "a.mp3"},
      {"/w/06_Dinner", "/w/06_Dinner/sub/a.mp3", "/w/06_Dinner/sub/a.mp3"},
      {"/w/06_Dinner", "/tmp/drop/a.mp3", "/tmp/drop/a.mp3"},
      {"", "/w/06_Dinner/a.mp3", "/w/06_Dinner/a.mp3"},
      {"/w", "  ", ""},
      {"/w/D", "/w/D//a.mp3", "a.mp3"},
      {"/w/D", "/w/D/..", "/w"},
      {"/w/D", "/w/D/.", "/w/D"},
      {"/w/D", "/w/Dinner/a.mp3", "/w/Dinner/a.mp3"},
      {"/w/D", "/w/D/ a.mp3 ", " a.mp3 "},
      {"/", "/a.mp3", "a.mp3"},
      {"m", "m/a.mp3", "a.mp3"},
      {"../m", "../m/a.mp3", "a.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathToOrderEntry(c.folder, c.path), c.entry) << c.folder << " " << c.path;
  }
  EXPECT_EQ(resolveOrderEntry("/w/06_Dinner", "a.mp3"), "/w/06_Dinner/a.mp3");
  EXPECT_EQ(resolveOrderEntry("/w/06_Dinner", "/x/../tmp/a.mp3"), "/tmp/a.mp3");
  EXPECT_EQ(resolveOrderEntry("", "a.mp3"), "a.mp3");
}

}  // namespace
}  // namespace vc::app
