#pragma once
// The floral wedding background: the blank template (pink and blue flowers around an empty cream
// centre) stretched to 1920×1080 and recoloured towards the couple's two wedding colours, pink
// flowers to the primary and blue flowers to the secondary, served as PNG. Greenery, yellow flower
// hearts, near-white and grey pixels and the names' centre box are left alone.
//
// Threads: RenderPNG may be called from any request thread at once. The cache's lock covers only the
// look-up, the one-time template load and the store; copying, recolouring and encoding run without
// it, so two renders of different pairs may overlap (the last to finish is cached).
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/ranked_mutex.h"

namespace vc::boothtv {

inline constexpr int kFloralWidth = 1920;
inline constexpr int kFloralHeight = 1080;
inline constexpr std::string_view kFloralDefaultPrimary = "#F5C2D1";
inline constexpr std::string_view kFloralDefaultSecondary = "#9AC2EA";

// An 8-bit RGBA picture, rows top to bottom.
struct RGBAImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width × height × 4
  uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct RGB8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const RGB8&) const = default;
};

struct HSL {
  double h = 0;  // degrees 0..360
  double s = 0;  // 0..1
  double l = 0;  // 0..1
};

// The trimmed, upper-cased text when it is "#" and exactly six hexadecimal digits, else fallback.
std::string normalizeHexColor(std::string_view text, std::string_view fallback);
// Six hexadecimal digits after an optional "#"; anything else gives 245, 194, 209.
RGB8 parseHexRGB(std::string_view text);
HSL rgbToHSL(uint8_t r, uint8_t g, uint8_t b);
RGB8 hslToRGB(double h, double s, double l);
// 1 inside the hue range [start, end] (wrapping through 0 when start > end), fading to 0 over
// `feather` degrees outside it.
double hueRangeMask(double h, double start, double end, double feather);
// The names' box that recolouring never touches, inclusive pixel bounds.
struct ProtectedBox {
  int left, right, top, bottom;
};
ProtectedBox protectedCentreBox(int width, int height);
// Recolours in place: pink flowers towards primary, blue flowers towards secondary.
void applyFloralHSLRecolor(RGBAImage& image, std::string_view primary, std::string_view secondary);
// Corner-aligned bilinear stretch to width × height; the result is opaque.
RGBAImage scaleRGBABilinear(const RGBAImage& source, int width, int height);
// Decodes a PNG of any bit depth and colour type into 8-bit RGBA.
Result<RGBAImage> decodePNG(std::span<const unsigned char> png);
// Encodes an opaque picture as an 8-bit RGB PNG at the fastest compression level, bands of rows
// compressed in parallel.
Result<std::string> encodePNGFast(const RGBAImage& image);

class FloralBackground {
 public:
  // The template's PNG bytes; they must outlive this object (the embedded file does).
  explicit FloralBackground(std::span<const unsigned char> templatePNG);
  FloralBackground(const FloralBackground&) = delete;
  FloralBackground& operator=(const FloralBackground&) = delete;

  // Any thread. The recoloured background as PNG bytes; the last result is cached. Colours that
  // are not "#" and six hexadecimal digits fall back to the defaults.
  Result<std::string> RenderPNG(std::string_view primary, std::string_view secondary, bool original);
  // Any thread. How many renders missed the cache and drew a new picture.
  uint64_t renderCount() const { return renders_.load(); }

 private:
  Result<const RGBAImage*> ensureBaseLocked();

  std::span<const unsigned char> template_;
  RankedMutex mu_{LockRank::Leaf, "boothtv.floral"};
  bool haveBase_ = false;  // guarded by mu_; once true, baseImg_ never changes again
  RGBAImage baseImg_;
  std::string lastKey_;
  std::string lastPNG_;
  std::atomic<uint64_t> renders_{0};
};

}  // namespace vc::boothtv
