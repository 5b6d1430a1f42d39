#pragma once
// What the console shows of the lighting: scene and overrides, wash, fixtures, uplights, custom
// mode and a drawable decode of the first fixture's channels, taken in one locked step.
#include <string>
#include <vector>

#include "dmx/color.h"
#include "dmx/custom_mode.h"
#include "dmx/fixture_profile.h"
#include "dmx/uplights.h"

namespace vc {
class JsonWriter;
}

namespace vc::dmx {

// The older fixed-shape preview of a GigBAR Move that the console still reads.
struct GigBARPreview {
  int StartAddress = 0;  // "startAddress"
  ParPreview Par1;       // "par1"
  ParPreview Par2;       // "par2"
  DerbyPreview Derby1;   // "derby1"
  DerbyPreview Derby2;   // "derby2"
  MovingHeadPreview Move1;  // "move1"
  MovingHeadPreview Move2;  // "move2"
  StrobePreview Strobe;  // "strobe"
  LaserPreview Laser;    // "laser"
  bool operator==(const GigBARPreview&) const = default;
};

struct LivePreview {
  std::string DriverName;           // "driverName"
  std::string DriverStatus;         // "driverStatus"
  bool Connected = false;           // "connected"
  std::string ActiveScene;          // "activeScene"
  bool WhiteoutActive = false;      // "whiteoutActive"
  int WhiteoutRemainingSec = 0;     // "whiteoutRemainingSec": 1..5, 0 when off
  bool BlackoutActive = false;      // "blackoutActive"
  bool FreezeActive = false;        // "freezeActive"
  std::string WashColorHex;         // "washColorHex"
  RGBAWUV WashRGBAWUV;              // "washRgbawuv"
  int MasterBrightness = 0;         // "masterBrightness"
  int Speed = 0;                    // "speed"
  bool LasersOff = false;           // "lasersOff"
  std::string ActiveFixtureID;      // "activeFixtureId"
  std::vector<std::string> ActiveFixtureIDs;  // "activeFixtureIds"
  FixtureMetadata ActiveFixture;    // "activeFixture"
  FixtureCapabilities ActiveCapabilities;  // "activeCapabilities"
  UplightSettings Uplights;         // "uplights"
  UplightLiveOutput UplightLive;    // "uplightLive"
  std::string UplightOverlapWarning;  // "uplightOverlapWarning", omitted when empty
  CustomModeSettings CustomMode;    // "customMode"
  bool SoundQuietMode = false;      // "soundQuietMode", omitted when false
  BarPreview Bar;                   // "bar"
  GigBARPreview GigBAR;             // "gigbar"
};

// Any thread. First two pars, derbies and heads (zero when the list is shorter), strobe and laser.
GigBARPreview barPreviewToLegacyGigBAR(const BarPreview& bar);

void writeJson(JsonWriter& w, const GigBARPreview& g);
void writeJson(JsonWriter& w, const LivePreview& p);
// The record as compact JSON (one line, as the lighting stream sends it).
std::string toJson(const LivePreview& p);

}  // namespace vc::dmx
