/*
 * Drives a bar of four RGBW pars and decodes its channels for the preview. Colours arrive already
 * scaled in the scene state, so the encoder copies them and only changes white, on the one par
 * that the chase picks for the current phase. The chase is recomputed from the state for each
 * frame, so the profile keeps no history and one shared instance is enough. Laser and snap offsets
 * stay empty as inherited.
 */
#include "dmx/profiles/families.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"
#include "dmx/scene_phase.h"

namespace vc::dmx::profiles {
namespace {

constexpr int kChannels = 16;
constexpr CatalogueEntry kEntry{kAdjStarbarWashID, "ADJ", "Starbar Wash Complete", "", kChannels, "starbar_wash",
                                "Starbar", "ADJ · STARBAR WASH COMPLETE",
                                FixtureCapabilities{false, false, true, true, false, false}};
constexpr int kPars = 4;

// The par whose white flashes in the strobe chase now: each par in turn for the first quarter of
// its step, faster with the rate.
std::optional<int> chaseCell(const SceneState& s) {
  // A solid strobe or a zero rate means no chase, and the pars show their plain colours.
  if (s.StrobeSolid || s.StrobeRate == 0) return std::nullopt;
  // Position in a four-step cycle. At rate 249 the factor is 10.4: phase 0.5 gives 5.2, wrapped to
  // 1.2, so the second par flashes; phase 1 gives 2.4, past the first quarter, so none does.
  const double d = fmodPhase((s.StrobeRate / 249.0 * 8 + 2.4) * s.AnimPhase, 4);
  const double whole = std::floor(d);
  if (d - whole >= 0.25) return std::nullopt;
  return static_cast<int>(mod4(floorPhase(whole)));
}

// ADJ Starbar Wash Complete (16 channels): four RGBW quad pars; its strobe is a white chase.
class StarbarWashProfile final : public CatalogueProfile {
 public:
  StarbarWashProfile()
      : CatalogueProfile(makeMetadata(kEntry,
                                      {
                                          "Ch 1–4: Par 1 Quad LED (RGBW)",
                                          "Ch 5–8: Par 2 Quad LED (RGBW)",
                                          "Ch 9–12: Par 3 Quad LED (RGBW)",
                                          "Ch 13–16: Par 4 Quad LED (RGBW)",
                                      },
                                      {
                                          head("par-1", "wash_par", "QUAD 1", 0, 0.16, "quad_led"),
                                          head("par-2", "wash_par", "QUAD 2", 1, 0.386, "quad_led"),
                                          head("par-3", "wash_par", "QUAD 3", 2, 0.614, "quad_led"),
                                          head("par-4", "wash_par", "QUAD 4", 3, 0.84, "quad_led"),
                                      })) {}

  Universe BuildDMXFrame(const SceneState& s) const override {
    Universe u;
    if (s.BlackoutActive) return u;
    ChannelWindow w(u, clampStartAddress(s.StartAddress, kChannels), kChannels);
    const std::optional<int> flash = chaseCell(s);
    for (int i = 0; i < kPars; ++i) {
      const Bytes4& c = s.ParRGBW[static_cast<size_t>(i)];
      uint8_t white = c[3];
      // An empty flash never equals an index. Taking the maximum lets a flash raise white but not
      // lower it: a full strobe level gives about 217, and a par already at 255 stays there.
      if (flash == i) white = clampByte(std::max<double>(white, 0.85 * s.StrobeDim));
      w.set(1 + 4 * i, {c[0], c[1], c[2], white});
    }
    return u;
  }

  // The unnamed arguments are for derbies, lasers and animated strobes, which this bar does not
  // preview.
  BarPreview DecodePreview(const Universe& universe, int startAddress, double, double, double, double,
                           double) const override {
    BarPreview p = emptyPreview(meta_.ID, kChannels, startAddress);
    ChannelReader ch(universe, p.StartAddress, kChannels);
    for (int i = 0; i < kPars; ++i) {
      int base = 1 + 4 * i;
      // White goes in the fifth place because the struct is ordered R, G, B, A, W, UV; amber and
      // UV are set to 0.
      p.Pars.push_back(parPreview(RGBAWUV{ch(base), ch(base + 1), ch(base + 2), 0, ch(base + 3), 0}));
    }
    return p;
  }
};

}  // namespace

const FixtureProfile& starbarWashProfile() {
  static const StarbarWashProfile profile;
  return profile;
}

}  // namespace vc::dmx::profiles
