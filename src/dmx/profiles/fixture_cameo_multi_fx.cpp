/*
 * Turns a scene state into the 36 channel bytes of this bar, and turns such bytes back into a
 * preview picture. Both directions rely on the channel constants below, so moving a channel means
 * changing builder, decoder and the printed channel labels together. The profile keeps no state
 * between calls beyond its metadata: the builder reads the scene, while the decoder reads the
 * universe plus the angles, phase and brightness it is handed.
 */
#include "dmx/profiles/families.h"

#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"

namespace vc::dmx::profiles {
namespace {

constexpr int kChannels = 36;
constexpr CatalogueEntry kEntry{kCameoMultiFXBarID, "Cameo", "Multi FX Bar EZ", "", kChannels, "cameo_multifx",
                                "Cameo FX", "CAMEO · MULTI FX BAR EZ",
                                FixtureCapabilities{false, true, true, true, false, true}};
// Channel numbers count from 1 inside the fixture. Par i starts at 1 + 6 * i, so the fourth par
// covers 19 to 24 and ends just before kDerby1; each derby then takes four channels.
constexpr int kPars = 4, kDerby1 = 25, kDerby2 = 29, kStrobeDim = 33, kStrobeRate = 34, kDimmer = 35;

// Cameo Multi FX Bar EZ (36 channels): four six-emitter pars, two derbies and a white strobe bar.
class CameoMultiFXBarProfile final : public CatalogueProfile {
 public:
  // The number before each position restarts for every kind of head and matches the order in which
  // DecodePreview fills Pars and Derbies: "par-3" is fifth in the list but has index 2.
  CameoMultiFXBarProfile()
      : CatalogueProfile(makeMetadata(kEntry,
                                      {
                                          "Ch 1–6: Par 1 (RGBAW+UV)",
                                          "Ch 7–12: Par 2 (RGBAW+UV)",
                                          "Ch 13–18: Par 3 (RGBAW+UV)",
                                          "Ch 19–24: Par 4 (RGBAW+UV)",
                                          "Ch 25–28: Derby 1 (RGB + Motor)",
                                          "Ch 29–32: Derby 2 (RGB + Motor)",
                                          "Ch 33–34: 4x Integrated White Strobes (Dim, Rate)",
                                          "Ch 35–36: Master Dimmer & DMX Mode (0)",
                                      },
                                      {
                                          head("par-1", "wash_par", "PAR 1", 0, 0.09, "multi_led"),
                                          head("derby-1", "derby", "DERBY 1", 0, 0.22, "derby_box", "top"),
                                          head("par-2", "wash_par", "PAR 2", 1, 0.36, "multi_led"),
                                          head("strobe-1", "strobe", "STROBE BAR", 0, 0.5, "strobe_strip"),
                                          head("par-3", "wash_par", "PAR 3", 2, 0.64, "multi_led"),
                                          head("derby-2", "derby", "DERBY 2", 1, 0.78, "derby_box", "top"),
                                          head("par-4", "wash_par", "PAR 4", 3, 0.91, "multi_led"),
                                      })) {}

  Universe BuildDMXFrame(const SceneState& s) const override {
    Universe u;
    // Blackout leaves before any write, so the master dimmer stays down too.
    if (s.BlackoutActive) return u;
    ChannelWindow w(u, clampStartAddress(s.StartAddress, kChannels), kChannels);
    for (int i = 0; i < kPars; ++i) w.setRGBAWUV(1 + 6 * i, s.ParRGBAWUV[static_cast<size_t>(i)]);

    // A derby has three colour channels and no white one, so the state's four colour values are
    // reduced to three first.
    auto d1 = derbyRGBWithoutWhite(s.Derby1R, s.Derby1G, s.Derby1B, s.Derby1W);
    auto d2 = derbyRGBWithoutWhite(s.Derby2R, s.Derby2G, s.Derby2B, s.Derby2W);
    w.set(kDerby1, {d1[0], d1[1], d1[2], s.Derby1Motor});
    w.set(kDerby2, {d2[0], d2[1], d2[2], s.Derby2Motor});

    // Solid wins over a running rate. It is sent as level 255 with rate 0, the pair DecodePreview
    // recognises as solid. With neither solid nor a rate, both strobe channels are left unwritten.
    if (s.StrobeSolid) {
      w.set(kStrobeDim, {255, 0});
    } else if (s.StrobeRate != 0) {
      w.set(kStrobeDim, {s.StrobeDim, s.StrobeRate});
    }
    w.set(kDimmer, {litDimmer(s), 0});  // channel 36 (DMX mode) stays 0
    return u;
  }

  BarPreview DecodePreview(const Universe& universe, int startAddress, double derby1Angle, double derby2Angle, double,
                           double animPhase, double brightness) const override {
    BarPreview p = emptyPreview(meta_.ID, kChannels, startAddress);
    // Reads from the address stored in the preview record, not the raw argument, so colours and
    // reported address agree.
    ChannelReader ch(universe, p.StartAddress, kChannels);
    const double scale = dimmerScale(ch(kDimmer));
    // The master dimmer scales the pars here; the derby previews below are built without it.
    for (int i = 0; i < kPars; ++i) p.Pars.push_back(parPreview(ch.rgbawuv(1 + 6 * i), scale));
    p.Derbies = {rgbDerbyPreview(ch(kDerby1), ch(kDerby1 + 1), ch(kDerby1 + 2), ch(kDerby1 + 3), derby1Angle),
                 rgbDerbyPreview(ch(kDerby2), ch(kDerby2 + 1), ch(kDerby2 + 2), ch(kDerby2 + 3), derby2Angle)};
    const uint8_t level = ch(kStrobeDim), rate = ch(kStrobeRate);
    // Solid needs a level of at least 250 and no rate: 255 with 0 is solid, 255 with 90 is not.
    p.Strobe = decodeStrobePreviewCells(level, rate, level >= 250 && rate == 0, animPhase, brightness);
    return p;
  }
};

}  // namespace

// The instance is built on the first call and shared by later ones; C++ guarantees a single
// construction even when threads race.
const FixtureProfile& cameoMultiFXBarProfile() {
  static const CameoMultiFXBarProfile profile;
  return profile;
}

}  // namespace vc::dmx::profiles
