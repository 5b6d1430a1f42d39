/*
 * Maps a scene to 23 channels for two dimmable pars, two derbies, a laser and a strobe group, and
 * decodes those bytes into a preview. The bar has no master dimmer channel, so each par carries
 * its own dimmer byte and the decoder scales each par by it. Scene and whiteout change how the
 * pars and the UV strobe are filled; the other outputs are taken from the state. Builder and
 * decoder use literal channel numbers, which must be kept in step by hand.
 */
#include "dmx/profiles/families.h"

#include <array>

#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"

namespace vc::dmx::profiles {
namespace {

constexpr int kChannels = 23;
constexpr CatalogueEntry kEntry{kGigbar2ID, "Chauvet DJ", "GigBAR 2", "", kChannels, "gigbar_2", "GigBAR 2",
                                "CHAUVET DJ · GIGBAR 2", FixtureCapabilities{false, true, true, true, true, true}};

// These offsets count from 0, while the numbers given to w.set and ch count from 1: offset 18 is
// channel 19.
constexpr std::array<int, 1> kSnap = {18};      // laser colour
constexpr std::array<int, 2> kLaser = {18, 19};  // laser colour and motor

// Rows rise by their first number up to 255, the largest byte. The "off" row ends at 4 and
// DecodePreview treats 5 and above as on, so change both together.
constexpr std::array<LaserColorName, 7> kLaserColors = {{
    {4, "off", "#1F2736"},
    {49, "red", "#FF3246"},
    {99, "green", "#22FF6E"},
    {149, "blue", "#3B82F6"},
    {199, "yellow", "#FACC15"},
    {229, "purple", "#D946EF"},
    {255, "multi", "#22C55E"},
}};

// Chauvet DJ GigBAR 2 (23 channels): two RGB+UV pars, two derbies, a laser and four strobes.
class Gigbar2Profile final : public CatalogueProfile {
 public:
  // Four strobe heads are drawn, but channels 21 to 23 drive them as one group.
  Gigbar2Profile()
      : CatalogueProfile(makeMetadata(kEntry,
                                      {
                                          "Ch 1–5: Par 1 (RGB + UV + Dimmer)",
                                          "Ch 6–10: Par 2 (RGB + UV + Dimmer)",
                                          "Ch 11–14: Derby 1 (RGB + Motor)",
                                          "Ch 15–18: Derby 2 (RGB + Motor)",
                                          "Ch 19–20: Laser (Color/Pattern + Motor)",
                                          "Ch 21–23: 4x Strobes (White, UV, Rate)",
                                      },
                                      {
                                          head("derby-1", "derby", "DERBY 1", 0, 0.11, "derby_box"),
                                          head("par-1", "wash_par", "PAR 1", 0, 0.27, "multi_led"),
                                          head("strobe-1", "strobe", "", 0, 0.415, "strobe_led"),
                                          head("strobe-2", "strobe", "", 1, 0.455, "strobe_led"),
                                          head("laser-1", "laser", "STROBES · LASER", 0, 0.5, "laser_aperture"),
                                          head("strobe-3", "strobe", "", 2, 0.545, "strobe_led"),
                                          head("strobe-4", "strobe", "", 3, 0.585, "strobe_led"),
                                          head("par-2", "wash_par", "PAR 2", 1, 0.73, "multi_led"),
                                          head("derby-2", "derby", "DERBY 2", 1, 0.89, "derby_box"),
                                      })) {}

  Universe BuildDMXFrame(const SceneState& s) const override {
    Universe u;
    if (s.BlackoutActive) return u;
    ChannelWindow w(u, clampStartAddress(s.StartAddress, kChannels), kChannels);
    const Scene scene = sceneOf(s.ActiveScene);
    const double k = s.MasterScale;

    // This bar has no amber or white emitter: its pars are RGB plus UV behind a dimmer.
    const bool uvLook = scene == Scene::UVGlow && !s.WhiteoutActive;
    for (int i = 0; i < 2; ++i) {
      // UV comes from the six-emitter colours in both branches, even where red, green and blue
      // come from ParRGB.
      const uint8_t uv = s.ParRGBAWUV[static_cast<size_t>(i)].UV;
      uint8_t r, g, b, dimmer;
      if (uvLook) {
        // Both pars take red and blue from par 0, so they match in this look; their UV values
        // remain separate.
        r = s.ParRGBAWUV[0].R;
        g = 0;
        b = s.ParRGBAWUV[0].B;
        // Here the dimmer byte carries the master scale: 0.5 gives 127.5 before conversion to a
        // byte.
        dimmer = clampByte(255 * k);
      } else {
        const RGB3& c = s.ParRGB[static_cast<size_t>(i)];
        r = c[0];
        g = c[1];
        b = c[2];
        // Outside the UV look the dimmer is just a gate. The bitwise OR is nonzero if any emitter
        // is, so UV 40 alone opens it to 255, while an entirely dark par gets 0.
        dimmer = (r | g | b | uv) != 0 ? 255 : 0;
      }
      // Par 0 fills channels 1 to 5 and par 1 fills 6 to 10, each with UV fourth and the dimmer
      // fifth.
      w.set(1 + 5 * i, {r, g, b, uv, dimmer});
    }

    auto d1 = derbyRGBWithoutWhite(s.Derby1R, s.Derby1G, s.Derby1B, s.Derby1W);
    auto d2 = derbyRGBWithoutWhite(s.Derby2R, s.Derby2G, s.Derby2B, s.Derby2W);
    w.set(11, {d1[0], d1[1], d1[2], s.Derby1Motor});
    w.set(15, {d2[0], d2[1], d2[2], s.Derby2Motor});

    // When lasers are off both channels stay unwritten, and a colour byte of 0 falls in the "off"
    // row.
    if (!s.LasersOff) w.set(19, {s.LaserColor, s.LaserMotor});

    if (s.StrobeSolid) {
      // Order is white, UV, rate. Full white with rate 0 is what the decoder reads as solid.
      w.set(21, {255, 0, 0});
    } else if (s.StrobeRate != 0) {
      // UV joins the flashes in the UV scene alone, scaled by the master: 180 at full, 90 at half.
      // White and rate are passed on as the state gives them.
      w.set(21, {s.StrobeDim, scene == Scene::UVGlow ? clampByte(180 * k) : uint8_t{0}, s.StrobeRate});
    }
    return u;
  }

  BarPreview DecodePreview(const Universe& universe, int startAddress, double derby1Angle, double derby2Angle,
                           double laserAngle, double animPhase, double brightness) const override {
    BarPreview p = emptyPreview(meta_.ID, kChannels, startAddress);
    ChannelReader ch(universe, p.StartAddress, kChannels);

    for (int i = 0; i < 2; ++i) {
      int base = 1 + 5 * i;
      // The bar sends UV straight after blue, but the struct has amber and white in between, so
      // those slots get 0 and channel base + 3 goes last.
      RGBAWUV c{ch(base), ch(base + 1), ch(base + 2), 0, 0, ch(base + 3)};
      p.Pars.push_back(parPreview(c, dimmerScale(ch(base + 4))));
    }
    p.Derbies = {rgbDerbyPreview(ch(11), ch(12), ch(13), ch(14), derby1Angle),
                 rgbDerbyPreview(ch(15), ch(16), ch(17), ch(18), derby2Angle)};
    // The preview uses white level and rate; the UV strobe on channel 22 is not part of it.
    p.Strobe = decodeStrobePreviewCells(ch(21), ch(23), ch(21) >= 250 && ch(23) == 0, animPhase, brightness);

    p.Laser = laserPreview(ch(19), ch(20), ch(19) >= 5, laserAngle, animPhase, kLaserColors);
    return p;
  }

  // The other fixture profiles here leave this override out, as this is the one with a laser.
  std::span<const int> LaserOffsets() const override { return kLaser; }
  std::span<const int> SnapOffsets() const override { return kSnap; }
};

}  // namespace

// The first call builds the instance and later calls return the same one.
const FixtureProfile& gigbar2Profile() {
  static const Gigbar2Profile profile;
  return profile;
}

}  // namespace vc::dmx::profiles
