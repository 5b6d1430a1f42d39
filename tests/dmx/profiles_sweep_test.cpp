// Every profile, every scene, every override and start addresses at both ends of the universe:
// a profile writes only inside its window, is dark in blackout, and its laser offsets cover every
// channel the lasers-off switch controls (so the controller can also darken a frozen frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dmx/profiles/catalog.h"
#include "profiles_test_support.h"

namespace vc::dmx {
namespace {

using testing::FramesEqual;
using testing::Look;
using testing::stateFor;

enum class Override { Normal, Whiteout, Blackout, LasersOff, Frozen };

const char* name(Override o) {
  switch (o) {
    case Override::Normal: return "normal";
    case Override::Whiteout: return "whiteout";
    case Override::Blackout: return "blackout";
    case Override::LasersOff: return "lasers off";
    case Override::Frozen: return "frozen";
  }
  return "?";
}

const std::vector<std::string> kScenes = {"Dinner / Warm", "Slow Dance",    "Toasts / Introductions",
                                          "Dance — Groove", "Dance — Party", "UV Glow",
                                          "Sound",          "Custom",        "Not A Scene"};

// Every byte field at its maximum and every flag that lights something on: the most a builder
// could be tempted to write.
SceneState saturatedState(int start) {
  SceneState s;
  s.StartAddress = start;
  s.ActiveScene = "Dance — Party";
  s.MasterBrightness = 100;
  s.Speed = 100;
  s.WashColorHex = "#FFFFFF";
  s.AnimPhase = 12.3;
  s.MasterScale = 1;
  for (auto& p : s.ParRGBAWUV) p = {255, 255, 255, 255, 255, 255};
  for (auto& p : s.ParRGB) p = {255, 255, 255};
  for (auto& p : s.ParRGBW) p = {255, 255, 255, 255};
  s.Derby1R = s.Derby1G = s.Derby1B = s.Derby1W = s.Derby1Motor = 255;
  s.Derby2R = s.Derby2G = s.Derby2B = s.Derby2W = s.Derby2Motor = 255;
  s.MovePan = s.MoveTilt = s.MoveColor = s.MoveGobo = s.MoveDimmer = 255;
  s.StrobeUseCells = true;
  s.StrobeCells = {255, 255, 255, 255};
  s.StrobeRate = 255;
  s.StrobeDim = 255;
  s.LaserColor = 255;
  s.LaserMotor = 255;
  s.Custom.LaserPattern = 32;
  s.Sound = testing::loudSoundFrame();
  return s;
}

int countOutside(const Universe& u, int first, int last) {
  int n = 0;
  for (int ch = 1; ch <= kUniverseSize; ++ch)
    if ((ch < first || ch > last) && u.channel(ch) != 0) ++n;
  return n;
}

void zeroOffsets(Universe& u, int start, std::span<const int> offsets) {
  for (int o : offsets) u.setChannel(start + o, 0);
}

TEST(ProfilesSweep, WindowBlackoutAndLasers) {
  const std::vector<double> phases = {0, 3.7, 86400.25};
  for (const FixtureProfile* profile : FixtureCatalog()) {
    const int n = profile->Channels();
    const std::vector<int> starts = {1, 256, 513 - n, 600, 0, -7};
    for (int start : starts) {
      const int first = clampStartAddress(start, n);
      const int last = first + n - 1;
      ASSERT_LE(last, kUniverseSize);
      for (const std::string& scene : kScenes) {
        for (double phase : phases) {
          for (Override o : {Override::Normal, Override::Whiteout, Override::Blackout, Override::LasersOff,
                             Override::Frozen}) {
            SCOPED_TRACE(profile->ID() + " start " + std::to_string(start) + " scene " + scene + " phase " +
                         std::to_string(phase) + " " + name(o));
            Look look;
            look.scene = scene;
            look.phase = phase;
            look.sound = testing::loudSoundFrame();
            look.custom.StrobePalette = "high_energy_burst";
            look.whiteout = o == Override::Whiteout;
            look.blackout = o == Override::Blackout;
            look.lasersOff = o == Override::LasersOff;
            SceneState state = stateFor(look, start);
            if (o == Override::Blackout) state.WhiteoutActive = true;  // blackout wins over whiteout

            Universe frame = profile->BuildDMXFrame(state);
            EXPECT_EQ(countOutside(frame, first, last), 0) << "written outside channels " << first << ".." << last;

            if (o == Override::Blackout) {
              EXPECT_TRUE(frame.allZero()) << "blackout frame lit at " << describeDifference(frame, Universe{});
            }
            if (o == Override::LasersOff) {
              for (int off : profile->LaserOffsets()) EXPECT_EQ(frame.channel(first + off), 0) << "offset " << off;
            }
            if (o == Override::Frozen) {
              // A frame held with lasers on, then darkened at the laser offsets, must be the frame
              // the bar shows with lasers off: no laser light outside the offsets.
              Look dark = look;
              dark.lasersOff = true;
              Universe held = frame;
              zeroOffsets(held, first, profile->LaserOffsets());
              EXPECT_TRUE(FramesEqual(held, profile->BuildDMXFrame(stateFor(dark, start))));
            }
          }
        }
      }

      SCOPED_TRACE(profile->ID() + " saturated, start " + std::to_string(start));
      SceneState full = saturatedState(start);
      Universe frame = profile->BuildDMXFrame(full);
      EXPECT_EQ(countOutside(frame, first, last), 0);
      EXPECT_FALSE(frame.allZero());
      full.BlackoutActive = true;
      EXPECT_TRUE(profile->BuildDMXFrame(full).allZero());
      full.BlackoutActive = false;
      full.LasersOff = true;
      Universe noLaser = profile->BuildDMXFrame(full);
      for (int off : profile->LaserOffsets()) EXPECT_EQ(noLaser.channel(first + off), 0) << "offset " << off;
    }
  }
  EXPECT_EQ(FixtureCatalog().size(), kFixtureProfileCount);
}

// The two bars with lasers light them in the scenes that use them, at the offsets they report.
TEST(ProfilesSweep, LaserOffsetsCarryTheLaser) {
  struct Case {
    std::string_view id;
    std::string scene;
  };
  for (const Case& c : std::vector<Case>{{kGigbarMoveIlsID, "Dance — Party"},
                                         {kGigbarMoveIls50ID, "UV Glow"},
                                         {kGigbar2ID, "Dance — Party"},
                                         {kGigbar2ID, "Custom"}}) {
    SCOPED_TRACE(std::string(c.id) + " " + c.scene);
    const FixtureProfile& p = LookupFixtureProfile(c.id);
    Look look;
    look.scene = c.scene;
    Universe lit = p.BuildDMXFrame(stateFor(look, 100));
    bool any = false;
    for (int off : p.LaserOffsets()) any = any || lit.channel(100 + off) != 0;
    EXPECT_TRUE(any);
    look.lasersOff = true;
    Universe dark = p.BuildDMXFrame(stateFor(look, 100));
    for (int off : p.LaserOffsets()) EXPECT_EQ(dark.channel(100 + off), 0);
  }
}

// Offsets name channels inside the fixture, once each.
TEST(ProfilesSweep, OffsetsLieInsideTheFixture) {
  for (const FixtureProfile* p : FixtureCatalog()) {
    SCOPED_TRACE(p->ID());
    for (std::span<const int> list : {p->LaserOffsets(), p->SnapOffsets()}) {
      std::vector<int> v(list.begin(), list.end());
      EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
      EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end());
      for (int o : v) {
        EXPECT_GE(o, 0);
        EXPECT_LT(o, p->Channels());
      }
    }
  }
}

}  // namespace
}  // namespace vc::dmx
