/*
 * Checks path functions that work on the text of a path, with no file system access needed for the
 * cases. One table covers cleanPath, the other compares the base, extension and folder parts taken
 * from the same input.
 */
#include "common/path_clean.h"

#include <gtest/gtest.h>

namespace vc {
namespace {

struct PathCase {
  const char* in;
  const char* want;
};

// A ".." removes the name before it, is kept at the start of a relative path and is dropped at the
// root. In "abc/def/../../../ghi/jkl/../../../mno" two cancel abc/def and the third stays, then
// two cancel ghi/jkl and the next stays, giving "../../mno".
TEST(CleanPath, CollapsesSeparatorsDotsAndParentsLexically) {
  const PathCase cases[] = {
      {"", "."},
      {"abc", "abc"},
      {"abc/def", "abc/def"},
      {"a/b/c", "a/b/c"},
      {".", "."},
      {"..", ".."},
      {"../..", "../.."},
      {"../../abc", "../../abc"},
      {"/abc", "/abc"},
      {"/", "/"},
      {"abc/", "abc"},
      {"abc/def/", "abc/def"},
      {"a/b/c/", "a/b/c"},
      {"./", "."},
      {"../", ".."},
      {"/abc/", "/abc"},
      {"abc//def//ghi", "abc/def/ghi"},
      {"//abc", "/abc"},
      {"///abc", "/abc"},
      {"//abc//", "/abc"},
      {"abc//", "abc"},
      {"abc/./def", "abc/def"},
      {"/./abc/def", "/abc/def"},
      {"abc/.", "abc"},
      {"abc/def/..", "abc"},
      {"abc/def/../..", "."},
      {"/abc/def/../..", "/"},
      {"abc/def/../../..", ".."},
      {"/abc/def/../../..", "/"},
      {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {"/../abc", "/abc"},
      {"abc/./../def", "def"},
      {"abc//./../def", "def"},
      {"abc/../../././../def", "../../def"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanPath(c.in), c.want) << '"' << c.in << '"';
    // Clean is idempotent.
    EXPECT_EQ(cleanPath(c.want), c.want) << '"' << c.want << '"';
  }
}

// A trailing slash is treated differently by base and folder: "a/b/" gives "b" and "a/b", so
// joining the two does not restore the input. The extension starts at the last dot of the last
// element, so "a.d/b" has none.
TEST(PathParts, SplitBaseExtAndDir) {
  const struct {
    const char* in;
    const char* base;
    const char* ext;
    const char* dir;
  } cases[] = {
      {"", ".", "", "."},
      {".", ".", ".", "."},
      {"/", "/", "", "/"},
      {"////", "/", "", "/"},
      {"a/b", "b", "", "a"},
      {"/a/b.mp3", "b.mp3", ".mp3", "/a"},
      {"/a/b.tar.gz", "b.tar.gz", ".gz", "/a"},
      {"a/b/", "b", "", "a/b"},
      {"a.d/b", "b", "", "a.d"},
      {"x", "x", "", "."},
      {"/x", "x", "", "/"},
      {"a//b//c.wav", "c.wav", ".wav", "a/b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathBase(c.in), c.base) << '"' << c.in << '"';
    EXPECT_EQ(pathExt(c.in), c.ext) << '"' << c.in << '"';
    EXPECT_EQ(pathDir(c.in), c.dir) << '"' << c.in << '"';
  }
}

}  // namespace
}  // namespace vc
