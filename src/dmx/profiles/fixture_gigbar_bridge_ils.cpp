/*
 * Fills 46 channels for two wash pars, two moving heads and a bar-wide dimmer and strobe, and
 * decodes them for the preview. Both directions walk the same tables of first channels and add
 * offsets within a block, so a block can be moved by editing one number, along with the labels and
 * snap offsets. A single strobe value is worked out per frame and sent to pars, heads and bar
 * alike. The heads copy one shared movement from the state, with pan mirrored on the second.
 */
#include "dmx/profiles/families.h"

#include <array>

#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"

namespace vc::dmx::profiles {
namespace {

constexpr int kChannels = 46;
constexpr CatalogueEntry kEntry{kGigbarBridgeIlsID, "Chauvet DJ", "GigBAR Bridge ILS", "", kChannels, "gigbar_bridge",
                                "Bridge", "CHAUVET DJ · GIGBAR BRIDGE ILS",
                                FixtureCapabilities{true, false, true, true, false, true}};

// Counted from 0, unlike the channel tables below. Head 1 starts at channel 17, its colour is 17 +
// 7 = 24, hence 23; head 2 gives 29 + 7 = 36, hence 35. Moving a head or kColor means changing
// these too.
constexpr std::array<int, 2> kSnap = {23, 35};  // the two heads' colour wheels

// First channels of each wash par (8 channels) and moving head (12 channels).
constexpr std::array<int, 2> kPar = {1, 9};
// The blocks adjoin: pars end at 16, head 1 at 28 and head 2 at 40, just before the bar's dimmer
// at 41.
constexpr std::array<int, 2> kHead = {17, 29};
// Relative to a head's first channel.
constexpr int kPan = 0, kTilt = 2, kDimmer = 5, kStrobe = 6, kColor = 7;
constexpr int kBarDimmer = 41, kBarStrobe = 42;

// upTo is the highest wheel value, inclusive, that still shows this colour.
struct HeadColorName {
  int upTo;
  const char* hex;
};
// Must stay in rising order, because the decoder takes the first row that fits, and must end at
// 255 so that every byte finds one. A value of 60 passes 19 and 54 and stops at 89.
constexpr std::array<HeadColorName, 8> kHeadColors = {{
    {19, "#FFFFFF"},
    {54, "#F43F5E"},
    {89, "#F59E0B"},
    {124, "#22C55E"},
    {159, "#38BDF8"},
    {194, "#3B82F6"},
    {229, "#A855F7"},
    {255, "#F472B6"},
}};

// Chauvet DJ GigBAR Bridge ILS (46 channels): two six-emitter wash pars and two moving heads.
class GigbarBridgeIlsProfile final : public CatalogueProfile {
 public:
  GigbarBridgeIlsProfile()
      : CatalogueProfile(makeMetadata(kEntry,
                                      {
                                          "Ch 1–8: Wash PAR 1 (RGBAW+UV, Dim, Strobe)",
                                          "Ch 9–16: Wash PAR 2 (RGBAW+UV, Dim, Strobe)",
                                          "Ch 17–28: Moving Head 1 (40W Pan/Tilt/Dim/Color)",
                                          "Ch 29–40: Moving Head 2 (40W Pan/Tilt/Dim/Color)",
                                          "Ch 41–46: Bar Master Dimmer, Strobe & Control",
                                      },
                                      {
                                          head("par-1", "wash_par", "WASH 1", 0, 0.17, "multi_led"),
                                          head("head-1", "moving_head", "HEAD 1", 0, 0.39, "yoke_spot", "top"),
                                          head("par-2", "wash_par", "WASH 2", 1, 0.61, "multi_led"),
                                          head("head-2", "moving_head", "HEAD 2", 1, 0.83, "yoke_spot", "top"),
                                      })) {}

  Universe BuildDMXFrame(const SceneState& s) const override {
    Universe u;
    if (s.BlackoutActive) return u;
    ChannelWindow w(u, clampStartAddress(s.StartAddress, kChannels), kChannels);
    const uint8_t strobe = strobeRateUnlessSolid(s);

    for (size_t i = 0; i < kPar.size(); ++i) {
      const RGBAWUV& c = s.ParRGBAWUV[i];
      // One nonzero emitter is enough to count as lit.
      const bool lit = (c.R | c.G | c.B | c.A | c.W | c.UV) != 0;
      w.setRGBAWUV(kPar[i], c);
      // The par's dimmer and strobe follow its six colours, at channels 7 and 8 for the first par
      // and 15 and 16 for the second. The dimmer is opened fully or shut, so levels come from the
      // colour bytes.
      w.set(kPar[i] + 6, {static_cast<uint8_t>(lit ? 255 : 0), strobe});
    }

    // The second head mirrors the first's pan; fine, speed, gobo and the rest stay 0.
    const std::array<uint8_t, 2> pans = {s.MovePan, clampByte(255.0 - s.MovePan)};
    // With MovePan at 100 the first head gets 100 and the second 155. Tilt, dimmer, strobe and
    // colour are the same for both.
    for (size_t i = 0; i < kHead.size(); ++i) {
      w.set(kHead[i] + kPan, pans[i]);
      w.set(kHead[i] + kTilt, s.MoveTilt);
      w.set(kHead[i] + kDimmer, s.MoveDimmer);
      w.set(kHead[i] + kStrobe, strobe);
      w.set(kHead[i] + kColor, s.MoveColor);
    }
    w.set(kBarStrobe, strobe);
    // Whiteout forces the bar to full whatever the master scale is.
    w.set(kBarDimmer, s.WhiteoutActive ? uint8_t{255} : clampByte(255 * s.MasterScale));
    return u;
  }

  BarPreview DecodePreview(const Universe& universe, int startAddress, double, double, double, double animPhase,
                           double brightness) const override {
    BarPreview p = emptyPreview(meta_.ID, kChannels, startAddress);
    ChannelReader ch(universe, p.StartAddress, kChannels);

    // No scale is passed for the pars. Their own dimmer byte adds nothing for frames built above,
    // being 0 just when the colours are 0 as well.
    for (int first : kPar) p.Pars.push_back(parPreview(ch.rgbawuv(first)));
    for (int first : kHead) {
      MovingHeadPreview m;
      m.Pan = panTiltPosition(ch(first + kPan));
      m.Tilt = panTiltPosition(ch(first + kTilt));
      m.Intensity = dimmerScale(ch(first + kDimmer));
      const uint8_t color = ch(first + kColor);
      // The search must stop at the first match; without the break the last row would win for
      // every value.
      for (const HeadColorName& c : kHeadColors) {
        if (color <= c.upTo) {
          m.ColorHex = c.hex;
          break;
        }
      }
      p.MovingHeads.push_back(m);
    }
    // The layout draws no strobe cells; the record is kept for the console's status.
    p.Strobe = decodeStrobePreviewCells(200, ch(kBarStrobe), false, animPhase, brightness);
    return p;
  }

  // Lists the colour wheels alone; pan, tilt and dimmer channels are left out.
  std::span<const int> SnapOffsets() const override { return kSnap; }
};

}  // namespace

// Constructed once, on first use, then shared by reference.
const FixtureProfile& gigbarBridgeIlsProfile() {
  static const GigbarBridgeIlsProfile profile;
  return profile;
}

}  // namespace vc::dmx::profiles
