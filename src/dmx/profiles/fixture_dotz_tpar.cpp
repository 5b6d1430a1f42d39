/*
 * Serves two products that share one 18-channel layout. A free function builds the frame and
 * another decodes it, and the profile class forwards to them, adding only the metadata of the
 * chosen maker. Builder and decoder must agree on the channel constants, because the decoder sees
 * nothing of the scene, just the bytes. Each product has its own accessor and its own lasting
 * instance.
 */
#include "dmx/profiles/families.h"

#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"

namespace vc::dmx::profiles {
namespace {

constexpr int kChannels = 18;
constexpr FixtureCapabilities kCapabilities{false, false, true, true, false, false};
constexpr CatalogueEntry kAdjEntry{kAdjDotzTParID, "ADJ", "Dotz TPar System", "", kChannels, "dotz_tpar",
                                   "Dotz TPar", "ADJ · DOTZ TPAR SYSTEM", kCapabilities};
constexpr CatalogueEntry kEliminatorEntry{kEliminatorDotzTParPlusID, "Eliminator", "Dotz TPar System Plus", "",
                                          kChannels, "eliminator_dotz", "Dotz Plus", "ELIMINATOR · DOTZ TPAR PLUS",
                                          kCapabilities};
// Par i starts at 1 + 3 * i, so the four pars fill channels 1 to 12 and the dimmer follows
// directly at 13.
constexpr int kPars = 4, kDimmer = 13, kStrobe = 14;

// Both systems share head ids, labels and positions; the style passed in is the one difference.
// The positions mirror around 0.5: 0.16 pairs with 0.84, and 0.386 with 0.614.
std::vector<FixtureHead> layout(std::string_view style) {
  return {
      head("par-1", "wash_par", "COB 1", 0, 0.16, style),
      head("par-2", "wash_par", "COB 2", 1, 0.386, style),
      head("par-3", "wash_par", "COB 3", 2, 0.614, style),
      head("par-4", "wash_par", "COB 4", 3, 0.84, style),
  };
}

// Four RGB COB pars, master dimmer, strobe; programme channels 15-18 stay 0.
Universe buildDotzTPar18ChFrame(const SceneState& s) {
  Universe u;
  // Returning here leaves the dimmer and strobe unwritten as well as the colours.
  if (s.BlackoutActive) return u;
  ChannelWindow w(u, clampStartAddress(s.StartAddress, kChannels), kChannels);
  for (int i = 0; i < kPars; ++i) {
    const RGB3& c = s.ParRGB[static_cast<size_t>(i)];
    // For i = 2 this writes channels 7, 8 and 9.
    w.set(1 + 3 * i, {c[0], c[1], c[2]});
  }
  w.set(kDimmer, litDimmer(s));
  // There is a rate channel but no strobe level channel, so the decoder has to supply a level of
  // its own.
  w.set(kStrobe, strobeRateUnlessSolid(s));
  return u;
}

// The preview of either system, carrying the given profile id.
BarPreview decodeDotzTPar18ChPreview(const Universe& universe, int startAddress, std::string_view profileID,
                                     double animPhase, double brightness) {
  // The id is passed in because the bytes cannot tell which of the two systems they belong to.
  BarPreview p = emptyPreview(profileID, kChannels, startAddress);
  ChannelReader ch(universe, p.StartAddress, kChannels);
  const double scale = dimmerScale(ch(kDimmer));
  for (int i = 0; i < kPars; ++i) {
    int base = 1 + 3 * i;
    // These pars have no amber, white or UV emitter, so the last three slots are filled with 0.
    p.Pars.push_back(parPreview(RGBAWUV{ch(base), ch(base + 1), ch(base + 2), 0, 0, 0}, scale));
  }
  // The fixed 200 stands in for the level this fixture has no channel for. The solid flag is
  // always false, since one rate byte cannot express a solid strobe.
  p.Strobe = decodeStrobePreviewCells(200, ch(kStrobe), false, animPhase, brightness);
  return p;
}

// The two 18-channel Dotz TPar systems (ADJ Dotz TPar System and Eliminator Dotz TPar System
// Plus): the same channel layout, one frame builder and one preview decoder; they differ only in
// their catalogue entry.
class DotzTPar18ChProfile final : public CatalogueProfile {
 public:
  enum class Maker { ADJ, Eliminator };
  // The maker decides two things, the catalogue entry and the head style; the channel labels are
  // the same for both.
  explicit DotzTPar18ChProfile(Maker maker)
      : CatalogueProfile(makeMetadata(maker == Maker::ADJ ? kAdjEntry : kEliminatorEntry,
                                      {
                                          "Ch 1–3: Par 1 COB (RGB)",
                                          "Ch 4–6: Par 2 COB (RGB)",
                                          "Ch 7–9: Par 3 COB (RGB)",
                                          "Ch 10–12: Par 4 COB (RGB)",
                                          "Ch 13: Master Dimmer (0–255)",
                                          "Ch 14: Strobe / Flash (0–255)",
                                          "Ch 15–18: Programs / Speed / Sound / Dim Curve (0)",
                                      },
                                      layout(maker == Maker::ADJ ? "cob" : "cob_plus"))) {}

  Universe BuildDMXFrame(const SceneState& state) const override { return buildDotzTPar18ChFrame(state); }

  BarPreview DecodePreview(const Universe& universe, int startAddress, double, double, double, double animPhase,
                           double brightness) const override {
    // meta_.ID comes from the entry picked in the constructor, so the shared decoder labels the
    // preview with the right product.
    return decodeDotzTPar18ChPreview(universe, startAddress, meta_.ID, animPhase, brightness);
  }
};

}  // namespace

// This static is separate from the one in the Eliminator accessor, so each product keeps its own
// metadata. It is built once, on first use.
const FixtureProfile& adjDotzTParProfile() {
  static const DotzTPar18ChProfile profile(DotzTPar18ChProfile::Maker::ADJ);
  return profile;
}

const FixtureProfile& eliminatorDotzTParPlusProfile() {
  static const DotzTPar18ChProfile profile(DotzTPar18ChProfile::Maker::Eliminator);
  return profile;
}

}  // namespace vc::dmx::profiles
