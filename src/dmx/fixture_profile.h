#pragma once
// The operations of one lighting-bar model: write its channels from a SceneState, read them back
// into a preview for the console, and describe itself. Profiles are stateless values; the ten of
// them live in the fixed catalogue (dmx/profiles/catalog.h) for the whole run.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dmx/color.h"
#include "dmx/scene_state.h"
#include "dmx/universe.h"

namespace vc {
class JsonWriter;
}

namespace vc::dmx {

// JSON keys: "hasMovingHeads", "hasDerby", "hasWashPar", "hasStrobe", "hasLaser", "hasUv".
struct FixtureCapabilities {
  bool HasMovingHeads = false;
  bool HasDerby = false;
  bool HasWashPAR = false;
  bool HasStrobe = false;
  bool HasLaser = false;
  bool HasUV = false;
  bool operator==(const FixtureCapabilities&) const = default;
};

// One drawn element of a bar in the console's preview.
struct FixtureHead {
  std::string ID;
  std::string Type;   // "moving_head", "derby", "wash_par", "strobe", "laser"
  std::string Label;  // may be empty
  int Slot = 0;       // index into the matching BarPreview list, or the strobe cell
  double PosX = 0;    // 0..1 along the bar
  std::string Style;
  std::string Mount = "center";  // "top" or "center"
  bool operator==(const FixtureHead&) const = default;
};

struct FixtureMetadata {
  std::string ID;
  std::string Brand;
  std::string Model;
  std::string ShortName;
  std::string DisplayName;
  std::string Badge;  // omitted from JSON when empty
  std::string DMXModeLabel;
  std::string DMXModeShort;
  int Channels = 0;
  std::string BarStyle;
  std::string Silkscreen;
  std::vector<std::string> ChannelMap;
  FixtureCapabilities Capabilities;
  std::vector<FixtureHead> Layout;
  bool operator==(const FixtureMetadata&) const = default;
};

struct ParPreview {
  std::string ColorHex;
  double Intensity = 0;          // 0..1
  dmx::RGBAWUV RGBAWUV;          // the (scaled) emitter values
  bool operator==(const ParPreview&) const = default;
};

struct DerbyPreview {
  uint8_t R = 0, G = 0, B = 0, W = 0;
  uint8_t Motor = 0;
  double Intensity = 0;
  double Angle = 0;  // radians
  bool operator==(const DerbyPreview&) const = default;
};

struct MovingHeadPreview {
  double Pan = 0;   // -1..1
  double Tilt = 0;  // -1..1
  std::string ColorHex;
  double Intensity = 0;  // 0..1
  bool operator==(const MovingHeadPreview&) const = default;
};

struct StrobePreview {
  uint8_t Value = 0;
  std::array<uint8_t, 4> Cells{};
  bool operator==(const StrobePreview&) const = default;
};

struct LaserPreview {
  uint8_t Color = 0;
  uint8_t Motor = 0;
  bool Active = false;
  std::string ColorMode;
  std::string ColorHex;
  double Angle = 0;  // radians
  double Phase = 0;
  bool operator==(const LaserPreview&) const = default;
};

// A bar's channels read back for drawing. Lists the fixture does not have stay empty (JSON null).
struct BarPreview {
  std::string ProfileID;
  int StartAddress = 0;
  int Channels = 0;
  std::vector<ParPreview> Pars;
  std::vector<DerbyPreview> Derbies;
  std::vector<MovingHeadPreview> MovingHeads;
  StrobePreview Strobe;
  LaserPreview Laser;
  bool operator==(const BarPreview&) const = default;
};

class FixtureProfile {
 public:
  virtual ~FixtureProfile() = default;

  // Any thread. A universe holding only this fixture's window, written at state.StartAddress
  // clamped to 1..(513 - channels); every other byte is 0, and all of it is 0 in blackout.
  virtual Universe BuildDMXFrame(const SceneState& state) const = 0;
  // Any thread. The fixture's window of `universe` at startAddress (clamped the same way) read
  // back for the console; brightness is 0..1.
  virtual BarPreview DecodePreview(const Universe& universe, int startAddress, double derby1Angle,
                                   double derby2Angle, double laserAngle, double animPhase,
                                   double brightness) const = 0;
  // Any thread. Offsets (0-based from the start address) that the lasers-off switch forces to 0.
  virtual std::span<const int> LaserOffsets() const = 0;
  // Any thread. The catalogue entry, short name filled.
  virtual const FixtureMetadata& Meta() const = 0;
  // Any thread. Offsets (0-based) that take the composed value directly, without smoothing.
  virtual std::span<const int> SnapOffsets() const = 0;

  // Any thread.
  const std::string& ID() const { return Meta().ID; }
  int Channels() const { return Meta().Channels; }
};

// Where a fixture of `channels` channels asked to start at `address` really starts: 1 below 1,
// else at most 513 - channels (1 when it has more than 512 channels).
int clampStartAddress(int address, int channels);

// JSON forms of the records above, keys in the order of the records.
void writeJson(JsonWriter& w, const FixtureCapabilities& c);
void writeJson(JsonWriter& w, const FixtureHead& h);
void writeJson(JsonWriter& w, const FixtureMetadata& m);
void writeJson(JsonWriter& w, const ParPreview& p);
void writeJson(JsonWriter& w, const DerbyPreview& d);
void writeJson(JsonWriter& w, const MovingHeadPreview& h);
void writeJson(JsonWriter& w, const StrobePreview& s);
void writeJson(JsonWriter& w, const LaserPreview& l);
void writeJson(JsonWriter& w, const BarPreview& b);

}  // namespace vc::dmx
