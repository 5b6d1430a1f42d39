/*
 * Computes the fixture-independent state of one frame from scene name, colour, brightness, speed
 * and phase. The builder copies and normalises its inputs, settles blackout, whiteout and zero
 * brightness in that order, and otherwise lets one scene look write into the state through a
 * shared reference. Looks write par colours as six-emitter, RGB and RGBW values side by side, so
 * that each fixture profile can take the form its hardware needs. Brightness is already multiplied
 * in, so profiles must not scale these colours again. Motion depends on the phase passed in, so
 * equal inputs give equal frames.
 */
#include "dmx/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dmx/scene_phase.h"

namespace vc::dmx {

namespace {

// Per-frame inputs shared by the scene looks.
struct Look {
  // Refers to the caller's state, so a Look must not outlive it. Fields a look leaves alone keep
  // their defaults, which is how a scene leaves a lamp off.
  SceneState& st;
  double k;  // master scale
  double S;  // speed 0..1
  double x;  // animation phase
  double P;  // 255 k
  RGB3 wash;
  RGBAWUV washSix;

  // All three colour forms start from the same wash and the same scale; a change to one needs the
  // others to follow.
  void washParAt(size_t i, double s) {
    st.ParRGBAWUV[i] = ScaleRGBAWUV(washSix, s);
    st.ParRGB[i] = {clampByte(wash[0] * s), clampByte(wash[1] * s), clampByte(wash[2] * s)};
    st.ParRGBW[i] = rgbToRGBW(wash[0], wash[1], wash[2], s);
  }
  void washAt(double s) {
    for (size_t i = 0; i < 4; ++i) washParAt(i, s);
  }
  void hueParAt(size_t i, double h, double q, double s) {
    RGB3 c = HSVToRGB(h, q, 1);
    st.ParRGBAWUV[i] = ScaleRGBAWUV(RGBToRGBAWUV(c[0], c[1], c[2]), s);
    st.ParRGB[i] = {clampByte(c[0] * s), clampByte(c[1] * s), clampByte(c[2] * s)};
    st.ParRGBW[i] = rgbToRGBW(c[0], c[1], c[2], s);
  }
  // Leaves the derby's white untouched, so callers set it separately.
  void derby1Color(const RGB3& c, double s) {
    st.Derby1R = clampByte(c[0] * s), st.Derby1G = clampByte(c[1] * s), st.Derby1B = clampByte(c[2] * s);
  }
  void derby2Color(const RGB3& c, double s) {
    st.Derby2R = clampByte(c[0] * s), st.Derby2G = clampByte(c[1] * s), st.Derby2B = clampByte(c[2] * s);
  }
  void washDerbies(double s) {
    Bytes4 d = rgbToRGBW(wash[0], wash[1], wash[2], s);
    st.Derby1R = st.Derby2R = d[0];
    st.Derby1G = st.Derby2G = d[1];
    st.Derby1B = st.Derby2B = d[2];
    st.Derby1W = st.Derby2W = d[3];
  }
  // The rotating rainbow pars of "Dance — Party" (and the custom "rainbow" theme).
  void partyPars() {
    static constexpr double kOffsets[4] = {0, 82, 165, 248};
    double m = fmodPhase(62 * x, 360);
    // Brightness breathes between 64 and 100 percent of the master scale.
    double s = k * (0.82 + 0.18 * std::sin(4.6 * x));
    for (size_t i = 0; i < 4; ++i) hueParAt(i, fmodPhase(kOffsets[i] + m, 360), 0.96, s);
  }
  void partyHead() {
    // Pan swings between 30 and 226 and tilt between 56 and 200, the same curves the GigBAR
    // profile uses for its first head in these scenes.
    st.MovePan = clampByte(98 * std::sin(1.65 * x) + 128);
    st.MoveTilt = clampByte(72 * std::sin(1.15 * x) + 128);
    st.MoveColor = clampByte(20 + fmodPhase(58 * x, 230));
    st.MoveDimmer = clampByte(P);
  }
  void partyLaser() {
    if (st.LasersOff) return;
    st.LaserColor = 240;
    // The sign of a slow sine picks one of two ranges 128 apart: at half speed the motor gets 79
    // or 207.
    st.LaserMotor = std::sin(0.45 * x) >= 0 ? clampByte(40 + 78 * S) : clampByte(168 + 78 * S);
  }
  void strobePods(const StrobePods& pods) {
    st.StrobeRate = pods.Rate;
    st.StrobeUseCells = pods.UseCells;
    st.StrobeCells = pods.Cells;
    // The brightest cell also serves as the single level for profiles that do not read cells, such
    // as the Starbar's white chase.
    st.StrobeDim = *std::max_element(pods.Cells.begin(), pods.Cells.end());
  }

  // Also the fallback for unknown scene names; it lights only the pars.
  void dinner() { washAt(0.85 * k); }

  void slowDance() {
    washAt(0.68 * k);
    st.Derby1W = st.Derby2W = clampByte(220 * k);
    // The derbies' ranges, 12 to 46 and 140 to 174, lie in the two parts of the byte to which
    // motorRate gives opposite signs.
    st.Derby1Motor = clampByte(12 + 34 * S);
    st.Derby2Motor = clampByte(140 + 34 * S);
  }

  void toasts() {
    uint8_t e = clampByte(P);
    for (size_t i = 0; i < 4; ++i) {
      st.ParRGBAWUV[i] = {e, e, e, 0, e, 0};
      st.ParRGB[i] = {e, e, e};
      st.ParRGBW[i] = {e, e, e, e};
    }
  }

  void uvGlow() {
    // A fixed colour that ignores the chosen wash. Pars without a UV emitter get a purple of 155,
    // 0, 255 instead.
    const RGBAWUV uv{130, 0, 220, 0, 0, 255};
    for (size_t i = 0; i < 4; ++i) {
      st.ParRGBAWUV[i] = ScaleRGBAWUV(uv, k);
      st.ParRGB[i] = {clampByte(155 * k), 0, clampByte(P)};
      st.ParRGBW[i] = {clampByte(155 * k), 0, clampByte(P), 0};
    }
    st.Derby1R = st.Derby1B = st.Derby2R = st.Derby2B = clampByte(P);
    st.Derby1Motor = clampByte(38 + 74 * S);
    st.Derby2Motor = clampByte(166 + 74 * S);
    st.MovePan = clampByte(94 * std::sin(1.45 * x) + 128);
    st.MoveTilt = clampByte(66 * std::cos(1.05 * x) + 128);
    st.MoveColor = 212;
    st.MoveDimmer = clampByte(P);
    st.StrobeDim = clampByte(205 * k);
    // The rate drops with brightness as well as speed: 180 at full brightness and speed, about 83
    // when both are at half.
    st.StrobeRate = clampByte((0.45 + 0.55 * k) * (48 + 132 * S));
    if (!st.LasersOff) {
      st.LaserColor = 215;
      st.LaserMotor = std::sin(0.25 * x) >= 0 ? clampByte(14 + 64 * S) : clampByte(142 + 64 * S);
    }
  }

  void danceParty() {
    partyPars();
    // Must turn at the same 62 degrees per phase unit as partyPars, or the derby hues drift
    // against the pars.
    double m = fmodPhase(62 * x, 360);
    derby1Color(HSVToRGB(fmodPhase(90 + m, 360), 1, 1), k);
    st.Derby1W = clampByte(95 * k);
    st.Derby1Motor = clampByte(55 + 68 * S);
    derby2Color(HSVToRGB(fmodPhase(m + 255, 360), 1, 1), k);
    st.Derby2W = clampByte(95 * k);
    st.Derby2Motor = clampByte(184 + 68 * S);
    partyHead();
    st.MoveGobo = 0;
    st.StrobeDim = clampByte(195 * k);
    st.StrobeRate = clampByte(75 + 140 * S);
    partyLaser();
  }

  void danceGroove() {
    static constexpr double kOffsets[4] = {0, 55, 110, 165};
    double m = fmodPhase(28 * x, 360);
    // The four hues span 165 degrees, so this scene shows part of the colour circle at a time,
    // where the party scene spreads over all of it.
    for (size_t i = 0; i < 4; ++i) hueParAt(i, fmodPhase(m + kOffsets[i], 360), 0.78, 0.92 * k);
    derby1Color(HSVToRGB(fmodPhase(40 + m, 360), 0.9, 1), 0.85 * k);
    derby2Color(HSVToRGB(fmodPhase(150 + m, 360), 0.9, 1), 0.85 * k);
    st.Derby1W = st.Derby2W = clampByte(45 * k);
    st.Derby1Motor = clampByte(30 + 48 * S);
    st.Derby2Motor = clampByte(158 + 48 * S);
    st.MovePan = clampByte(52 * std::sin(0.75 * x) + 128);
    st.MoveTilt = clampByte(34 * std::cos(0.55 * x) + 128);
    st.MoveColor = clampByte(25 + fmodPhase(22 * x, 220));
    st.MoveDimmer = clampByte(195 * k);
  }

  // The par theme changes only the pars, and an unknown theme falls back to the rainbow. Derbies
  // use the wash at full master scale whatever the theme.
  void custom() {
    const std::string& theme = st.Custom.ParTheme;
    if (theme == "fade") {
      washAt(k * (0.3 + 0.7 * (0.5 + 0.5 * std::sin(1.25 * x))));
    } else if (theme == "color") {
      washAt(k);
    } else if (theme == "pulse") {
      for (size_t i = 0; i < 4; ++i) {
        // Odd pars run a quarter cycle ahead of even ones. The wave stays within 0 to 1, so the
        // power below is defined; it narrows the peaks, and the scale runs from 22 to 100 percent.
        double wave = 0.5 + 0.5 * std::sin(3.8 * x + static_cast<double>(i % 2) * std::numbers::pi / 2);
        washParAt(i, k * (0.22 + 0.78 * std::pow(wave, 1.6)));
      }
    } else {
      partyPars();
    }
    washDerbies(k);
    st.Derby1Motor = clampByte(55 + 68 * S);
    st.Derby2Motor = clampByte(184 + 68 * S);
    strobePods(ComputeCustomStrobePods(st.Custom.StrobePalette, st.Speed, x, k));
    partyHead();
    st.MoveColor = clampByte(fmodPhase(58 * x, 230) + 20);
    st.MoveGobo = MovingHeadGoboDMXValue(st.Custom.MovingHeadGobo, st.Speed);
    partyLaser();
  }

  // Blends a calm look with a beat-driven one. L is 1 for fully quiet and 0 for fully beat, K is
  // the strength of the current beat; both are clamped so that the weights below cannot leave 0 to
  // 1.
  void sound() {
    const SoundFrameState& F = st.Sound;
    double L = clamp01(F.QuietBlend);
    double K = clamp01(F.BeatPulse);
    double amb = F.AmbientPhase;
    double beats = static_cast<double>(F.BeatCount);

    // The room's quiet look, breathing slowly with the ambient phase.
    double a = k * (0.42 + 0.3 * (0.5 + 0.5 * std::sin(0.8 * amb)));
    RGBAWUV ambSix = ScaleRGBAWUV(washSix, a);
    RGB3 ambRGB = {clampByte(a * wash[0]), clampByte(a * wash[1]), clampByte(a * wash[2])};
    Bytes4 ambRGBW = rgbToRGBW(wash[0], wash[1], wash[2], a);

    // Weighted average per byte: with L at 0.25, ambient 100 and beat 200 give 25 + 150 = 175.
    auto mix = [L](uint8_t ambient, uint8_t beat) { return clampByte(ambient * L + beat * (1 - L)); };
    const std::string& theme = st.Custom.ParTheme;
    static constexpr double kOffsets[4] = {0, 75, 155, 235};
    // Each pass first writes the beat look into the state, then overwrites it with the mix. The
    // ambient values are kept in locals above so that they survive the first step.
    for (size_t i = 0; i < 4; ++i) {
      double di = static_cast<double>(i);
      if (theme == "fade") {
        // The beat factor reaches 1.1 on a full pulse, so the product is capped at 1 before the
        // master scale is applied.
        double s =
            std::min(1.0, (0.38 + 0.62 * (0.5 + 0.5 * std::sin(0.55 * beats + 0.85 * amb + 0.4 * di))) *
                              (0.85 + 0.25 * K)) *
            k;
        washParAt(i, s);
      } else if (theme == "color") {
        washParAt(i, (0.72 + 0.28 * K) * k);
      } else if (theme == "pulse") {
        // Parity flips with every beat, so the strong pair alternates. On a full pulse the strong
        // pars reach 100 percent and the others about 59.
        bool odd = (i + F.BeatCount) % 2 == 1;
        washParAt(i, (0.26 + 0.74 * (odd ? 0.45 * K : K)) * k);
      } else {
        hueParAt(i, fmodPhase(F.ParHueOffset + kOffsets[i] + 6 * amb, 360), 0.96, (0.68 + 0.32 * K) * k);
      }
      RGBAWUV& six = st.ParRGBAWUV[i];
      six = {mix(ambSix.R, six.R), mix(ambSix.G, six.G), mix(ambSix.B, six.B),
             mix(ambSix.A, six.A), mix(ambSix.W, six.W), mix(ambSix.UV, six.UV)};
      for (size_t c = 0; c < 3; ++c) st.ParRGB[i][c] = mix(ambRGB[c], st.ParRGB[i][c]);
      for (size_t c = 0; c < 4; ++c) st.ParRGBW[i][c] = mix(ambRGBW[c], st.ParRGBW[i][c]);
    }

    washDerbies((0.76 + 0.24 * K) * (1 - 0.58 * L) * k);
    // When quiet dominates, the derbies turn slowly in fixed directions; otherwise DerbyDir swaps
    // the two motor values, so they keep opposing each other.
    if (L >= 0.75) {
      st.Derby1Motor = clampByte(14 + 16 * S);
      st.Derby2Motor = clampByte(142 + 16 * S);
    } else {
      uint8_t u = clampByte(42 + 70 * S);
      uint8_t v = clampByte(172 + 70 * S);
      st.Derby1Motor = F.DerbyDir >= 0 ? u : v;
      st.Derby2Motor = F.DerbyDir >= 0 ? v : u;
    }

    strobePods(ComputeSoundBeatStrobePods(st.Custom.StrobePalette, st.Speed, k, F));

    st.MovePan = F.Spot1Pan;
    st.MoveTilt = F.Spot1Tilt;
    // Steps of 32 from 25, so colour index 6 gives 217; the clamp holds larger sums at 255.
    st.MoveColor = clampByte(25 + 32.0 * F.Spot1ColorIdx);
    st.MoveGobo = MovingHeadGoboDMXValue(st.Custom.MovingHeadGobo, st.Speed);
    st.MoveDimmer = clampByte(P * (1 - 0.55 * L));

    if (!st.LasersOff && L < 0.75) {
      st.LaserColor = 240;
      st.LaserMotor = F.DerbyDir >= 0 ? clampByte(40 + 75 * S) : clampByte(168 + 75 * S);
    }
  }
};

}  // namespace

// Signed turning rate for a motor byte: 5 to 127 maps to 0.4 to 3.6 and 134 to 255 to -0.4 to
// -3.6, while the values between and below mean stopped. For example, 66 is halfway through the
// first range and gives 2.0.
double motorRate(uint8_t v) {
  if (v >= 5 && v <= 127) return 0.4 + 3.2 * (v - 5) / 122.0;
  if (v >= 134) return -(0.4 + 3.2 * (v - 134) / 121.0);
  return 0;
}

SceneState BuildSceneStateWithCustomAndSound(int startAddress, std::string_view scene, std::string_view washHex,
                                             int brightness, int speed, bool lasersOff, bool whiteout, bool blackout,
                                             double animPhase, const CustomModeSettings& custom,
                                             const SoundFrameState& sound) {
  SceneState st;
  st.StartAddress = startAddress;
  st.ActiveScene = std::string(scene);
  st.WhiteoutActive = whiteout;
  st.BlackoutActive = blackout;
  st.MasterBrightness = brightness;
  st.Speed = speed;
  st.WashColorHex = NormalizeHexColor(washHex);
  st.LasersOff = lasersOff;
  st.AnimPhase = animPhase;
  st.MasterScale = brightness / 100.0;
  st.Custom = NormalizeCustomModeSettings(custom);
  st.Sound = sound;

  // Blackout wins over whiteout. The settings above are filled in first, so even a dark state
  // carries scene, speed and custom values.
  if (blackout) return st;

  if (whiteout) {
    // Overrides the brightness setting, since profiles test the master scale before lighting some
    // of their lamps.
    st.MasterScale = 1;
    for (size_t i = 0; i < 4; ++i) {
      st.ParRGBAWUV[i] = {255, 255, 255, 0, 255, 0};
      st.ParRGB[i] = {255, 255, 255};
      st.ParRGBW[i] = {255, 255, 255, 255};
    }
    st.Derby1R = st.Derby1G = st.Derby1B = st.Derby1W = 255;
    st.Derby2R = st.Derby2G = st.Derby2B = st.Derby2W = 255;
    st.MovePan = 128;
    st.MoveTilt = 128;
    st.MoveDimmer = 255;
    st.StrobeSolid = true;
    st.StrobeDim = 255;
    return st;
  }

  double k = st.MasterScale;
  // Zero, negative or NaN brightness leaves every lamp value at its default.
  if (!(k > 0)) return st;

  // Initialised by position, so the arguments must follow the field order of Look.
  Look look{st, k, speed / 100.0, animPhase, k * 255, ParseHexRGB(st.WashColorHex), HexToRGBAWUV(st.WashColorHex)};
  if (scene == "Slow Dance") look.slowDance();
  else if (scene == "Toasts / Introductions") look.toasts();
  else if (scene == "UV Glow") look.uvGlow();
  else if (scene == "Dance — Party") look.danceParty();
  else if (scene == "Dance — Groove") look.danceGroove();
  else if (scene == "Custom") look.custom();
  else if (scene == "Sound") look.sound();
  else look.dinner();
  return st;
}

}  // namespace vc::dmx
