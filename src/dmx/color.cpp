/*
 * Turns hex, RGB and HSV colours into levels for different emitter sets and folds six emitters
 * back into a screen colour. The emitter conversions work on values from 0 to 1, shift part of the
 * colour to white, amber or UV, and pass the results through clampByte, which absorbs overshoot.
 * Nothing is kept between calls, so the functions need no lock and no particular order.
 */
#include "dmx/color.h"

#include <algorithm>
#include <cmath>

#include "common/hex_color.h"
#include "common/json_writer.h"
#include "common/strings.h"

namespace vc::dmx {

namespace {

// Saturation and white factor shared by the six-emitter and RGBW conversions: strongly saturated
// colours get no white so they stay pure.
struct WhiteSplit {
  double lo;
  double whiteFactor;
};

WhiteSplit whiteSplit(double r, double g, double b) {
  double lo = std::min({r, g, b});
  double hi = std::max({r, g, b});
  double sat = hi > 0.001 ? (hi - lo) / hi : 0;
  double wf = 1;
  // Full white up to saturation 0.55, then a straight fall to none at 0.85: at 0.7 the factor is 1
  // - 0.15 / 0.3 = 0.5.
  if (sat > 0.55) wf = std::max(0.0, 1 - (sat - 0.55) / 0.3);
  return {lo, wf};
}

}  // namespace

uint8_t clampByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::lround(v));
}

std::string NormalizeHexColor(std::string_view text) {
  const auto c = parseHexColor(trimSpace(text), HashSign::Optional);
  return c ? formatHexColor(*c) : std::string(kDefaultColorHex);
}

RGB3 ParseHexRGB(std::string_view text) {
  const auto c = parseHexColor(trimSpace(text), HashSign::Optional);
  // The same colour as kDefaultColorHex (FF, F2, D9), so the two must change together.
  if (!c) return {255, 242, 217};
  return {c->r, c->g, c->b};
}

RGBAWUV HexToRGBAWUV(std::string_view text) {
  RGB3 c = ParseHexRGB(text);
  return RGBToRGBAWUV(c[0], c[1], c[2]);
}

RGBAWUV RGBToRGBAWUV(uint8_t R, uint8_t G, uint8_t B) {
  double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  auto [lo, wf] = whiteSplit(r, g, b);
  double gp = 0.82 * lo * wf;
  double rp = std::max(0.0, r - gp);
  double gpr = std::max(0.0, g - gp);
  double bp = std::max(0.0, b - gp);
  double white = wf * 0.9 * lo;

  double amber = 0;
  // Amber takes over part of the red and green left after the white share, unless green clearly
  // leads. With r = 1, g = 0.58, b = 0 amber is 0.92, red drops to about 0.37 and green to about
  // 0.19.
  if (rp > 0.01 && gpr > 0.01 && rp >= 0.85 * gpr) {
    amber = 0.92 * std::min(rp, gpr / 0.58);
    rp = std::max(0.0, rp - 0.68 * amber);
    gpr = std::max(0.0, gpr - 0.42 * amber);
  }
  // Warm near-whites read better with amber and a strong white.
  if (lo > 0.65 && r - b > 0.04) {
    amber = std::max(amber, std::min(0.85, 2.6 * (r - b)));
    white = std::min(1.0, 0.82 * lo);
  }
  double uv = 0;
  // UV joins in when red and blue both stand clear of green: magenta (1, 0, 1) has m - g = 1 and
  // reaches the cap of 0.75.
  if (b > 0.35 && r > 0.25 && g < 0.85 * b && g < 0.92 * r) {
    double m = std::min(r, b);
    if (m - g > 0.05) uv = std::min(0.75, 1.15 * (m - g));
  }
  return {clampByte(255 * rp),    clampByte(255 * gpr),   clampByte(255 * bp),
          clampByte(255 * amber), clampByte(255 * white), clampByte(255 * uv)};
}

RGBAWUV ScaleRGBAWUV(const RGBAWUV& c, double s) {
  // The negated test also catches NaN, which gives darkness.
  if (!(s > 0)) return {};
  if (s >= 1) return c;
  return {clampByte(c.R * s), clampByte(c.G * s), clampByte(c.B * s),
          clampByte(c.A * s), clampByte(c.W * s), clampByte(c.UV * s)};
}

PreviewColor RGBAWUVToPreviewHex(const RGBAWUV& c) {
  double r = c.R / 255.0, g = c.G / 255.0, b = c.B / 255.0;
  double a = c.A / 255.0, w = c.W / 255.0, uv = c.UV / 255.0;
  double red = r + w + 0.58 * a + 0.48235 * uv;
  double green = g + w + 0.42 * a + 0.17255 * uv;
  double blue = b + w + 0.12 * a + uv;
  double mx = std::max({red, green, blue});
  if (mx <= 0.001) return {"#000000", 0};
  int largest = std::max({c.R, c.G, c.B, c.A, c.W, c.UV});
  // Dividing by the strongest sum keeps the hue and leaves brightness to the intensity: amber 255
  // alone sums to 0.58, 0.42 and 0.12, which gives #FFB935 at intensity 1.
  return {formatHexColor({clampByte(255 * red / mx), clampByte(255 * green / mx), clampByte(255 * blue / mx)}),
          std::min(1.0, largest / 255.0)};
}

RGB3 HSVToRGB(double hue, double saturation, double value) {
  double h = std::isfinite(hue) ? std::fmod(hue, 360.0) : 0.0;
  if (h < 0) h += 360;
  if (h >= 360) h = 0;
  double c = saturation * value;
  double hp = h / 60;
  // x is the channel between the strongest and the weakest. At hue 30 hp is 0.5 and x is half of
  // c, so full saturation and value give (255, 128, 0).
  double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  double m = value - c;
  return {clampByte(255 * (m + r)), clampByte(255 * (m + g)), clampByte(255 * (m + b))};
}

Bytes4 rgbToRGBW(uint8_t R, uint8_t G, uint8_t B, double s) {
  double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  auto [lo, wf] = whiteSplit(r, g, b);
  double gp = 0.72 * lo * wf;
  return {clampByte(std::max(0.0, r - gp) * 255 * s), clampByte(std::max(0.0, g - gp) * 255 * s),
          clampByte(std::max(0.0, b - gp) * 255 * s), clampByte(wf * 0.88 * lo * 255 * s)};
}

Bytes4 rgbToRGBA(uint8_t R, uint8_t G, uint8_t B) {
  double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  double amber = 0;
  if (r > 0.02 && g > 0.02 && r >= 0.8 * g) {
    // Red stays whole here and only green gives way: (255, 102, 0) has amber 0.4 / 0.58 = 0.69 and
    // green 0.4 - 0.207, so the bytes are 255, 49, 0, 176.
    amber = std::min({r, g / 0.58, 1.0});
    g = std::max(0.0, g - 0.3 * amber);
  }
  if (std::min({r, g, b}) > 0.45 && r >= b) {
    amber = std::max(amber, 0.9);
    b = 0.42 * b;
  }
  return {clampByte(255 * r), clampByte(255 * g), clampByte(255 * b), clampByte(255 * amber)};
}

Bytes4 scaleRGBA4(double s, const Bytes4& c) {
  if (!(s > 0)) return {};
  if (s >= 1) return c;
  return {clampByte(c[0] * s), clampByte(c[1] * s), clampByte(c[2] * s), clampByte(c[3] * s)};
}

Bytes4 blendRGBA4(double t, const Bytes4& a, const Bytes4& b) {
  // A NaN t returns a. In between, each byte is mixed on its own: t = 0.25 from 0 to 200 gives 50.
  if (!(t > 0)) return a;
  if (t >= 1) return b;
  Bytes4 out{};
  for (size_t i = 0; i < 4; ++i) out[i] = clampByte(a[i] * (1 - t) + b[i] * t);
  return out;
}

void writeJson(JsonWriter& w, const RGBAWUV& c) {
  w.beginObject();
  w.field("r", c.R).field("g", c.G).field("b", c.B).field("a", c.A).field("w", c.W).field("uv", c.UV);
  w.endObject();
}

}  // namespace vc::dmx
