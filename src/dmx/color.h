#pragma once
// Colour conversions shared by the scene engine, the fixture profiles and the uplights: hex colour
// texts with the lighting's fallback (parsed by common/hex_color.h), RGB to each emitter set (RGBA,
// RGBW, six-emitter RGBAWUV), scaling, HSV and the fold of six emitters back into a display colour
// for the console preview. All functions are pure.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc {
class JsonWriter;
}

namespace vc::dmx {

// The six emitters of a wash par: red, green, blue, amber, white, ultraviolet.
struct RGBAWUV {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 0;
  uint8_t W = 0;
  uint8_t UV = 0;
  bool operator==(const RGBAWUV&) const = default;
};

using RGB3 = std::array<uint8_t, 3>;   // R, G, B
using Bytes4 = std::array<uint8_t, 4>;  // R, G, B, W or R, G, B, A

// The colour every unparsable colour text falls back to.
inline constexpr std::string_view kDefaultColorHex = "#FFF2D9";

// A number to a DMX byte: 0 at or below 0 (and for NaN), 255 at or above 255, otherwise rounded
// half away from zero. Every computed channel value passes through it.
uint8_t clampByte(double v);

// Trimmed; six hex digits without "#" get one; anything but "#" + six hex digits is "#FFF2D9";
// upper-cased.
std::string NormalizeHexColor(std::string_view text);
// (R, G, B) of the normalised text.
RGB3 ParseHexRGB(std::string_view text);
RGBAWUV HexToRGBAWUV(std::string_view text);
RGBAWUV RGBToRGBAWUV(uint8_t r, uint8_t g, uint8_t b);
// All zero when s <= 0, unchanged when s >= 1, otherwise each byte scaled.
RGBAWUV ScaleRGBAWUV(const RGBAWUV& c, double s);

struct PreviewColor {
  std::string ColorHex;  // "#RRGGBB"
  double Intensity = 0;  // 0..1
};
// The display colour of six emitters and their intensity (largest emitter / 255).
PreviewColor RGBAWUVToPreviewHex(const RGBAWUV& c);

// Hue in degrees (wrapped), saturation and value 0..1.
RGB3 HSVToRGB(double hue, double saturation, double value);
// R, G, B, W at scale s.
Bytes4 rgbToRGBW(uint8_t r, uint8_t g, uint8_t b, double s);
// R, G, B, A.
Bytes4 rgbToRGBA(uint8_t r, uint8_t g, uint8_t b);
Bytes4 scaleRGBA4(double s, const Bytes4& c);
Bytes4 blendRGBA4(double t, const Bytes4& a, const Bytes4& b);

// {"r":..,"g":..,"b":..,"a":..,"w":..,"uv":..}
void writeJson(JsonWriter& w, const RGBAWUV& c);

}  // namespace vc::dmx
