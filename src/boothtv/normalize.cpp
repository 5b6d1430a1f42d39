/*
 * Maps loose text and numbers onto the values the screen may hold. Text is trimmed and lower-cased
 * before it is compared with the known identifiers, and no match gives a default or an empty
 * string. Numbers are pulled into their range, with zero or less mostly standing for the normal
 * value.
 */
#include "boothtv/normalize.h"

#include <algorithm>
#include <cmath>

#include "common/strings.h"

namespace vc::boothtv {
namespace {

std::string folded(std::string_view s) { return toLowerAscii(trimSpace(s)); }

}  // namespace

bool IsSupportedImage(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name: "trip.png/photo" has no extension and is
  // refused.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string ext = toLowerAscii(path.substr(dot));
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp" || ext == ".gif";
}

std::string NormalizeMode(std::string_view mode) {
  std::string m = folded(mode);
  if (m == "dance" || m == "graphic" || m == "romance" || m == "slideshow") return m;
  return "";
}

std::string NormalizeFontStyle(std::string_view style) {
  const std::string s = folded(style);
  // Both spellings are stored as the short one, so later comparisons need only "dancing".
  if (s == "dancing" || s == "dancing_script") return "dancing";
  if (s == "corinthia" || s == "tangerine" || s == "alex_brush") return s;
  return "classic_script";
}

std::string NormalizeNameLayout(std::string_view layout) {
  const std::string s = folded(layout);
  if (s == "slanted" || s == "horizontal") return s;
  return "stacked";
}

std::string NormalizeConnector(std::string_view connector) {
  return equalFoldAscii(trimSpace(connector), "and") ? "and" : "&";
}

std::string NormalizeGraphicStyle(std::string_view style) {
  const std::string s = folded(style);
  if (s == "color_match" || s == "wedding_color" || s == "wedding_color_match") return "wedding_color_match";
  return "petalgrace";
}

std::string NormalizeScreenOverride(std::string_view value) {
  const std::string s = folded(value);
  if (s == "blackout" || s == "whiteout") return s;
  return "";
}

double ClampVisualSpeed(double x) {
  if (!std::isfinite(x) || x <= 0) return 1.0;
  // Rounds to a quarter first, then clamps: 1.3 gives 5.2, rounded to 5, so 1.25; 0.1 rounds to 0
  // and is lifted to 0.25.
  return std::clamp(std::round(x * 4) / 4, 0.25, 4.0);
}

int64_t ClampReactivity(int64_t n) { return n <= 0 ? 100 : std::clamp<int64_t>(n, 25, 250); }
int64_t ClampBrightness(int64_t n) { return n <= 0 ? 100 : std::clamp<int64_t>(n, 20, 100); }
int64_t ClampNameSizePercent(int64_t n) { return n <= 0 ? 100 : std::clamp<int64_t>(n, 50, 250); }
// Zero or less has no special meaning here and gives 3.
int64_t ClampSlideSeconds(int64_t n) { return std::clamp<int64_t>(n, 3, 20); }

bool IsWeddingColor(std::string_view value) { return value.size() == 7 && value.front() == '#'; }

}  // namespace vc::boothtv
