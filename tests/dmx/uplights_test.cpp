/*
 * Checks how uplight settings are cleaned up, when an address clash is reported, which colour and
 * level a scene gives, and which bytes each fixture profile writes. The settings helper builds
 * most inputs from the defaults, and tables of cases carry the expected results. The last two
 * tests compare whole universes, so bytes outside the uplight window are checked as well.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "dmx/uplights.h"
#include "dmx_test_support.h"

namespace vc::dmx {
namespace {

// Overrides only these six fields, so Enabled comes from the defaults. Cases that need the
// uplights off clear it afterwards.
UplightSettings settings(std::string mode, std::string color, int brightness, std::string profile = "6ch_rgbawuv",
                         int start = 100, bool obey = true) {
  UplightSettings s = DefaultUplightSettings();
  s.Mode = std::move(mode);
  s.ColorHex = std::move(color);
  s.Brightness = brightness;
  s.Profile = std::move(profile);
  s.StartAddress = start;
  s.ObeyBlackout = obey;
  return s;
}

TEST(Uplights, Normalize) {
  UplightSettings d = DefaultUplightSettings();
  // The defaults must be a fixed point: normalising them changes nothing.
  EXPECT_EQ(NormalizeUplightSettings(d), d);
  // Zero counts as unset for the fifth field and the start address and becomes 4 and 100, while 11
  // and 600 are clamped to 10 and 500. Brightness 0 is a real value, so 140 and -5 simply clamp to
  // 100 and 0. Mode and profile match regardless of case, and an unusable colour or profile falls
  // back to #FFF2D9 or 6ch_rgbawuv.
  struct Case {
    UplightSettings in;
    UplightSettings out;
  } cases[] = {
      {{true, "abcdef", 140, "FADE", 0, false, 0, " 4CH_RGBW "},
       {true, "#ABCDEF", 100, "slow_fade", 4, false, 100, "4ch_rgbw"}},
      {{false, "blue", -5, "Hold", 11, true, 600, "dmx512"},
       {false, "#FFF2D9", 0, "static", 10, true, 500, "6ch_rgbawuv"}},
      {{true, "#00ff00", 50, "slowfade", 1, true, 1, "3ch_rgb"},
       {true, "#00FF00", 50, "slow_fade", 1, true, 1, "3ch_rgb"}},
      {{true, "#00ff00", 50, "static_hold", 10, true, 500, "4ch_rgba"},
       {true, "#00FF00", 50, "static", 10, true, 500, "4ch_rgba"}},
      {{true, "#00ff00", 50, "party", 5, true, 250, ""}, {true, "#00FF00", 50, "sync_scenes", 5, true, 250, "6ch_rgbawuv"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeUplightSettings(c.in), c.out) << "mode " << c.in.Mode;
  // Step 0 has a period of its own, not the slowest one. Step 1 takes 16 s, step 10 takes 2 s, and
  // 99 is treated like 10.
  EXPECT_EQ(UplightFadePeriodSeconds(0), 6.5);
  EXPECT_EQ(UplightFadePeriodSeconds(1), 16);
  EXPECT_EQ(UplightFadePeriodSeconds(10), 2.0);
  EXPECT_EQ(UplightFadePeriodSeconds(99), 2.0);
}

TEST(Uplights, OverlapWarning) {
  const auto gigbar = [](int start, int channels) {
    return FixtureConfig{"gigbar-1", "chauvet_gigbar_move_ils", "", start, channels, ""};
  };
  FixtureConfig starbar{"adj_starbar_wash", "adj_starbar_wash", "", 104, 0, ""};  // 0 channels: the profile's 16
  UplightSettings off = settings("static", "#FFF2D9", 60);
  off.Enabled = false;  // computed whether or not the uplights are on
  // A fixture covers start to start + channels - 1, so 80 with 51 channels is 080–130. The
  // suggestion moves up past the clash until the whole window fits: between 080–130 and 135–144
  // only four channels are free, too few for six, so the answer is 145. Three channels do fit
  // 052–054. With no room above, as after 400–500, it falls back to d100.
  struct Case {
    const char* name;
    std::vector<FixtureConfig> fixtures;
    UplightSettings uplights;
    const char* warning;
  } cases[] = {
      {"one overlap", {gigbar(80, 51)}, settings("static", "#FFF2D9", 60),
       "Address d100 overlaps with GigBAR (Ch 080–130) — recommended: d131"},
      {"two overlaps, uplights off", {gigbar(80, 51), starbar}, off,
       "Address d100 overlaps with GigBAR (Ch 080–130), Starbar (Ch 104–119) — recommended: d131"},
      {"the recommended default is the clash", {gigbar(60, 51)}, settings("static", "#FFF2D9", 60),
       "Address d100 overlaps with GigBAR (Ch 060–110) — recommended: d111"},
      {"a fixture right after is skipped", {gigbar(80, 51), gigbar(131, 16)}, settings("static", "#FFF2D9", 60),
       "Address d100 overlaps with GigBAR (Ch 080–130) — recommended: d147"},
      {"a gap too small is skipped", {gigbar(80, 51), gigbar(135, 10)}, settings("static", "#FFF2D9", 60),
       "Address d100 overlaps with GigBAR (Ch 080–130) — recommended: d145"},
      {"three channels fit a small gap", {gigbar(1, 51), gigbar(55, 10)}, settings("static", "#FFF2D9", 60, "3ch_rgb", 49),
       "Address d049 overlaps with GigBAR (Ch 001–051) — recommended: d052"},
      {"the last start address that fits", {gigbar(400, 95)}, settings("static", "#FFF2D9", 60, "6ch_rgbawuv", 450),
       "Address d450 overlaps with GigBAR (Ch 400–494) — recommended: d495"},
      {"no room left: d100", {gigbar(400, 101)}, settings("static", "#FFF2D9", 60, "6ch_rgbawuv", 450),
       "Address d450 overlaps with GigBAR (Ch 400–500) — recommended: d100"},
      {"no overlap", {gigbar(1, 51)}, settings("static", "#FFF2D9", 60), ""},
      {"right after a fixture", {gigbar(1, 51)}, settings("static", "#FFF2D9", 60, "3ch_rgb", 52), ""},
  };
  // An empty string means no clash, as for a window starting at 52 right after a fixture ending at
  // 51.
  for (const Case& c : cases) EXPECT_EQ(UplightOverlapWarning(c.fixtures, c.uplights), c.warning) << c.name;
}

TEST(Uplights, LiveOutput) {
  // x is the scene clock and fade the phase of the slow fade. Phase 0 gives 0.675 of the set
  // brightness, 0.6 × 0.675 = 0.405, and π/2 gives all of it. Synced scenes can apply their own
  // factor, for example 0.5 × 0.88 = 0.44 for dinner, and whiteout lights them fully even at
  // brightness 0.
  struct Case {
    const char* name;
    UplightSettings s;
    const char* scene;
    bool whiteout, blackout;
    double x, fade;
    bool lit;
    const char* hex;
    double intensity;
    bool uv, white, black;
  } cases[] = {
      {"disabled", [] { auto s = settings("static", "#FF0000", 60); s.Enabled = false; return s; }(), "Dinner / Warm",
       false, false, 0, 0, false, "#FF0000", 0, false, false, false},
      {"obeys blackout", settings("static", "#FF0000", 60), "Dinner / Warm", false, true, 0, 0, false, "#FF0000", 0,
       false, false, true},
      {"ignores blackout", settings("static", "#FF0000", 60, "6ch_rgbawuv", 100, false), "Dinner / Warm", false, true,
       0, 0, true, "#FF0000", 0.6, false, false, false},
      {"static dark at 0", settings("static", "#FF0000", 0), "Dinner / Warm", true, false, 0, 0, false, "#FF0000", 0,
       false, false, false},
      {"static ignores scene and whiteout", settings("static", "#FF0000", 60), "UV Glow", true, false, 0, 0, true,
       "#FF0000", 0.6, false, false, false},
      {"slow fade trough", settings("slow_fade", "#FF0000", 60), "UV Glow", false, false, 0, 0, true, "#FF0000",
       0.6 * 0.675, false, false, false},
      {"slow fade crest", settings("slow_fade", "#FF0000", 60), "UV Glow", false, false, 0, std::numbers::pi / 2, true,
       "#FF0000", 0.6, false, false, false},
      {"sync whiteout at 0", settings("sync_scenes", "#FF0000", 0), "Dinner / Warm", true, false, 0, 0, true,
       "#FFFFFF", 1, false, true, false},
      {"sync dinner", settings("sync_scenes", "#FF0000", 50), "Dinner / Warm", false, false, 0, 0, true, "#FF0000",
       0.44, false, false, false},
      {"sync uv", settings("sync_scenes", "#FF0000", 50), "UV Glow", false, false, 0, 0, true, "#7B2CFF", 0.5, true,
       false, false},
      {"sync slow dance", settings("sync_scenes", "#FF0000", 50), "Slow Dance", false, false, 0, 0, true, "#FF0000",
       0.43, false, false, false},
      {"sync party", settings("sync_scenes", "#00FF00", 100), "Dance — Party", false, false, 0, 0, true, "#FF0A0A",
       0.82, false, false, false},
      {"sync sound", settings("sync_scenes", "#00FF00", 100), "Sound", false, false, 0, 0, true, "#FF0A0A", 0.82,
       false, false, false},
      {"sync groove", settings("sync_scenes", "#00FF00", 100), "Dance — Groove", false, false, 0, 0, true, "#FF3333",
       0.92, false, false, false},
      {"sync toasts", settings("sync_scenes", "#00FF00", 70), "Toasts / Introductions", false, false, 0, 0, true,
       "#00FF00", 0.7, false, false, false},
  };
  for (const Case& c : cases) {
    UplightLiveOutput o = ComputeUplightLiveOutput(c.scene, c.whiteout, c.blackout, c.x, c.fade, c.s);
    // Unlit rows still expect the configured colour, with intensity 0. The Blackout flag is
    // expected only when the settings obey blackout.
    EXPECT_EQ(o.Lit, c.lit) << c.name;
    EXPECT_EQ(o.Hex, c.hex) << c.name;
    EXPECT_NEAR(o.Intensity, c.intensity, 1e-9) << c.name;
    EXPECT_EQ(o.IsUV, c.uv) << c.name;
    EXPECT_EQ(o.Whiteout, c.white) << c.name;
    EXPECT_EQ(o.Blackout, c.black) << c.name;
  }
}

TEST(Uplights, ChannelsPerProfile) {
  // Halves round up: 255 × 0.5 = 127.5 becomes 128. Profiles without a UV channel show UV Glow as
  // 95, 0, 255, not the #7B2CFF of the live output, while the six-channel profile uses its UV
  // channel alone. Amber is full in a four-channel whiteout but 0 in a six-channel one.
  struct Case {
    const char* name;
    UplightSettings s;
    const char* scene;
    bool whiteout;
    std::vector<uint8_t> channels;
  } cases[] = {
      {"rgb", settings("static", "#FFF2D9", 100, "3ch_rgb"), "Dinner / Warm", false, {255, 242, 217}},
      {"rgbw", settings("static", "#FFF2D9", 100, "4ch_rgbw"), "Dinner / Warm", false, {99, 86, 61, 191}},
      {"rgba", settings("static", "#FF8000", 100, "4ch_rgba"), "Dinner / Warm", false, {255, 62, 0, 221}},
      {"rgbawuv", settings("static", "#FFF2D9", 100), "Dinner / Warm", false, {29, 34, 39, 99, 178, 0}},
      {"rgb half", settings("static", "#FFF2D9", 50, "3ch_rgb"), "Dinner / Warm", false, {128, 121, 109}},
      {"white rgb", settings("sync_scenes", "#FF0000", 10, "3ch_rgb"), "Dinner / Warm", true, {255, 255, 255}},
      {"white rgba", settings("sync_scenes", "#FF0000", 10, "4ch_rgba"), "Dinner / Warm", true, {255, 255, 255, 255}},
      {"white 6", settings("sync_scenes", "#FF0000", 10), "Dinner / Warm", true, {255, 255, 255, 0, 255, 0}},
      {"uv rgb", settings("sync_scenes", "#FF0000", 100, "3ch_rgb"), "UV Glow", false, {95, 0, 255}},
      {"uv rgbw", settings("sync_scenes", "#FF0000", 100, "4ch_rgbw"), "UV Glow", false, {95, 0, 255, 0}},
      {"uv 6", settings("sync_scenes", "#FF0000", 50), "UV Glow", false, {0, 0, 0, 0, 0, 128}},
      {"unlit clears", settings("static", "#FF0000", 0), "Dinner / Warm", false, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Universe frame;
    // Filling 95 to 110 with 7 makes stray writes there visible. The neighbours of the window must
    // keep their 7, and the unlit row must overwrite its six channels with 0.
    for (int ch = 95; ch <= 110; ++ch) frame.setChannel(ch, 7);
    WriteUplightFrame(frame, c.scene, c.whiteout, false, 0, 0, c.s);
    Universe expected;
    for (int ch = 95; ch <= 110; ++ch) expected.setChannel(ch, 7);
    // The length of the case's channel list sets the window, so a three-channel profile may change
    // only 100 to 102.
    expected.setRange(100, c.channels);
    EXPECT_FRAME_EQ(frame, expected) << c.name;
  }
}

TEST(Uplights, WindowMustFit) {
  Universe frame;
  // Start addresses are normalised to 1..500 first, so every profile's window fits.
  UplightSettings s = settings("static", "#FFFFFF", 100, "6ch_rgbawuv", 508);
  // 508 is cut to 500, so six channels end at 505, within the 512 of a DMX universe.
  WriteUplightFrame(frame, "Dinner / Warm", false, false, 0, 0, s);
  Universe expected;
  // White in static mode goes through the colour mix and leans on the white channel at 230, unlike
  // a whiteout, which writes 255, 255, 255, 0, 255, 0.
  expected.setRange(500, std::vector<uint8_t>{17, 28, 46, 42, 230, 0});
  EXPECT_FRAME_EQ(frame, expected);
  s.Enabled = false;
  Universe untouched;
  untouched.setChannel(100, 9);
  Universe before = untouched;
  WriteUplightFrame(untouched, "Dinner / Warm", false, false, 0, 0, s);
  EXPECT_FRAME_EQ(untouched, before);
}

}  // namespace
}  // namespace vc::dmx
