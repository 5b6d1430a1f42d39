/*
 * Builds the pieces the fixture profiles have in common: the scene lookup they branch on, their
 * metadata records and the preview parts for lasers, pars, derbies and heads. The functions keep
 * no state and depend only on their arguments.
 */
#include "dmx/profiles/profile_support.h"

#include <cmath>

namespace vc::dmx::profiles {

// Case, spaces and the long dash must match exactly, and the scene builder compares the same
// spellings. A name that differs becomes Other.
Scene sceneOf(std::string_view name) {
  if (name == "Dinner / Warm") return Scene::DinnerWarm;
  if (name == "Slow Dance") return Scene::SlowDance;
  if (name == "Toasts / Introductions") return Scene::Toasts;
  if (name == "Dance — Groove") return Scene::DanceGroove;
  if (name == "Dance — Party") return Scene::DanceParty;
  if (name == "UV Glow") return Scene::UVGlow;
  if (name == "Sound") return Scene::Sound;
  if (name == "Custom") return Scene::Custom;
  return Scene::Other;
}

FixtureMetadata makeMetadata(const CatalogueEntry& e, std::vector<std::string> channelMap,
                             std::vector<FixtureHead> layout) {
  FixtureMetadata m;
  m.ID = e.ID;
  m.Brand = e.Brand;
  m.Model = e.Model;
  m.ShortName = e.ShortName;
  m.DisplayName = std::string(e.Brand) + " — " + std::string(e.Model);
  m.Badge = e.Badge;
  m.DMXModeLabel = std::to_string(e.Channels) + "-Ch DMX Mode";
  m.DMXModeShort = std::to_string(e.Channels) + "CH";
  m.Channels = e.Channels;
  m.BarStyle = e.BarStyle;
  m.Silkscreen = e.Silkscreen;
  m.ChannelMap = std::move(channelMap);
  m.Capabilities = e.Capabilities;
  m.Layout = std::move(layout);
  return m;
}

FixtureHead head(std::string_view id, std::string_view type, std::string_view label, int slot, double posX,
                 std::string_view style, std::string_view mount) {
  return FixtureHead{std::string(id), std::string(type), std::string(label), slot, posX, std::string(style),
                     std::string(mount)};
}

LaserPreview laserPreview(uint8_t color, uint8_t motor, bool active, double angle, double phase,
                          std::span<const LaserColorName> names) {
  LaserPreview l;
  l.Color = color;
  l.Motor = motor;
  l.Active = active;
  l.Angle = angle;
  l.Phase = phase;
  // The first bound that fits wins, so the table must ascend. A colour above the last bound keeps
  // the default name and hex.
  for (const LaserColorName& c : names) {
    if (color <= c.upTo) {
      l.ColorMode = c.mode;
      l.ColorHex = c.hex;
      break;
    }
  }
  return l;
}

ParPreview parPreview(const RGBAWUV& c, double scale) {
  ParPreview p;
  // A scale of 1 or more leaves the values as read, so this can dim but not boost. Hex and
  // intensity then come from the dimmed values.
  p.RGBAWUV = scale >= 1 ? c : ScaleRGBAWUV(c, scale);
  PreviewColor pc = RGBAWUVToPreviewHex(p.RGBAWUV);
  p.ColorHex = std::move(pc.ColorHex);
  p.Intensity = pc.Intensity;
  return p;
}

DerbyPreview rgbDerbyPreview(uint8_t r, uint8_t g, uint8_t b, uint8_t motor, double angle) {
  DerbyPreview d;
  d.R = r;
  d.G = g;
  d.B = b;
  d.W = 0;
  d.Motor = motor;
  d.Intensity = std::max({r, g, b}) / 255.0;
  d.Angle = angle;
  return d;
}

// The subtraction is done in int, so low bytes go negative: 128 gives 0 and 255 gives 1, while 0
// gives about -1.008 and is clamped to -1.
double panTiltPosition(uint8_t v) { return std::clamp((v - 128) / 127.0, -1.0, 1.0); }

}  // namespace vc::dmx::profiles
