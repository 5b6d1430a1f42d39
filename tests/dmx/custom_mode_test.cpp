/*
 * Checks the settings clean-up and the DMX values behind custom and sound-driven lighting by
 * table: rows pair inputs with an expected result, and a loop runs the function and names the row
 * that fails. Strobe results are compared whole, as a rate, a flag and four cell levels, first
 * driven by a running phase and then by a beat count. Both paths take the same palette names, but
 * their soft levels differ (175 against 180), so numbers can't be carried from one table to the
 * other. The last test mainly counts lit cells, at very large phases.
 */
#include <gtest/gtest.h>

#include "dmx/custom_mode.h"
#include "dmx/sound_mode.h"

namespace vc::dmx {
namespace {

// Text is trimmed and lower-cased before it is matched, and text that matches nothing, blank
// included, takes a default: rainbow, subtle_accent or auto. The number is held to 1 through 32,
// so -7 becomes 1 and 40 becomes 32. Fields are repaired independently: fade survives beside the
// rejected gobo_10.
TEST(CustomMode, Normalize) {
  struct Case {
    CustomModeSettings in;
    CustomModeSettings out;
  } cases[] = {
      {{"  PULSE ", 5, "ALL_FLASH", " GOBO_3"}, {"pulse", 5, "all_flash", "gobo_3"}},
      {{"sparkle", 0, "strobe-o-matic", "gobo_0"}, {"rainbow", 1, "subtle_accent", "auto"}},
      {{"fade", 40, "off", "gobo_10"}, {"fade", 32, "off", "auto"}},
      {{"Color", -7, "High_Energy_Burst", "OPEN"}, {"color", 1, "high_energy_burst", "open"}},
      {{"", 32, "", ""}, {"rainbow", 32, "subtle_accent", "auto"}},
  };
  for (const Case& c : cases) {
    CustomModeSettings got = NormalizeCustomModeSettings(c.in);
    EXPECT_EQ(got, c.out) << "theme " << c.in.ParTheme << " gave " << got.ParTheme << "/" << got.LaserPattern << "/"
                          << got.StrobePalette << "/" << got.MovingHeadGobo;
  }
}

// Numbered gobos start at 10 and sit seven apart, whatever the speed: gobo_4 gives 10 + 3 * 7 =
// 31. For auto, speed is clamped to 0 through 100 and spread over 136 to 184, so 50 lands on 160.
// Unknown names such as gobo_0 get the auto values.
TEST(CustomMode, GoboValue) {
  struct Case {
    const char* gobo;
    int speed;
    int out;
  } cases[] = {{"auto", 50, 160}, {"auto", 0, 136}, {"auto", 100, 184}, {"auto", 250, 184}, {"auto", -20, 136},
               {"gobo_9", 0, 66}, {"gobo_9", 100, 66}, {" GOBO_1 ", 50, 10}, {"gobo_4", 50, 31}, {"open", 100, 0},
               {"gobo_0", 50, 160}, {"spiral", 0, 136}};
  for (const Case& c : cases) EXPECT_EQ(MovingHeadGoboDMXValue(c.gobo, c.speed), c.out) << c.gobo << " @" << c.speed;
}

using Cells = std::array<uint8_t, 4>;

TEST(CustomMode, StrobePods) {
  struct Case {
    const char* palette;
    int speed;
    double x, k;
    StrobePods out;
  } cases[] = {
      {"all_flash", 0, 0, 1, {0, true, {255, 255, 255, 255}}},
      {"all_flash", 0, 0.2, 1, {0, true, {0, 0, 0, 0}}},
      {"center_out", 0, 0, 1, {0, true, {0, 255, 255, 0}}},
      {"center_out", 0, 0.5, 1, {0, true, {255, 0, 0, 255}}},
      {"double_tap", 0, 0, 1, {0, true, {255, 255, 255, 255}}},
      {"double_tap", 0, 0.2 / 1.4, 1, {0, true, {0, 0, 0, 0}}},
      {"double_tap", 0, 0.3 / 1.4, 1, {0, true, {255, 255, 255, 255}}},
      {"left_to_right", 0, 0, 1, {0, true, {255, 0, 0, 0}}},
      {"left_to_right", 0, 0.9, 1, {0, true, {0, 0, 255, 0}}},
      {"right_to_left", 0, 0.9, 1, {0, true, {0, 255, 0, 0}}},
      {"subtle_accent", 0, 0, 1, {0, true, {175, 0, 0, 0}}},
      {"subtle_accent", 0, 1.5, 1, {0, true, {0, 0, 175, 0}}},
      {"subtle_accent", 0, 1.0, 1, {0, true, {0, 0, 0, 0}}},
      {"random_sparkle", 0, 0, 1, {0, true, {175, 0, 0, 0}}},  // soft lands on the same cell
      {"random_sparkle", 0, 0.3, 1, {0, true, {0, 255, 175, 0}}},
      {"alternating_pairs", 0, 0, 1, {0, true, {255, 255, 0, 0}}},
      {"alternating_pairs", 0, 0.5, 1, {0, true, {0, 0, 255, 255}}},
      {"high_energy_burst", 0, 3, 1, {155, false, {255, 255, 255, 255}}},
      {"high_energy_burst", 100, 3, 1, {245, false, {255, 255, 255, 255}}},
      {"all_flash", 0, 0, 0.5, {0, true, {128, 128, 128, 128}}},
      {"subtle_accent", 0, 0, 0.5, {0, true, {88, 0, 0, 0}}},
      {"off", 50, 0, 1, {0, true, {0, 0, 0, 0}}},
      {"mystery", 50, 0, 1, {0, true, {0, 0, 0, 0}}},
      {"all_flash", 50, 0, 0, {0, true, {0, 0, 0, 0}}},
      {"high_energy_burst", 50, 0, -1, {0, true, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    StrobePods got = ComputeCustomStrobePods(c.palette, c.speed, c.x, c.k);
    // The cells are uint8_t, which a stream would print as characters; the casts make the message
    // show numbers.
    EXPECT_EQ(got, c.out) << c.palette << " x=" << c.x << " k=" << c.k << " gave rate " << int(got.Rate) << " cells "
                          << int(got.Cells[0]) << "," << int(got.Cells[1]) << "," << int(got.Cells[2]) << ","
                          << int(got.Cells[3]);
  }
}

// Beat 5 gives 5 mod 4 = 1, the second cell for left_to_right and the third for right_to_left; the
// paired palettes go by odd and even beats. A shut gate or a quiet blend of 0.25 blanks the cells,
// while 0.2 leaves the level alone: 180 * 0.5 = 90.
TEST(SoundMode, BeatStrobePods) {
  // Active is set in every frame, so a dark result comes from the other inputs and not from an
  // idle sound state.
  auto frame = [](uint64_t beat, bool gate, double quiet) {
    SoundFrameState f;
    f.Active = true;
    f.BeatCount = beat;
    f.StrobeGate = gate;
    f.QuietBlend = quiet;
    return f;
  };
  struct Case {
    const char* palette;
    int speed;
    double k;
    SoundFrameState f;
    StrobePods out;
  } cases[] = {
      {"all_flash", 50, 1, frame(1, true, 0), {0, true, {255, 255, 255, 255}}},
      {"double_tap", 50, 1, frame(2, true, 0), {0, true, {255, 255, 255, 255}}},
      {"center_out", 50, 1, frame(3, true, 0), {0, true, {255, 0, 0, 255}}},
      {"center_out", 50, 1, frame(2, true, 0), {0, true, {0, 255, 255, 0}}},
      {"left_to_right", 50, 1, frame(5, true, 0), {0, true, {0, 255, 0, 0}}},
      {"right_to_left", 50, 1, frame(5, true, 0), {0, true, {0, 0, 255, 0}}},
      {"subtle_accent", 50, 1, frame(5, true, 0), {0, true, {0, 180, 0, 0}}},
      {"subtle_accent", 50, 0.5, frame(5, true, 0.2), {0, true, {0, 90, 0, 0}}},
      {"random_sparkle", 50, 1, frame(1, true, 0), {0, true, {180, 255, 0, 0}}},
      {"alternating_pairs", 50, 1, frame(3, true, 0), {0, true, {0, 0, 255, 255}}},
      {"alternating_pairs", 50, 1, frame(4, true, 0), {0, true, {255, 255, 0, 0}}},
      {"high_energy_burst", 50, 1, frame(4, true, 0), {193, false, {255, 255, 255, 255}}},
      {"high_energy_burst", 100, 1, frame(4, true, 0), {235, false, {255, 255, 255, 255}}},
      {"off", 50, 1, frame(4, true, 0), {0, true, {0, 0, 0, 0}}},
      {"all_flash", 50, 1, frame(4, false, 0), {0, true, {0, 0, 0, 0}}},
      {"all_flash", 50, 1, frame(4, true, 0.25), {0, true, {0, 0, 0, 0}}},
      {"high_energy_burst", 50, 1, frame(4, false, 0), {0, true, {0, 0, 0, 0}}},
      {"all_flash", 50, 0, frame(4, true, 0), {0, true, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    StrobePods got = ComputeSoundBeatStrobePods(c.palette, c.speed, c.k, c.f);
    EXPECT_EQ(got, c.out) << c.palette << " beat " << c.f.BeatCount << " gave rate " << int(got.Rate) << " cells "
                          << int(got.Cells[0]) << "," << int(got.Cells[1]) << "," << int(got.Cells[2]) << ","
                          << int(got.Cells[3]);
  }
}

}  // namespace
}  // namespace vc::dmx

namespace vc::dmx {
namespace {

// Phases grow for the whole run; step counts are 64-bit so a phase far past 2^31 steps still
// picks exactly the cells its palette allows.
TEST(CustomMode, StrobePodsAtHugePhases) {
  // Bounds on lit cells, not positions. The sparkle may light one cell or two because its soft
  // cell can fall on the bright one. Palettes with dark gaps, such as all_flash, would need a
  // minimum of zero.
  struct Case {
    const char* palette;
    int minLit, maxLit;
  } cases[] = {{"left_to_right", 1, 1}, {"right_to_left", 1, 1}, {"center_out", 2, 2},
               {"alternating_pairs", 2, 2}, {"random_sparkle", 1, 2}};
  for (double x : {3.0e9, 7.7e12, 1.0e15}) {
    for (const Case& c : cases) {
      StrobePods p = ComputeCustomStrobePods(c.palette, 100, x, 1);
      int lit = 0;
      for (uint8_t v : p.Cells) lit += v > 0;
      EXPECT_GE(lit, c.minLit) << c.palette << " x=" << x;
      EXPECT_LE(lit, c.maxLit) << c.palette << " x=" << x;
    }
  }
  // 2^31 + 1 steps of left_to_right at speed 0 (2.8 steps a unit of phase) lands on cell 2.
  double x = (2147483648.0 + 1.5) / 2.8;
  // The extra half step keeps rounding in the division away from a step boundary. 2^31 is a
  // multiple of 4, so step 2^31 + 1 lights index 1, the second cell counted from one.
  EXPECT_EQ(ComputeCustomStrobePods("left_to_right", 0, x, 1).Cells, (Cells{0, 255, 0, 0}));
}

}  // namespace
}  // namespace vc::dmx
