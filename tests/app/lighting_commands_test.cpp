// The console's lighting commands through the real controller: what reaches it, the status texts,
// what is written to the settings file and when the project is saved.
#include <gtest/gtest.h>

#include <functional>

#include "dmx/profiles/catalog.h"
#include "project_world.h"

namespace vc::app {
namespace {

using testing::ProjectWorld;

// Looks up a profile by id so that expected texts can use the catalogue's own names. ADD_FAILURE
// is used because gtest's fatal macros cannot appear in a function that returns a value; the test
// is marked failed and goes on with an empty profile.
vc::dmx::FixtureMetadata meta(std::string_view id) {
  for (const auto& m : vc::dmx::AvailableFixtureMetadata())
    if (m.ID == id) return m;
  ADD_FAILURE() << "no profile " << id;
  return {};
}

// Every test starts with a new world that has its settings loaded and one project created. gtest
// builds a separate fixture object for each TEST_F, so nothing carries over between tests, though
// it does between the cases inside one table.
class LightingCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the commands, since it is what makes the settings path known to the
    // state.
    w.state->LoadSavedSession();  // no settings file yet: defaults, settings path known
    // A failed ASSERT in SetUp keeps the test body from running, so the commands are not tried
    // without a project.
    ASSERT_TRUE(w.state->CreateWeddingProject("Anna & Ben"));
  }
  ProjectWorld w;
};

// One command with its visible effects: the status line, which of the two files is written, and
// optionally a closer look at settings and controller.
struct Case {
  const char* what;
  std::function<void(AppState&)> run;
  std::string status;  // empty: the status line does not change
  bool settingsWritten;
  bool projectSaved;
  // May be null when status and write counts say enough; the loop tests it before calling.
  std::function<void(const AppSettings&, vc::dmx::Controller&)> check;
};

TEST_F(LightingCommands, StatusPersistenceTable) {
  // The cases run in order against one world and build on each other. The first selects "Dance —
  // Party", and later status texts such as the one for enabled lasers name that scene, so moving a
  // case can break others. Scene, uplight colour and colour lock are saved with the project.
  // Speed, wash colour, lasers, uplights and custom mode go to the settings file, and brightness
  // goes to both. Whiteout, blackout and freeze are momentary and write neither.
  const std::vector<Case> cases = {
      {"scene by alias takes its defaults", [](AppState& s) { s.SetLightingScene("dance party"); },
       "Lights: Dance — Party", false, true,
       [](const AppSettings&, vc::dmx::Controller& c) {
         auto st = c.SettingsSnapshot();
         EXPECT_EQ(st.ActiveScene, "Dance — Party");
         // Brightness and speed come along with the scene, although the command only named it.
         EXPECT_EQ(st.MasterBrightness, 95);
         EXPECT_EQ(st.Speed, 75);
       }},
      {"unknown scene changes nothing", [](AppState& s) { s.SetLightingScene("disco inferno"); }, "", false, false,
       [](const AppSettings&, vc::dmx::Controller& c) { EXPECT_EQ(c.SettingsSnapshot().ActiveScene, "Dance — Party"); }},
      {"Blackout as a scene keeps the scene and saves", [](AppState& s) { s.SetLightingScene("Blackout"); },
       "Lights: Dance — Party", false, true, nullptr},
      {"whiteout on", [](AppState& s) { EXPECT_TRUE(s.ToggleLightingWhiteout()); }, "Lights Override: Whiteout (5s)",
       false, false, nullptr},
      {"blackout on then off",
       [](AppState& s) {
         // A toggle returns the new state, so the second call gives false, and the status goes
         // back to naming the active scene.
         EXPECT_TRUE(s.ToggleLightingBlackout());
         EXPECT_FALSE(s.ToggleLightingBlackout());
       },
       "Lights: Dance — Party", false, false, nullptr},
      {"freeze on", [](AppState& s) { EXPECT_TRUE(s.ToggleLightingFreeze()); },
       "Lights: FROZEN (holding current DMX frame)", false, false, nullptr},
      {"brightness clamped and remembered", [](AppState& s) { s.SetLightingBrightness(140); }, "", true, true,
       [](const AppSettings& st, vc::dmx::Controller& c) {
         // 140 is clamped to 100 before it is stored, so the settings and the controller hold the
         // same value.
         EXPECT_EQ(st.DMXBrightness, std::optional<int>(100));
         EXPECT_EQ(c.SettingsSnapshot().MasterBrightness, 100);
       }},
      {"speed remembered", [](AppState& s) { s.SetLightingSpeed(-5); }, "", true, false,
       [](const AppSettings& st, vc::dmx::Controller&) { EXPECT_EQ(st.DMXSpeed, std::optional<int>(0)); }},
      {"wash colour normalised", [](AppState& s) { s.SetLightingWashColor(" ff8800 "); },
       "Wash color updated: #FF8800", true, false,
       [](const AppSettings& st, vc::dmx::Controller& c) {
         // " ff8800 " is trimmed, given its # and put in upper case, and both places hold that one
         // form.
         EXPECT_EQ(st.DMXWashColorHex, "#FF8800");
         EXPECT_EQ(c.SettingsSnapshot().WashColorHex, "#FF8800");
       }},
      {"wash colour reset", [](AppState& s) { s.ResetLightingWashColor(); }, "Wash color reset to Warm Cream (#FFF2D9)",
       true, false, [](const AppSettings& st, vc::dmx::Controller&) { EXPECT_EQ(st.DMXWashColorHex, "#FFF2D9"); }},
      {"lasers off", [](AppState& s) { s.SetLightingLasersOff(true); }, "Lasers OFF safety kill switch enabled", true,
       false, [](const AppSettings& st, vc::dmx::Controller&) { EXPECT_TRUE(st.DMXLasersOff); }},
      {"lasers on", [](AppState& s) { s.SetLightingLasersOff(false); }, "Lasers enabled for Dance — Party", true, false,
       [](const AppSettings& st, vc::dmx::Controller&) { EXPECT_FALSE(st.DMXLasersOff); }},
      {"uplights on", [](AppState& s) {
         // The status text is built from these values: 80 becomes "(80%)", the start address 100
         // becomes "d100", and the profile id appears as a readable label.
         s.SetLightingUplights(vc::dmx::UplightSettings{true, "#FF0000", 80, "static", 3, true, 100, "4ch_rgbw"});
       },
       "Uplights ON: 4-Ch RGBW @ d100 (80%)", true, false,
       [](const AppSettings& st, vc::dmx::Controller&) {
         // Guards the dereferences below. It leaves only this lambda, so the loop still finishes
         // the case and runs the others.
         ASSERT_TRUE(st.DMXUplights);
         EXPECT_EQ(st.DMXUplights->Profile, "4ch_rgbw");
         // The fade speed is also kept in a setting of its own, next to the uplight record.
         EXPECT_EQ(st.UplightFadeSpeed, std::optional<int>(3));
       }},
      {"uplights off", [](AppState& s) {
         // Switching off keeps the stored record with Enabled false and does not drop it. The
         // status is then short and leaves out profile and address.
         s.SetLightingUplights(vc::dmx::UplightSettings{false, "#FF0000", 80, "static", 3, true, 7, "3ch_rgb"});
       },
       "Uplights turned OFF", true, false,
       [](const AppSettings& st, vc::dmx::Controller&) { EXPECT_FALSE(st.DMXUplights->Enabled); }},
      {"custom mode normalised", [](AppState& s) {
         // The PAR mode is trimmed and put in lower case, and laser pattern 40 is lowered to 32,
         // which the status shows as P32.
         s.SetLightingCustomMode(vc::dmx::CustomModeSettings{" PULSE ", 40, "all_flash", "gobo_3"});
       },
       "Custom Mode saved (PAR: pulse · Laser: P32 · Strobe: all_flash · Gobo: gobo_3)", true, false,
       [](const AppSettings& st, vc::dmx::Controller&) { EXPECT_EQ(st.DMXCustomMode->LaserPattern, 32); }},
      {"custom mode reset", [](AppState& s) { s.ResetLightingCustomMode(); },
       "Custom Mode saved (PAR: rainbow · Laser: P1 · Strobe: subtle_accent · Gobo: auto)", true, false,
       [](const AppSettings& st, vc::dmx::Controller&) {
         // Compares the whole record, so a reset that left one of the earlier values behind would
         // fail.
         EXPECT_EQ(st.DMXCustomMode, (vc::dmx::CustomModeSettings{"rainbow", 1, "subtle_accent", "auto"}));
       }},
      {"uplight colour accepted", [](AppState& s) { s.SetUplightColor("Royal Blue"); },
       "Uplight color: Royal Blue (Stage 4 DMX preview)", false, true,
       [](const AppSettings&, vc::dmx::Controller& c) { EXPECT_EQ(c.SettingsSnapshot().UplightColor, "Royal Blue"); }},
      {"uplight colour in other letter case refused", [](AppState& s) { s.SetUplightColor("royal blue"); }, "", false,
       false, nullptr},
      {"uplight lock off", [](AppState& s) { s.SetUplightColorLock(false); }, "Uplight Color Lock unlocked", false, true,
       [](const AppSettings&, vc::dmx::Controller& c) { EXPECT_FALSE(c.SettingsSnapshot().UplightColorLock); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets a known text first, so that a command which leaves the status alone can be told from
    // one that sets it.
    w.state->setStatus("before");
    // The counters grow over the whole table, so each case compares with the values just before
    // its own command. Only whether a write happened matters, not how many.
    const int projectBefore = w.projectWrites.load(), settingsBefore = w.settingsWrites.load();
    c.run(*w.state);
    EXPECT_EQ(w.status(), c.status.empty() ? "before" : c.status);
    EXPECT_EQ(w.settingsWrites.load() > settingsBefore, c.settingsWritten);
    EXPECT_EQ(w.projectWrites.load() > projectBefore, c.projectSaved);
    if (c.check) c.check(w.settings(), w.controller);
    if (c.settingsWritten) {
      // The file holds what memory holds (the key aside).
      SettingsLoad onDisk = loadAppSettings(w.settingsPath(), nullptr);
      // This is a copy, so blanking the key affects the comparison and not the running state.
      AppSettings mem = w.settings();
      mem.ElevenLabsAPIKey.clear();
      EXPECT_EQ(onDisk.settings, mem);
    }
  }
}

TEST_F(LightingCommands, FixtureProfilesAndAddresses) {
  const auto gigbar = meta("chauvet_gigbar_move_ils");
  const auto starbar = meta("adj_starbar_wash");

  // An empty selection is refused as a whole, and the stored list of ids stays as it was.
  auto r = w.state->SetLightingFixtureProfiles({});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "at least one lighting fixture must remain checked");
  EXPECT_EQ(w.settings().DMXActiveFixtureIDs, std::vector<std::string>{});

  // The ids are passed with the bar first, yet the result lists the 51-channel fixture first. It
  // takes d001 to d051, so the bar is placed at the next free address, d052.
  ASSERT_TRUE(w.state->SetLightingFixtureProfiles({"adj_starbar_wash", "chauvet_gigbar_move_ils"}));
  EXPECT_EQ(w.status(), "2 Fixtures Active: " + gigbar.DisplayName + " @ d001 | " + starbar.DisplayName + " @ d052");
  AppSettings s = w.settings();
  EXPECT_EQ(s.DMXActiveFixtureIDs, (std::vector<std::string>{"chauvet_gigbar_move_ils", "adj_starbar_wash"}));
  // The single id follows the first entry of the list.
  EXPECT_EQ(s.DMXActiveFixtureID, "chauvet_gigbar_move_ils");
  ASSERT_EQ(s.DMXFixtures.size(), 2u);
  EXPECT_EQ(s.DMXFixtures[1].StartAddress, 52);

  // The range check follows the fixture being addressed: the 16-channel bar may sit at d480,
  // which the 51-channel first fixture could not.
  ASSERT_TRUE(w.state->SetLightingFixtureAddress("adj_starbar_wash", 480));
  EXPECT_EQ(w.status(), starbar.Model + " starting address set to d480");
  EXPECT_EQ(w.settings().DMXFixtures[1].StartAddress, 480);
  // A DMX universe has 512 channels, so 16 channels can start at 512 - 16 + 1 = 497 at the latest.
  // From 498 the last one would be 513.
  r = w.state->SetLightingFixtureAddress("adj_starbar_wash", 498);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "starting address must be between 1 and 497 for " + starbar.DMXModeLabel);
  // An empty id means the first fixture. With 51 channels its last start is 512 - 51 + 1 = 462, so
  // 0 and 463 lie just outside the range, and 2^40 is too large for a 32-bit integer.
  for (int64_t bad : {int64_t{0}, int64_t{463}, int64_t{1} << 40}) {
    r = w.state->SetLightingFixtureAddress("", bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message(), "starting address must be between 1 and 462 for " + gigbar.DMXModeLabel);
  }
  // None of the refused addresses may have moved the fixture.
  EXPECT_EQ(w.controller.Fixtures()[0].StartAddress, 1);
  // The fixture can also be named by this id, which is not its profile id. 462 is the highest
  // valid start, with the last channel exactly on 512.
  ASSERT_TRUE(w.state->SetLightingFixtureAddress("gigbar-1", 462));
  EXPECT_EQ(w.status(), gigbar.Model + " starting address set to d462");

  // Choosing a single profile replaces the whole selection and starts again at d001, although the
  // bar had been moved to d480 before.
  ASSERT_TRUE(w.state->SetLightingFixtureProfile("adj_starbar_wash"));
  EXPECT_EQ(w.status(), "Light Bar set to " + starbar.DisplayName + " @ d001");
  auto onDisk = loadAppSettings(w.settingsPath(), nullptr);
  EXPECT_EQ(onDisk.settings.DMXActiveFixtureIDs, std::vector<std::string>{"adj_starbar_wash"});
  // An unknown profile is refused, with the id quoted in the message.
  r = w.state->SetLightingFixtureProfile("laser_cannon");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "unknown lighting fixture profile: \"laser_cannon\"");
}

TEST_F(LightingCommands, LivePreviewFollowsTheController) {
  // "uv" is a short alias; the preview has to report the scene's full name as the controller
  // resolved it.
  w.state->SetLightingScene("uv");
  EXPECT_EQ(w.state->LightingLivePreview().ActiveScene, "UV Glow");
}

}  // namespace
}  // namespace vc::app
