/*
 * Turns a scene state into DMX channel bytes for one light bar in two channel layouts, and turns
 * such bytes back into a drawable preview. Pars, derbies and strobe levels come ready scaled from
 * the state, while laser and moving head values are worked out here from scene, speed and
 * animation phase. One class serves both layouts: the mode chosen at construction fixes the
 * channel count and where the heads start, and encoder and decoder both derive their addresses
 * from these. The two therefore have to change together, along with the offset tables and the
 * channel map text. The accessors at the end hand out one shared, immutable profile per layout.
 */
#include "dmx/profiles/families.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dmx/custom_mode.h"
#include "dmx/profiles/catalog.h"
#include "dmx/profiles/profile_support.h"
#include "dmx/scene_phase.h"
#include "dmx/sound_mode.h"

namespace vc::dmx::profiles {
namespace {

// Both layouts agree up to channel 32. Ch51 has a laser pattern on 33, so its heads start at 34;
// in Ch50 they start at 33.
enum class Mode { Ch51, Ch50 };

constexpr FixtureCapabilities kAllCapabilities{true, true, true, true, true, true};

// The 51 here only feeds the metadata and its mode labels. Frames use channels_, which the
// constructor sets separately, so the two numbers must stay equal.
constexpr CatalogueEntry kEntry51{kGigbarMoveIlsID, "Chauvet DJ", "GigBAR Move + ILS (51-Ch)", "Default / Primary", 51,
                              "gigbar_move", "GigBAR", "CHAUVET DJ · GIGBAR MOVE + ILS", kAllCapabilities};
constexpr CatalogueEntry kEntry50{kGigbarMoveIls50ID, "Chauvet DJ", "GigBAR Move + ILS (50-Ch)", "Earlier Firmware", 50,
                              "gigbar_move", "GigBAR 50", "CHAUVET DJ · GIGBAR MOVE + ILS", kAllCapabilities};

std::vector<std::string> channelMap(Mode mode) {
  std::vector<std::string> lines = {
      "Ch 1–7: Par 1 (RGBAW+UV + Strobe)",
      "Ch 8–14: Par 2 (RGBAW+UV + Strobe)",
      "Ch 15–20: Derby 1 (RGBW + Strobe + Rotation)",
      "Ch 21–26: Derby 2 (RGBW + Strobe + Rotation)",
      "Ch 27–31: 4x Flash White LEDs + Strobe Speed",
  };
  if (mode == Mode::Ch51) {
    lines.insert(lines.end(), {
                                  "Ch 32–33: RGB Laser Color + Laser Patterns (0 when Lasers Off)",
                                  "Ch 34–42: Moving Head 1 (Pan/Fine/Tilt/Fine/Speed/Color/Gobo/Dim/Shutter)",
                                  "Ch 43–51: Moving Head 2 (Pan/Fine/Tilt/Fine/Speed/Color/Gobo/Dim/Shutter)",
                              });
  } else {
    lines.insert(lines.end(), {
                                  "Ch 32: RGB Laser Color (0 when Lasers Off; no Ch 33 pattern)",
                                  "Ch 33–41: Moving Head 1 (Pan/Fine/Tilt/Fine/Speed/Color/Gobo/Dim/Shutter)",
                                  "Ch 42–50: Moving Head 2 (Pan/Fine/Tilt/Fine/Speed/Color/Gobo/Dim/Shutter)",
                              });
  }
  return lines;
}

// Positions are symmetrical about 0.5 (0.08 and 0.92, 0.425 and 0.575), and the slot number counts
// from 0 within each head type.
std::vector<FixtureHead> layout() {
  return {
      head("head-1", "moving_head", "HEAD 1", 0, 0.08, "yoke_spot", "top"),
      head("derby-1", "derby", "DERBY 1", 0, 0.2, "derby_box"),
      head("par-1", "wash_par", "PAR 1", 0, 0.32, "multi_led"),
      head("strobe-1", "strobe", "", 0, 0.425, "strobe_led"),
      head("strobe-2", "strobe", "", 1, 0.46, "strobe_led"),
      head("laser-1", "laser", "STROBES · LASER", 0, 0.5, "laser_aperture"),
      head("strobe-3", "strobe", "", 2, 0.54, "strobe_led"),
      head("strobe-4", "strobe", "", 3, 0.575, "strobe_led"),
      head("par-2", "wash_par", "PAR 2", 1, 0.68, "multi_led"),
      head("derby-2", "derby", "DERBY 2", 1, 0.8, "derby_box"),
      head("head-2", "moving_head", "HEAD 2", 1, 0.92, "yoke_spot", "top"),
  };
}

// Channels 27-33 and both heads' colour, gobo and shutter.
constexpr std::array<int, 13> kSnap51 = {26, 27, 28, 29, 30, 31, 32, 38, 39, 41, 47, 48, 50};
// The laser colour and both heads' colour, gobo and shutter; the strobe channels are smoothed here.
constexpr std::array<int, 7> kSnap50 = {31, 37, 38, 40, 46, 47, 49};
// Offsets count from 0 while channels count from 1, so 31 is channel 32. The snap tables above
// follow the same rule.
constexpr std::array<int, 2> kLaser51 = {31, 32};
constexpr std::array<int, 1> kLaser50 = {31};

// Head colour-wheel values cycled by the moving scenes.
constexpr std::array<uint8_t, 7> kT7 = {59, 52, 10, 38, 24, 31, 17};
constexpr std::array<uint8_t, 6> kT6 = {52, 38, 59, 17, 24, 31};
constexpr uint8_t kHeadWarmWhite = 45;
constexpr uint8_t kHeadUV = 59;

template <size_t N>
uint8_t wheel(const std::array<uint8_t, N>& t, int64_t i) {
  // C++ gives a negative remainder for a negative index, hence the second step: with seven
  // entries, -1 becomes (-1 + 7) % 7 = 6, the last entry, instead of reading outside the table.
  int64_t n = static_cast<int64_t>(N);
  return t[static_cast<size_t>(((i % n) + n) % n)];
}

// One head's coarse channels. The zero defaults mean a head that no scene fills in stays dark with
// its shutter value at 0.
struct HeadValues {
  uint8_t pan = 0, tilt = 0, speed = 0, color = 0, gobo = 0, dimmer = 0, shutter = 0;
};

// Pattern channel value of laser pattern p (1..32).
uint8_t laserPatternValue(int64_t p) { return clampByte(static_cast<double>((p - 1) * 8 + 4)); }

struct LaserValues {
  uint8_t color = 0, pattern = 0;
};

// Returns zeros for scenes without a laser. It does not look at LasersOff, whiteout or master
// scale; BuildDMXFrame checks those before calling.
LaserValues laserFor(Scene scene, const SceneState& s) {
  const double S = s.Speed / 100.0;
  const double x = s.AnimPhase;
  // Clamped so that the value sent always belongs to one of the 32 pattern bands.
  const int custom = std::clamp(s.Custom.LaserPattern, 1, 32);
  switch (scene) {
    case Scene::Sound:
      // The same 0.75 limit stops the laser in the shared sound look, so the laser goes dark once
      // the quiet look dominates.
      if (clamp01(s.Sound.QuietBlend) < 0.75) return {18, laserPatternValue(custom)};
      return {};
    case Scene::Custom:
      return {18, laserPatternValue(custom)};
    case Scene::UVGlow:
      return {200, laserPatternValue(truncPhase(fmodPhase((0.85 * S + 0.35) * x, 32)) + 1)};
    case Scene::DanceParty:
      // The phase steps through the patterns, faster with speed. At full speed and phase 10, 2.15
      // * 10 = 21.5 truncates to 21, which is pattern 22 and value 172.
      return {18, laserPatternValue(truncPhase(fmodPhase((1.4 * S + 0.75) * x, 32)) + 1)};
    default:
      return {};
  }
}

// Both heads; the second mirrors the first's pan.
std::array<HeadValues, 2> headsFor(Scene scene, const SceneState& s) {
  std::array<HeadValues, 2> h{};
  // Tested before the master scale so that whiteout gives centred, open, full-brightness heads at
  // any brightness.
  if (s.WhiteoutActive) {
    for (HeadValues& v : h) v = HeadValues{128, 128, 0, 0, 0, 255, 255};
    return h;
  }
  const double k = s.MasterScale;
  // Written as a negation so that a NaN scale also leaves the heads dark.
  if (!(k > 0)) return h;
  const double S = s.Speed / 100.0;
  const double x = s.AnimPhase;
  const double P = 255 * k;
  // The speed channel falls as scene speed rises: 185 at speed 0, 20 at speed 100. Other scenes
  // use their own line with the same downward slope, except the slow dance, which holds 180.
  const uint8_t defaultSpeed = clampByte(185 - 165 * S);
  auto mirrored = [](uint8_t v) { return clampByte(255.0 - v); };
  switch (scene) {
    case Scene::Sound: {
      const double q = clamp01(s.Sound.QuietBlend);
      // In this scene the aim comes from the sound state and not from the animation phase, so
      // movement follows whatever updates that state.
      h[0].pan = s.Sound.Spot1Pan;
      h[0].tilt = s.Sound.Spot1Tilt;
      h[1].pan = mirrored(h[0].pan);
      h[1].tilt = mirrored(h[0].tilt);
      h[0].speed = h[1].speed = clampByte(165 - 145 * S);
      // Past this point in the fade to quiet, both heads leave their separate wheel colours for
      // one warm white.
      if (q >= 0.65) {
        h[0].color = h[1].color = kHeadWarmWhite;
      } else {
        h[0].color = wheel(kT7, s.Sound.Spot1ColorIdx);
        h[1].color = wheel(kT7, s.Sound.Spot2ColorIdx);
      }
      h[0].gobo = h[1].gobo = MovingHeadGoboDMXValue(s.Custom.MovingHeadGobo, s.Speed);
      // Quiet dims the heads to 45 percent at most: at full scale, 255 falls to about 115.
      h[0].dimmer = h[1].dimmer = clampByte((1 - 0.55 * q) * P);
      break;
    }
    case Scene::Custom:
    case Scene::DanceParty: {
      h[0].pan = clampByte(98 * std::sin(1.65 * x) + 128);
      h[0].tilt = clampByte(72 * std::sin(1.15 * x) + 128);
      h[1].pan = mirrored(h[0].pan);
      h[1].tilt = mirrored(h[0].tilt);
      h[0].speed = h[1].speed = clampByte(80 - 70 * S);
      // The second head runs three entries ahead, and wheel() wraps the sum: step 5 gives 31 for
      // head 1 and entry 8 % 7 = 1, which is 52, for head 2.
      int64_t j = truncPhase(fmodPhase(0.9 * x, 7));
      h[0].color = wheel(kT7, j);
      h[1].color = wheel(kT7, j + 3);
      uint8_t gobo = scene == Scene::Custom ? MovingHeadGoboDMXValue(s.Custom.MovingHeadGobo, s.Speed) : 0;
      h[0].gobo = h[1].gobo = gobo;
      h[0].dimmer = h[1].dimmer = clampByte(P);
      break;
    }
    case Scene::UVGlow:
      h[0].pan = clampByte(94 * std::sin(1.45 * x) + 128);
      h[0].tilt = clampByte(66 * std::cos(1.05 * x) + 128);
      h[1].pan = mirrored(h[0].pan);
      // Swings opposite to head 1 around 128, the same centre head 1 uses, so the heads cross in
      // tilt as well as in pan.
      h[1].tilt = clampByte(128 - 66 * std::cos(1.05 * x));
      h[0].speed = h[1].speed = defaultSpeed;
      h[0].color = h[1].color = kHeadUV;
      h[0].dimmer = h[1].dimmer = clampByte(P);
      break;
    case Scene::SlowDance:
      h[0].pan = clampByte(38 * std::sin(0.35 * x) + 128);
      h[0].tilt = clampByte(18 * std::cos(0.25 * x) + 128);
      h[1].pan = mirrored(h[0].pan);
      h[1].tilt = clampByte(128 - 18 * std::cos(0.25 * x));
      h[0].speed = h[1].speed = 180;
      h[0].color = h[1].color = kHeadWarmWhite;
      h[0].dimmer = h[1].dimmer = clampByte(115 * k);
      break;
    case Scene::DanceGroove: {
      h[0].pan = clampByte(58 * std::sin(0.75 * x) + 128);
      h[0].tilt = clampByte(38 * std::cos(0.55 * x) + 128);
      h[1].pan = mirrored(h[0].pan);
      // The 0.9 phase lead keeps the two tilts from moving in step, unlike the exact opposition
      // used in the other scenes.
      h[1].tilt = clampByte(38 * std::cos(0.9 + 0.55 * x) + 128);
      h[0].speed = h[1].speed = defaultSpeed;
      int64_t j = truncPhase(fmodPhase(0.35 * x, 6));
      h[0].color = wheel(kT6, j);
      h[1].color = wheel(kT6, j + 2);
      h[0].dimmer = h[1].dimmer = clampByte(205 * k);
      break;
    }
    default:
      // Leaves before the shutters open below, so a new scene needs its own case that breaks out
      // of the switch to be visible.
      return h;  // dark, shutter closed
  }
  h[0].shutter = h[1].shutter = 255;
  return h;
}

// Upper bounds in rising order, since laserPreview takes the first that fits. The values sent
// above show as "multi" (18) and "purple" (200); the final 255 catches every remaining byte.
constexpr std::array<LaserColorName, 8> kLaserColors = {{
    {0, "off", "#1F2736"},
    {36, "multi", "#22C55E"},
    {73, "red", "#FF3246"},
    {110, "green", "#22FF6E"},
    {147, "blue", "#3B82F6"},
    {184, "yellow", "#FACC15"},
    {221, "purple", "#D946EF"},
    {255, "cyan", "#38BDF8"},
}};

struct HeadColorName {
  int upTo;
  const char* hex;
};
// Searched like the laser table, so the order must stay ascending. Warm white 45 falls in the
// range ending at 48, and 59 in the one ending at 62.
constexpr std::array<HeadColorName, 11> kHeadColors = {{
    {6, "#FFFFFF"},
    {13, "#F43F5E"},
    {20, "#F97316"},
    {27, "#FACC15"},
    {34, "#22C55E"},
    {41, "#3B82F6"},
    {48, "#FDE68A"},
    {55, "#38BDF8"},
    {62, "#A855F7"},
    {64, "#84CC16"},
    {255, "#E879F9"},
}};

// Chauvet DJ GigBAR Move + ILS in its two channel modes: 51 channels (current firmware, the
// default fixture) and 50 channels (earlier firmware: no laser pattern channel, heads one earlier).
class GigbarMoveIlsProfile final : public CatalogueProfile {
 public:
  explicit GigbarMoveIlsProfile(Mode mode)
      : CatalogueProfile(makeMetadata(mode == Mode::Ch51 ? kEntry51 : kEntry50, channelMap(mode), layout())),
        mode_(mode),
        channels_(mode == Mode::Ch51 ? 51 : 50),
        head1_(mode == Mode::Ch51 ? 34 : 33) {}

  // Blackout returns the new universe untouched. Otherwise the start address is clamped first so
  // that the whole window fits, and channels skipped below keep their initial value.
  Universe BuildDMXFrame(const SceneState& s) const override {
    Universe u;
    if (s.BlackoutActive) return u;
    ChannelWindow w(u, clampStartAddress(s.StartAddress, channels_), channels_);
    const Scene scene = sceneOf(s.ActiveScene);

    // The pars' own strobe channels (7, 14) stay 0; this bar shows pars 1 and 2 of the state.
    w.setRGBAWUV(1, s.ParRGBAWUV[0]);
    w.setRGBAWUV(8, s.ParRGBAWUV[1]);

    // The fifth value is the derby's strobe channel, held at 0; the sixth drives its rotation.
    w.set(15, {s.Derby1R, s.Derby1G, s.Derby1B, s.Derby1W, 0, s.Derby1Motor});
    w.set(21, {s.Derby2R, s.Derby2G, s.Derby2B, s.Derby2W, 0, s.Derby2Motor});

    const uint8_t strobeSpeed = clampByte(std::min<double>(s.StrobeRate, 250));
    // The branches run in order of priority: a solid strobe beats cell patterns, which beat one
    // level shared by all four LEDs. Speed 0 with nonzero cells is what the preview decodes as
    // steady light.
    if (s.StrobeSolid) {
      w.set(27, {255, 255, 255, 255, 0});
    } else if (s.StrobeUseCells) {
      w.set(27, {s.StrobeCells[0], s.StrobeCells[1], s.StrobeCells[2], s.StrobeCells[3], strobeSpeed});
    } else if (s.StrobeRate != 0 && s.StrobeDim != 0) {
      w.set(27, {s.StrobeDim, s.StrobeDim, s.StrobeDim, s.StrobeDim, strobeSpeed});
    }

    // Whiteout needs its own test because the scene builder raises the master scale to 1 for it.
    if (!s.LasersOff && !s.WhiteoutActive && s.MasterScale > 0) {
      LaserValues laser = laserFor(scene, s);
      w.set(32, laser.color);
      // In the 50-channel layout, channel 33 is head 1's pan and must not receive a pattern.
      if (mode_ == Mode::Ch51) w.set(33, laser.pattern);
    }

    const std::array<HeadValues, 2> heads = headsFor(scene, s);
    for (size_t i = 0; i < heads.size(); ++i) {
      // Nine channels per head put head 2 at 43 or 42, ending exactly on channel 51 or 50.
      const HeadValues& h = heads[i];
      // Fine pan and tilt stay 0.
      w.set(head1_ + 9 * static_cast<int>(i), {h.pan, 0, h.tilt, 0, h.speed, h.color, h.gobo, h.dimmer, h.shutter});
    }
    return u;
  }

  // Reads from the clamped address stored in the preview, so it looks at the same window the
  // encoder wrote. Angles and phase are supplied by the caller because the bytes carry no timing.
  BarPreview DecodePreview(const Universe& universe, int startAddress, double derby1Angle, double derby2Angle,
                           double laserAngle, double animPhase, double brightness) const override {
    BarPreview p = emptyPreview(meta_.ID, channels_, startAddress);
    ChannelReader ch(universe, p.StartAddress, channels_);

    p.Pars = {parPreview(ch.rgbawuv(1)), parPreview(ch.rgbawuv(8))};

    const double derbyAngles[2] = {derby1Angle, derby2Angle};
    for (int i = 0; i < 2; ++i) {
      int base = 15 + 6 * i;
      DerbyPreview d;
      d.R = ch(base);
      d.G = ch(base + 1);
      d.B = ch(base + 2);
      d.W = ch(base + 3);
      d.Motor = ch(base + 5);
      d.Intensity = std::max({d.R, d.G, d.B, d.W}) / 255.0;
      d.Angle = derbyAngles[i];
      p.Derbies.push_back(d);
    }

    const std::array<uint8_t, 4> cells = {ch(27), ch(28), ch(29), ch(30)};
    const uint8_t level = *std::max_element(cells.begin(), cells.end());
    const uint8_t speed = ch(31);
    // A running strobe is animated from the brightest cell and the phase; with speed 0 the four
    // cells are shown as they are.
    if (level != 0) {
      if (speed != 0) {
        p.Strobe = decodeStrobePreviewCells(level, speed, false, animPhase, brightness);
      } else {
        p.Strobe.Value = level;
        p.Strobe.Cells = cells;
      }
    }

    // The laser counts as active when its colour is nonzero. The pattern takes the motor argument,
    // and 50-channel mode passes 0 since channel 33 holds pan there.
    p.Laser = laserPreview(ch(32), mode_ == Mode::Ch51 ? ch(33) : 0, ch(32) != 0, laserAngle, animPhase, kLaserColors);

    for (int i = 0; i < 2; ++i) {
      int base = head1_ + 9 * i;
      MovingHeadPreview m;
      m.Pan = panTiltPosition(ch(base));
      m.Tilt = panTiltPosition(ch(base + 2));
      // A shutter value of 3 or less counts as closed, so the head shows dark whatever its dimmer
      // says.
      m.Intensity = ch(base + 8) > 3 ? ch(base + 7) / 255.0 : 0;
      uint8_t color = ch(base + 5);
      for (const HeadColorName& c : kHeadColors) {
        if (color <= c.upTo) {
          m.ColorHex = c.hex;
          break;
        }
      }
      p.MovingHeads.push_back(m);
    }
    return p;
  }

  // The spans point at constants with static storage, so callers may keep them.
  std::span<const int> LaserOffsets() const override {
    if (mode_ == Mode::Ch51) return kLaser51;
    return kLaser50;
  }

  std::span<const int> SnapOffsets() const override {
    if (mode_ == Mode::Ch51) return kSnap51;
    return kSnap50;
  }

 private:
  Mode mode_;
  int channels_;
  int head1_;  // first channel of moving head 1; head 2 follows nine channels later
};

}  // namespace

// Built on the first call, which C++ makes thread-safe for local statics; the reference stays
// valid until program exit.
const FixtureProfile& gigbarMoveIls51Profile() {
  static const GigbarMoveIlsProfile profile(Mode::Ch51);
  return profile;
}

const FixtureProfile& gigbarMoveIls50Profile() {
  static const GigbarMoveIlsProfile profile(Mode::Ch50);
  return profile;
}

}  // namespace vc::dmx::profiles
