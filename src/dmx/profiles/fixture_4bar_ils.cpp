/*
 * Writes a scene's colours into a 15-channel bar and reads the same channels back for the preview.
 * Both directions share one set of channel numbers, so a change to the layout reaches writing and
 * decoding together. Par colours are sent unscaled because the bar has a master dimmer channel,
 * and decoding turns that dimmer back into a scale for every par. The text of the channel map is
 * separate and has to be kept in step by hand.
 */
#include "dmx/profiles/families.h"

#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"

namespace vc::dmx::profiles {
namespace {

constexpr int kChannels = 15;
// The capability flags are positional, in the order of the struct's members: here only wash pars
// and strobe are true.
constexpr CatalogueEntry kEntry{k4BarIlsID, "Chauvet DJ", "4BAR ILS", "", kChannels, "4bar_ils", "4BAR",
                                "CHAUVET DJ · 4BAR ILS", FixtureCapabilities{false, false, true, true, false, false}};
// Channel numbers count from 1 within the window. Par i starts at 4 + 3 * i, so the last par takes
// 13 to 15 and ends on kChannels.
constexpr int kControl = 1, kDimmer = 2, kStrobe = 3, kFirstPar = 4;

// Chauvet DJ 4BAR ILS (15 channels): four RGB pars behind a master dimmer and a strobe rate.
class FourBarIlsProfile final : public CatalogueProfile {
 public:
  // The slot given to each head is an index into Pars, so it must follow the order in which
  // DecodePreview appends them.
  FourBarIlsProfile()
      : CatalogueProfile(makeMetadata(kEntry,
                                      {
                                          "Ch 1: Control / Auto Programs (0 = DMX)",
                                          "Ch 2: Master Dimmer (0–255)",
                                          "Ch 3: Strobe Rate (0–255)",
                                          "Ch 4–6: Par 1 (RGB)",
                                          "Ch 7–9: Par 2 (RGB)",
                                          "Ch 10–12: Par 3 (RGB)",
                                          "Ch 13–15: Par 4 (RGB)",
                                      },
                                      {
                                          head("par-1", "wash_par", "PAR 1", 0, 0.16, "multi_led"),
                                          head("par-2", "wash_par", "PAR 2", 1, 0.386, "multi_led"),
                                          head("par-3", "wash_par", "PAR 3", 2, 0.614, "multi_led"),
                                          head("par-4", "wash_par", "PAR 4", 3, 0.84, "multi_led"),
                                      })) {}

  Universe BuildDMXFrame(const SceneState& s) const override {
    Universe u;
    // Returning before any write leaves the dimmer and strobe channels at zero too, not just the
    // colours.
    if (s.BlackoutActive) return u;
    ChannelWindow w(u, clampStartAddress(s.StartAddress, kChannels), kChannels);
    w.set(kControl, 0);  // DMX control, no built-in programmes
    w.set(kDimmer, litDimmer(s));
    w.set(kStrobe, strobeRateUnlessSolid(s));
    for (int i = 0; i < 4; ++i) {
      const RGB3& c = s.ParRGB[static_cast<size_t>(i)];
      w.set(kFirstPar + 3 * i, {c[0], c[1], c[2]});
    }
    return u;
  }

  BarPreview DecodePreview(const Universe& universe, int startAddress, double, double, double, double animPhase,
                           double brightness) const override {
    BarPreview p = emptyPreview(meta_.ID, kChannels, startAddress);
    // Reading starts from the address stored in the preview, so the reported address and the
    // decoded channels agree.
    ChannelReader ch(universe, p.StartAddress, kChannels);
    const double scale = dimmerScale(ch(kDimmer));
    for (int i = 0; i < 4; ++i) {
      int base = kFirstPar + 3 * i;
      p.Pars.push_back(parPreview(RGBAWUV{ch(base), ch(base + 1), ch(base + 2), 0, 0, 0}, scale));
    }
    // The bar has no strobe level channel, so a fixed 200 stands in. At rate 0 the cells therefore
    // show a steady level, not darkness.
    p.Strobe = decodeStrobePreviewCells(200, ch(kStrobe), false, animPhase, brightness);
    return p;
  }
};

}  // namespace

const FixtureProfile& fourBarIlsProfile() {
  // The catalogue keeps this object's address, so it must be a static and not a temporary.
  static const FourBarIlsProfile profile;
  return profile;
}

}  // namespace vc::dmx::profiles
