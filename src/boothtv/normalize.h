#pragma once
// Normalisers and clamps of the Booth TV settings. Setters map free text onto a fixed set of
// identifiers instead of failing. Pure functions, any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::boothtv {

// Extension (from the last dot after the last "/" or "\"), lower-cased: .png .jpg .jpeg .webp .gif
bool IsSupportedImage(std::string_view path);
// "dance", "graphic", "romance" or "slideshow"; empty when unrecognised.
std::string NormalizeMode(std::string_view mode);
std::string NormalizeFontStyle(std::string_view style);
std::string NormalizeNameLayout(std::string_view layout);
std::string NormalizeConnector(std::string_view connector);
std::string NormalizeGraphicStyle(std::string_view style);
// "blackout", "whiteout" or empty.
std::string NormalizeScreenOverride(std::string_view value);
// 1.0 for non-finite or non-positive x; else the nearest quarter, within 0.25..4.0.
double ClampVisualSpeed(double x);

// n <= 0 gives 100; else within 25..250.
int64_t ClampReactivity(int64_t n);
// n <= 0 gives 100; else within 20..100.
int64_t ClampBrightness(int64_t n);
// n <= 0 gives 100; else within 50..250.
int64_t ClampNameSizePercent(int64_t n);
// Within 3..20.
int64_t ClampSlideSeconds(int64_t n);

// A wedding colour: "#" followed by six characters (not checked for hex digits), upper-cased.
bool IsWeddingColor(std::string_view value);

}  // namespace vc::boothtv
