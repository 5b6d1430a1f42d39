#pragma once
// The operator's own look ("Custom"): par theme, laser pattern, strobe palette and moving-head
// gobo, with the strobe-cell pattern it drives on bars with four strobe cells.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/json_read.h"

namespace vc {
class JsonWriter;
}

namespace vc::dmx {

// Kept in the settings file ("parTheme", "laserPattern", "strobePalette", "movingHeadGobo").
struct CustomModeSettings {
  std::string ParTheme = "rainbow";            // "rainbow", "fade", "color", "pulse"
  int LaserPattern = 1;                        // 1..32
  std::string StrobePalette = "subtle_accent";  // see kStrobePalettes
  std::string MovingHeadGobo = "auto";         // "auto", "open", "gobo_1".."gobo_9"
  bool operator==(const CustomModeSettings&) const = default;
};

inline constexpr std::array<std::string_view, 4> kParThemes = {"rainbow", "fade", "color", "pulse"};
inline constexpr std::array<std::string_view, 10> kStrobePalettes = {
    "off",           "all_flash",      "center_out",        "double_tap",       "left_to_right",
    "right_to_left", "subtle_accent",  "random_sparkle",    "alternating_pairs", "high_energy_burst"};

// Four strobe cells (numbered 1..4 from the left, stored 0..3), a strobe rate, and whether the
// cells carry individual levels.
struct StrobePods {
  uint8_t Rate = 0;
  bool UseCells = true;
  std::array<uint8_t, 4> Cells{};
  bool operator==(const StrobePods&) const = default;
};

// Each text trimmed and lower-cased; unknown values fall back to the defaults, the pattern is
// clamped to 1..32.
CustomModeSettings NormalizeCustomModeSettings(std::string_view parTheme, int laserPattern,
                                               std::string_view strobePalette, std::string_view gobo);
CustomModeSettings NormalizeCustomModeSettings(const CustomModeSettings& s);

// "open" 0, "gobo_n" 10 + 7(n-1), anything else a gobo scroll rising with the speed (136..184).
uint8_t MovingHeadGoboDMXValue(std::string_view gobo, int speed);

// Cells of the custom strobe palette at animation phase x and brightness scale k.
StrobePods ComputeCustomStrobePods(std::string_view palette, int speed, double x, double k);

void writeJson(JsonWriter& w, const CustomModeSettings& s);
// Reads the keys present in obj over out.
VoidResult readJson(const json::Json& obj, CustomModeSettings& out);

}  // namespace vc::dmx
