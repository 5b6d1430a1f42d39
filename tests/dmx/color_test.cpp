/*
 * Fixes the colour arithmetic for fixtures with more emitters than red, green and blue, by exact
 * byte values. It starts with rounding and hex parsing, on which the expected numbers of the other
 * tests rest, then covers splitting a colour over the extra emitters, scaling and blending, and
 * folding the emitters back into one preview colour. Out-of-range and NaN inputs have defined
 * results throughout, since a channel holds 0 to 255.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dmx/color.h"

namespace vc::dmx {
namespace {

// Halves go away from zero, so 2.5 gives 3 where rounding to even would give 2. -0.5 would round
// to -1 and is then clamped to 0. NaN has to be handled apart, because converting it to an integer
// is undefined.
TEST(ClampByte, RoundsHalfAwayAndClamps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    int out;
  } cases[] = {{nan, 0},   {-inf, 0},  {-3, 0},     {0, 0},       {0.49, 0},   {0.5, 1},
               {1.5, 2},   {2.5, 3},   {127.4, 127}, {254.5, 255}, {255, 255}, {1e12, 255},
               {inf, 255}, {-0.5, 0}};
  for (const Case& c : cases) EXPECT_EQ(clampByte(c.in), c.out) << "input " << c.in;
}

// Valid input is six hex digits with at most one leading '#', in either case and with spaces
// around it. Anything else, including the three-digit short form, becomes the default warm white
// #FFF2D9 and not an error.
TEST(HexColor, Normalize) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"#ff00aa", "#FF00AA"},  {"  ff00aa ", "#FF00AA"}, {"00ff00", "#00FF00"}, {"#abc", "#FFF2D9"},
               {"red", "#FFF2D9"},      {"#12345z", "#FFF2D9"},   {"", "#FFF2D9"},       {"#1234567", "#FFF2D9"},
               {"1234567", "#FFF2D9"},  {"##12345", "#FFF2D9"}};
  for (const Case& c : cases) EXPECT_EQ(NormalizeHexColor(c.in), c.out) << "input " << c.in;
  EXPECT_EQ(ParseHexRGB("#10A0ff"), (RGB3{16, 160, 255}));
  // The fallback shows here as numbers: FF, F2, D9 are 255, 242, 217.
  EXPECT_EQ(ParseHexRGB("nonsense"), (RGB3{255, 242, 217}));
}

// White light is moved from the colour channels to amber and white, so full white leaves only 17,
// 28, 46 on red, green and blue. The pure primaries stay on their own emitter, and a violet mix of
// red and blue also adds UV.
TEST(RGBToRGBAWUV, KnownColours) {
  struct Case {
    RGB3 in;
    RGBAWUV out;
  } cases[] = {
      {{255, 255, 255}, {17, 28, 46, 42, 230, 0}},
      {{255, 242, 217}, {29, 34, 39, 99, 178, 0}},  // warm near-white
      {{160, 0, 255}, {160, 0, 255, 0, 0, 184}},
      {{255, 0, 0}, {255, 0, 0, 0, 0, 0}},
      {{0, 255, 0}, {0, 255, 0, 0, 0, 0}},
      {{0, 0, 255}, {0, 0, 255, 0, 0, 0}},
      {{0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RGBAWUV got = RGBToRGBAWUV(c.in[0], c.in[1], c.in[2]);
    EXPECT_EQ(got, c.out) << "rgb " << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << " gave "
                          << int(got.R) << "," << int(got.G) << "," << int(got.B) << "," << int(got.A) << ","
                          << int(got.W) << "," << int(got.UV);
  }
  // Same colour as the second row above, now through the hex parser.
  EXPECT_EQ(HexToRGBAWUV("#FFF2D9"), (RGBAWUV{29, 34, 39, 99, 178, 0}));
}

// The factor is limited to 0 through 1, with NaN treated as 0. At 0.5 the white value 255 becomes
// 127.5 and rounds to 128, and the UV value 1 becomes 0.5 and rounds up to 1, so it does not go
// dark.
TEST(ScaleRGBAWUV, Bounds) {
  RGBAWUV c{200, 100, 50, 10, 255, 1};
  EXPECT_EQ(ScaleRGBAWUV(c, 0), RGBAWUV{});
  EXPECT_EQ(ScaleRGBAWUV(c, -1), RGBAWUV{});
  EXPECT_EQ(ScaleRGBAWUV(c, std::nan("")), RGBAWUV{});
  EXPECT_EQ(ScaleRGBAWUV(c, 1), c);
  EXPECT_EQ(ScaleRGBAWUV(c, 3), c);
  EXPECT_EQ(ScaleRGBAWUV(c, 0.5), (RGBAWUV{100, 50, 25, 5, 128, 1}));
}

TEST(PreviewHex, FoldsEmitters) {
  PreviewColor dark = RGBAWUVToPreviewHex({});
  EXPECT_EQ(dark.ColorHex, "#000000");
  EXPECT_EQ(dark.Intensity, 0);
  PreviewColor uv = RGBAWUVToPreviewHex({0, 0, 0, 0, 0, 128});
  // Times 255 these give 123, 44 and 255, which are 7B, 2C and FF. The strength of 128 does not
  // show in the colour; it is in Intensity.
  EXPECT_EQ(uv.ColorHex, "#7B2CFF");  // 0.48235, 0.17255, 1 of full scale
  EXPECT_NEAR(uv.Intensity, 128 / 255.0, 1e-12);
  PreviewColor white = RGBAWUVToPreviewHex({0, 0, 0, 0, 255, 0});
  EXPECT_EQ(white.ColorHex, "#FFFFFF");
  EXPECT_EQ(white.Intensity, 1);
  // The hex is scaled so that its strongest part is full: red at 100 still previews as FF0000.
  PreviewColor red = RGBAWUVToPreviewHex({100, 0, 0, 0, 0, 0});
  EXPECT_EQ(red.ColorHex, "#FF0000");
}

// Hue is in degrees and wraps both ways: -120 is 240 and 840 is 120. A NaN hue counts as 0. With
// saturation 0.96 the weaker channels are 255 x 0.04 = 10.2, so 10.
TEST(HSVToRGB, Sectors) {
  struct Case {
    double h, s, v;
    RGB3 out;
  } cases[] = {
      {0, 1, 1, {255, 0, 0}},     {60, 1, 1, {255, 255, 0}},  {120, 1, 1, {0, 255, 0}},
      {180, 1, 1, {0, 255, 255}}, {240, 1, 1, {0, 0, 255}},   {300, 1, 1, {255, 0, 255}},
      {360, 1, 1, {255, 0, 0}},   {-120, 1, 1, {0, 0, 255}},  {720 + 120, 1, 1, {0, 255, 0}},
      {90, 1, 1, {128, 255, 0}},  {0, 0.96, 1, {255, 10, 10}}, {30, 0, 1, {255, 255, 255}},
      {200, 1, 0, {0, 0, 0}},     {std::nan(""), 1, 1, {255, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(HSVToRGB(c.h, c.s, c.v), c.out) << "hue " << c.h << " sat " << c.s;
}

// Four-channel variants, with white or amber as the fourth byte. For 255, 242, 217 each colour
// gives up 156 and white gets 191. Amber needs red and green together, so pure red leaves it at 0.
// Blending at 0.25 keeps three quarters of the first colour: 255 falls to 191.25, sent as 191, and
// 0 rises to 63.75, sent as 64.
TEST(FourEmitter, RGBWAndRGBA) {
  // Warm white: white takes the grey part, the rest stays in the colour channels.
  EXPECT_EQ(rgbToRGBW(255, 242, 217, 1), (Bytes4{99, 86, 61, 191}));
  EXPECT_EQ(rgbToRGBW(255, 0, 0, 1), (Bytes4{255, 0, 0, 0}));
  EXPECT_EQ(rgbToRGBW(255, 255, 255, 0.5), (Bytes4{36, 36, 36, 112}));
  EXPECT_EQ(rgbToRGBW(255, 255, 255, 0), Bytes4{});
  EXPECT_EQ(rgbToRGBA(255, 0, 0), (Bytes4{255, 0, 0, 0}));
  EXPECT_EQ(rgbToRGBA(255, 255, 255), (Bytes4{255, 179, 107, 255}));
  EXPECT_EQ(rgbToRGBA(0, 0, 255), (Bytes4{0, 0, 255, 0}));
  EXPECT_EQ(scaleRGBA4(0.5, {200, 100, 3, 0}), (Bytes4{100, 50, 2, 0}));
  EXPECT_EQ(scaleRGBA4(-1, {200, 100, 3, 0}), Bytes4{});
  EXPECT_EQ(scaleRGBA4(2, {200, 100, 3, 0}), (Bytes4{200, 100, 3, 0}));
  EXPECT_EQ(blendRGBA4(0, {10, 20, 30, 40}, {50, 60, 70, 80}), (Bytes4{10, 20, 30, 40}));
  EXPECT_EQ(blendRGBA4(1, {10, 20, 30, 40}, {50, 60, 70, 80}), (Bytes4{50, 60, 70, 80}));
  EXPECT_EQ(blendRGBA4(0.25, {0, 100, 0, 255}, {100, 0, 255, 0}), (Bytes4{25, 75, 64, 191}));
}

}  // namespace
}  // namespace vc::dmx
