/*
 * Turns the four custom-look choices into settled settings, a gobo channel value and a strobe-cell
 * pattern, and carries the settings to and from JSON. Palette and gobo text gets the same trimming
 * and lower-casing wherever it is used, so the two compute functions also accept raw text. Nothing
 * is remembered between calls: a strobe pattern depends only on palette, speed, phase and scale.
 * Reading JSON does not normalise, so a caller that needs known names and a pattern in range must
 * normalise afterwards.
 */
#include "dmx/custom_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/json_writer.h"
#include "common/strings.h"
#include "dmx/color.h"
#include "dmx/scene_phase.h"

namespace vc::dmx {

namespace {

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& names, std::string_view v) {
  return std::find(names.begin(), names.end(), v) != names.end();
}

// "gobo_1".."gobo_9" -> 1..9, else 0.
int goboNumber(std::string_view g) {
  // The length test comes first so that g[5] exists; it also rejects "gobo_10", while "gobo_0"
  // fails the digit range.
  if (g.size() == 6 && g.substr(0, 5) == "gobo_" && g[5] >= '1' && g[5] <= '9') return g[5] - '0';
  return 0;
}

}  // namespace

CustomModeSettings NormalizeCustomModeSettings(std::string_view parTheme, int laserPattern,
                                               std::string_view strobePalette, std::string_view gobo) {
  CustomModeSettings out;
  std::string theme = toLowerAscii(trimSpace(parTheme));
  out.ParTheme = oneOf(kParThemes, theme) ? theme : "rainbow";
  out.LaserPattern = std::clamp(laserPattern, 1, 32);
  std::string palette = toLowerAscii(trimSpace(strobePalette));
  out.StrobePalette = oneOf(kStrobePalettes, palette) ? palette : "subtle_accent";
  std::string g = toLowerAscii(trimSpace(gobo));
  out.MovingHeadGobo = (g == "auto" || g == "open" || goboNumber(g) > 0) ? g : "auto";
  return out;
}

CustomModeSettings NormalizeCustomModeSettings(const CustomModeSettings& s) {
  return NormalizeCustomModeSettings(s.ParTheme, s.LaserPattern, s.StrobePalette, s.MovingHeadGobo);
}

uint8_t MovingHeadGoboDMXValue(std::string_view gobo, int speed) {
  std::string g = toLowerAscii(trimSpace(gobo));
  if (g == "open") return 0;
  // "gobo_3" gives 10 + 7 * 2 = 24 and "gobo_9" gives 66, well below the scroll values that start
  // at 136.
  if (int n = goboNumber(g); n > 0) return static_cast<uint8_t>(10 + 7 * (n - 1));
  return clampByte(136 + 48 * std::min(1.0, std::max(0.0, speed / 100.0)));
}

StrobePods ComputeCustomStrobePods(std::string_view palette, int speed, double x, double k) {
  StrobePods out;
  // Written as a negation so that a NaN scale is refused along with zero and negative ones; the
  // result then has dark cells and rate 0.
  if (!(k > 0)) return out;
  double d = std::clamp(speed / 100.0, 0.0, 1.0);
  uint8_t on = clampByte(255 * k);
  uint8_t soft = clampByte(175 * k);
  auto& cells = out.Cells;
  std::string p = toLowerAscii(trimSpace(palette));

  if (p == "all_flash") {
    if (fmodPhase((5 * d + 2.2) * x, 1) < 0.34) cells.fill(on);
  } else if (p == "center_out") {
    int64_t n = floorPhase((4.8 * d + 2.2) * x);
    if (isOdd(n)) cells[0] = cells[3] = on;
    else cells[1] = cells[2] = on;
  } else if (p == "double_tap") {
    // Two flashes of 0.14 cycle with a gap of 0.10 between them, then darkness for the remaining
    // 0.62.
    double ph = fmodPhase((2.6 * d + 1.4) * x, 1);
    if (ph < 0.14 || (ph >= 0.24 && ph < 0.38)) cells.fill(on);
  } else if (p == "left_to_right") {
    cells[mod4(floorPhase((6 * d + 2.8) * x))] = on;
  } else if (p == "right_to_left") {
    cells[3 - mod4(floorPhase((6 * d + 2.8) * x))] = on;
  } else if (p == "subtle_accent") {
    // The whole part of the phase picks the cell and the fraction gates it: 2.1 lights cell 2, 2.5
    // lights nothing.
    double ph = fmodPhase((2.2 * d + 1.4) * x, 4);
    double cell = std::floor(ph);
    if (ph - cell < 0.24) cells[mod4(static_cast<int64_t>(cell))] = soft;
  } else if (p == "random_sparkle") {
    int64_t n = floorPhase((9.5 * d + 4.5) * x);
    // Unsigned arithmetic lets the product wrap without undefined behaviour. The hash depends only
    // on the step number, so repeated calls within one step pick the same cells. Step 1 gives h =
    // 0x79B1: cell 1 at full and cell 2 soft.
    uint32_t u = static_cast<uint32_t>(n);
    uint32_t h = ((u * 2654435761u) ^ (u >> 3)) & 0xFFFFu;
    cells[h % 4] = on;
    if ((h >> 4) % 3 == 0) cells[(h >> 6) % 4] = soft;
  } else if (p == "alternating_pairs") {
    int64_t n = floorPhase((4.5 * d + 2) * x);
    if (isOdd(n)) cells[2] = cells[3] = on;
    else cells[0] = cells[1] = on;
  } else if (p == "high_energy_burst") {
    cells.fill(on);
    // Speeds 0, 50 and 100 give rates 155, 200 and 245; flashing is left to the rate, so the cells
    // carry no individual levels.
    out.Rate = std::min<uint8_t>(clampByte(155 + 90 * d), 250);
    out.UseCells = false;
  }
  // "off" and unknown names match no branch and come back dark, whereas normalising turns an
  // unknown name into "subtle_accent".
  return out;
}

void writeJson(JsonWriter& w, const CustomModeSettings& s) {
  w.beginObject();
  w.field("parTheme", s.ParTheme)
      .field("laserPattern", s.LaserPattern)
      .field("strobePalette", s.StrobePalette)
      .field("movingHeadGobo", s.MovingHeadGobo);
  w.endObject();
}

VoidResult readJson(const json::Json& obj, CustomModeSettings& out) {
  if (!obj.is_object()) return fail("custom mode settings are not a JSON object");
  using json::member;
  return json::readFields(obj, member("parTheme", out.ParTheme), member("laserPattern", out.LaserPattern),
                          member("strobePalette", out.StrobePalette), member("movingHeadGobo", out.MovingHeadGobo));
}

}  // namespace vc::dmx
