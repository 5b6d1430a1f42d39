/*
 * Checks the recolouring of a floral card, from single colours up to finished PNGs. The colour
 * tests fix the HSL conversion, the hue masks and the reading of colour keys; the next two apply
 * the recolouring and the scaling to small images whose results can be worked out by hand. The
 * render tests then decode the card, stretch it to 1920 by 1080 with that same scaler and use the
 * result as the reference for what FloralBackground returns. The render count is what tells a
 * cached answer from a new one.
 */
#include "boothtv/floral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vc::boothtv {
namespace {

// A file that can't be opened gives an empty vector and no error, so the fixture checks the size
// before its tests go on.
std::vector<unsigned char> readTemplate() {
  std::ifstream in(VC_FLORAL_TEMPLATE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only a view: the string must outlive the span, which is why the callers keep their PNG or text
// in a named variable.
std::span<const unsigned char> bytesOf(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Fills an opaque image with one colour. The width is widened before multiplying, so that the byte
// count is not worked out in int.
RGBAImage solid(int w, int h, RGB8 c) {
  RGBAImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  return img;
}

// Leaves out alpha, which therefore needs a check of its own wherever it matters.
RGB8 pixel(const RGBAImage& img, int x, int y) {
  const uint8_t* p = img.at(x, y);
  return {p[0], p[1], p[2]};
}

// Equal images, or a failure naming the size that differs or the first pixel that does (two
// million bytes printed whole say nothing).
::testing::AssertionResult sameImage(const RGBAImage& got, const RGBAImage& want) {
  // The sizes must agree before the loop, because it reads both images by the bounds of the first.
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure() << got.width << "x" << got.height << ", want " << want.width << "x"
                                         << want.height;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const uint8_t *g = got.at(x, y), *w = want.at(x, y);
      if (!std::equal(g, g + 4, w))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is RGBA " << int(g[0]) << ","
                                             << int(g[1]) << "," << int(g[2]) << "," << int(g[3]) << ", want "
                                             << int(w[0]) << "," << int(w[1]) << "," << int(w[2]) << ","
                                             << int(w[3]);
    }
  return ::testing::AssertionSuccess();
}

TEST(FloralColour, HSLConversionsBothWays) {
  // Greys have no hue or saturation, and both are given as 0. For 191,64,64 the lightness is (191
  // + 64) / 510 = 0.5 and the saturation 127 / 255 = 0.498.
  struct Case {
    RGB8 rgb;
    double h, s, l;
  } cases[] = {
      {{255, 0, 0}, 0, 1, 0.5},          {{0, 255, 0}, 120, 1, 0.5},   {{0, 0, 255}, 240, 1, 0.5},
      {{255, 255, 255}, 0, 0, 1},        {{0, 0, 0}, 0, 0, 0},         {{128, 128, 128}, 0, 0, 128 / 255.0},
      {{255, 0, 128}, 329.88, 1, 0.5},   {{191, 64, 64}, 0, 0.4980, 0.5}, {{64, 191, 191}, 180, 0.4980, 0.5},
  };
  for (const auto& c : cases) {
    const HSL got = rgbToHSL(c.rgb.r, c.rgb.g, c.rgb.b);
    EXPECT_NEAR(got.h, c.h, 0.01) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_NEAR(got.s, c.s, 0.001);
    EXPECT_NEAR(got.l, c.l, 0.001);
    // The HSL values are compared with a margin, but the way back must hit the very same 8-bit
    // channels.
    EXPECT_EQ(hslToRGB(got.h, got.s, got.l), c.rgb);
  }
  // Hues wrap; channels clamp; rounding is half away from zero.
  EXPECT_EQ(hslToRGB(-30, 1, 0.5), hslToRGB(330, 1, 0.5));
  EXPECT_EQ(hslToRGB(720, 1, 0.5), (RGB8{255, 0, 0}));
  EXPECT_EQ(hslToRGB(0, 0, 0.5), (RGB8{128, 128, 128}));  // 127.5 rounds up
}

TEST(FloralColour, HueMasksWithAndWithoutWrap) {
  // The expected fall-off outside a range, with e as the distance from the nearer edge divided by
  // the feather: 1 at the edge, 0.5 half way, 0 at the full feather.
  auto fade = [](double e) { return 1 - e * e * (3 - 2 * e); };
  // 65 lies 7 degrees below 72, half of the feather of 14, so fade(0.5) is due; 50 lies 22 below
  // and gets 0. A start above the end, as in 335 to 22, means a range across 0: hue 0 is inside,
  // 330 is 5 degrees short of it and 30 is 8 beyond.
  struct Case {
    double h, start, end, feather, want;
  } cases[] = {
      {100, 72, 168, 14, 1},          {72, 72, 168, 14, 1},          {168, 72, 168, 14, 1},
      {65, 72, 168, 14, fade(0.5)},   {175, 72, 168, 14, fade(0.5)}, {50, 72, 168, 14, 0},
      {340, 335, 22, 16, 1},          {0, 335, 22, 16, 1},           {22, 335, 22, 16, 1},
      {330, 335, 22, 16, fade(5.0 / 16)}, {30, 335, 22, 16, fade(0.5)}, {180, 335, 22, 16, 0},
      {200, 186, 255, 16, 1},         {178, 186, 255, 16, fade(0.5)},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(hueRangeMask(c.h, c.start, c.end, c.feather), c.want, 1e-9) << c.h << " in " << c.start << ".." << c.end;
}

TEST(FloralColour, ColourKeysNormaliseOrFallBack) {
  // A key needs the # and exactly six hex digits. Blanks around it are trimmed and letters made
  // upper case; the short form #FFF is not expanded but replaced by the fallback.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"#f5c2d1", "#F5C2D1"}, {"  #12ab9F ", "#12AB9F"}, {"#FFF", "#000001"}, {"F5C2D1", "#000001"},
      {"#12345Z", "#000001"}, {"", "#000001"},           {"#1234567", "#000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeHexColor(c.in, "#000001"), c.want) << c.in;
  EXPECT_EQ(parseHexRGB("#9AC2EA"), (RGB8{0x9A, 0xC2, 0xEA}));
  // parseHexRGB is more lenient than the normaliser, as it does without the #. It also has a
  // fallback of its own: 245,194,209, which is #F5C2D1.
  EXPECT_EQ(parseHexRGB("102030"), (RGB8{0x10, 0x20, 0x30}));
  EXPECT_EQ(parseHexRGB("#zz0000"), (RGB8{245, 194, 209}));
  EXPECT_EQ(parseHexRGB("#123"), (RGB8{245, 194, 209}));
}

TEST(FloralRecolour, PixelsByKindAndPlace) {
  const int w = 100, h = 100;
  // Both edges belong to the box: at this size columns 18 to 82 and rows 22 to 77 are protected,
  // so column 17 is the first one free to change.
  const ProtectedBox box = protectedCentreBox(w, h);
  EXPECT_EQ(box.left, 18);
  EXPECT_EQ(box.right, 82);
  EXPECT_EQ(box.top, 22);
  EXPECT_EQ(box.bottom, 77);

  const RGB8 blue = hslToRGB(200, 0.3, 0.5);
  // Each colour fills a whole image and is looked at inside and outside the box. The grey has a
  // chroma of 130 - 120 = 10; the green and yellow entries are strongly coloured and still have to
  // stay as they are.
  struct Case {
    const char* what;
    RGB8 colour;
    bool changes;
  } cases[] = {
      {"pure pink (hue 0)", {255, 0, 0}, true},
      {"blue, saturation 0.3", blue, true},
      {"grey, chroma below 14", {120, 128, 130}, false},
      {"near white", {250, 244, 246}, false},
      {"leaf green", hslToRGB(120, 0.45, 0.4), false},
      {"yellow heart", hslToRGB(55, 0.85, 0.6), false},
      {"hue between the ranges", hslToRGB(100, 0.6, 0.5), false},
  };
  for (const auto& c : cases) {
    // The recolouring works in place, so every case needs a fresh image.
    RGBAImage img = solid(w, h, c.colour);
    applyFloralHSLRecolor(img, "#3355FF", "#FF8800");
    EXPECT_EQ(pixel(img, 50, 50), c.colour) << c.what << ": the names' box never changes";
    EXPECT_EQ(pixel(img, box.left, box.top), c.colour) << c.what << ": the box's edge is inside it";
    EXPECT_EQ(pixel(img, box.right, box.bottom), c.colour) << c.what;
    EXPECT_EQ(img.at(5, 5)[3], 255) << "alpha is left alone";
    EXPECT_EQ(pixel(img, 5, 5) != c.colour, c.changes) << c.what;
    EXPECT_EQ(pixel(img, box.left - 1, 50) != c.colour, c.changes) << c.what << ": just left of the box";
  }

  // Pink goes towards the primary's hue, blue (full saturation ramp) towards the secondary's.
  RGBAImage pink = solid(w, h, {255, 0, 0});
  applyFloralHSLRecolor(pink, "#3355FF", "#FF8800");
  // The primary #3355FF has hue 230, so a red pixel at hue 0 has to travel nearly the whole way.
  // The margin of 2 degrees allows for rounding to 8-bit channels.
  EXPECT_NEAR(rgbToHSL(pink.at(5, 5)[0], pink.at(5, 5)[1], pink.at(5, 5)[2]).h, rgbToHSL(0x33, 0x55, 0xFF).h, 2.0);
  RGBAImage sky = solid(w, h, blue);
  applyFloralHSLRecolor(sky, "#3355FF", "#FF8800");
  // Worked out by hand: the hue of #FF8800 is 32, the saturation 0.135 + 0.58 = 0.715, below the
  // cap of 0.88, and the lightness 0.5 - 0.25 * 0.42 = 0.395, inside the clamp.
  const RGB8 target = hslToRGB(rgbToHSL(0xFF, 0x88, 0).h, std::min(0.88, 0.45 * 0.3 + 0.58 * 1.0),
                               std::clamp(0.5 + (rgbToHSL(0xFF, 0x88, 0).l - 0.75) * 0.42, 0.16, 0.92));
  EXPECT_EQ(pixel(sky, 5, 5), target) << "weight 1: the target colour itself";
}

TEST(FloralScale, CornerAlignedBilinear) {
  // The source has a single row, so the scaler must cope with having no second row to blend with,
  // and the three output rows come out alike. Its alpha values 7 and 9 are not carried over: the
  // output is opaque.
  RGBAImage src{2, 1, {0, 0, 0, 7, 255, 255, 255, 9}};
  RGBAImage out = scaleRGBABilinear(src, 5, 3);
  ASSERT_EQ(out.pixels.size(), 5u * 3 * 4);
  // The outer pixels fall exactly on the source's two pixels, and the ones between lie at quarters
  // of the way: 63.75 becomes 64, and 127.5 becomes 128.
  const uint8_t want[] = {0, 64, 128, 191, 255};  // (255 × x/4) + 0.5, truncated
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(out.at(x, y)[0], want[x]) << x << "," << y;
      EXPECT_EQ(out.at(x, y)[3], 255);
    }
}

class FloralRender : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes = readTemplate();
    // A fatal failure in SetUp keeps the test body from running, so a missing card is reported
    // here and not as a string of decoding errors.
    ASSERT_GT(bytes.size(), 1000u) << "the generated card " << VC_FLORAL_TEMPLATE;
  }
  std::vector<unsigned char> bytes;
};

TEST_F(FloralRender, OriginalIsTheStretchedCardAndRecolouringSparesTheCentre) {
  auto card = decodePNG(bytes);
  ASSERT_TRUE(card) << card.error().message();
  EXPECT_EQ(card->width, 1248);
  EXPECT_EQ(card->height, 832);
  // The card is 3:2 and the screen 16:9, so the two directions are stretched by different factors,
  // about 1.54 across and 1.30 down.
  const RGBAImage stretched = scaleRGBABilinear(*card, 1920, 1080);

  FloralBackground floral(bytes);
  // With the last argument true the two colours have no effect, so arbitrary ones are passed.
  auto orig = floral.RenderPNG("#123456", "#654321", true);
  ASSERT_TRUE(orig) << orig.error().message();
  auto origImg = decodePNG(bytesOf(*orig));
  ASSERT_TRUE(origImg);
  ASSERT_EQ(origImg->width, 1920);
  ASSERT_EQ(origImg->height, 1080);
  // PNG loses nothing, so the image can be compared byte for byte even after being encoded and
  // decoded again.
  EXPECT_TRUE(sameImage(*origImg, stretched)) << "the original colours come back unchanged";

  auto teal = floral.RenderPNG("#1E8C7E", "#7A2E9C", false);
  ASSERT_TRUE(teal);
  auto tealImg = decodePNG(bytesOf(*teal));
  ASSERT_TRUE(tealImg);
  const ProtectedBox box = protectedCentreBox(1920, 1080);
  size_t changed = 0, outside = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      const bool inBox = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
      const bool same = std::equal(tealImg->at(x, y), tealImg->at(x, y) + 4, stretched.at(x, y));
      if (inBox) {
        // A fatal check, so that the loop ends at the first bad pixel and doesn't report each of
        // them.
        ASSERT_TRUE(same) << "centre pixel " << x << "," << y << " changed";
      } else {
        ++outside;
        if (!same) ++changed;
      }
    }
  // Asks for just over 5 % of the pixels outside the box, since whites, greys, greens and yellows
  // are meant to stay.
  EXPECT_GT(changed, outside / 20) << "the flowers take the new colours";
}

TEST_F(FloralRender, DefaultPairStaysCloseAndInvalidColoursShareItsCacheEntry) {
  FloralBackground floral(bytes);
  auto def = floral.RenderPNG("#F5C2D1", "#9AC2EA", false);
  ASSERT_TRUE(def);
  EXPECT_EQ(floral.renderCount(), 1u);
  // Lower case, empty, too short, without #, a wrong digit and too long: every one of these ends
  // up as the default for its own position, so the pairs share one cache key.
  for (auto [p, s] : {std::pair{"#f5c2d1", "#9ac2ea"}, {"", ""}, {"#FFF", "9AC2EA"}, {"#F5C2DZ", "#9AC2EA00"}}) {
    auto again = floral.RenderPNG(p, s, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *def) << p << " " << s;
  }
  EXPECT_EQ(floral.renderCount(), 1u) << "all of them were cache hits";

  auto defImg = decodePNG(bytesOf(*def));
  auto card = decodePNG(bytes);
  ASSERT_TRUE(defImg && card);
  const RGBAImage stretched = scaleRGBABilinear(*card, 1920, 1080);
  double total = 0;
  size_t changed = 0;
  for (size_t i = 0; i < stretched.pixels.size(); ++i) {
    // Both bytes are widened first, so that the difference can be negative before its absolute
    // value is taken.
    const int d = std::abs(int(defImg->pixels[i]) - int(stretched.pixels[i]));
    total += d;
    if (d) ++changed;
  }
  EXPECT_GT(changed, 0u) << "the default pair still recolours with weights";
  // The mean is taken over every byte, including the alpha bytes and the untouched centre, so
  // single petals may differ by more than 3.
  EXPECT_LT(total / stretched.pixels.size(), 3.0) << "but stays close to the card's own colours";

  // One entry: two pairs in turn re-render every time; the original flag has a key of its own.
  auto a = floral.RenderPNG("#112233", "#445566", false);
  auto b = floral.RenderPNG("#223344", "#556677", false);
  auto a2 = floral.RenderPNG("#112233", "#445566", false);
  ASSERT_TRUE(a && b && a2);
  // b had pushed a out of the cache, so this compares two separate renders: equal input must give
  // equal bytes.
  EXPECT_EQ(*a, *a2);
  EXPECT_NE(*a, *b);
  // One render for the default pair and three for a, b and a again.
  EXPECT_EQ(floral.renderCount(), 4u);
  ASSERT_TRUE(floral.RenderPNG("#112233", "#445566", true));
  ASSERT_TRUE(floral.RenderPNG("#000000", "#FFFFFF", true));
  // The first call with the flag renders and the second, with other colours, is answered from the
  // cache: 4 + 1 = 5.
  EXPECT_EQ(floral.renderCount(), 5u) << "ORIG ignores the colours";
}

TEST(FloralRenderFailures, BadTemplatesAreReportedEveryTime) {
  // An empty template is accepted by the constructor; the error comes out only when a picture is
  // asked for.
  FloralBackground none({});
  auto r = none.RenderPNG("", "", false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message().rfind("read floral blank template: ", 0), 0u) << r.error().message();

  const std::string junk = "this is not a png at all";
  FloralBackground bad(bytesOf(junk));
  // Asked twice, because a failed decode must be reported again and not leave a broken state or an
  // empty picture behind.
  for (int i = 0; i < 2; ++i) {
    auto e = bad.RenderPNG("", "", false);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message(), "decode floral blank template: not a png file");
  }
  // Keeps the first 2000 bytes of the card. The PNG signature is intact, so decoding gets further
  // than with the junk text above, and only the prefix of the message is checked.
  std::string cut(reinterpret_cast<const char*>(readTemplate().data()), 2000);
  FloralBackground truncated(bytesOf(cut));
  auto t = truncated.RenderPNG("", "", true);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message().rfind("decode floral blank template: ", 0), 0u) << t.error().message();
}

}  // namespace
}  // namespace vc::boothtv
