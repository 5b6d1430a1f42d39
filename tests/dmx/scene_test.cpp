/*
 * Checks how scene names are normalised and how the scene engine turns a scene, brightness, speed,
 * clock value x and sound frame into exact fixture channel values. The engine tests go through
 * build, which fixes the wash colour, and dark decides whether a state emits nothing. Many cases
 * use x = 0, where sine terms vanish and the numbers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dmx/scene.h"
#include "dmx/scene_names.h"

namespace vc::dmx {
namespace {

// Shared wash colour, 255, 242, 217 in decimal. Pars at full level show these numbers and dimmed
// ones show them scaled, so changing it invalidates many literals below.
constexpr const char* kWarm = "#FFF2D9";

// The parameter order is not the engine's: x comes before the three flags here and after them in
// the call. The flags are adjacent bools, so swapping two still compiles.
SceneState build(std::string_view scene, int brightness, int speed, double x, bool lasersOff = false,
                 bool whiteout = false, bool blackout = false, CustomModeSettings custom = {},
                 SoundFrameState sound = {}) {
  return BuildSceneStateWithCustomAndSound(1, scene, kWarm, brightness, speed, lasersOff, whiteout, blackout, x,
                                           custom, sound);
}

// True when no light field of the state is set.
bool dark(const SceneState& s) {
  for (size_t i = 0; i < 4; ++i)
    if (s.ParRGBAWUV[i] != RGBAWUV{} || s.ParRGB[i] != RGB3{} || s.ParRGBW[i] != Bytes4{}) return false;
  // Pan, tilt and the strobe mode flags count as well as brightness, so a head centred at 128 with
  // its dimmer at 0 is not dark.
  return s.Derby1R == 0 && s.Derby1G == 0 && s.Derby1B == 0 && s.Derby1W == 0 && s.Derby1Motor == 0 &&
         s.Derby2R == 0 && s.Derby2G == 0 && s.Derby2B == 0 && s.Derby2W == 0 && s.Derby2Motor == 0 &&
         s.MovePan == 0 && s.MoveTilt == 0 && s.MoveColor == 0 && s.MoveGobo == 0 && s.MoveDimmer == 0 &&
         !s.StrobeSolid && !s.StrobeUseCells && s.StrobeCells == std::array<uint8_t, 4>{} && s.StrobeRate == 0 &&
         s.StrobeDim == 0 && s.LaserColor == 0 && s.LaserMotor == 0;
}

TEST(SceneNames, NormalizeAndDefaults) {
  // Unrecognised names, the empty string and "Blackout" normalise to an empty scene but still get
  // defaults of 75 and 50. Dance — Groove has the same pair, so only the scene column tells them
  // apart.
  struct Case {
    const char* in;
    const char* scene;
    int brightness, speed;
  } cases[] = {
      {"  dinner / WARM ", "Dinner / Warm", 40, 0},
      {"UV", "UV Glow", 85, 60},
      {"uv / purple glow", "UV Glow", 85, 60},
      {"Sound Reactive", "Sound", 95, 75},
      {"customize", "Custom", 95, 75},
      {"introductions", "Toasts / Introductions", 55, 0},
      {"slow / parent dance", "Slow Dance", 50, 20},
      {"High Energy", "Dance — Party", 95, 75},
      {"dance - groove", "Dance — Groove", 75, 50},
      {"DANCE — GROOVE", "Dance — Groove", 75, 50},
      {"disco", "", 75, 50},
      {"", "", 75, 50},
      {"Blackout", "", 75, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeScene(c.in), c.scene) << c.in;
    // The raw input goes in, not the normalised name, so the defaults lookup has to handle
    // aliases, case and padding too.
    SceneControls d = DefaultSceneControls(c.in);
    EXPECT_EQ(d.Brightness, c.brightness) << c.in;
    EXPECT_EQ(d.Speed, c.speed) << c.in;
  }
}

TEST(SceneEngine, HeaderAndOverrides) {
  SceneState s = build("Dance — Party", 0, 50, 1.0);
  EXPECT_TRUE(dark(s)) << "brightness 0 is dark";
  EXPECT_EQ(s.ActiveScene, "Dance — Party");
  EXPECT_EQ(s.WashColorHex, "#FFF2D9");
  EXPECT_EQ(s.Custom, CustomModeSettings{});

  // Whiteout overrides the brightness of 0, hence a MasterScale of 1. The six-channel pars keep
  // amber and UV at 0 even here, and the derby motors stop while the head is centred at 128.
  SceneState white = build("Dance — Party", 0, 50, 1.0, false, true);
  EXPECT_EQ(white.MasterScale, 1);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(white.ParRGBAWUV[i], (RGBAWUV{255, 255, 255, 0, 255, 0}));
    EXPECT_EQ(white.ParRGB[i], (RGB3{255, 255, 255}));
    EXPECT_EQ(white.ParRGBW[i], (Bytes4{255, 255, 255, 255}));
  }
  EXPECT_EQ(white.Derby1W, 255);
  EXPECT_EQ(white.Derby2B, 255);
  EXPECT_EQ(white.Derby1Motor, 0);
  EXPECT_EQ(white.MovePan, 128);
  EXPECT_EQ(white.MoveTilt, 128);
  EXPECT_EQ(white.MoveDimmer, 255);
  EXPECT_TRUE(white.StrobeSolid);
  EXPECT_EQ(white.StrobeDim, 255);
  EXPECT_EQ(white.StrobeRate, 0);
  EXPECT_EQ(white.LaserColor, 0);

  EXPECT_TRUE(dark(build("Dance — Party", 100, 50, 1.0, false, true, true))) << "blackout wins over whiteout";
}

TEST(SceneEngine, StillScenes) {
  SceneState dinner = build("Dinner / Warm", 40, 0, 3.0);
  SceneState unknown = build("Cake Cutting", 40, 0, 3.0);
  for (size_t i = 0; i < 4; ++i) {
    // At 0.34, red on the RGB pars is 255 × 0.34 = 86.7, so 87. The full six-channel mix 29, 34,
    // 39, 99, 178, 0 scales to 10, 12, 13, 34, 61, 0.
    EXPECT_EQ(dinner.ParRGBAWUV[i], (RGBAWUV{10, 12, 13, 34, 61, 0})) << "wash at 0.34";
    EXPECT_EQ(dinner.ParRGB[i], (RGB3{87, 82, 74}));
    EXPECT_EQ(unknown.ParRGB[i], dinner.ParRGB[i]) << "unknown scenes look like dinner";
  }
  EXPECT_EQ(dinner.Derby1Motor, 0);
  EXPECT_EQ(dinner.MoveDimmer, 0);

  SceneState slow = build("Slow Dance", 50, 20, 3.0);
  EXPECT_EQ(slow.ParRGB[2], (RGB3{87, 82, 74}));
  EXPECT_EQ(slow.Derby1W, 110);
  EXPECT_EQ(slow.Derby2W, 110);
  EXPECT_EQ(slow.Derby1R, 0);
  EXPECT_EQ(slow.Derby1Motor, 19);
  // The second derby motor sits about 128 above the first, here 19 + 128 = 147.
  EXPECT_EQ(slow.Derby2Motor, 147);
  EXPECT_EQ(slow.LaserColor, 0);

  SceneState toasts = build("Toasts / Introductions", 100, 50, 3.0);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(toasts.ParRGBAWUV[i], (RGBAWUV{255, 255, 255, 0, 255, 0}));
    EXPECT_EQ(toasts.ParRGBW[i], (Bytes4{255, 255, 255, 255}));
  }
  // Clearing the three par arrays lets dark judge the remaining fixtures alone.
  toasts.ParRGBAWUV = {};
  toasts.ParRGB = {};
  toasts.ParRGBW = {};
  EXPECT_TRUE(dark(toasts)) << "toasts light the pars only";
}

TEST(SceneEngine, UVGlow) {
  SceneState s = build("UV Glow", 100, 100, 0);
  EXPECT_EQ(s.ParRGBAWUV[0], (RGBAWUV{130, 0, 220, 0, 0, 255}));
  EXPECT_EQ(s.ParRGB[3], (RGB3{155, 0, 255}));
  EXPECT_EQ(s.ParRGBW[1], (Bytes4{155, 0, 255, 0}));
  EXPECT_EQ(s.Derby1R, 255);
  EXPECT_EQ(s.Derby1B, 255);
  EXPECT_EQ(s.Derby1G, 0);
  EXPECT_EQ(s.Derby1Motor, 112);
  EXPECT_EQ(s.Derby2Motor, 240);
  EXPECT_EQ(s.MovePan, 128);
  EXPECT_EQ(s.MoveTilt, 194);
  EXPECT_EQ(s.MoveColor, 212);
  EXPECT_EQ(s.MoveDimmer, 255);
  EXPECT_EQ(s.StrobeDim, 205);
  EXPECT_EQ(s.StrobeRate, 180);
  EXPECT_EQ(s.LaserColor, 215);
  EXPECT_EQ(s.LaserMotor, 78);

  EXPECT_EQ(build("UV Glow", 1, 0, 0).StrobeRate, 22);
  // At x = 6π the term is sin(1.5π) = -1 and the laser motor value rises by 128, from 78 to 206.
  // At x = 0 the sine is 0, which falls on the 78 side.
  SceneState reverse = build("UV Glow", 100, 100, 6 * std::numbers::pi);  // sin(0.25x) = -1
  EXPECT_EQ(reverse.LaserMotor, 206);
  SceneState safe = build("UV Glow", 100, 100, 0, true);
  EXPECT_EQ(safe.LaserColor, 0);
  EXPECT_EQ(safe.LaserMotor, 0);
}

TEST(SceneEngine, DanceParty) {
  SceneState s = build("Dance — Party", 100, 50, 0);
  // The strongest channel is 255 × 0.82 = 209. The 4% left by a saturation of 0.96 gives the
  // others 255 × 0.04 × 0.82 = 8.
  EXPECT_EQ(s.ParRGB[0], (RGB3{209, 8, 8}));    // hue 0 at 0.96, scale 0.82
  // Red is (120 - 82) / 60 = 0.633 of the way up from that floor: (0.04 + 0.96 × 0.633) × 209.1 =
  // 135.
  EXPECT_EQ(s.ParRGB[1], (RGB3{135, 209, 8}));  // hue 82
  EXPECT_EQ(s.Derby1R, 128);                    // hue 90
  EXPECT_EQ(s.Derby1G, 255);
  EXPECT_EQ(s.Derby1B, 0);
  EXPECT_EQ(s.Derby1W, 95);
  EXPECT_EQ(s.Derby1Motor, 89);
  EXPECT_EQ(s.Derby2Motor, 218);
  EXPECT_EQ(s.MovePan, 128);
  EXPECT_EQ(s.MoveTilt, 128);
  EXPECT_EQ(s.MoveColor, 20);
  EXPECT_EQ(s.MoveGobo, 0);
  EXPECT_EQ(s.MoveDimmer, 255);
  EXPECT_EQ(s.StrobeDim, 195);
  EXPECT_EQ(s.StrobeRate, 145);
  EXPECT_EQ(s.LaserColor, 240);
  EXPECT_EQ(s.LaserMotor, 79);
  EXPECT_EQ(build("Dance — Party", 100, 50, 0, true).LaserColor, 0);
}

TEST(SceneEngine, DanceGroove) {
  SceneState s = build("Dance — Groove", 100, 50, 0);
  EXPECT_EQ(s.ParRGB[0], (RGB3{235, 52, 52}));  // hue 0 at 0.78, scale 0.92
  EXPECT_EQ(s.Derby1W, 45);
  EXPECT_EQ(s.Derby1Motor, 54);
  EXPECT_EQ(s.Derby2Motor, 182);
  EXPECT_EQ(s.MovePan, 128);
  EXPECT_EQ(s.MoveTilt, 162);
  EXPECT_EQ(s.MoveColor, 25);
  EXPECT_EQ(s.MoveDimmer, 195);
  EXPECT_EQ(s.StrobeRate, 0);
  EXPECT_EQ(s.StrobeDim, 0);
  EXPECT_EQ(s.LaserColor, 0);
}

TEST(SceneEngine, CustomThemes) {
  SceneState color = build("Custom", 100, 50, 0, false, false, false, {"color", 3, "off", "gobo_3"});
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(color.ParRGB[i], (RGB3{255, 242, 217}));
  EXPECT_EQ(color.ParRGBAWUV[0], (RGBAWUV{29, 34, 39, 99, 178, 0}));
  // The RGBW derbies move the shared part of the colour to white: red, green and blue each lose
  // 156 (255 to 99, 242 to 86, 217 to 61) and white carries 191.
  EXPECT_EQ(color.Derby1R, 99);
  EXPECT_EQ(color.Derby1G, 86);
  EXPECT_EQ(color.Derby1B, 61);
  EXPECT_EQ(color.Derby2W, 191);
  EXPECT_EQ(color.Derby1Motor, 89);
  EXPECT_EQ(color.Derby2Motor, 218);
  EXPECT_EQ(color.StrobeRate, 0);
  EXPECT_TRUE(color.StrobeUseCells);
  EXPECT_EQ(color.StrobeDim, 0);
  EXPECT_EQ(color.MoveColor, 20);
  EXPECT_EQ(color.MoveGobo, 24);
  EXPECT_EQ(color.MoveDimmer, 255);
  EXPECT_EQ(color.LaserColor, 240);
  EXPECT_EQ(color.LaserMotor, 79);

  // Pulse: odd pars are a quarter turn ahead. At x = 0 even pars sit at 0.22 + 0.78 * 0.5^1.6.
  SceneState pulse = build("Custom", 100, 50, 0, false, false, false, {"pulse", 1, "all_flash", "auto"});
  // 0.5^1.6 is about 0.33, so the level is about 0.477 and red lands near 121.7 before clampByte
  // turns it into a byte.
  EXPECT_EQ(pulse.ParRGB[0][0], clampByte(255 * (0.22 + 0.78 * std::pow(0.5, 1.6))));
  EXPECT_EQ(pulse.ParRGB[1], (RGB3{255, 242, 217}));
  EXPECT_EQ(pulse.StrobeCells, (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pulse.StrobeDim, 255);
  EXPECT_EQ(pulse.MoveGobo, 160);

  // The capitals check that theme names match regardless of case. The accent strobe lights one
  // cell, the first at x = 0, instead of all four.
  SceneState rainbow = build("Custom", 100, 50, 0, false, false, false, {"RAINBOW", 1, "subtle_accent", "auto"});
  EXPECT_EQ(rainbow.ParRGB[1], (RGB3{135, 209, 8})) << "rainbow pars are the party pars";
  EXPECT_EQ(rainbow.StrobeCells, (std::array<uint8_t, 4>{175, 0, 0, 0}));
  EXPECT_EQ(rainbow.StrobeDim, 175);
}

TEST(SceneEngine, SoundBlendsAmbientAndBeat) {
  SoundFrameState quiet;
  quiet.Active = true;
  quiet.QuietBlend = 1;
  quiet.DerbyDir = 1;
  quiet.Spot1Pan = 52;
  quiet.Spot1Tilt = 82;
  quiet.Spot1ColorIdx = 2;
  SceneState q = build("Sound", 100, 50, 0, false, false, false, {"rainbow", 1, "subtle_accent", "auto"}, quiet);
  // With a quiet blend of 1 the rainbow theme must not show at all. The level works out as 0.57 of
  // the wash: 255 × 0.57 = 145 and 242 × 0.57 = 138.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(q.ParRGB[i], (RGB3{145, 138, 124})) << "ambient look only, par " << i;
  EXPECT_EQ(q.LaserColor, 0);
  EXPECT_EQ(q.Derby1Motor, 22);
  EXPECT_EQ(q.Derby2Motor, 150);
  EXPECT_EQ(q.MoveDimmer, 115);
  EXPECT_EQ(q.MovePan, 52);
  EXPECT_EQ(q.MoveTilt, 82);
  EXPECT_EQ(q.MoveColor, 89);
  EXPECT_EQ(q.StrobeDim, 0);

  SoundFrameState loud;
  loud.Active = true;
  loud.BeatPulse = 1;
  loud.BeatCount = 5;
  loud.StrobeGate = true;
  loud.DerbyDir = -1;
  SceneState l = build("Sound", 100, 50, 0, false, false, false, {"color", 1, "subtle_accent", "auto"}, loud);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(l.ParRGB[i], (RGB3{255, 242, 217})) << "beat look only, par " << i;
  EXPECT_EQ(l.LaserColor, 240);
  EXPECT_EQ(l.LaserMotor, 206);  // derbies reversed: 168 + 37.5
  EXPECT_EQ(l.Derby1Motor, 207);
  EXPECT_EQ(l.Derby2Motor, 77);
  EXPECT_EQ(l.StrobeCells, (std::array<uint8_t, 4>{0, 180, 0, 0}));
  EXPECT_EQ(l.StrobeDim, 180);
  EXPECT_EQ(l.MoveDimmer, 255);

  // NaN compares false with both < and >, so an ordinary clamp can let it through. Counted as 0,
  // it leaves the pars at 0.72 of the wash (255 × 0.72 = 184) against the full 255 at pulse 1.
  SoundFrameState bogus = loud;
  bogus.QuietBlend = std::nan("");
  bogus.BeatPulse = std::nan("");
  SceneState b = build("Sound", 100, 50, 0, false, false, false, {"color", 1, "subtle_accent", "auto"}, bogus);
  EXPECT_EQ(b.ParRGB[0], (RGB3{184, 174, 156})) << "non-finite blend and pulse count as 0";
}

}  // namespace
}  // namespace vc::dmx
