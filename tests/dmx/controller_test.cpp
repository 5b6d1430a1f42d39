/*
 * Drives the lighting Controller through its commands and compares the frames it sends, its
 * settings and its live preview. In ControllerTest the loop is not started: a ManualClock stands
 * still until tick() moves it and calls step(), so each frame is predictable. Commands render at
 * once and unsmoothed, while ticks advance the phases and blend towards the new look.
 * RecordingOutput keeps the frames. Two tests at the end of the command tests build their own
 * Controller to cover the real loop, closing and the virtual output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/ranked_mutex.h"
#include "dmx/controller.h"
#include "dmx/profiles/catalog.h"
#include "dmx/scene.h"
#include "dmx/virtual_output.h"
#include "dmx_test_support.h"

namespace vc::dmx {
namespace {

using namespace std::chrono_literals;
using testing::RecordingOutput;

// Pars 1 and 2 of the default GigBAR Move in "Dinner / Warm" at full brightness: the warm wash at 0.85.
const std::vector<uint8_t> kDinnerPar = {25, 29, 33, 84, 151, 0};
// Channel order is red, green, blue, amber, white, UV; a whiteout leaves amber and UV dark.
const std::vector<uint8_t> kWhitePar = {255, 255, 255, 0, 255, 0};

// Channels count from 1 as in DMX addressing, so first = 8 and count = 6 reads channels 8 to 13.
std::vector<uint8_t> channels(const Universe& u, int first, int count) {
  std::vector<uint8_t> v;
  for (int ch = first; ch < first + count; ++ch) v.push_back(u.channel(ch));
  return v;
}

// The clock is declared before ctl and so is destroyed after it. The controller owns the output;
// out is a plain pointer into it, usable only while ctl lives.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto o = std::make_unique<RecordingOutput>();
    out = o.get();
    ctl = std::make_unique<Controller>(clock, std::move(o));
  }
  // Time moves first and the step gets the new time, so one tick covers exactly d.
  void tick(Clock::duration d) {
    clock.advance(d);
    ctl->step(clock.now());
  }
  Universe frame() const { return out->last(); }
  LivePreview preview() { return ctl->LivePreviewSnapshot(); }

  ManualClock clock;
  RecordingOutput* out = nullptr;
  std::unique_ptr<Controller> ctl;
};

// The par values are the wash 29, 34, 39, 99, 178 times 0.85: 24.65 becomes 25, 84.15 becomes 84,
// 151.3 becomes 151. Channel 7 lies between the two pars and stays dark.
TEST_F(ControllerTest, FirstFrameIsTheDinnerLookAtFullBrightness) {
  ASSERT_EQ(out->count(), 1u) << "one frame at construction";
  EXPECT_EQ(channels(frame(), 1, 6), kDinnerPar);
  EXPECT_EQ(channels(frame(), 8, 6), kDinnerPar);
  EXPECT_EQ(frame().channel(7), 0);
  // Default uplights at d100 follow the scene: the wash at 0.88 x 60 %.
  EXPECT_EQ(channels(frame(), 100, 6), (std::vector<uint8_t>{15, 18, 21, 52, 94, 0}));
  // The bar takes channels 1 to 51 and the uplights 100 to 105; anything lit elsewhere would reach
  // a device that is not part of the setup.
  for (int ch = 52; ch <= 512; ++ch) {
    if (ch >= 100 && ch <= 105) continue;
    ASSERT_EQ(frame().channel(ch), 0) << "channel " << ch;
  }
  ControllerSettings s = ctl->SettingsSnapshot();
  EXPECT_EQ(s, (ControllerSettings{"Dinner / Warm", 100, 50, "#FFF2D9", false, "Warm Amber", "#FFF2D9", true, true,
                                   true, false}));
  EXPECT_EQ(ctl->Fixtures(), std::vector<FixtureConfig>{DefaultFixture()});
  EXPECT_EQ(DefaultFixture().SetupNote, "Set bar to DMX -> 51CH -> Address d001");
  EXPECT_EQ(DefaultFixture().Name, "Chauvet DJ — GigBAR Move + ILS (51-Ch)");
}

// One long run: every row starts from the state the row before it left, so rows cannot be
// reordered or removed on their own. A toggle returns the new state of its override, and Scene
// returns whether the name was known. Names are matched without regard to case or outer spaces.
// Freeze can lie on top of a blackout, whereas whiteout and blackout exclude each other.
TEST_F(ControllerTest, OverrideStateMachine) {
  enum Op { Freeze, Whiteout, Blackout, Scene, Wait };
  struct Step {
    Op op;
    const char* arg;
    bool returns;
    bool freeze, whiteout, blackout;
    const char* scene;
  } steps[] = {
      {Freeze, "", true, true, false, false, "Dinner / Warm"},
      {Whiteout, "", true, false, true, false, "Dinner / Warm"},  // any toggle clears freeze
      {Blackout, "", true, false, false, true, "Dinner / Warm"},  // blackout on clears whiteout
      {Whiteout, "", true, false, true, false, "Dinner / Warm"},  // whiteout on clears blackout
      {Whiteout, "", false, false, false, false, "Dinner / Warm"},  // second toggle within 5 s ends it
      {Blackout, "", true, false, false, true, "Dinner / Warm"},
      {Freeze, "", true, true, false, true, "Dinner / Warm"},
      {Blackout, "", true, false, false, true, "Dinner / Warm"},  // blackout while frozen stays blackout
      {Blackout, "", false, false, false, false, "Dinner / Warm"},
      {Whiteout, "", true, false, true, false, "Dinner / Warm"},
      {Wait, "5000", true, false, false, false, "Dinner / Warm"},  // ends by itself at the deadline
      {Whiteout, "", true, false, true, false, "Dinner / Warm"},   // and the next toggle starts a new one
      {Scene, "slow dance", true, false, false, false, "Slow Dance"},  // a scene change clears both
      {Blackout, "", true, false, false, true, "Slow Dance"},
      {Scene, "moonwalk", false, false, false, true, "Slow Dance"},  // unknown: nothing changes
      {Scene, " BLACKOUT ", true, false, false, true, "Slow Dance"},  // blackout, scene kept
      {Whiteout, "", true, false, true, false, "Slow Dance"},
      {Scene, "Blackout", true, false, false, true, "Slow Dance"},
      {Scene, "uv", true, false, false, false, "UV Glow"},
      {Freeze, "", true, true, false, false, "UV Glow"},
      {Freeze, "", false, false, false, false, "UV Glow"},
  };
  int i = 0;
  for (const Step& s : steps) {
    ++i;
    // Wait has no result of its own, so its rows expect this starting value.
    bool got = true;
    switch (s.op) {
      case Freeze: got = ctl->ToggleFreeze(); break;
      case Whiteout: got = ctl->ToggleWhiteout(); break;
      case Blackout: got = ctl->ToggleBlackout(); break;
      case Scene: got = ctl->ApplyWeddingScene(s.arg); break;
      case Wait: tick(std::chrono::milliseconds(std::stoi(s.arg))); break;
    }
    // Read after the return value is stored, since taking a preview can itself end an expired
    // whiteout.
    LivePreview p = preview();
    EXPECT_EQ(got, s.returns) << "step " << i;
    EXPECT_EQ(p.FreezeActive, s.freeze) << "step " << i;
    EXPECT_EQ(p.WhiteoutActive, s.whiteout) << "step " << i;
    EXPECT_EQ(p.BlackoutActive, s.blackout) << "step " << i;
    EXPECT_EQ(p.ActiveScene, s.scene) << "step " << i;
  }
}

// The remaining time is rounded up to whole seconds, so it shows 1 until the very end. The clock
// reads 1.8 s, then 4.9 s, where a step still sends white, and at exactly 5.0 s the whiteout is
// over: the deadline itself counts as expired.
TEST_F(ControllerTest, WhiteoutCountdownAndExpiry) {
  ASSERT_TRUE(ctl->ToggleWhiteout());
  EXPECT_EQ(channels(frame(), 1, 6), kWhitePar);
  EXPECT_EQ(preview().WhiteoutRemainingSec, 5);
  clock.advance(1800ms);
  EXPECT_EQ(preview().WhiteoutRemainingSec, 4);  // 3.2 s left
  clock.advance(3100ms);
  EXPECT_EQ(preview().WhiteoutRemainingSec, 1);  // 0.1 s left
  ctl->step(clock.now());
  EXPECT_EQ(channels(frame(), 1, 6), kWhitePar);
  tick(100ms);  // at the deadline: the scene comes back at once, not smoothed
  EXPECT_FALSE(preview().WhiteoutActive);
  EXPECT_EQ(channels(frame(), 1, 6), kDinnerPar);
}

// No step runs after the clock passes the deadline, so the preview is the first to notice. It has
// to switch off the state and the light together, or it would describe a frame that is not being
// sent.
TEST_F(ControllerTest, PreviewEndsAnExpiredWhiteoutAndRendersAtOnce) {
  ASSERT_TRUE(ctl->ToggleWhiteout());
  clock.advance(5100ms);
  // Taken before the preview call, which is expected to add exactly one frame.
  size_t sent = out->count();
  LivePreview p = preview();
  EXPECT_FALSE(p.WhiteoutActive);
  EXPECT_EQ(p.WhiteoutRemainingSec, 0);
  EXPECT_FALSE(p.UplightLive.Whiteout);
  EXPECT_EQ(out->count(), sent + 1) << "a frame is rendered when the preview ends the whiteout";
  EXPECT_EQ(channels(frame(), 1, 6), kDinnerPar);
  EXPECT_EQ(p.Bar.Pars.at(0).RGBAWUV, (RGBAWUV{25, 29, 33, 84, 151, 0})) << "the preview shows the new frame";
}

// Commands given during a freeze are stored but do not reach the output; they take effect when the
// freeze ends.
TEST_F(ControllerTest, FreezeHoldsTheFrame) {
  ctl->ApplyWeddingScene("Dance — Party");
  // Moves the phase away from its start, so the frame held is one from the middle of the
  // animation.
  tick(33ms);
  ASSERT_TRUE(ctl->ToggleFreeze());
  Universe held = frame();
  double phase = preview().Bar.Laser.Phase;
  tick(500ms);
  ctl->SetMasterBrightness(10);
  ctl->SetWashColor("#00FF00");
  EXPECT_FRAME_EQ(frame(), held);
  LivePreview p = preview();
  EXPECT_EQ(p.Bar.Laser.Phase, phase) << "phases do not advance while frozen";
  EXPECT_EQ(p.Bar.Pars.at(0).RGBAWUV, (RGBAWUV{held.channel(1), held.channel(2), held.channel(3), held.channel(4),
                                               held.channel(5), held.channel(6)}));
  EXPECT_FALSE(ctl->ToggleFreeze());
  // firstDifference gives 0 for equal frames, so any other value means the output changed.
  EXPECT_NE(firstDifference(frame(), held), 0) << "unfrozen, the new brightness shows";
}

// Switching the lasers off is the one command here that must get through a freeze. Only channels
// 32 and 33 may change in the held frame; the rest is compared with the old one.
TEST_F(ControllerTest, LasersOffHoldsInTheFrozenFrame) {
  ctl->ApplyWeddingScene("Dance — Party");
  ASSERT_NE(frame().channel(32), 0) << "the party scene lights the laser";
  ASSERT_TRUE(ctl->ToggleFreeze());
  Universe held = frame();
  ctl->SetLasersOff(true);
  Universe expected = held;
  expected.setChannel(32, 0);
  expected.setChannel(33, 0);
  EXPECT_FRAME_EQ(frame(), expected);
  // A further tick must not bring the old laser values back from the held frame.
  tick(33ms);
  EXPECT_FRAME_EQ(frame(), expected);
  EXPECT_FALSE(ctl->ToggleFreeze());
  EXPECT_EQ(frame().channel(32), 0);
  EXPECT_EQ(frame().channel(33), 0);
}

// Goes through the whole catalogue, so a new profile is covered as soon as it is listed there. The
// laser channels come from the profile's own LaserOffsets(), which count from 0: with the bar at
// d200, offset 3 is channel 203.
TEST_F(ControllerTest, LasersOffZeroesEveryProfilesLaserChannels) {
  for (const FixtureProfile* profile : FixtureCatalog()) {
    ASSERT_TRUE(ctl->SetActiveFixtureProfiles({profile->ID()}));
    // Keeps the bar clear of the uplights at 100 to 105, whose light would otherwise show up as a
    // laser value.
    ctl->SetFixtureStartAddress("", 200);
    ctl->SetLasersOff(true);
    for (const char* scene : {"Dance — Party", "UV Glow", "Custom", "Sound"}) {
      ctl->ApplyWeddingScene(scene);
      // Several ticks, because smoothing could let an old value fade out slowly where it has to be
      // cut.
      for (int i = 0; i < 3; ++i) {
        tick(33ms);
        // Read back and not assumed to be 200, since the controller may limit the address to what
        // fits.
        int a = ctl->Fixtures().front().StartAddress;
        for (int o : profile->LaserOffsets())
          EXPECT_EQ(frame().channel(a + o), 0) << profile->ID() << " " << scene << " offset " << o;
      }
    }
    // The setting outlives a change of fixture, so it is cleared before the next profile.
    ctl->SetLasersOff(false);
  }
}

// Full red at the default uplight brightness is 255 x 0.6 = 153. With ObeyBlackout off this is the
// only lit channel in the whole frame, both in the command's frame and after a tick.
TEST_F(ControllerTest, BlackoutKeepsOnlyUplightsThatIgnoreIt) {
  UplightSettings up = DefaultUplightSettings();
  up.Mode = "static";
  up.ColorHex = "#FF0000";
  up.ObeyBlackout = false;
  ctl->SetUplights(up);
  ASSERT_TRUE(ctl->ToggleBlackout());
  Universe expected;
  expected.setChannel(100, 153);  // red at 60 %
  EXPECT_FRAME_EQ(frame(), expected);
  tick(33ms);
  EXPECT_FRAME_EQ(frame(), expected);
  // Changing the flag during the blackout acts at once, without toggling the blackout again.
  up.ObeyBlackout = true;
  ctl->SetUplights(up);
  EXPECT_FRAME_EQ(frame(), Universe{});
}

TEST_F(ControllerTest, UplightsMoveAndTurnOff) {
  UplightSettings up = DefaultUplightSettings();
  up.Mode = "static";
  up.ColorHex = "#FF0000";
  EXPECT_EQ(ctl->SetUplights(up).Mode, "static");
  EXPECT_EQ(frame().channel(100), 153);
  // A moved uplight must go dark at its old address, or a device left there would keep the last
  // colour.
  up.StartAddress = 300;
  ctl->SetUplights(up);
  EXPECT_EQ(frame().channel(100), 0);
  EXPECT_EQ(frame().channel(300), 153);
  up.Enabled = false;
  ctl->SetUplights(up);
  EXPECT_EQ(frame().channel(300), 0);
}

// The rate at speed 50 is 0.25 + 1.75 x 0.5 = 1.125 phase units a second. A full second late, the
// step is cut to 0.15 s, so the phase moves by 0.16875 and the animation does not jump.
TEST_F(ControllerTest, LoopTicksClampTimeSteps) {
  double rate = 0.25 + 1.75 * 0.5;
  double start = preview().Bar.Laser.Phase;
  tick(1000ms);
  EXPECT_DOUBLE_EQ(preview().Bar.Laser.Phase - start, 0.15 * rate) << "a late tick advances 0.15 s only";
  double now = preview().Bar.Laser.Phase;
  ctl->SetSpeed(50);               // a command resets the tick time...
  ctl->step(clock.now() - 100ms);  // ...so an older tick time counts as dt = 0
  EXPECT_DOUBLE_EQ(preview().Bar.Laser.Phase, now);
  // The step before left the tick time 100 ms in the past, so this one covers 133 ms. That is
  // under the limit of 0.15 s and counts in full.
  tick(33ms);  // measured from that older tick
  EXPECT_NEAR(preview().Bar.Laser.Phase - now, 0.133 * rate, 1e-12);
}

// Rebuilds the smoothed frame by hand. A tick moves each channel part of the way to its new value,
// by a = 1 - exp(-dt / 0.12), about 0.24 for 33 ms: from 100 towards 200 it sends 124. Snap
// channels jump to the new value instead.
TEST_F(ControllerTest, TicksSmoothExceptSnapChannels) {
  UplightSettings off = DefaultUplightSettings();
  // Off, so the expected frame needs the bar's channels only and the rest can stay zero.
  off.Enabled = false;
  ctl->SetUplights(off);
  ctl->ApplyWeddingSceneWithDefaults("dance party");
  ControllerSettings s = ctl->SettingsSnapshot();
  ASSERT_EQ(s.ActiveScene, "Dance — Party");
  ASSERT_EQ(s.MasterBrightness, 95);
  ASSERT_EQ(s.Speed, 75);
  // The command's frame is the starting point of the blend, so it is saved before the tick.
  Universe before = frame();
  tick(33ms);
  // Read after the tick, because the new look is built with the phase already advanced.
  double phase = preview().Bar.Laser.Phase;
  const FixtureProfile& gigbar = LookupFixtureProfile("chauvet_gigbar_move_ils");
  SceneState st = BuildSceneStateWithCustomAndSound(1, "Dance — Party", "#FFF2D9", 95, 75, false, false, false, phase,
                                                    CustomModeSettings{}, SoundFrameState{});
  Universe composite = gigbar.BuildDMXFrame(st);
  double a = 1 - std::exp(-0.033 / 0.12);
  Universe expected;
  for (int ch = 1; ch <= 51; ++ch)
    expected.setChannel(ch, clampByte(before.channel(ch) + (composite.channel(ch) - before.channel(ch)) * a));
  // Written last, to replace the blended values the loop above put there.
  for (int o : gigbar.SnapOffsets()) expected.setChannel(1 + o, composite.channel(1 + o));
  EXPECT_FRAME_EQ(frame(), expected);
}

// Fixtures are placed one after another from d001 in catalogue order: 51 channels put the next at
// 52, another 50 put the one after at 102. Ids are matched without regard to case, the name
// without "ch" is accepted as well, and a repeated id counts once, so three requested names give
// two fixtures.
TEST_F(ControllerTest, FixturePacking) {
  auto two = ctl->SetActiveFixtureProfiles({"chauvet_gigbar_move_ils_50", "ADJ_Starbar_Wash", "adj_starbar_wash"});
  ASSERT_TRUE(two) << two.error().message();
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0], (FixtureConfig{"gigbar-1", "chauvet_gigbar_move_ils_50ch",
                                      "Chauvet DJ — GigBAR Move + ILS (50-Ch)", 1, 50,
                                      "Set bar to DMX -> 50CH -> Address d001"}));
  EXPECT_EQ((*two)[1].ID, "adj_starbar_wash");
  EXPECT_EQ((*two)[1].StartAddress, 51);
  EXPECT_EQ((*two)[1].SetupNote, "Set bar to DMX -> 16CH -> Address d051");
  EXPECT_EQ(ctl->ActiveFixtureProfile().ID, "chauvet_gigbar_move_ils_50ch");

  auto starFirst = ctl->SetActiveFixtureProfiles({"adj_starbar_wash", "chauvet_gigbar_2"});
  ASSERT_TRUE(starFirst);
  EXPECT_EQ((*starFirst)[0].ID, "chauvet_gigbar_2") << "catalogue order, not request order";
  // The 23-channel bar occupies 1 to 23, so the next starts at 24.
  EXPECT_EQ((*starFirst)[1].StartAddress, 24);

  std::vector<std::string> all;
  for (const FixtureProfile* p : FixtureCatalog()) all.push_back(p->ID());
  auto ten = ctl->SetActiveFixtureProfiles(all);
  ASSERT_TRUE(ten);
  std::vector<int> addresses;
  for (const FixtureConfig& f : *ten) addresses.push_back(f.StartAddress);
  EXPECT_EQ(addresses, (std::vector<int>{1, 52, 102, 125, 171, 186, 202, 220, 236, 254}));
  EXPECT_EQ(ten->front().ID, "gigbar-1");

  // One unknown id refuses the whole request even beside a valid one, and so does an empty list.
  struct Bad {
    std::vector<std::string> ids;
    const char* error;
  } bad[] = {{{"adj_starbar_wash", "laser_cannon"}, "unknown lighting fixture profile: \"laser_cannon\""},
             {{}, "at least one lighting fixture must remain checked"}};
  for (const Bad& b : bad) {
    auto r = ctl->SetActiveFixtureProfiles(b.ids);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), b.error);
    EXPECT_EQ(ctl->Fixtures(), *ten) << "errors leave the list unchanged";
  }
  EXPECT_FALSE(ctl->SetActiveFixtureProfile("nope").second);
  // Selecting a single profile replaces the list and does not add to it, hence the size of 1
  // below.
  auto [entry, ok] = ctl->SetActiveFixtureProfile(" CHAUVET_4BAR_ILS ");
  EXPECT_TRUE(ok);
  EXPECT_EQ(entry.ID, "chauvet_4bar_ils");
  EXPECT_EQ(entry.ShortName, "4BAR");
  EXPECT_EQ(ctl->Fixtures().size(), 1u);
}

// Saved entries are repaired and not refused. An unknown profile becomes the default one with its
// own name, channel count and note, and a blank id is filled in. The highest start address is 512
// minus the channel count plus 1: 600 becomes 497 for 16 channels, and 470 becomes 463 for 50.
TEST_F(ControllerTest, SavedFixturesAndAddresses) {
  auto list = ctl->SetFixtures({{"  ", "mystery_bar", "My Bar", 0, 3, "old"},
                                {"", "adj_starbar_wash", "Starbar", 600, 99, ""},
                                {"left", "chauvet_gigbar_move_ils_50ch", "", 470, 50, ""}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (FixtureConfig{"gigbar-1", "chauvet_gigbar_move_ils", "Chauvet DJ — GigBAR Move + ILS (51-Ch)", 1,
                                    51, "Set bar to DMX -> 51CH -> Address d001"}));
  EXPECT_EQ(list[1].ID, "fixture");
  EXPECT_EQ(list[1].StartAddress, 497);
  EXPECT_EQ(list[1].Channels, 16);
  EXPECT_EQ(list[2].StartAddress, 463);
  // An empty list would leave nothing to control, so the default fixture takes its place.
  EXPECT_EQ(ctl->SetFixtures({}), std::vector<FixtureConfig>{DefaultFixture()});

  // The default bar has 51 channels, so 462 is its last possible start and 500 is pulled back to
  // it; 0 and -5 are raised to 1. The return value is the address after this limit.
  struct Case {
    const char* id;
    int address;
    int stored;
  } cases[] = {{"", 500, 462}, {"", 0, 1}, {"", -5, 1}, {"unknown", 40, 40}, {"gigbar-1", 462, 462}};
  for (const Case& c : cases) EXPECT_EQ(ctl->SetFixtureStartAddress(c.id, c.address), c.stored) << c.address;

  ctl->SetFixtures({DefaultFixture(), {"wash", "adj_starbar_wash", "", 100, 16, ""}});
  EXPECT_EQ(ctl->SetFixtureStartAddress("wash", 505), 497);
  // The note shown to the user has to follow the address, or it would tell them to set the wrong
  // one.
  EXPECT_EQ(ctl->Fixtures()[1].SetupNote, "Set bar to DMX -> 16CH -> Address d497");
  EXPECT_EQ(ctl->Fixtures()[0].StartAddress, 1) << "the other fixture is untouched";
}

// Saved addresses are used only when the saved list matches the requested profiles. The first call
// matches and keeps 10 and 300. In the second the saved list names another profile, so its address
// 10 is dropped and packing gives 1 and 52.
TEST_F(ControllerTest, RestoredFixturesKeepTheirSavedAddresses) {
  std::vector<std::string> ids = {"chauvet_gigbar_move_ils", "adj_starbar_wash"};
  auto r = ctl->RestoreActiveFixtureProfiles(
      ids, {{"gigbar-1", "chauvet_gigbar_move_ils", "", 10, 51, ""}, {"adj_starbar_wash", "adj_starbar_wash", "", 300, 16, ""}});
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].StartAddress, 10);
  EXPECT_EQ((*r)[1].StartAddress, 300);
  EXPECT_EQ((*r)[1].SetupNote, "Set bar to DMX -> 16CH -> Address d300");
  // The frame uses the restored address as well: the first par's red value now sits at channel 10.
  EXPECT_EQ(frame().channel(10), kDinnerPar[0]);

  auto other = ctl->RestoreActiveFixtureProfiles(ids, {{"gigbar-1", "chauvet_gigbar_2", "", 10, 23, ""}});
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)[1].StartAddress, 52) << "different profiles: packed addresses";
  EXPECT_FALSE(ctl->RestoreActiveFixtureProfiles({"bogus"}, {}));
}

// The fixtures cover 1 to 51 and 40 to 55, so channels 40 to 51 belong to both. The expected frame
// is built by copying each range in list order, which leaves the second fixture's values there.
TEST_F(ControllerTest, OverlappingFixturesLaterOneWins) {
  std::vector<FixtureConfig> fixtures = ctl->SetFixtures(
      {{"a", "chauvet_gigbar_move_ils", "", 1, 51, ""}, {"b", "adj_starbar_wash", "", 40, 16, ""}});
  ctl->ApplyWeddingScene("Toasts / Introductions");
  // No tick has run, so the phase is 0 and the command's frame can be compared without any
  // blending.
  SceneState st = BuildSceneStateWithCustomAndSound(1, "Toasts / Introductions", "#FFF2D9", 100, 50, false, false,
                                                    false, 0, CustomModeSettings{}, SoundFrameState{});
  Universe expected;
  // The profile writes at the address in the state, so it has to be set before each build.
  st.StartAddress = 1;
  expected.copyRange(LookupFixtureProfile("chauvet_gigbar_move_ils").BuildDMXFrame(st), 1, 51);
  st.StartAddress = 40;
  expected.copyRange(LookupFixtureProfile("adj_starbar_wash").BuildDMXFrame(st), 40, 16);
  // The uplights go on top of all the fixtures, so they are written last here too.
  WriteUplightFrame(expected, "Toasts / Introductions", false, false, 0, 0, DefaultUplightSettings());
  EXPECT_FRAME_EQ(frame(), expected);
}

// These commands only change stored settings, and sending a frame for them would be needless.
// Custom mode settings belong with them until a scene that uses them is active.
TEST_F(ControllerTest, CommandsThatDoNotRender) {
  size_t sent = out->count();
  ctl->SetWeddingColor("#AA0000", false);
  EXPECT_TRUE(ctl->SetUplightColor("Royal Blue"));
  EXPECT_FALSE(ctl->SetUplightColor("royal blue"));
  ctl->LockUplights(false);
  ctl->SetCustomMode({"pulse", 7, "all_flash", "open"});  // not in "Custom" or "Sound"
  EXPECT_EQ(out->count(), sent);
  ControllerSettings s = ctl->SettingsSnapshot();
  EXPECT_EQ(s.WeddingColorHex, "#AA0000");
  EXPECT_FALSE(s.SyncUplightToWedding);
  EXPECT_EQ(s.UplightColor, "Royal Blue");
  EXPECT_FALSE(s.UplightColorLock);
  // An empty colour keeps the one already stored, while the sync flag still takes effect and
  // switches the uplight colour to follow it.
  ctl->SetWeddingColor("", true);
  s = ctl->SettingsSnapshot();
  EXPECT_EQ(s.WeddingColorHex, "#AA0000");
  EXPECT_EQ(s.UplightColor, "Wedding Color");

  ctl->ApplyWeddingScene("custom");
  // Read again, because changing the scene sent a frame of its own.
  sent = out->count();
  // Values are trimmed, lower-cased and limited: pattern 99 becomes 32, and the unknown palette
  // falls back to "subtle_accent".
  EXPECT_EQ(ctl->SetCustomMode({" Fade ", 99, "nope", "GOBO_2"}), (CustomModeSettings{"fade", 32, "subtle_accent", "gobo_2"}));
  EXPECT_EQ(out->count(), sent + 1);
  EXPECT_EQ(ctl->SetMasterBrightness(140), 100);
  EXPECT_EQ(ctl->SetSpeed(-3), 0);
  EXPECT_EQ(ctl->SetWashColor("00ff7f"), "#00FF7F");
  EXPECT_TRUE(ctl->SetLasersOff(true));
}

// Application ranks before Lighting, so a feed that takes an Application lock shows by a violation
// whether the lighting lock was held during the call. A tick samples before it locks, whereas a
// command samples while it renders under the lock.
TEST_F(ControllerTest, AudioFeedOutsideTheLockInTicksAndUnderItInCommands) {
  std::vector<std::string> violations;
  // Recording replaces the default reaction, which would not let the test go on after the expected
  // violation.
  auto previous = setLockViolationHandler([&](const std::string& m) { violations.push_back(m); });
  RankedMutex application(LockRank::Application, "application");
  int calls = 0;
  ctl->SetAudioFeed([&] {
    ++calls;
    std::lock_guard lock(application);  // legal only when the lighting lock is not held
    return AudioSample{0.5, 0.5, 0.5, true};
  });
  tick(33ms);
  EXPECT_EQ(calls, 0) << "sampled only in \"Sound\"";
  ctl->ApplyWeddingScene("sound");
  EXPECT_EQ(calls, 1);
  // The scene command above rendered under the lock and may have reported; only the next tick is
  // to be judged.
  violations.clear();
  tick(33ms);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(violations.empty()) << "the loop calls the feed without the lighting lock";
  ctl->SetSpeed(60);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(violations.empty()) << "command renders call the feed with the lighting lock held";
  ctl->ToggleBlackout();
  tick(33ms);
  ctl->ToggleBlackout();
  ctl->ToggleFreeze();
  // Read once the freeze is on, so samples taken by the toggles before it do not count. The frozen
  // tick, the whiteout command and the white tick after it must add none.
  int before = calls;
  tick(33ms);
  ctl->ToggleWhiteout();
  tick(33ms);
  EXPECT_EQ(calls, before) << "not sampled while frozen, blacked out or white";
  // The handler refers to the local violations list, so it must be gone before the test returns.
  setLockViolationHandler(previous);
}

// The feed delivers silence only. Ticks are 33 ms, so the limits admit ticks 93 to 96, at 3.069 to
// 3.168 s. The 150 ticks stop the search after 4.95 s; quietAt then stays -1 and the first check
// fails.
TEST_F(ControllerTest, SoundQuietModeAfterSilence) {
  ctl->SetAudioFeed([] { return AudioSample{}; });
  ctl->ApplyWeddingScene("Sound");
  double quietAt = -1;
  for (int i = 1; i <= 150 && quietAt < 0; ++i) {
    tick(33ms);
    if (preview().SoundQuietMode) quietAt = i * 0.033;
  }
  EXPECT_GT(quietAt, 3.05);
  EXPECT_LT(quietAt, 3.2);
  EXPECT_NE(toJson(preview()).find("\"soundQuietMode\":true"), std::string::npos);
  ctl->ApplyWeddingScene("Dinner");
  // The key is left out of the JSON when the mode is off, not written as false.
  EXPECT_EQ(toJson(preview()).find("soundQuietMode"), std::string::npos);
}

// An output error must not stop the controller: commands still return the value they set, and each
// command and tick still tries to send. Two commands and two ticks make four frames.
TEST_F(ControllerTest, FailingOutputIsIgnored) {
  out->setFailing(true);
  size_t sent = out->count();
  EXPECT_EQ(ctl->SetMasterBrightness(0), 0);
  EXPECT_EQ(channels(frame(), 1, 51), std::vector<uint8_t>(51, 0));
  tick(33ms);
  tick(33ms);
  EXPECT_EQ(ctl->SetMasterBrightness(100), 100);
  EXPECT_EQ(out->count(), sent + 4);
  // The brightness command renders unsmoothed, so the full look is back in a single frame.
  EXPECT_EQ(channels(frame(), 1, 6), kDinnerPar);
}

// Runs the real loop thread. The manual clock never moves, so no animation time passes and each
// frame stays the dinner look, however many are sent.
TEST(ControllerLoop, RunsFramesAndCloseSendsZeros) {
  ManualClock clock;
  auto o = std::make_unique<RecordingOutput>();
  RecordingOutput* out = o.get();
  Controller ctl(clock, std::move(o));
  ctl.Start();
  ctl.Start();  // a second start does nothing
  size_t first = out->count();
  // Waits at most 400 x 5 ms = 2 s. Three frames need about a tenth of a second, which leaves room
  // for a busy machine.
  for (int i = 0; i < 400 && out->count() < first + 3; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_GE(out->count(), first + 3) << "the loop sends about 30 frames a second";
  EXPECT_EQ(channels(out->last(), 1, 6), kDinnerPar);
  ctl.Close();
  // The last frame has to be all zeros, so that the lights do not stay on after the program lets
  // go of the output.
  EXPECT_TRUE(out->last().allZero());
  EXPECT_TRUE(out->closed());
  size_t afterClose = out->count();
  // Longer than two frame intervals of about 33 ms, so a loop still running would be noticed.
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(out->count(), afterClose) << "no ticks after Close";
  ctl.ApplyWeddingScene("toasts");  // commands still render after Close
  EXPECT_EQ(out->count(), afterClose + 1);
}

// Without an output argument the controller uses the virtual one. Close() must return although no
// loop was started, and the preview can still be read afterwards.
TEST(ControllerLoop, CloseWithoutLoopAndVirtualOutput) {
  ManualClock clock;
  Controller ctl(clock);
  ctl.Close();
  LivePreview p = ctl.LivePreviewSnapshot();
  EXPECT_EQ(p.DriverName, "Virtual Preview");
  EXPECT_EQ(p.DriverStatus, "Preview Mode — No USB-DMX Adapter Connected");
  EXPECT_FALSE(p.Connected);

  VirtualOutput v;
  Universe u;
  // 512 is the last channel of a universe, so this also shows that the frame is kept to its end.
  u.setChannel(512, 9);
  EXPECT_TRUE(v.Send(u));
  EXPECT_TRUE(v.Send(u));
  EXPECT_EQ(v.frameCount(), 2u);
  EXPECT_FRAME_EQ(v.lastFrame(), u);
  EXPECT_TRUE(v.Close());
}

// Fixes the JSON record for its readers: names, order and nested values. The overlap warning and
// the quiet mode are missing from the key list because they are written only when they apply.
TEST_F(ControllerTest, LivePreviewRecord) {
  LivePreview p = preview();
  EXPECT_EQ(p.ActiveFixtureID, "chauvet_gigbar_move_ils");
  EXPECT_EQ(p.ActiveFixtureIDs, std::vector<std::string>{"chauvet_gigbar_move_ils"});
  EXPECT_EQ(p.ActiveFixture.ShortName, "GigBAR");
  EXPECT_EQ(p.WashRGBAWUV, (RGBAWUV{29, 34, 39, 99, 178, 0}));
  EXPECT_EQ(p.GigBAR, barPreviewToLegacyGigBAR(p.Bar));
  EXPECT_EQ(p.GigBAR.StartAddress, 1);
  EXPECT_TRUE(p.UplightOverlapWarning.empty());
  EXPECT_TRUE(p.UplightLive.Lit);

  // ordered_json keeps the order of the text; the plain json type would sort the keys and hide a
  // changed order.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(toJson(p));
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"driverName", "driverStatus", "connected", "activeScene", "whiteoutActive",
                                            "whiteoutRemainingSec", "blackoutActive", "freezeActive", "washColorHex",
                                            "washRgbawuv", "masterBrightness", "speed", "lasersOff", "activeFixtureId",
                                            "activeFixtureIds", "activeFixture", "activeCapabilities", "uplights",
                                            "uplightLive", "customMode", "bar", "gigbar"}));
  EXPECT_EQ(j["washRgbawuv"].dump(), R"({"r":29,"g":34,"b":39,"a":99,"w":178,"uv":0})");
  EXPECT_EQ(j["uplights"].dump(),
            R"({"enabled":true,"colorHex":"#FFF2D9","brightness":60,"mode":"sync_scenes","fadeSpeed":4,)"
            R"("obeyBlackout":true,"startAddress":100,"profile":"6ch_rgbawuv"})");
  EXPECT_EQ(j["customMode"].dump(),
            R"({"parTheme":"rainbow","laserPattern":1,"strobePalette":"subtle_accent","movingHeadGobo":"auto"})");
  std::vector<std::string> liveKeys, gigbarKeys;
  for (auto& [k, v] : j["uplightLive"].items()) liveKeys.push_back(k);
  for (auto& [k, v] : j["gigbar"].items()) gigbarKeys.push_back(k);
  EXPECT_EQ(liveKeys, (std::vector<std::string>{"lit", "hex", "r", "g", "b", "intensity", "isUV", "whiteout", "blackout"}));
  EXPECT_EQ(gigbarKeys, (std::vector<std::string>{"startAddress", "par1", "par2", "derby1", "derby2", "move1", "move2",
                                                  "strobe", "laser"}));
  EXPECT_EQ(j["activeFixtureIds"].dump(), R"(["chauvet_gigbar_move_ils"])");

  // From d080 the 51 channels reach 130 and so cover the uplights at 100. The address suggested is
  // 131, the first one after the bar.
  ctl->SetFixtureStartAddress("", 80);
  std::string json = toJson(preview());
  EXPECT_NE(json.find(R"("uplightLive":)"), std::string::npos);
  size_t warning = json.find(R"("uplightOverlapWarning":"Address d100 overlaps with GigBAR (Ch 080–130) — recommended: d131")");
  ASSERT_NE(warning, std::string::npos);
  // Compares positions in the text to show that the optional key comes between its two neighbours.
  EXPECT_LT(json.find(R"("uplightLive":)"), warning);
  EXPECT_LT(warning, json.find(R"("customMode":)"));
}

// With two fixtures, the bar preview is that of the first in the list. The older GigBAR record
// stays empty here although the second fixture is a GigBAR Move, while the id list names both.
TEST_F(ControllerTest, PreviewDescribesTheFirstFixture) {
  ASSERT_TRUE(ctl->SetFixtures({{"", "chauvet_gigbar_2", "", 1, 23, ""}, {"", "chauvet_gigbar_move_ils", "", 30, 51, ""}})
                  .size() == 2);
  LivePreview p = preview();
  EXPECT_EQ(p.Bar.ProfileID, "chauvet_gigbar_2");
  EXPECT_EQ(p.GigBAR, GigBARPreview{});
  EXPECT_TRUE(p.ActiveCapabilities.HasMovingHeads);
  EXPECT_TRUE(p.ActiveCapabilities.HasDerby);
  EXPECT_EQ(p.ActiveFixtureIDs, (std::vector<std::string>{"chauvet_gigbar_2", "chauvet_gigbar_move_ils"}));
}

}  // namespace
}  // namespace vc::dmx
