// Known channel values of every profile: a given scene state gives the documented bytes at the
// documented channels, and every channel the bar's table does not name stays 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dmx/profiles/catalog.h"
#include "profiles_test_support.h"

namespace vc::dmx {
namespace {

using testing::FramesEqual;
using testing::Look;
using testing::stateFor;

// Each row pairs a scene state with the few channels that should be non-zero, and one loop builds
// the frame and compares it with a universe that is 0 except at those channels. The comparison
// spans the whole universe, so a stray byte outside the bar fails as well. Channels in a row are
// relative and count from 1, which lets the same list serve any start address. The helpers before
// the table make states with recognisable numbers and short lists to match. The later tests check
// what a table can't show well: equal frames from two profiles, a moving chase, and the strobe
// preview function alone.
struct Case {
  std::string what;
  std::string_view profile;
  int start;       // asked for
  int placedAt;    // where the bar really starts
  std::function<SceneState()> state;
  std::vector<std::pair<int, int>> channels;  // relative channel, value; all others 0
};

// Sets both brightness fields from k: 0.5 gives scale 0.5 and percentage 50. The cast cuts off the
// fraction, so a product just under a whole number loses one percent. Fields not named here keep
// their defaults.
SceneState base(std::string scene, double k) {
  SceneState s;
  s.ActiveScene = std::move(scene);
  s.MasterScale = k;
  s.MasterBrightness = static_cast<int>(k * 100);
  s.Speed = 50;
  s.WashColorHex = "#FFF2D9";
  return s;
}

// The callers use 0.8 for a quiet room and 0.2 for a loud one, and nothing else differs. The laser
// and the colours picked by index appear only in the loud rows. Pan 200 and tilt 60 are both
// mirrored for head 2, as 55 and 195.
SceneState soundState(double quietBlend) {
  SceneState s = base("Sound", 1);
  s.Custom.LaserPattern = 3;
  s.Sound.Active = true;
  s.Sound.QuietBlend = quietBlend;
  s.Sound.Spot1Pan = 200;
  s.Sound.Spot1Tilt = 60;
  s.Sound.Spot1ColorIdx = 2;
  s.Sound.Spot2ColorIdx = 5;
  return s;
}

SceneState gigbarPartyState() {
  SceneState s = base("Dance — Party", 1);
  s.AnimPhase = 10;
  s.ParRGBAWUV[0] = {1, 2, 3, 4, 5, 6};
  s.ParRGBAWUV[1] = {7, 8, 9, 10, 11, 12};
  // This bar has two pars, so a 99 anywhere in the frame would mean that par 3 or 4 leaked into
  // it.
  s.ParRGBAWUV[2] = s.ParRGBAWUV[3] = {99, 99, 99, 99, 99, 99};
  s.Derby1R = 13, s.Derby1G = 14, s.Derby1B = 15, s.Derby1W = 16, s.Derby1Motor = 17;
  s.Derby2R = 18, s.Derby2G = 19, s.Derby2B = 20, s.Derby2W = 21, s.Derby2Motor = 22;
  s.StrobeUseCells = true;
  s.StrobeCells = {30, 31, 32, 33};
  // One above the highest speed the bar sends: channel 31 is expected to hold 250.
  s.StrobeRate = 251;
  return s;
}

// Par, derby and strobe bytes of the party state. Channels 7, 14, 19 and 25 are left out on
// purpose of the list's rule that a missing channel must be 0. Three rows share the list, because
// switching the lasers off or setting the scale to 0 changes none of these bytes.
const std::vector<std::pair<int, int>> kPartyPars = {
    {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {8, 7},   {9, 8},   {10, 9},  {11, 10},
    {12, 11}, {13, 12}, {15, 13}, {16, 14}, {17, 15}, {18, 16}, {20, 17}, {21, 18}, {22, 19}, {23, 20},
    {24, 21}, {26, 22}, {27, 30}, {28, 31}, {29, 32}, {30, 33}, {31, 250}};

// Takes the first list by value and appends to that copy, so shared lists such as kPartyPars stay
// intact. If a channel appears in both, the later entry wins when the frame is filled.
std::vector<std::pair<int, int>> plus(std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Covers both derby rules at once: derby 1 has only white, so 200 goes to its red, green and blue,
// while derby 2 has red 5, so its white of 99 is dropped. Par 2 gets no light, and its dimmer on
// channel 10 stays 0 while par 1's on channel 5 is 255.
SceneState gigbar2State() {
  SceneState s = base("Dinner / Warm", 1);
  s.ParRGB[0] = {10, 20, 30};
  s.ParRGBAWUV[0].UV = 40;
  s.Derby1W = 200, s.Derby1Motor = 7;
  s.Derby2R = 5, s.Derby2W = 99, s.Derby2Motor = 140;
  s.LaserColor = 100, s.LaserMotor = 50;
  s.StrobeRate = 60, s.StrobeDim = 70;
  return s;
}

// At half brightness only the master on channel 41 drops, to 128; the par bytes and the head
// dimmer of 77 pass through unscaled. The rate of 90 is repeated on five channels: 8, 16, 23, 35
// and 42.
SceneState bridgeState() {
  SceneState s = base("Dance — Groove", 0.5);
  s.MovePan = 100, s.MoveTilt = 30, s.MoveDimmer = 77, s.MoveColor = 140;
  s.StrobeRate = 90;
  s.ParRGBAWUV[0] = {1, 2, 3, 4, 5, 6};
  return s;
}

// Numbers the colour bytes 1 to 12 across the four pars, so they match sequence(..., 12, 1). With
// k at 0.3 the rows still expect a dimmer of 255: for these bars it doesn't follow the brightness
// in between.
SceneState rgbParsState(double k) {
  SceneState s = base("Dinner / Warm", k);
  for (size_t i = 0; i < 4; ++i) {
    uint8_t v = static_cast<uint8_t>(3 * i);
    s.ParRGB[i] = {static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2), static_cast<uint8_t>(v + 3)};
  }
  s.StrobeRate = 44;
  return s;
}

// Both channel and value count up: sequence(4, 12, 1) means channels 4 to 15 holding 1 to 12. Two
// swapped channels therefore can't go unnoticed.
std::vector<std::pair<int, int>> sequence(int firstChannel, int count, int firstValue) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < count; ++i) out.push_back({firstChannel + i, firstValue + i});
  return out;
}

// Same channel run as sequence but with one value throughout, for zones that must all be equal.
std::vector<std::pair<int, int>> constant(int firstChannel, int count, int value) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < count; ++i) out.push_back({firstChannel + i, value});
  return out;
}

// All four pars get the same colour, so a flash is the only thing that can tell them apart. The x
// argument is the animation phase, which decides whether a flash is showing and on which par.
SceneState starbarState(uint8_t rate, double x, bool solid) {
  SceneState s = base("Dinner / Warm", 1);
  for (auto& p : s.ParRGBW) p = {10, 20, 30, 40};
  s.StrobeRate = rate;
  s.StrobeDim = 200;
  s.StrobeSolid = solid;
  s.AnimPhase = x;
  return s;
}

// raisedPar counts from 0 and picks the par whose white rises from 40 to 170: 1 means par 2,
// channel 8. Passing -1 matches no par and describes a frame without a flash.
std::vector<std::pair<int, int>> starbarPars(int raisedPar) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < 4; ++i) {
    out.insert(out.end(), {{1 + 4 * i, 10}, {2 + 4 * i, 20}, {3 + 4 * i, 30}, {4 + 4 * i, i == raisedPar ? 170 : 40}});
  }
  return out;
}

// The pars hold 1 to 24 in channel order. Derby 1 has only white and derby 2 has colours with a
// white of 50 that must vanish. A solid strobe replaces level 66 with 255 and leaves the rate
// channel at 0, although the rate of 77 stays set.
SceneState cameoState(bool solid) {
  SceneState s = base("Dinner / Warm", 1);
  for (size_t i = 0; i < 4; ++i) {
    uint8_t v = static_cast<uint8_t>(6 * i);
    s.ParRGBAWUV[i] = {static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2), static_cast<uint8_t>(v + 3),
                       static_cast<uint8_t>(v + 4), static_cast<uint8_t>(v + 5), static_cast<uint8_t>(v + 6)};
  }
  s.Derby1W = 180, s.Derby1Motor = 9;
  s.Derby2R = 1, s.Derby2G = 2, s.Derby2B = 3, s.Derby2W = 50, s.Derby2Motor = 200;
  s.StrobeSolid = solid;
  s.StrobeRate = 77, s.StrobeDim = 66;
  return s;
}

// The looks below are captured by value because the state functions run after this function has
// returned; captured by reference, they would point at locals that no longer exist.
std::vector<Case> cases() {
  Look whiteout;
  whiteout.whiteout = true;
  Look uv;
  uv.scene = "UV Glow";
  Look toasts;
  toasts.scene = "Toasts / Introductions";
  toasts.brightness = 50;
  Look dark;
  dark.scene = "Dance — Party";
  dark.brightness = 0;

  // A bar that doesn't fit is moved to 513 minus its channel count: 470 becomes 462 for 51
  // channels and 463 for 50. In the 50-channel mode there is no channel for the laser pattern, so
  // everything after channel 32 sits one lower.
  return {
      {"GigBAR Move sound, quiet: no laser, warm white heads", kGigbarMoveIlsID, 470, 462,
       [] { return soundState(0.8); },
       {{34, 200}, {36, 60}, {38, 93}, {39, 45}, {40, 160}, {41, 143}, {42, 255},
        {43, 55}, {45, 195}, {47, 93}, {48, 45}, {49, 160}, {50, 143}, {51, 255}}},
      {"GigBAR Move sound, loud: laser pattern 3, head colours by index", kGigbarMoveIlsID, 1, 1,
       [] { return soundState(0.2); },
       {{32, 18}, {33, 20}, {34, 200}, {36, 60}, {38, 93}, {39, 10}, {40, 160}, {41, 227}, {42, 255},
        {43, 55}, {45, 195}, {47, 93}, {48, 31}, {49, 160}, {50, 227}, {51, 255}}},
      {"GigBAR Move 50: no pattern channel, heads one channel earlier", kGigbarMoveIls50ID, 470, 463,
       [] { return soundState(0.2); },
       {{32, 18}, {33, 200}, {35, 60}, {37, 93}, {38, 10}, {39, 160}, {40, 227}, {41, 255},
        {42, 55}, {44, 195}, {46, 93}, {47, 31}, {48, 160}, {49, 227}, {50, 255}}},
      {"GigBAR Move party: pars 1-2, derbies, cells, laser, heads", kGigbarMoveIlsID, 100, 100, gigbarPartyState,
       plus(kPartyPars, {{32, 18}, {33, 116}, {34, 58}, {36, 65}, {38, 45}, {39, 10}, {41, 255}, {42, 255},
                         {43, 197}, {45, 190}, {47, 45}, {48, 31}, {50, 255}, {51, 255}})},
      {"GigBAR Move party, lasers off", kGigbarMoveIlsID, 100, 100,
       [] {
         // Only channels 32 and 33 leave the list; the heads keep moving with the same bytes.
         SceneState s = gigbarPartyState();
         s.LasersOff = true;
         return s;
       },
       plus(kPartyPars, {{34, 58}, {36, 65}, {38, 45}, {39, 10}, {41, 255}, {42, 255},
                         {43, 197}, {45, 190}, {47, 45}, {48, 31}, {50, 255}, {51, 255}})},
      {"GigBAR Move party at brightness 0: no laser, heads dark", kGigbarMoveIlsID, 100, 100,
       [] {
         // MasterBrightness stays at 100, so this row shows that the scale alone darkens the laser
         // and the heads. Par, derby and strobe bytes are taken from the state as they are.
         SceneState s = gigbarPartyState();
         s.MasterScale = 0;
         return s;
       },
       kPartyPars},
      {"GigBAR Move whiteout: heads centred and open, strobes solid, laser dark", kGigbarMoveIlsID, 470, 462,
       [whiteout] { return stateFor(whiteout, 470); },
       {{1, 255}, {2, 255}, {3, 255}, {5, 255}, {8, 255}, {9, 255}, {10, 255}, {12, 255},
        {15, 255}, {16, 255}, {17, 255}, {18, 255}, {21, 255}, {22, 255}, {23, 255}, {24, 255},
        {27, 255}, {28, 255}, {29, 255}, {30, 255}, {34, 128}, {36, 128}, {41, 255}, {42, 255},
        {43, 128}, {45, 128}, {50, 255}, {51, 255}}},
      {"GigBAR Move UV glow", kGigbarMoveIlsID, 1, 1,
       [] {
         // The pans of the two heads add up to 255 (150 and 105), but the tilts don't here: 95 and
         // 161. Work out the second tilt separately when changing such a row.
         SceneState s = base("UV Glow", 1);
         s.AnimPhase = 2;
         return s;
       },
       {{32, 200}, {33, 12}, {34, 150}, {36, 95}, {38, 103}, {39, 59}, {41, 255}, {42, 255},
        {43, 105}, {45, 161}, {47, 103}, {48, 59}, {50, 255}, {51, 255}}},
      {"GigBAR Move slow dance at half brightness", kGigbarMoveIlsID, 1, 1,
       [] {
         // The head dimmers on 41 and 50 drop to 58, while 42 and 51 stay at 255 even at half
         // brightness. No laser channel is listed, so the laser must be dark in this scene.
         SceneState s = base("Slow Dance", 0.5);
         s.AnimPhase = 4;
         return s;
       },
       {{34, 165}, {36, 138}, {38, 180}, {39, 45}, {41, 58}, {42, 255},
        {43, 90}, {45, 118}, {47, 180}, {48, 45}, {50, 58}, {51, 255}}},
      {"GigBAR Move groove", kGigbarMoveIlsID, 1, 1,
       [] {
         // Unlike in the slow dance, the heads show two different colours, 38 and 17.
         SceneState s = base("Dance — Groove", 1);
         s.AnimPhase = 4;
         return s;
       },
       {{34, 136}, {36, 106}, {38, 103}, {39, 38}, {41, 205}, {42, 255},
        {43, 119}, {45, 90}, {47, 103}, {48, 17}, {50, 205}, {51, 255}}},
      {"GigBAR Move dinner: strobe level on all four with its speed, heads shut", kGigbarMoveIlsID, 1, 1,
       [] {
         // No cells are given, so the level of 80 is copied to all four strobe channels and the
         // rate goes to channel 31.
         SceneState s = base("Dinner / Warm", 1);
         s.StrobeRate = 100, s.StrobeDim = 80;
         return s;
       },
       {{27, 80}, {28, 80}, {29, 80}, {30, 80}, {31, 100}}},
      {"GigBAR Move: a strobe rate without a level lights nothing", kGigbarMoveIlsID, 1, 1,
       [] {
         // The rate channel has to stay 0 as well, not just the four levels.
         SceneState s = base("Dinner / Warm", 1);
         s.StrobeRate = 100;
         return s;
       },
       {}},

      {"GigBAR 2 at 500 is placed at 490; white-only derby on RGB", kGigbar2ID, 500, 490, gigbar2State,
       {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 255}, {11, 200}, {12, 200}, {13, 200}, {14, 7},
        {15, 5}, {18, 140}, {19, 100}, {20, 50}, {21, 70}, {23, 60}}},
      {"GigBAR 2 lasers off leaves 19 and 20 dark", kGigbar2ID, 1, 1,
       [] {
         // The expected list is the one of the row above without channels 19 and 20. The strobe
         // doesn't depend on the laser switch.
         SceneState s = gigbar2State();
         s.LasersOff = true;
         return s;
       },
       {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 255}, {11, 200}, {12, 200}, {13, 200}, {14, 7},
        {15, 5}, {18, 140}, {21, 70}, {23, 60}}},
      {"GigBAR 2 UV glow: both pars from par 1, own UV, dimmer by brightness", kGigbar2ID, 1, 1,
       [] {
         // Par 2 repeats 65, 0, 110 from par 1 but keeps its own UV of 99; its 1, 2, 3 and the 9s
         // in ParRGB must not appear. The dimmers are 0.5 * 255, rounded to 128. Channel 22
         // carries 90 here, though the same strobe settings leave it at 0 in the dinner scene.
         SceneState s = base("UV Glow", 0.5);
         s.ParRGBAWUV[0] = {65, 0, 110, 0, 0, 128};
         s.ParRGBAWUV[1] = {1, 2, 3, 4, 5, 99};
         s.ParRGB[0] = {9, 9, 9};
         s.StrobeRate = 60, s.StrobeDim = 70;
         return s;
       },
       {{1, 65}, {3, 110}, {4, 128}, {5, 128}, {6, 65}, {8, 110}, {9, 99}, {10, 128}, {21, 70}, {22, 90}, {23, 60}}},
      {"GigBAR 2 whiteout in UV glow: plain white pars, solid strobe", kGigbar2ID, 1, 1,
       [] {
         // Whiteout overrides the scene's colours: UV on channels 4 and 9 is 0 and both dimmers
         // are full. The strobe level is 255 with no rate on channel 23.
         Look l;
         l.scene = "UV Glow";
         l.whiteout = true;
         l.lasersOff = true;
         return stateFor(l, 1);
       },
       {{1, 255}, {2, 255}, {3, 255}, {5, 255}, {6, 255}, {7, 255}, {8, 255}, {10, 255},
        {11, 255}, {12, 255}, {13, 255}, {15, 255}, {16, 255}, {17, 255}, {21, 255}}},

      {"Bridge at 480 is placed at 467; mirrored pan, half-brightness master", kGigbarBridgeIlsID, 480, 467,
       bridgeState,
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 255}, {8, 90}, {16, 90}, {17, 100}, {19, 30},
        {22, 77}, {23, 90}, {24, 140}, {29, 155}, {31, 30}, {34, 77}, {35, 90}, {36, 140}, {41, 128}, {42, 90}}},
      {"Bridge whiteout: master full, solid strobe sets no rate", kGigbarBridgeIlsID, 1, 1,
       [] {
         // The flags are set directly and not through stateFor, so the pars stay empty and only
         // the builder's own handling shows. The solid strobe suppresses the rate of 90, and pan
         // 128 is mirrored to 127.
         SceneState s = base("Dinner / Warm", 1);
         s.WhiteoutActive = true;
         s.StrobeSolid = true;
         s.StrobeRate = 90;
         s.MovePan = 128;
         return s;
       },
       {{17, 128}, {29, 127}, {41, 255}}},

      {"4BAR at 505 is placed at 498", k4BarIlsID, 505, 498, [] { return rgbParsState(0.3); },
       plus({{2, 255}, {3, 44}}, sequence(4, 12, 1))},
      {"4BAR at brightness 0 is dark", k4BarIlsID, 1, 1,
       [dark] { return stateFor(dark, 1); }, {}},
      {"4BAR whiteout: dimmer full, solid strobe has no rate", k4BarIlsID, 1, 1,
       [whiteout] { return stateFor(whiteout, 1); },
       plus({{2, 255}}, {{4, 255}, {5, 255}, {6, 255}, {7, 255}, {8, 255}, {9, 255},
                         {10, 255}, {11, 255}, {12, 255}, {13, 255}, {14, 255}, {15, 255}})},

      {"EZLink at 600 is placed at 497; UV glow", kEZLinkStripID, 600, 497, [uv] { return stateFor(uv, 497); },
       {{1, 72}, {3, 255}, {5, 72}, {7, 255}, {9, 72}, {11, 255}, {16, 115}}},
      {"EZLink whiteout: all zones full, strobe channel stays 0", kEZLinkStripID, 1, 1,
       [whiteout] { return stateFor(whiteout, 1); },
       plus(constant(1, 12, 255), {{16, 255}})},
      {"EZLink toasts at half brightness", kEZLinkStripID, 1, 1, [toasts] { return stateFor(toasts, 1); },
       {{1, 255}, {2, 255}, {3, 255}, {5, 255}, {6, 255}, {7, 255}, {9, 255}, {10, 255}, {11, 255}, {16, 128}}},
      // Wash #C08040 as four emitters is (192, 70, 64, 192).
      {"EZLink dinner: the wash at 0.88 behind the dimmer", kEZLinkStripID, 1, 1,
       [] {
         // Each emitter is scaled by 0.88 and rounded: 192 gives 169, 70 gives 62 and 64 gives 56.
         // Brightness acts only on the dimmer, 0.6 * 255 = 153; applying it to the zones too would
         // dim the bar twice.
         SceneState s = base("Dinner / Warm", 0.6);
         s.WashColorHex = "#C08040";
         return s;
       },
       {{1, 169}, {2, 62}, {3, 56}, {4, 169}, {5, 169}, {6, 62}, {7, 56}, {8, 169},
        {9, 169}, {10, 62}, {11, 56}, {12, 169}, {16, 153}}},
      {"EZLink custom colour theme: the wash itself", kEZLinkStripID, 1, 1,
       [] {
         // Same wash as in the dinner row, but without the 0.88, so the four emitter values arrive
         // unchanged.
         SceneState s = base("Custom", 1);
         s.WashColorHex = "#C08040";
         s.Custom.ParTheme = "color";
         return s;
       },
       {{1, 192}, {2, 70}, {3, 64}, {4, 192}, {5, 192}, {6, 70}, {7, 64}, {8, 192},
        {9, 192}, {10, 70}, {11, 64}, {12, 192}, {16, 255}}},
      {"EZLink at brightness 0 is dark", kEZLinkStripID, 1, 1, [dark] { return stateFor(dark, 1); }, {}},
      {"EZLink custom with an unknown theme: zones dark, dimmer up", kEZLinkStripID, 1, 1,
       [] {
         // The dimmer follows the brightness, not the theme, so it is at 255 although there is no
         // colour behind it.
         SceneState s = base("Custom", 1);
         s.Custom.ParTheme = "sparkle";
         return s;
       },
       {{16, 255}}},

      {"ADJ Dotz: RGB pars, dimmer, strobe", kAdjDotzTParID, 1, 1, [] { return rgbParsState(0.3); },
       plus({{13, 255}, {14, 44}}, sequence(1, 12, 1))},
      {"Eliminator Dotz at 500 is placed at 495", kEliminatorDotzTParPlusID, 500, 495,
       [] { return rgbParsState(0.3); }, plus({{13, 255}, {14, 44}}, sequence(1, 12, 1))},
      {"Dotz at brightness 0 is dark", kAdjDotzTParID, 1, 1, [dark] { return stateFor(dark, 1); }, {}},

      {"Starbar rate 249 at x 0.1 raises par 2's white", kAdjStarbarWashID, 1, 1,
       [] { return starbarState(249, 0.1, false); }, starbarPars(1)},
      {"Starbar between flashes raises nothing", kAdjStarbarWashID, 1, 1,
       [] { return starbarState(249, 0.13, false); }, starbarPars(-1)},
      {"Starbar without a rate never flashes", kAdjStarbarWashID, 1, 1, [] { return starbarState(0, 0.1, false); },
       starbarPars(-1)},
      {"Starbar solid strobe has no chase", kAdjStarbarWashID, 600, 497, [] { return starbarState(249, 0.1, true); },
       starbarPars(-1)},

      {"Cameo at 500 is placed at 477; white-only derby; solid strobe", kCameoMultiFXBarID, 500, 477,
       [] { return cameoState(true); },
       plus(sequence(1, 24, 1), {{25, 180}, {26, 180}, {27, 180}, {28, 9}, {29, 1}, {30, 2}, {31, 3}, {32, 200},
                                 {33, 255}, {35, 255}})},
      {"Cameo strobe level and rate", kCameoMultiFXBarID, 1, 1, [] { return cameoState(false); },
       plus(sequence(1, 24, 1), {{25, 180}, {26, 180}, {27, 180}, {28, 9}, {29, 1}, {30, 2}, {31, 3}, {32, 200},
                                 {33, 66}, {34, 77}, {35, 255}})},
  };
}

TEST(ProfileValues, DocumentedChannels) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const FixtureProfile& p = LookupFixtureProfile(c.profile);
    // If the lookup returned another bar, the row would be checked against the wrong channel map,
    // so the test stops here.
    ASSERT_EQ(p.ID(), c.profile);
    SceneState s = c.state();
    // Set after the state is made, so the row's address replaces any passed to stateFor. The
    // EZLink UV row builds for 497 but is asked for at 600.
    s.StartAddress = c.start;
    Universe expected;
    for (auto [rel, value] : c.channels) {
      // A channel number outside the fixture would be a mistake in the row and would put the
      // expected byte on a neighbour's channel.
      ASSERT_GE(rel, 1);
      ASSERT_LE(rel, p.Channels());
      // Relative channel 1 is the start address itself, hence the - 1: channel 34 of a bar at 462
      // is 462 + 34 - 1 = 495.
      expected.setChannel(c.placedAt + rel - 1, static_cast<uint8_t>(value));
    }
    EXPECT_TRUE(FramesEqual(p.BuildDMXFrame(s), expected));
  }
}

// The ADJ and Eliminator systems are the same bar to the frame builder.
TEST(ProfileValues, DotzSystemsBuildIdenticalFrames) {
  const FixtureProfile& adj = LookupFixtureProfile(kAdjDotzTParID);
  const FixtureProfile& eliminator = LookupFixtureProfile(kEliminatorDotzTParPlusID);
  for (std::string scene : {"Dinner / Warm", "Dance — Party", "UV Glow", "Sound", "Custom"}) {
    for (bool whiteout : {false, true}) {
      Look l;
      l.scene = scene;
      l.whiteout = whiteout;
      // stateFor passes the sound frame on only in the "Sound" scene; the other scenes get an
      // empty one.
      l.sound = testing::loudSoundFrame();
      SceneState s = stateFor(l, 200);
      SCOPED_TRACE(scene);
      EXPECT_TRUE(FramesEqual(adj.BuildDMXFrame(s), eliminator.BuildDMXFrame(s)));
    }
  }
}

// The EZLink chase lights exactly one zone at full level, the next one every 1 / 2.8 phase units.
TEST(ProfileValues, EZLinkPartyChaseLightsOneZone) {
  const FixtureProfile& p = LookupFixtureProfile(kEZLinkStripID);
  for (int step = 0; step < 200; ++step) {
    // The 200 steps reach x = 7.38, nearly seven rounds of the three zones, with nine or ten
    // samples in each zone's turn.
    const double x = step * 0.0371;
    SceneState s = base("Dance — Party", 1);
    s.AnimPhase = x;
    Universe u = p.BuildDMXFrame(s);
    // At x = 0.5194 the product is 1.45, so the zone with index 1 is lit.
    const int lit = static_cast<int>(std::floor(2.8 * x)) % 3;
    SCOPED_TRACE("x " + std::to_string(x));
    for (int zone = 0; zone < 3; ++zone) {
      int peak = 0;
      // Takes the strongest of the zone's four emitters, so the check holds whatever colour the
      // zone has.
      for (int ch = 1 + 4 * zone; ch <= 4 + 4 * zone; ++ch) peak = std::max<int>(peak, u.channel(ch));
      if (zone == lit) {
        EXPECT_GE(peak, 240) << "zone " << zone;
      } else {
        // 0.42 * 255 is 107.1; the limit of 108 leaves room for rounding up.
        EXPECT_LE(peak, 108) << "zone " << zone;  // 0.42 of full
      }
    }
    // The dimmer stays full throughout, so the difference between zones has to come from the zone
    // channels.
    EXPECT_EQ(u.channel(16), 255);
  }
}

TEST(ProfileValues, StrobePreviewCells) {
  struct Row {
    int level, speed;
    bool allOn;
    double phase, brightness;
    // The expected value is the speed while a chase runs (level 200 at speed 100 gives 100), the
    // level when the speed is 0, and 255 when all cells are on.
    int value;
    std::array<uint8_t, 4> cells;
  };
  // Without a speed every cell is level times brightness, so 200 at 0.5 gives 100. In a chase the
  // unlit cells keep a glow of 38, and brightness scales both: at 0.5 the cells are 100 and 19.
  // All-on ignores brightness and stays at 255 even at 0.1.
  const std::vector<Row> rows = {
      {200, 0, false, 1.3, 0.5, 200, {100, 100, 100, 100}},
      {200, 0, false, 1.3, 0, 200, {50, 50, 50, 50}},      // brightness 0 counts as 0.25
      {200, 0, false, 1.3, 7, 200, {200, 200, 200, 200}},  // above 1 counts as 1
      {0, 0, false, 1.3, 1, 0, {0, 0, 0, 0}},
      {0, 0, true, 1.3, 0.1, 255, {255, 255, 255, 255}},
      {100, 200, false, 0, 1, 200, {230, 38, 230, 38}},  // fast chase: two opposite cells; low level shows 230
      {200, 100, false, 0, 1, 100, {200, 38, 38, 38}},   // slow chase: one cell
      {200, 100, false, 0.2, 1, 100, {38, 200, 38, 38}},  // (2.2 + 100/249 * 9.5) * 0.2 = 1.2: next cell
      {200, 100, false, 0.2, 0.5, 100, {19, 100, 19, 19}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("level " + std::to_string(r.level) + " speed " + std::to_string(r.speed) + " phase " +
                 std::to_string(r.phase) + " b " + std::to_string(r.brightness));
    StrobePreview s = decodeStrobePreviewCells(r.level, r.speed, r.allOn, r.phase, r.brightness);
    EXPECT_EQ(s.Value, r.value);
    EXPECT_EQ(s.Cells, r.cells);
  }
}

}  // namespace
}  // namespace vc::dmx
