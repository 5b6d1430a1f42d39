#pragma once
// Uplights: a separate group of DMX wall washers at their own address, with their settings, their
// three modes (follow the scene, hold a colour, breathe slowly), the channels they get and the
// warning shown when their window overlaps a fixture's.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/json_read.h"
#include "dmx/controller_config.h"
#include "dmx/universe.h"

namespace vc {
class JsonWriter;
}

namespace vc::dmx {

// The uplight colour choices of the console, in order.
inline constexpr std::array<std::string_view, 8> UplightColorNames = {
    "Wedding Color", "Warm Amber", "Pure White", "Blush Pink", "Royal Blue", "Emerald", "Purple", "Off"};

// Kept in the settings file. Zero-initialised like a decoded request; DefaultUplightSettings()
// gives the controller's initial value.
struct UplightSettings {
  bool Enabled = false;       // "enabled"
  std::string ColorHex;       // "colorHex"
  int Brightness = 0;         // "brightness", 0..100
  std::string Mode;           // "mode": "sync_scenes", "static", "slow_fade"
  int FadeSpeed = 0;          // "fadeSpeed", 1..10
  bool ObeyBlackout = false;  // "obeyBlackout"
  int StartAddress = 0;       // "startAddress", 1..500
  std::string Profile;        // "profile": "3ch_rgb", "4ch_rgba", "4ch_rgbw", "6ch_rgbawuv"
  bool operator==(const UplightSettings&) const = default;
};

// What the uplights show now.
struct UplightLiveOutput {
  bool Lit = false;        // "lit"
  std::string Hex;         // "hex"
  uint8_t R = 0, G = 0, B = 0;  // "r", "g", "b": the colour before intensity
  double Intensity = 0;    // "intensity", 0..1
  bool IsUV = false;       // "isUV"
  bool Whiteout = false;   // "whiteout"
  bool Blackout = false;   // "blackout"
  bool operator==(const UplightLiveOutput&) const = default;
};

// Any thread.
UplightSettings DefaultUplightSettings();
UplightSettings NormalizeUplightSettings(const UplightSettings& s);
// Channels of an uplight profile: 3, 4 or 6.
int UplightChannelCount(std::string_view profile);
// Seconds of one "slow_fade" breath for a fade speed (below 1 counts as 4, above 10 as 10).
double UplightFadePeriodSeconds(int fadeSpeed);

// Any thread. Empty when the uplight window overlaps no fixture; otherwise names the overlapping
// fixtures and recommends a free start address.
std::string UplightOverlapWarning(const std::vector<FixtureConfig>& fixtures, const UplightSettings& s);

// Any thread.
UplightLiveOutput ComputeUplightLiveOutput(std::string_view scene, bool whiteout, bool blackout, double animPhase,
                                           double fadePhase, const UplightSettings& s);

// Any thread. Writes the uplight channels into frame (nothing when disabled or the window does not
// fit in 1..512; zeros when not lit).
void WriteUplightFrame(Universe& frame, std::string_view scene, bool whiteout, bool blackout, double animPhase,
                       double fadePhase, const UplightSettings& s);

void writeJson(JsonWriter& w, const UplightSettings& s);
void writeJson(JsonWriter& w, const UplightLiveOutput& o);
// Reads the keys present in obj over out.
VoidResult readJson(const json::Json& obj, UplightSettings& out);

}  // namespace vc::dmx
