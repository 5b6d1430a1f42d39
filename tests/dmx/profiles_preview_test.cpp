// Preview round trips: a frame built from a scene state and decoded again gives back the state's
// values (through the dimmer channels), at the fixture's own start address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_writer.h"
#include "dmx/profiles/catalog.h"
#include "profiles_test_support.h"

namespace vc::dmx {
namespace {

// Each test fills a scene state, has a profile turn it into a DMX frame, and decodes that same
// frame into a preview, so the expected numbers come from the state and not from a second copy of
// the channel map. Animation angles, the phase and the brightness go to the decoder beside the
// frame; the constants here are those arguments, and the angles must come back unchanged. Where a
// decoder's thresholds matter, a test writes single channels into an empty universe instead and
// skips the builder.
constexpr double kD1 = 0.1, kD2 = 0.2, kLaser = 0.3, kPhase = 1.5, kBrightness = 0.8;

// Gives six consecutive bytes: six(10) is 10 to 15, with UV last. The casts are needed because
// braces refuse to narrow an int to a byte.
RGBAWUV six(int first) {
  auto b = [](int v) { return static_cast<uint8_t>(v); };
  return {b(first), b(first + 1), b(first + 2), b(first + 3), b(first + 4), b(first + 5)};
}

// Distinct values everywhere, so a value read from the wrong channel shows.
SceneState distinctState(std::string scene) {
  SceneState s;
  s.ActiveScene = std::move(scene);
  s.MasterScale = 1;
  s.MasterBrightness = 100;
  s.Speed = 50;
  s.AnimPhase = 10;
  s.WashColorHex = "#FFF2D9";
  for (size_t i = 0; i < 4; ++i) {
    // Par i owns the 13 values from v on: par 1 has 10 to 22, par 2 has 30 to 42, par 4 ends at
    // 82. The step of 20 keeps the pars apart, and the derbies start above them at 91.
    int v = 10 + 20 * static_cast<int>(i);
    s.ParRGBAWUV[i] = six(v);
    s.ParRGB[i] = {static_cast<uint8_t>(v + 6), static_cast<uint8_t>(v + 7), static_cast<uint8_t>(v + 8)};
    s.ParRGBW[i] = {static_cast<uint8_t>(v + 9), static_cast<uint8_t>(v + 10), static_cast<uint8_t>(v + 11),
                    static_cast<uint8_t>(v + 12)};
  }
  s.Derby1R = 91, s.Derby1G = 92, s.Derby1B = 93, s.Derby1W = 94, s.Derby1Motor = 95;
  s.Derby2R = 101, s.Derby2G = 102, s.Derby2B = 103, s.Derby2W = 104, s.Derby2Motor = 105;
  // Pan 100 lies off centre, so a mirrored head reads 155 and can't be mistaken for the first one.
  // Dimmer 204 is exactly 0.8 of 255.
  s.MovePan = 100, s.MoveTilt = 200, s.MoveColor = 140, s.MoveDimmer = 204;
  s.LaserColor = 100, s.LaserMotor = 50;
  return s;
}

// Works on a copy of the state, so one state can be placed at several addresses. The decoder
// receives the address that was asked for, not the one the bar was moved to, so both directions
// have to shift it the same way.
BarPreview roundTrip(std::string_view id, const SceneState& s, int start, Universe* frameOut = nullptr) {
  const FixtureProfile& p = LookupFixtureProfile(id);
  SceneState at = s;
  at.StartAddress = start;
  Universe frame = p.BuildDMXFrame(at);
  if (frameOut) *frameOut = frame;
  return p.DecodePreview(frame, start, kD1, kD2, kLaser, kPhase, kBrightness);
}

void expectPars(const BarPreview& b, const std::vector<RGBAWUV>& expected) {
  // The size check ends this helper before an index could run past the shorter list. It doesn't
  // end the calling test, which goes on with its other checks.
  ASSERT_EQ(b.Pars.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("par " + std::to_string(i + 1));
    EXPECT_EQ(b.Pars[i].RGBAWUV, expected[i]);
    PreviewColor c = RGBAWUVToPreviewHex(expected[i]);
    EXPECT_EQ(b.Pars[i].ColorHex, c.ColorHex);
    EXPECT_DOUBLE_EQ(b.Pars[i].Intensity, c.Intensity);
  }
}

// Takes the address the bar ends up at, which differs from the requested one when the channels
// would run past 512.
void expectHeader(const BarPreview& b, std::string_view id, int start, int channels) {
  EXPECT_EQ(b.ProfileID, id);
  EXPECT_EQ(b.StartAddress, start);
  EXPECT_EQ(b.Channels, channels);
}

TEST(ProfilePreview, GigbarMoveBothModes) {
  for (std::string_view id : {kGigbarMoveIlsID, kGigbarMoveIls50ID}) {
    SCOPED_TRACE(std::string(id));
    const bool ch51 = id == kGigbarMoveIlsID;
    SceneState s = distinctState("Dance — Party");
    s.StrobeRate = 0;
    s.StrobeUseCells = true;
    s.StrobeCells = {0, 140, 7, 9};
    Universe frame;
    BarPreview b = roundTrip(id, s, 460, &frame);
    expectHeader(b, id, 460, ch51 ? 51 : 50);
    expectPars(b, {s.ParRGBAWUV[0], s.ParRGBAWUV[1]});

    ASSERT_EQ(b.Derbies.size(), 2u);
    // The last two fields are intensity and angle. Intensity is the strongest colour byte over
    // 255; the motor's 95 is higher than white's 94, so counting the motor by mistake would show.
    EXPECT_EQ(b.Derbies[0], (DerbyPreview{91, 92, 93, 94, 95, 94 / 255.0, kD1}));
    EXPECT_EQ(b.Derbies[1], (DerbyPreview{101, 102, 103, 104, 105, 104 / 255.0, kD2}));

    // Cells without a speed show as they are.
    EXPECT_EQ(b.Strobe, (StrobePreview{140, {0, 140, 7, 9}}));

    // Party: laser colour 18 (multi); the pattern shows as the motor in the 51-channel mode only.
    EXPECT_EQ(b.Laser.Color, 18);
    EXPECT_EQ(b.Laser.Motor, ch51 ? 116 : 0);
    EXPECT_TRUE(b.Laser.Active);
    EXPECT_EQ(b.Laser.ColorMode, "multi");
    EXPECT_EQ(b.Laser.ColorHex, "#22C55E");
    EXPECT_EQ(b.Laser.Angle, kLaser);
    EXPECT_EQ(b.Laser.Phase, kPhase);

    // Party at x = 10: head 1 pan 58, tilt 65, colour 10 (amber); head 2 mirrored, colour 31.
    ASSERT_EQ(b.MovingHeads.size(), 2u);
    // Pan and tilt bytes map to -1..1 around 128. Head 2 pans to 255 - 58 = 197, which lands on
    // the other side of centre.
    EXPECT_DOUBLE_EQ(b.MovingHeads[0].Pan, (58 - 128) / 127.0);
    EXPECT_DOUBLE_EQ(b.MovingHeads[0].Tilt, (65 - 128) / 127.0);
    EXPECT_EQ(b.MovingHeads[0].ColorHex, "#F43F5E");
    EXPECT_DOUBLE_EQ(b.MovingHeads[0].Intensity, 1);
    EXPECT_DOUBLE_EQ(b.MovingHeads[1].Pan, (197 - 128) / 127.0);
    EXPECT_EQ(b.MovingHeads[1].ColorHex, "#22C55E");

    // Dark heads (shutter closed) have no intensity; a speed turns the cells into a chase.
    s = distinctState("Dinner / Warm");
    s.StrobeRate = 200;
    s.StrobeDim = 180;
    b = roundTrip(id, s, 1);
    EXPECT_EQ(b.MovingHeads[0].Intensity, 0);
    // Pan byte 0 would give -128 / 127, slightly below -1, so the decoder has to clamp it. The
    // state's own pan of 100 plays no part for this bar in this scene.
    EXPECT_EQ(b.MovingHeads[0].Pan, -1);
    EXPECT_EQ(b.Laser.ColorMode, "off");
    EXPECT_FALSE(b.Laser.Active);
    EXPECT_EQ(b.Strobe, decodeStrobePreviewCells(180, 200, false, kPhase, kBrightness));
  }
}

TEST(ProfilePreview, GigbarMoveLaserColours) {
  const FixtureProfile& p = LookupFixtureProfile(kGigbarMoveIlsID);
  const std::vector<std::pair<int, std::string>> rows = {
      {0, "off"},     {1, "multi"},   {36, "multi"},   {37, "red"},    {110, "green"},  {111, "blue"},
      {148, "yellow"}, {200, "purple"}, {221, "purple"}, {222, "cyan"}, {255, "cyan"}};
  // The rows sit on both sides of several colour limits: 36 and 37, 110 and 111, 221 and 222. Only
  // channel 32 is set, so nothing else in the frame can decide the mode.
  for (auto [value, mode] : rows) {
    Universe u;
    u.setChannel(32, static_cast<uint8_t>(value));
    BarPreview b = p.DecodePreview(u, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(b.Laser.ColorMode, mode) << value;
    EXPECT_EQ(b.Laser.Active, value != 0) << value;
  }
}

TEST(ProfilePreview, Gigbar2) {
  SceneState s = distinctState("Dinner / Warm");
  s.StrobeRate = 0;
  s.StrobeSolid = true;
  BarPreview b = roundTrip(kGigbar2ID, s, 500);
  // 23 channels from 500 would end at 522, so the bar moves down to 513 - 23 = 490.
  expectHeader(b, kGigbar2ID, 490, 23);
  // This bar takes red, green and blue from ParRGB but UV from ParRGBAWUV: par 1 shows 16, 17, 18
  // and UV 15. Amber and white don't reach it and decode as 0.
  expectPars(b, {{16, 17, 18, 0, 0, 15}, {36, 37, 38, 0, 0, 35}});
  ASSERT_EQ(b.Derbies.size(), 2u);
  // Derby 1 has colour, so its white of 94 is dropped and blue's 93 becomes the strongest byte.
  EXPECT_EQ(b.Derbies[0], (DerbyPreview{91, 92, 93, 0, 95, 93 / 255.0, kD1}));
  EXPECT_EQ(b.Derbies[1], (DerbyPreview{101, 102, 103, 0, 105, 103 / 255.0, kD2}));
  EXPECT_TRUE(b.MovingHeads.empty());
  EXPECT_EQ(b.Strobe, (StrobePreview{255, {255, 255, 255, 255}}));  // solid previews all on
  EXPECT_EQ(b.Laser.Color, 100);
  EXPECT_EQ(b.Laser.Motor, 50);
  EXPECT_EQ(b.Laser.ColorMode, "blue");

  // UV glow at half brightness: pars previewed through their dimmer channel.
  s = distinctState("UV Glow");
  s.MasterScale = 0.5;
  b = roundTrip(kGigbar2ID, s, 1);
  // Both pars take red and blue from par 1 (10 and 12) with green held at 0, while each keeps its
  // own UV, 15 and 35. Half of 255 rounds to a dimmer of 128, hence the factor 128 / 255.
  expectPars(b, {ScaleRGBAWUV({10, 0, 12, 0, 0, 15}, 128 / 255.0), ScaleRGBAWUV({10, 0, 12, 0, 0, 35}, 128 / 255.0)});

  const FixtureProfile& p = LookupFixtureProfile(kGigbar2ID);
  for (auto [value, mode] : std::vector<std::pair<int, std::string>>{
           {0, "off"}, {4, "off"}, {5, "red"}, {99, "green"}, {229, "purple"}, {230, "multi"}, {255, "multi"}}) {
    Universe u;
    u.setChannel(19, static_cast<uint8_t>(value));
    BarPreview lb = p.DecodePreview(u, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(lb.Laser.ColorMode, mode) << value;
    // Values 1 to 4 still count as off here, unlike the GigBAR Move, where anything above 0 is
    // active.
    EXPECT_EQ(lb.Laser.Active, value >= 5) << value;
  }
}

TEST(ProfilePreview, GigbarBridge) {
  SceneState s = distinctState("Dinner / Warm");
  s.StrobeRate = 120;
  BarPreview b = roundTrip(kGigbarBridgeIlsID, s, 480);
  expectHeader(b, kGigbarBridgeIlsID, 467, 46);
  expectPars(b, {s.ParRGBAWUV[0], s.ParRGBAWUV[1]});
  EXPECT_TRUE(b.Derbies.empty());
  ASSERT_EQ(b.MovingHeads.size(), 2u);
  // Head 2 mirrors the pan only (255 - 100 = 155); tilt, colour and dimmer are shared. Here the
  // state's own move values do reach the heads in the dinner scene.
  EXPECT_EQ(b.MovingHeads[0], (MovingHeadPreview{(100 - 128) / 127.0, (200 - 128) / 127.0, "#38BDF8", 204 / 255.0}));
  EXPECT_EQ(b.MovingHeads[1], (MovingHeadPreview{(155 - 128) / 127.0, (200 - 128) / 127.0, "#38BDF8", 204 / 255.0}));
  // The state sets no strobe level; 200 is what this bar's preview shows, and only the speed of
  // 120 comes from the state.
  EXPECT_EQ(b.Strobe, decodeStrobePreviewCells(200, 120, false, kPhase, kBrightness));
  EXPECT_EQ(b.Laser, LaserPreview{});
}

TEST(ProfilePreview, RGBParBars) {
  SceneState s = distinctState("Dinner / Warm");
  s.StrobeRate = 90;
  std::vector<RGBAWUV> rgb;
  for (const RGB3& c : s.ParRGB) rgb.push_back({c[0], c[1], c[2], 0, 0, 0});
  for (std::string_view id : {k4BarIlsID, kAdjDotzTParID, kEliminatorDotzTParPlusID}) {
    SCOPED_TRACE(std::string(id));
    BarPreview b = roundTrip(id, s, 300);
    expectHeader(b, id, 300, LookupFixtureProfile(id).Channels());
    expectPars(b, rgb);
    EXPECT_EQ(b.Strobe, decodeStrobePreviewCells(200, 90, false, kPhase, kBrightness));
    EXPECT_TRUE(b.Derbies.empty());
    EXPECT_TRUE(b.MovingHeads.empty());
    EXPECT_EQ(b.Laser, LaserPreview{});

    // Brightness 0: the master dimmer is down and every par previews unlit.
    SceneState dark = s;
    dark.MasterScale = 0;
    dark.MasterBrightness = 0;
    b = roundTrip(id, dark, 300);
    for (const ParPreview& par : b.Pars) EXPECT_EQ(par.Intensity, 0);
  }
  // The two Dotz systems differ only in the id their preview carries.
  Universe frame;
  BarPreview adj = roundTrip(kAdjDotzTParID, s, 10, &frame);
  // Decodes the ADJ frame with the other profile, so a difference can come only from the decoders.
  BarPreview eliminator = LookupFixtureProfile(kEliminatorDotzTParPlusID)
                              .DecodePreview(frame, 10, kD1, kD2, kLaser, kPhase, kBrightness);
  EXPECT_EQ(eliminator.ProfileID, kEliminatorDotzTParPlusID);
  // With the ids made equal, one comparison covers the rest of the preview.
  eliminator.ProfileID = adj.ProfileID;
  EXPECT_EQ(adj, eliminator);
}

TEST(ProfilePreview, EZLink) {
  testing::Look toasts;
  toasts.scene = "Toasts / Introductions";
  toasts.brightness = 50;
  const FixtureProfile& p = LookupFixtureProfile(kEZLinkStripID);
  Universe frame = p.BuildDMXFrame(testing::stateFor(toasts, 600));
  BarPreview b = p.DecodePreview(frame, 600, kD1, kD2, kLaser, kPhase, kBrightness);
  expectHeader(b, kEZLinkStripID, 497, 16);
  // White zones behind a dimmer of 128.
  expectPars(b, {{128, 128, 128, 0, 0, 0}, {128, 128, 128, 0, 0, 0}, {128, 128, 128, 0, 0, 0}});
  EXPECT_EQ(b.Strobe, StrobePreview{});  // its strobe channel is never driven

  // A strobe value from 16 on previews as a chase at the dimmer's level.
  frame.setChannel(497 + 12, 15);
  EXPECT_EQ(p.DecodePreview(frame, 497, 0, 0, 0, kPhase, 1).Strobe, StrobePreview{});
  frame.setChannel(497 + 12, 16);
  // The level of 128 is the dimmer left in the frame by the 50 percent look, since the strobe
  // channel itself carries only the speed.
  EXPECT_EQ(p.DecodePreview(frame, 497, 0, 0, 0, kPhase, 1).Strobe,
            decodeStrobePreviewCells(128, 16, false, kPhase, 1));
}

TEST(ProfilePreview, Starbar) {
  SceneState s = distinctState("Dinner / Warm");
  BarPreview b = roundTrip(kAdjStarbarWashID, s, 1);
  expectHeader(b, kAdjStarbarWashID, 1, 16);
  std::vector<RGBAWUV> rgbw;
  // White is the fourth byte in ParRGBW but the fifth in RGBAWUV, after amber.
  for (const Bytes4& c : s.ParRGBW) rgbw.push_back({c[0], c[1], c[2], 0, c[3], 0});
  expectPars(b, rgbw);
  EXPECT_EQ(b.Strobe, StrobePreview{});
}

TEST(ProfilePreview, Cameo) {
  SceneState s = distinctState("Dinner / Warm");
  // Only white is left on derby 1, so the bar mixes it as 180 on red, green and blue. Derby 2
  // keeps its colours and loses its white.
  s.Derby1R = s.Derby1G = s.Derby1B = 0;
  s.Derby1W = 180;
  s.StrobeSolid = true;
  BarPreview b = roundTrip(kCameoMultiFXBarID, s, 500);
  expectHeader(b, kCameoMultiFXBarID, 477, 36);
  expectPars(b, {s.ParRGBAWUV[0], s.ParRGBAWUV[1], s.ParRGBAWUV[2], s.ParRGBAWUV[3]});
  ASSERT_EQ(b.Derbies.size(), 2u);
  EXPECT_EQ(b.Derbies[0], (DerbyPreview{180, 180, 180, 0, 95, 180 / 255.0, kD1}));
  EXPECT_EQ(b.Derbies[1], (DerbyPreview{101, 102, 103, 0, 105, 103 / 255.0, kD2}));
  EXPECT_EQ(b.Strobe, (StrobePreview{255, {255, 255, 255, 255}}));
  // The solid flag has to go first: while it is set the strobe shows all on and the rate is
  // ignored.
  s.StrobeSolid = false;
  s.StrobeRate = 70;
  s.StrobeDim = 170;
  EXPECT_EQ(roundTrip(kCameoMultiFXBarID, s, 500).Strobe, decodeStrobePreviewCells(170, 70, false, kPhase, kBrightness));
}

// Every drawn element points at an entry the preview has, and the capability flags agree with
// the lists the preview fills.
TEST(ProfilePreview, LayoutSlotsExistInThePreview) {
  for (const FixtureProfile* p : FixtureCatalog()) {
    SCOPED_TRACE(p->ID());
    BarPreview b = roundTrip(p->ID(), distinctState("Dance — Party"), 1);
    const FixtureMetadata& m = p->Meta();
    EXPECT_EQ(m.Capabilities.HasWashPAR, !b.Pars.empty());
    EXPECT_EQ(m.Capabilities.HasDerby, !b.Derbies.empty());
    EXPECT_EQ(m.Capabilities.HasMovingHeads, !b.MovingHeads.empty());
    for (const FixtureHead& h : m.Layout) {
      SCOPED_TRACE(h.ID);
      // A slot is an index into the preview list for its type. Strobes have four cells, and an
      // unknown type gets 0 entries, so any slot it names fails the check below.
      size_t available = h.Type == "wash_par"      ? b.Pars.size()
                         : h.Type == "derby"       ? b.Derbies.size()
                         : h.Type == "moving_head" ? b.MovingHeads.size()
                         : h.Type == "strobe"      ? 4
                         : h.Type == "laser"       ? (m.Capabilities.HasLaser ? 1 : 0)
                                                   : 0;
      EXPECT_GE(h.Slot, 0);
      EXPECT_LT(static_cast<size_t>(h.Slot), available);
      EXPECT_GE(h.PosX, 0);
      EXPECT_LE(h.PosX, 1);
      EXPECT_TRUE(h.Mount == "top" || h.Mount == "center");
    }
  }
}

TEST(ProfilePreview, JsonKeepsMissingListsNull) {
  BarPreview b = roundTrip(kGigbarBridgeIlsID, distinctState("Dinner / Warm"), 1);
  JsonWriter w;
  writeJson(w, b);
  const std::string& json = w.str();
  // The search strings contain several fields at once, so the order of the keys and the compact
  // spacing are part of what is checked.
  EXPECT_NE(json.find("\"profileId\":\"chauvet_gigbar_bridge_ils\",\"startAddress\":1,\"channels\":46,\"pars\":[{"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"derbies\":null,\"movingHeads\":[{\"pan\":"), std::string::npos) << json;
  EXPECT_NE(json.find("\"strobe\":{\"value\":200,\"cells\":["), std::string::npos) << json;
  // A bar without a laser writes an empty colour mode. The word "off" is kept for bars that have a
  // laser which is dark.
  EXPECT_NE(json.find("\"laser\":{\"color\":0,\"motor\":0,\"active\":false,\"colorMode\":\"\""), std::string::npos)
      << json;
}

}  // namespace
}  // namespace vc::dmx
