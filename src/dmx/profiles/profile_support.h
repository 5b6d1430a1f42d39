#pragma once
// What the profile families share: a bounds-checked view of one fixture's channel window, the
// scene names they branch on, catalogue-entry construction and the common preview pieces.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dmx/color.h"
#include "dmx/fixture_profile.h"

namespace vc::dmx::profiles {

// The scenes a profile tells apart; anything else behaves as its "others" row.
enum class Scene { DinnerWarm, SlowDance, Toasts, DanceGroove, DanceParty, UVGlow, Sound, Custom, Other };

// Any thread. The scene of a canonical scene name (exact match).
Scene sceneOf(std::string_view canonicalName);

// A fixture's channels inside a universe, addressed 1-based relative to its start address. Used
// on the thread that builds one frame. Writes and reads outside 1..channels of the window, or outside the universe, do nothing / read 0.
class ChannelWindow {
 public:
  ChannelWindow(Universe& u, int start, int channels) : u_(u), start_(start), channels_(channels) {}
  void set(int rel, uint8_t v) {
    if (rel >= 1 && rel <= channels_) u_.setChannel(start_ + rel - 1, v);
  }
  // Consecutive channels from rel on.
  void set(int rel, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) set(rel++, v);
  }
  void setRGBAWUV(int rel, const RGBAWUV& c) { set(rel, {c.R, c.G, c.B, c.A, c.W, c.UV}); }

 private:
  Universe& u_;
  int start_;
  int channels_;
};

class ChannelReader {
 public:
  ChannelReader(const Universe& u, int start, int channels) : u_(u), start_(start), channels_(channels) {}
  uint8_t operator()(int rel) const {
    return rel >= 1 && rel <= channels_ ? u_.channel(start_ + rel - 1) : 0;
  }
  RGBAWUV rgbawuv(int rel) const {
    return {(*this)(rel), (*this)(rel + 1), (*this)(rel + 2), (*this)(rel + 3), (*this)(rel + 4), (*this)(rel + 5)};
  }

 private:
  const Universe& u_;
  int start_;
  int channels_;
};

struct CatalogueEntry {
  std::string_view ID;
  std::string_view Brand;
  std::string_view Model;
  std::string_view Badge;
  int Channels;
  std::string_view BarStyle;
  std::string_view ShortName;
  std::string_view Silkscreen;
  FixtureCapabilities Capabilities;
};

// What every family's profile shares: its catalogue metadata, and no laser or snap channels
// unless the family names some. Immutable once built, so any thread may call its methods.
class CatalogueProfile : public FixtureProfile {
 public:
  const FixtureMetadata& Meta() const override { return meta_; }
  std::span<const int> LaserOffsets() const override { return {}; }
  std::span<const int> SnapOffsets() const override { return {}; }

 protected:
  explicit CatalogueProfile(FixtureMetadata meta) : meta_(std::move(meta)) {}

  FixtureMetadata meta_;
};

// Any thread. The metadata record of an entry: display name brand + " — " + model, mode labels
// "N-Ch DMX Mode" and "NCH".
FixtureMetadata makeMetadata(const CatalogueEntry& e, std::vector<std::string> channelMap,
                             std::vector<FixtureHead> layout);

// The "Ch a–b" style channel map lines and layouts are plain data in each family file.
FixtureHead head(std::string_view id, std::string_view type, std::string_view label, int slot, double posX,
                 std::string_view style, std::string_view mount = "center");

// An empty preview of profileID at startAddress, moved down so that all its channels fit.
inline BarPreview emptyPreview(std::string_view profileID, int channels, int startAddress) {
  BarPreview p;
  p.ProfileID = profileID;
  p.Channels = channels;
  p.StartAddress = clampStartAddress(startAddress, channels);
  return p;
}

// A range of laser colour channel values, up to and including upTo, and how the preview names it.
struct LaserColorName {
  int upTo;
  const char* mode;
  const char* hex;
};
// A laser's preview; its colour named by the first range of names that holds it.
LaserPreview laserPreview(uint8_t color, uint8_t motor, bool active, double angle, double phase,
                          std::span<const LaserColorName> names);
// A par's preview from its emitter values after a dimmer scale (1 = as read).
ParPreview parPreview(const RGBAWUV& c, double scale = 1);
// The byte of a dimmer channel as a 0..1 scale.
inline double dimmerScale(uint8_t v) { return v / 255.0; }
// A derby without a white emitter as the preview draws it: W 0, intensity max(R, G, B) / 255.
DerbyPreview rgbDerbyPreview(uint8_t r, uint8_t g, uint8_t b, uint8_t motor, double angle);
// (value - 128) / 127 within -1..1.
double panTiltPosition(uint8_t v);

// A derby on a bar without a white emitter: white-only colour goes on red, green and blue.
inline std::array<uint8_t, 3> derbyRGBWithoutWhite(uint8_t r, uint8_t g, uint8_t b, uint8_t w) {
  if (r == 0 && g == 0 && b == 0 && w != 0) return {w, w, w};
  return {r, g, b};
}

// The strobe rate a bar's own strobe channel takes: the rate unless the strobe is solid.
inline uint8_t strobeRateUnlessSolid(const SceneState& s) { return s.StrobeSolid ? 0 : s.StrobeRate; }

// Master dimmer of bars that are lit during whiteout or at any brightness above 0.
inline uint8_t litDimmer(const SceneState& s) { return s.WhiteoutActive || s.MasterScale > 0 ? 255 : 0; }

}  // namespace vc::dmx::profiles
