// The volume glide on its own: every step's level and due time for the duck and the fade shapes,
// and its start/next/over transitions.
#include "spotify/glide.h"

#include <gtest/gtest.h>

#include <vector>

namespace vc::spotify {
namespace {

using namespace std::chrono_literals;
using Measure = Glide::Measure;

struct Case {
  const char* what;
  int64_t from, to;
  int steps;
  Clock::duration length;
  Measure measure;
  std::vector<int64_t> levels;
  Clock::duration interval;  // step i's next step is due at interval * i
};

TEST(SpotifyGlide, EveryStepOfTheDuckAndTheFade) {
  const Case cases[] = {
      {"duck from full", 100, 15, 16, 500ms, Measure::FromStart,
       {95, 90, 85, 79, 74, 69, 63, 58, 53, 47, 42, 37, 31, 26, 21, 15}, 31250us},
      {"un-duck climbs back", 15, 100, 16, 800ms, Measure::FromStart,
       {20, 25, 30, 36, 41, 46, 52, 57, 62, 68, 73, 78, 84, 89, 94, 100}, 50ms},
      {"duck from a level below its start rounds toward the start", 37, 15, 16, 500ms, Measure::FromStart,
       {36, 35, 33, 32, 31, 29, 28, 26, 25, 24, 22, 21, 20, 18, 17, 15}, 31250us},
      // The share left is computed in floating point: at steps 24 and 27 it falls just short of
      // 20 % and 10 %, so those levels read 19 and 9.
      {"fade from full", 100, 0, 30, 3s, Measure::FromTarget,
       {96, 93, 90, 86, 83, 80, 76, 73, 70, 66, 63, 60, 56, 53, 50,
        46, 43, 40, 36, 33, 30, 26, 23, 19, 16, 13, 9,  6,  3,  0},
       100ms},
      {"fade from a ducked level", 37, 0, 30, 600ms, Measure::FromTarget,
       {35, 34, 33, 32, 30, 29, 28, 27, 25, 24, 23, 22, 20, 19, 18,
        17, 16, 14, 13, 12, 11, 9,  8,  7,  6,  4,  3,  2,  1,  0},
       20ms},
      {"rising, measured from the target", 15, 100, 4, 40ms, Measure::FromTarget, {37, 58, 79, 100}, 10ms},
      {"no distance", 100, 100, 3, 30ms, Measure::FromStart, {100, 100, 100}, 10ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Glide g;
    g.start(c.from, c.to, c.steps, c.length, c.measure);
    std::vector<int64_t> levels;
    while (const auto step = g.next()) {
      levels.push_back(step->level);
      EXPECT_EQ(step->nextAt, c.interval * static_cast<int>(levels.size())) << "step " << levels.size();
    }
    EXPECT_EQ(levels, c.levels);
    EXPECT_TRUE(g.over());
    EXPECT_EQ(g.taken(), c.steps);
  }
}

TEST(SpotifyGlide, StartNextAndOver) {
  Glide g;
  EXPECT_FALSE(g.active());
  EXPECT_FALSE(g.next());  // never started: nothing to send

  g.start(100, 0, 0, 1s, Measure::FromTarget);
  EXPECT_FALSE(g.active());  // a glide of no steps sends nothing
  EXPECT_FALSE(g.next());

  g.start(100, 15, 16, 500ms, Measure::FromStart);
  EXPECT_TRUE(g.active());
  EXPECT_FALSE(g.over());
  ASSERT_EQ(g.next()->level, 95);
  ASSERT_EQ(g.next()->level, 90);
  EXPECT_EQ(g.taken(), 2);

  // Starting again begins at the first step of the new glide.
  g.start(90, 100, 2, 100ms, Measure::FromStart);
  EXPECT_EQ(g.taken(), 0);
  const auto first = g.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->level, 95);
  EXPECT_EQ(first->nextAt, 50ms);
  const auto last = g.next();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->level, 100);
  EXPECT_EQ(last->nextAt, 100ms);
  EXPECT_TRUE(g.over());
  EXPECT_FALSE(g.next());  // past the end: nothing more
  EXPECT_EQ(g.taken(), 2);

  // A length that does not split evenly: every step is due on the whole schedule, so the last one
  // still lands on the length.
  g.start(0, 90, 3, 100ms, Measure::FromStart);
  std::vector<Clock::duration> due;
  while (const auto step = g.next()) due.push_back(step->nextAt);
  EXPECT_EQ(due, (std::vector<Clock::duration>{33333333ns, 66666666ns, 100ms}));
}

}  // namespace
}  // namespace vc::spotify
