/*
 * Works out what the uplight group shows and writes it into a DMX frame. Raw settings pass through
 * NormalizeUplightSettings first; ComputeUplightLiveOutput then chooses colour and intensity from
 * mode, scene and overrides, and WriteUplightFrame spreads that result over the channels of the
 * chosen profile. The overlap check works from the same normalised window as the frame writer. The
 * JSON functions carry settings and live output as they are, without normalising.
 */
#include "dmx/uplights.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/hex_color.h"
#include "common/json_writer.h"
#include "common/strings.h"
#include "dmx/color.h"
#include "dmx/profiles/catalog.h"
#include "dmx/scene_phase.h"

namespace vc::dmx {

namespace {

constexpr int kDefaultUplightAddress = 100;
constexpr int kMaxUplightAddress = 500;

// Seconds of one breath, fade speed 1..10.
constexpr std::array<double, 10> kFadePeriods = {16, 12.5, 9, 6.5, 5.2, 4.2, 3.4, 2.8, 2.4, 2.0};

std::string pad3(int v) {
  std::string s = std::to_string(v);
  if (v >= 0 && s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return s;
}

}  // namespace

// The values are positional and follow the field order of UplightSettings, so reordering its
// fields would shift them.
UplightSettings DefaultUplightSettings() {
  return {true, "#FFF2D9", 60, "sync_scenes", 4, true, 100, "6ch_rgbawuv"};
}

UplightSettings NormalizeUplightSettings(const UplightSettings& s) {
  UplightSettings out = s;
  out.ColorHex = NormalizeHexColor(s.ColorHex);
  out.Brightness = std::clamp(s.Brightness, 0, 100);
  std::string mode = toLowerAscii(trimSpace(s.Mode));
  if (mode == "fade" || mode == "slowfade" || mode == "slow_fade") out.Mode = "slow_fade";
  else if (mode == "hold" || mode == "static" || mode == "static_hold") out.Mode = "static";
  else out.Mode = "sync_scenes";
  // Zero, the value of an unset field, becomes the default 4 instead of the nearest limit 1. The
  // address works likewise: 0 becomes 100, while 700 is cut to 500.
  if (out.FadeSpeed < 1) out.FadeSpeed = 4;
  if (out.FadeSpeed > 10) out.FadeSpeed = 10;
  if (out.StartAddress < 1) out.StartAddress = kDefaultUplightAddress;
  if (out.StartAddress > kMaxUplightAddress) out.StartAddress = kMaxUplightAddress;
  std::string profile = toLowerAscii(trimSpace(s.Profile));
  out.Profile = (profile == "3ch_rgb" || profile == "4ch_rgba" || profile == "4ch_rgbw") ? profile : "6ch_rgbawuv";
  return out;
}

int UplightChannelCount(std::string_view profile) {
  if (profile == "3ch_rgb") return 3;
  if (profile == "4ch_rgba" || profile == "4ch_rgbw") return 4;
  return 6;
}

double UplightFadePeriodSeconds(int fadeSpeed) {
  if (fadeSpeed < 1) fadeSpeed = 4;
  if (fadeSpeed > 10) fadeSpeed = 10;
  return kFadePeriods[static_cast<size_t>(fadeSpeed - 1)];
}

std::string UplightOverlapWarning(const std::vector<FixtureConfig>& fixtures, const UplightSettings& settings) {
  UplightSettings s = NormalizeUplightSettings(settings);
  const int count = UplightChannelCount(s.Profile);
  int uFirst = s.StartAddress;
  int uLast = uFirst + count - 1;
  struct Window {
    int first, last;
  };
  // Holds the non-overlapping fixtures too, since the recommended address must clear them as well.
  std::vector<Window> windows;
  int overlapEnd = 0;  // the last channel of the overlapping fixtures
  std::string items;
  for (const FixtureConfig& f : fixtures) {
    const FixtureProfile& profile = LookupFixtureProfile(f.Profile);
    int channels = f.Channels > 0 ? f.Channels : profile.Channels();
    int first = f.StartAddress < 1 ? 1 : f.StartAddress;
    int last = first + channels - 1;
    windows.push_back({first, last});
    if (first > uLast || last < uFirst) continue;
    overlapEnd = std::max(overlapEnd, last);
    if (!items.empty()) items += ", ";
    items += enrichFixtureMeta(profile.Meta()).ShortName + " (Ch " + pad3(first) + "–" + pad3(last) + ")";
  }
  if (items.empty()) return {};
  // The first address after the overlapping fixtures where the uplights clash with no fixture;
  // d100 when the universe has no such room.
  int recommended = kDefaultUplightAddress;
  // A clash moves the candidate just past that fixture, so the search always advances. With
  // uplights on 100..105 and fixtures on 97..103 and 106..110, it starts at 104, meets the second
  // fixture and settles on 111.
  for (int a = overlapEnd + 1; a <= kMaxUplightAddress && a + count - 1 <= kUniverseSize;) {
    const auto clash = std::find_if(windows.begin(), windows.end(),
                                    [&](const Window& w) { return w.first <= a + count - 1 && w.last >= a; });
    if (clash == windows.end()) {
      recommended = a;
      break;
    }
    a = clash->last + 1;
  }
  return "Address d" + pad3(s.StartAddress) + " overlaps with " + items + " — recommended: d" + pad3(recommended);
}

UplightLiveOutput ComputeUplightLiveOutput(std::string_view scene, bool whiteout, bool blackout, double x,
                                           double fadePhase, const UplightSettings& settings) {
  UplightSettings s = NormalizeUplightSettings(settings);
  double k = s.Brightness / 100.0;
  UplightLiveOutput out;
  out.Hex = s.ColorHex;
  if (!s.Enabled) return out;
  // Blackout is tested before whiteout, so an obeyed blackout wins when both are on.
  if (blackout && s.ObeyBlackout) {
    out.Blackout = true;
    return out;
  }
  bool sync = s.Mode == "sync_scenes";
  // Zero brightness means dark, except that a whiteout in sync mode still forces full level.
  if (k <= 0 && !(sync && whiteout)) return out;

  RGB3 c = ParseHexRGB(s.ColorHex);
  double h = k;
  if (s.Mode == "slow_fade") {
    // The sine is mapped to 0.35..1 of the set brightness, so a breath does not go fully dark: at
    // 60 % it swings between 0.21 and 0.60.
    h = k * (0.35 + 0.65 * (0.5 + 0.5 * std::sin(fadePhase)));
  } else if (sync) {
    if (whiteout) {
      c = {255, 255, 255};
      h = 1;
      out.Whiteout = true;
    } else if (scene == "Sound" || scene == "Custom" || scene == "Dance — Party") {
      // The hue turns 62 degrees per unit of phase, a full circle in about 5.8 units, while the
      // level ripples between 0.64 and 1 times k.
      c = HSVToRGB(fmodPhase(62 * x, 360), 0.96, 1);
      h = k * (0.82 + 0.18 * std::sin(4.6 * x));
    } else if (scene == "UV Glow") {
      c = {123, 44, 255};
      out.IsUV = true;
    } else if (scene == "Slow Dance") {
      h = k * (0.72 + 0.28 * (0.5 + 0.5 * std::sin(0.55 * x)));
    } else if (scene == "Dinner / Warm") {
      h = 0.88 * k;
    } else if (scene == "Dance — Groove") {
      c = HSVToRGB(fmodPhase(28 * x, 360), 0.8, 1);
      h = 0.92 * k;
    }
  }
  // A non-finite phase can make the level NaN, which std::clamp would let through; it becomes 0
  // here and the group counts as unlit.
  h = std::isfinite(h) ? std::clamp(h, 0.0, 1.0) : 0.0;
  out.Lit = h > 0.001;
  out.Hex = formatHexColor({c[0], c[1], c[2]});
  out.R = c[0];
  out.G = c[1];
  out.B = c[2];
  out.Intensity = h;
  return out;
}

void WriteUplightFrame(Universe& frame, std::string_view scene, bool whiteout, bool blackout, double animPhase,
                       double fadePhase, const UplightSettings& settings) {
  UplightSettings s = NormalizeUplightSettings(settings);
  if (!s.Enabled) return;
  int count = UplightChannelCount(s.Profile);
  int first = s.StartAddress;
  // Normalised addresses end at 500, so the widest window ends at channel 505; the check still
  // guards the frame if those limits change.
  if (first < 1 || first + count - 1 > kUniverseSize) return;

  UplightLiveOutput live = ComputeUplightLiveOutput(scene, whiteout, blackout, animPhase, fadePhase, s);
  // Unlit uplights must overwrite their window with zeros, or the frame would keep what it held
  // there. A disabled group has already returned and leaves those bytes alone.
  if (!live.Lit) {
    frame.zeroRange(first, count);
    return;
  }
  double k = s.Brightness / 100.0;
  double h = live.Intensity;
  std::array<uint8_t, 6> ch{};
  if (live.Whiteout) {
    // Six-channel lights get full RGB and white, with amber and UV at 0. Shorter profiles send a
    // prefix of the other row, so a fourth channel is also full.
    if (s.Profile == "6ch_rgbawuv") ch = {255, 255, 255, 0, 255, 0};
    else ch = {255, 255, 255, 255, 0, 0};
  } else if (live.IsUV) {
    // A UV emitter takes the level directly, whereas the other profiles imitate it with red and
    // blue: at 60 % about 57 and 153, the remaining channels at 0.
    uint8_t purple = clampByte(95 * k), blue = clampByte(255 * k);
    if (s.Profile == "6ch_rgbawuv") ch = {0, 0, 0, 0, 0, blue};
    else ch = {purple, 0, blue, 0, 0, 0};
  } else if (s.Profile == "3ch_rgb") {
    ch = {clampByte(live.R * h), clampByte(live.G * h), clampByte(live.B * h), 0, 0, 0};
  } else if (s.Profile == "4ch_rgba") {
    Bytes4 v = scaleRGBA4(h, rgbToRGBA(live.R, live.G, live.B));
    ch = {v[0], v[1], v[2], v[3], 0, 0};
  } else if (s.Profile == "4ch_rgbw") {
    Bytes4 v = rgbToRGBW(live.R, live.G, live.B, h);
    ch = {v[0], v[1], v[2], v[3], 0, 0};
  } else {
    RGBAWUV v = ScaleRGBAWUV(RGBToRGBAWUV(live.R, live.G, live.B), h);
    ch = {v.R, v.G, v.B, v.A, v.W, v.UV};
  }
  frame.setRange(first, std::span<const uint8_t>(ch.data(), static_cast<size_t>(count)));
}

void writeJson(JsonWriter& w, const UplightSettings& s) {
  w.beginObject();
  // Key names match those in readJson, so settings written here can be read back.
  w.field("enabled", s.Enabled)
      .field("colorHex", s.ColorHex)
      .field("brightness", s.Brightness)
      .field("mode", s.Mode)
      .field("fadeSpeed", s.FadeSpeed)
      .field("obeyBlackout", s.ObeyBlackout)
      .field("startAddress", s.StartAddress)
      .field("profile", s.Profile);
  w.endObject();
}

void writeJson(JsonWriter& w, const UplightLiveOutput& o) {
  w.beginObject();
  w.field("lit", o.Lit)
      .field("hex", o.Hex)
      .field("r", o.R)
      .field("g", o.G)
      .field("b", o.B)
      .field("intensity", o.Intensity)
      .field("isUV", o.IsUV)
      .field("whiteout", o.Whiteout)
      .field("blackout", o.Blackout);
  w.endObject();
}

VoidResult readJson(const json::Json& obj, UplightSettings& out) {
  // A non-object is rejected before out is touched. Values are stored as read; ranges and
  // spellings are settled by NormalizeUplightSettings.
  if (!obj.is_object()) return fail("uplight settings are not a JSON object");
  using json::member;
  return json::readFields(obj, member("enabled", out.Enabled), member("colorHex", out.ColorHex),
                          member("brightness", out.Brightness), member("mode", out.Mode),
                          member("fadeSpeed", out.FadeSpeed), member("obeyBlackout", out.ObeyBlackout),
                          member("startAddress", out.StartAddress), member("profile", out.Profile));
}

}  // namespace vc::dmx
