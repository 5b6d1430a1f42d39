/*
 * Computes its own colours for three RGBA zones from the active scene, wash colour and animation
 * phase, then writes them with a master dimmer into 16 channels. The builder picks zone colours
 * per scene, with helpers for the chase and the custom themes, and writes them at the end in one
 * place. Brightness from the master scale travels in the dimmer channel alone, so the helpers work
 * at full scale. The decoder reverses the layout from the bytes and knows nothing of scenes.
 */
#include "dmx/profiles/families.h"

#include <cmath>

#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"
#include "dmx/scene_phase.h"

namespace vc::dmx::profiles {
namespace {

constexpr int kChannels = 16;
constexpr CatalogueEntry kEntry{kEZLinkStripID, "Chauvet DJ", "EZLink Strip Q6BT ILS", "", kChannels, "ezlink_strip",
                                "EZLink", "CHAUVET DJ · EZLINK STRIP Q6BT ILS",
                                FixtureCapabilities{false, false, true, true, false, false}};
constexpr int kZones = 3;
// Channel 13 (strobe) and 14-15 (programmes) are never driven.
constexpr int kStrobe = 13, kDimmer = 16;
// The strip's strobe channel is off below this value.
constexpr uint8_t kStrobeThreshold = 16;

using Zones = std::array<Bytes4, kZones>;

Zones allZones(const Bytes4& c) { return {c, c, c}; }

// A rainbow chase: one zone at full level, moving on every 1 / 2.8 of a phase unit.
Zones chase(double x) {
  // m counts the chase steps. With x = 1, 2.8 floors to 2, so zone 2 is lit and the base hue is 22
  // + 96 = 118 degrees.
  const int64_t m = floorPhase(2.8 * x);
  // The hue drifts by 22 degrees per phase unit and jumps a further 48 at each step.
  const double base = fmodPhase(22 * x + 48 * static_cast<double>(m), 360);
  // The remainder of a negative number is negative in C++, so a plain m % 3 could not serve as an
  // index. Adding 3 and reducing again turns m = -1 into zone 2.
  const size_t lit = static_cast<size_t>(((m % kZones) + kZones) % kZones);
  Zones z{};
  for (size_t i = 0; i < z.size(); ++i) {
    // Neighbouring zones lie 115 degrees apart: a base of 118 gives 118, 233 and 348.
    RGB3 c = HSVToRGB(fmodPhase(base + 115.0 * static_cast<double>(i), 360), 0.98, 1);
    Bytes4 rgba = rgbToRGBA(c[0], c[1], c[2]);
    // The other zones drop to 42 percent instead of going dark.
    z[i] = i == lit ? rgba : scaleRGBA4(0.42, rgba);
  }
  return z;
}

// Shifts a sine into the range 0 to 1; wave(0) is 0.5.
double wave(double v) { return 0.5 + 0.5 * std::sin(v); }

// The rainbow theme ignores the wash colour; the other known themes scale it or use it as it is.
// An unknown name yields zones of zeros, even though the caller still sends its dimmer value.
Zones themed(std::string_view theme, const Bytes4& wash, double x) {
  if (theme == "rainbow") return chase(x);
  // The level swings between 0.3 and 1, starting from 0.65 at x = 0.
  if (theme == "fade") return allZones(scaleRGBA4(0.3 + 0.7 * wave(1.25 * x), wash));
  if (theme == "color") return allZones(wash);
  if (theme == "pulse") {
    Zones z{};
    for (size_t i = 0; i < z.size(); ++i) {
      // Each zone runs 0.85 radians ahead of the one before, so the pulse travels along the strip.
      // The exponent pulls middle values down: a wave of 0.5 becomes about 0.33, for a level near
      // 0.48. The wave is never negative, which a fractional power requires.
      z[i] = scaleRGBA4(0.22 + 0.78 * std::pow(wave(3.8 * x + 0.85 * static_cast<double>(i)), 1.6), wash);
    }
    return z;
  }
  return Zones{};
}

// Chauvet DJ EZLink Strip Q6BT ILS (16 channels): three RGBA zones behind a master dimmer. It draws
// its own looks from the scene and wash colour rather than the state's pars.
class EZLinkStripProfile final : public CatalogueProfile {
 public:
  EZLinkStripProfile()
      : CatalogueProfile(makeMetadata(kEntry,
                                      {
                                          "Ch 1–4: Zone 1 (Red, Green, Blue, Amber)",
                                          "Ch 5–8: Zone 2 (Red, Green, Blue, Amber)",
                                          "Ch 9–12: Zone 3 (Red, Green, Blue, Amber)",
                                          "Ch 13: Strobe (0–15 Off, 16–255 Slow–Fast)",
                                          "Ch 14–15: Auto Programs & Speed (Always 0)",
                                          "Ch 16: Master Dimmer (0–255)",
                                      },
                                      {
                                          head("zone-1", "wash_par", "ZONE 1", 0, 0.21, "quad_led"),
                                          head("zone-2", "wash_par", "ZONE 2", 1, 0.5, "quad_led"),
                                          head("zone-3", "wash_par", "ZONE 3", 2, 0.79, "quad_led"),
                                      })) {
    // Appended here because the catalogue entry holds the name without the channel mode.
    meta_.DisplayName += " (16-Ch)";
  }

  Universe BuildDMXFrame(const SceneState& s) const override {
    Universe u;
    if (s.BlackoutActive) return u;
    ChannelWindow w(u, clampStartAddress(s.StartAddress, kChannels), kChannels);
    const double k = s.MasterScale;
    const double x = s.AnimPhase;

    Zones zones{};
    uint8_t dimmer = 0;
    // Whiteout comes first and ignores both scene and master scale. If it is off and the scale is
    // 0 or less, zones and dimmer keep their zeros, which are still written below.
    if (s.WhiteoutActive) {
      zones = allZones({255, 255, 255, 255});
      dimmer = 255;
    } else if (k > 0) {
      // The master scale goes in here and not into the zone colours; applying it to both would dim
      // the strip twice.
      dimmer = clampByte(255 * k);
      const RGB3 washRGB = ParseHexRGB(s.WashColorHex);
      const Bytes4 wash = rgbToRGBA(washRGB[0], washRGB[1], washRGB[2]);
      switch (sceneOf(s.ActiveScene)) {
        case Scene::UVGlow:
          zones = allZones({72, 0, 255, 0});
          // At full scale this is 0.45 * 255 = 114.75 before conversion to a byte.
          dimmer = clampByte(0.45 * 255 * k);
          break;
        case Scene::SlowDance: {
          // The constants give the tint a floor, so a black wash still produces 42, 18, 24 and 35.
          const Bytes4 tint = {clampByte(42 + 0.72 * wash[0]), clampByte(18 + 0.62 * wash[1]),
                               clampByte(24 + 0.88 * wash[2]), clampByte(std::min(255.0, 35 + 0.85 * wash[3]))};
          for (size_t i = 0; i < zones.size(); ++i) {
            const double y = 0.55 * x + 1.15 * static_cast<double>(i);
            // Blend weight (0 to 0.55) and level (0.72 to 1) follow waves of different speed, so
            // colour and brightness drift apart. The 1.15 offset in y keeps the zones out of step.
            zones[i] =
                scaleRGBA4(0.72 + 0.28 * (0.5 + 0.5 * std::cos(0.75 * y)), blendRGBA4(0.55 * wave(y), wash, tint));
          }
          break;
        }
        case Scene::Toasts:
          // White from red, green and blue with amber off, unlike whiteout, which drives amber as
          // well.
          zones = allZones({255, 255, 255, 0});
          break;
        case Scene::DanceGroove: {
          const double base = fmodPhase(34 * x, 360);
          for (size_t i = 0; i < zones.size(); ++i) {
            const double fi = static_cast<double>(i);
            // Adding 360 keeps the hue positive before it is wrapped: base 10 in zone 2 gives 10 -
            // 104 + 360 = 266.
            RGB3 c = HSVToRGB(fmodPhase(base - 52 * fi + 360, 360), 0.84, 1);
            zones[i] = scaleRGBA4(0.74 + 0.26 * wave(1.6 * x - 1.15 * fi), rgbToRGBA(c[0], c[1], c[2]));
          }
          break;
        }
        case Scene::DanceParty:
          zones = chase(x);
          break;
        case Scene::Custom:
        case Scene::Sound:
          zones = themed(s.Custom.ParTheme, wash, x);
          break;
        default:  // "Dinner / Warm" and anything else
          zones = allZones(scaleRGBA4(0.88, wash));
          break;
      }
    }
    for (size_t i = 0; i < zones.size(); ++i) {
      const Bytes4& z = zones[i];
      w.set(1 + 4 * static_cast<int>(i), {z[0], z[1], z[2], z[3]});
    }
    w.set(kDimmer, dimmer);
    return u;
  }

  BarPreview DecodePreview(const Universe& universe, int startAddress, double, double, double, double animPhase,
                           double brightness) const override {
    BarPreview p = emptyPreview(meta_.ID, kChannels, startAddress);
    ChannelReader ch(universe, p.StartAddress, kChannels);
    const double scale = dimmerScale(ch(kDimmer));
    for (int i = 0; i < kZones; ++i) {
      int base = 1 + 4 * i;
      p.Pars.push_back(parPreview(RGBAWUV{ch(base), ch(base + 1), ch(base + 2), ch(base + 3), 0, 0}, scale));
    }
    // The strip has no strobe level channel, so the master dimmer serves as the level. Frames from
    // BuildDMXFrame leave channel 13 at 0 and do not enter this branch.
    if (ch(kStrobe) >= kStrobeThreshold) {
      p.Strobe = decodeStrobePreviewCells(ch(kDimmer), ch(kStrobe), false, animPhase, brightness);
    }
    return p;
  }
};

}  // namespace

// Built once on the first call; callers share the one read-only instance.
const FixtureProfile& ezlinkStripProfile() {
  static const EZLinkStripProfile profile;
  return profile;
}

}  // namespace vc::dmx::profiles
