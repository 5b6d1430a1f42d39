#pragma once
// The Booth TV state record handed to the Booth TV page and the console.
#include <cstdint>
#include <string>
#include <vector>

#include "boothtv/presets.h"

namespace vc {
class JsonWriter;
}

namespace vc::boothtv {

struct State {
  bool Enabled = false;
  std::string Mode;
  std::string FitMode;
  std::string DancePreset;
  bool DanceAutoCycle = false;
  std::string RomancePreset;
  bool RomanceAutoCycle = false;
  bool RomanceShowNames = false;
  std::string LastDancePreset;
  std::string LastRomancePreset;
  double VisualSpeed = 0;
  int64_t Reactivity = 0;
  int64_t Brightness = 0;
  // Empty only in a zero record (written as null, like an unset list).
  std::vector<VisualPreset> DancePresets;
  std::vector<VisualPreset> RomancePresets;
  std::string ScreenOverride;
  std::string GraphicStyle;
  bool UseCustomGraphic = false;
  bool OriginalFlowers = false;
  bool ShowWeddingDate = false;
  int64_t NameSizePercent = 0;
  std::string FontStyle;
  std::string NameLayout;
  std::string Connector;
  std::string GraphicPath;
  std::string GraphicName;
  std::string GeneratedPath;
  std::string SlideshowDir;
  int64_t SlideshowCount = 0;
  int64_t SlideSeconds = 0;
  std::string CoupleText;
  std::string WeddingDate;
  std::string PrimaryColor;
  std::string SecondaryColor;
  bool HDMIConnected = false;
  int64_t MonitorCount = 0;
  std::string MonitorSummary;
  int64_t MediaRevision = 0;
};

// Writes the record as one JSON object with the page's keys, in their fixed order.
void writeStateJson(JsonWriter& w, const State& s);
// Compact JSON of the record.
std::string stateToJson(const State& s);

}  // namespace vc::boothtv
