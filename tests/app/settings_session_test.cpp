// Start-up: restoring the saved settings into the record and the engines, the text-to-speech key's
// move into the secret store, damaged and missing files, and reopening the last project.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

#include "app/project_folders.h"
#include "common/file_writer.h"
#include "project_world.h"

namespace vc::app {
namespace {

using testing::ProjectWorld;
using testing::readFileText;
using testing::writeFileText;

// Call this before LoadSavedSession, as the file is read there. The folder has to be made first.
// ASSERT_TRUE returns from this helper only, so the calling test carries on after a failure here.
void writeSettings(ProjectWorld& w, const std::string& text) {
  ASSERT_TRUE(makeFolders(pathDir(w.settingsPath())));
  writeFileText(w.settingsPath(), text);
}

TEST(SettingsSession, FirstStartKeepsTheDefaults) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  EXPECT_EQ(w.status(), "Ready — File → Create Wedding Project or drop MP3/WAV files into the queue");
  EXPECT_FALSE(w.project());
  // The defaults are pushed into the player even with no file to read, so the player and the
  // record start out in agreement.
  EXPECT_TRUE(w.player.called("SetCrossfadeSeconds 6"));
  // The path is remembered although nothing exists there yet. Later changes need it to know where
  // to write.
  EXPECT_EQ(w.state->withLock([](AppData& d) { return d.SettingsPath; }), w.settingsPath());
  EXPECT_FALSE(std::filesystem::exists(w.settingsPath()));  // nothing written until something changes
}

TEST(SettingsSession, ValuesAreClampedAndPushedIntoTheEngines) {
  ProjectWorld w;
  writeSettings(w, R"({"crossfadeSeconds": 2, "meterThreshold": 0.05, "introBoostDb": 20, "tvReactivity": 10,
    "tvBrightness": 500, "eqBassDb": 40, "lastDancePreset": "party_fireworks", "dmxWashColorHex": "00ff00",
    "dmxBrightness": 30, "dmxSpeed": 10, "dmxLasersOff": true})");
  // One call reads, clamps, fills the record and hands the values on. The checks below look at the
  // record first and then at the player, the screen and the light controller, each of which gives
  // its own view of the result.
  w.state->LoadSavedSession();
  AppSettings s = w.settings();
  EXPECT_EQ(s.CrossfadeSeconds, 3);
  EXPECT_EQ(s.MeterThreshold, 0.1);
  EXPECT_EQ(s.IntroBoostDB, 12);
  EXPECT_EQ(s.TVReactivity, 25);
  EXPECT_EQ(s.TVBrightness, 100);
  // The expected value comes from the audio code's own clamp, so the limit is not repeated here
  // and the two cannot drift apart.
  EXPECT_EQ(s.EQBassDB, vc::audio::ClampEQGainDB(40));
  // The player must get the clamped 3 and not the 2 that stands in the file.
  EXPECT_TRUE(w.player.called("SetCrossfadeSeconds 3"));
  auto tv = w.screen.Snapshot();
  EXPECT_EQ(tv.Reactivity, 25);
  EXPECT_EQ(tv.LastDancePreset, "party_fireworks");
  auto lights = w.controller.SettingsSnapshot();
  // The colour was saved as 00ff00. The controller gets it in the normal form, with the hash sign
  // and in capitals.
  EXPECT_EQ(lights.WashColorHex, "#00FF00");
  EXPECT_EQ(lights.MasterBrightness, 30);
  EXPECT_EQ(lights.Speed, 10);
  EXPECT_TRUE(lights.LasersOff);
}

TEST(SettingsSession, SavedFixtureAddressesSurviveARestart) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  ASSERT_TRUE(w.state->SetLightingFixtureProfiles({"chauvet_gigbar_move_ils", "adj_starbar_wash"}));
  // The address is set away from where packing would put it. If the restart packed the two
  // fixtures afresh, the second would not come back at 480.
  ASSERT_TRUE(w.state->SetLightingFixtureAddress("adj_starbar_wash", 480));

  // The parent of the home folder is the first world's root, so the second world finds the
  // settings that the first one saved.
  ProjectWorld again(w.paths.home.parent_path().string());
  again.state->LoadSavedSession();
  auto fixtures = again.controller.Fixtures();
  ASSERT_EQ(fixtures.size(), 2u);
  // The first fixture was not moved and keeps its address of 1. Restoring the second must not
  // shift it.
  EXPECT_EQ(fixtures[0].StartAddress, 1);
  EXPECT_EQ(fixtures[1].StartAddress, 480);
}

TEST(SettingsSession, RejectedActiveFixturesFallBackToTheSavedList) {
  ProjectWorld w;
  // laser_cannon is not accepted as a fixture, which leaves the list of active ids with nothing to
  // use. The saved fixture list is then the fallback, and its address of 200 comes with it.
  writeSettings(w, R"({"dmxActiveFixtureIds": ["laser_cannon"], "dmxFixtures": [{"id": "bar", "profile": "adj_starbar_wash", "startAddress": 200}]})");
  w.state->LoadSavedSession();
  auto fixtures = w.controller.Fixtures();
  // Exactly one fixture: the rejected id must not leave an entry behind next to the restored one.
  ASSERT_EQ(fixtures.size(), 1u);
  EXPECT_EQ(fixtures[0].Profile, "adj_starbar_wash");
  EXPECT_EQ(fixtures[0].StartAddress, 200);
}

TEST(SettingsSession, ASingleSavedFixtureKeepsItsAddressWithoutTheIdList) {
  struct Case {
    // Goes into the file as dmxActiveFixtureId, the single id, in place of the list used in the
    // test above.
    const char* activeID;
    const char* savedProfile;
    std::string profile;
    int address;
  };
  // The saved address belongs to the saved profile. In the first row the active id names that same
  // profile, so 200 is kept. In the second the address was meant for another fixture, so the
  // active one starts at 1.
  const Case cases[] = {
      {"adj_starbar_wash", "adj_starbar_wash", "adj_starbar_wash", 200},
      {"adj_starbar_wash", "chauvet_gigbar_2", "adj_starbar_wash", 1},  // another profile: packed afresh
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedProfile);
    ProjectWorld w;
    // The JSON is put together from raw strings around the two names. They are inserted without
    // escaping, so a row must not use quotes or backslashes in them.
    writeSettings(w, std::string(R"({"dmxActiveFixtureId": ")") + c.activeID +
                         R"(", "dmxFixtures": [{"id": "bar", "profile": ")" + c.savedProfile +
                         R"(", "startAddress": 200}]})");
    w.state->LoadSavedSession();
    auto fixtures = w.controller.Fixtures();
    ASSERT_EQ(fixtures.size(), 1u);
    EXPECT_EQ(fixtures[0].Profile, c.profile);
    EXPECT_EQ(fixtures[0].StartAddress, c.address);
  }
}

TEST(SettingsSession, LegacyKeyLeavesTheFileAtOnce) {
  ProjectWorld w;
  writeSettings(w, R"({"crossfadeSeconds": 7, "elevenLabsApiKey": "sk-legacy"})");
  w.state->LoadSavedSession();
  EXPECT_EQ(w.settings().ElevenLabsAPIKey, "sk-legacy");
  EXPECT_EQ(**w.secrets.get(kTextToSpeechKeySecret), "sk-legacy");
  // No setting is changed between the load and this read. The session itself has to rewrite the
  // file once the store has the key, or the key would stay on disk until the next change.
  const std::string text = readFileText(w.settingsPath());
  EXPECT_EQ(text.find("sk-legacy"), std::string::npos) << text;
  // The rewrite must take out the key alone: the crossfade of 7 from the same file is still there.
  EXPECT_NE(text.find("\"crossfadeSeconds\": 7"), std::string::npos);
}

TEST(SettingsSession, UnavailableStoreKeepsTheLegacyKeyInTheFile) {
  ProjectWorld w;
  const std::string original = R"({"elevenLabsApiKey": "sk-legacy"})";
  writeSettings(w, original);
  w.secrets.setAvailable(false);
  w.state->LoadSavedSession();
  EXPECT_EQ(w.settings().ElevenLabsAPIKey, "sk-legacy");
  // Compared as a whole, not just searched for the key: when the key cannot move, the load must
  // leave the file exactly as it was.
  EXPECT_EQ(readFileText(w.settingsPath()), original);
  // The user is told that the key is still in the settings file.
  EXPECT_EQ(w.status(), kKeyLeftInSettingsStatus);
  // A later settings write still carries it.
  w.state->SetLightingSpeed(20);
  EXPECT_NE(readFileText(w.settingsPath()).find("\"elevenLabsApiKey\": \"sk-legacy\""), std::string::npos);
}

TEST(SettingsSession, NewKeyWithoutStoreStaysInMemoryOnly) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  w.secrets.setAvailable(false);
  w.state->SetTextToSpeechKey("sk-new");
  EXPECT_EQ(w.status(), kKeyMemoryOnlyStatus);
  EXPECT_EQ(w.settings().ElevenLabsAPIKey, "sk-new");
  // Changing the speed is just a way to make the session write its settings. The new key is in
  // memory at that moment and must not go out with them.
  w.state->SetLightingSpeed(20);
  EXPECT_EQ(readFileText(w.settingsPath()).find("sk-new"), std::string::npos);
  // The earlier key is not looked for in the store here. It is setting a key again, with the store
  // back, that puts one there.
  w.secrets.setAvailable(true);
  w.state->SetTextToSpeechKey("sk-newer");
  EXPECT_EQ(**w.secrets.get(kTextToSpeechKeySecret), "sk-newer");
}

TEST(SettingsSession, DamagedFileIsKeptAsBadBeforeTheFirstRewrite) {
  ProjectWorld w;
  const std::string damaged = R"({"crossfadeSeconds": 9, "dmxFixtures": [{"id": )";
  writeSettings(w, damaged);
  w.state->LoadSavedSession();
  EXPECT_EQ(w.settings().CrossfadeSeconds, 6);
  // The first write after the damaged load. It replaces settings.json with the record now in
  // memory, so the copy must exist by then, and must hold the damaged text and not the new one.
  w.state->SetLightingSpeed(20);
  EXPECT_EQ(readFileText(w.settingsPath() + ".bad"), damaged);
  EXPECT_NE(readFileText(w.settingsPath()).find("\"dmxSpeed\": 20"), std::string::npos);
}

TEST(SettingsSession, AnOversizedFileIsNeverParsedAndKeptAsBad) {
  ProjectWorld w;
  writeSettings(w, R"({"crossfadeSeconds": 9})");
  // 64 MiB is 67,108,864 bytes, so this is the smallest size over the limit. The file still begins
  // with a valid object, and only its size can be the reason for refusing it.
  std::filesystem::resize_file(w.settingsPath(), (64ull << 20) + 1);  // sparse: no disk used
  w.state->LoadSavedSession();
  // The default 6 and not the 9 at the start of the file, which shows that its contents were not
  // used.
  EXPECT_EQ(w.settings().CrossfadeSeconds, 6);
  EXPECT_EQ(w.status(), "Settings not loaded: read " + w.settingsPath() +
                            ": file too large (over 64 MiB) — kept as settings.json.bad");
  // The copy keeps the full length, so the file is set aside whole rather than cut at the limit.
  EXPECT_EQ(std::filesystem::file_size(w.settingsPath() + ".bad"), (64ull << 20) + 1);
  w.state->SetLightingSpeed(20);  // the next write starts a fresh file
  EXPECT_NE(readFileText(w.settingsPath()).find("\"dmxSpeed\": 20"), std::string::npos);
}

TEST(SettingsSession, StartRemovesTemporaryCopiesAKilledSaveLeft) {
  ProjectWorld w;
  writeSettings(w, R"({"crossfadeSeconds": 9})");
  // The pattern is a dot, the name of the target file, ".tmp-" and sixteen lower-case hexadecimal
  // digits. A save that was killed before its rename leaves such a file behind.
  const std::string stale = pathDir(w.settingsPath()) + "/.settings.json.tmp-0123456789abcdef";
  writeFileText(stale, R"({"crossfadeSeconds": 4})");
  w.state->LoadSavedSession();
  EXPECT_FALSE(std::filesystem::exists(stale));
  // The settings come from the finished file. The 4 in the leftover copy must not be picked up in
  // place of the 9.
  EXPECT_EQ(w.settings().CrossfadeSeconds, 9);
}

// A run killed mid-save leaves temporary files in whichever folder it was writing into. The next
// start removes them from every such folder (the last project's too, as it opens), and nothing
// else: not a file of another pattern, not one a live writer still holds.
TEST(SettingsSession, StartRemovesWhatAKilledRunLeftInEveryFolderItWritesInto) {
  // Declared outside both worlds so that the folder outlives the first one and the second can
  // start on what it left.
  testing::WorldDir root;
  std::string projectFile, projectRoot;
  {
    // The first world ends with this block, like a finished run. The two paths are copied out
    // because its project record goes with it.
    ProjectWorld first(root.str());
    first.state->LoadSavedSession();
    ASSERT_TRUE(first.state->CreateWeddingProject("Anna & Ben"));
    projectFile = first.project()->ProjectFile;
    projectRoot = first.project()->RootDir;
  }
  ProjectWorld w(root.str());
  // The program writes in more places than the project: its configuration folder and a private
  // folder are swept too, so both get leftovers below.
  const std::string config = w.paths.configDir.string() + "/Vowcaster";
  const std::string privateDir = w.paths.privateDirLocation().string();
  ASSERT_TRUE(makeFolders(privateDir));
  struct Case {
    std::string folder, name;
    // Expected result after the start. The rows with false differ from a real leftover in one
    // respect each, so a sweep whose pattern is too wide deletes one of them.
    bool removed;
  };
  const std::vector<Case> cases = {
      {pathDir(projectFile), ".Anna_Ben.vcq.json.tmp-0123456789abcdef", true},
      {tvGraphicFolder(projectRoot), ".wedding_graphic.png.tmp-0123456789abcdef", true},
      {projectRoot + "/introductions", ".01_Introduction_Bride_and_Groom_Anna_and_Ben.mp3.tmp-fedcba9876543210", true},
      {config, ".spotify_vault.dat.tmp-00112233445566ff", true},
      {config, ".spotify_vault.key.tmp-00112233445566ee", true},
      {config + "/introductions", ".03_Introduction_Guest.mp3.tmp-0123456789abcdef", true},
      {privateDir, ".vowcaster_voice_test.mp3.tmp-0123456789abcdef", true},
      {privateDir, ".vowcaster_wedding_graphic.png.tmp-0123456789abcdef", true},
      {tvGraphicFolder(projectRoot), ".wedding_graphic.png.tmp-0123456789ABCDEF", false},  // not the writer's digits
      {tvGraphicFolder(projectRoot), "wedding_graphic.png.tmp-0123456789abcdef", false},   // not hidden
      {projectRoot + "/introductions", "01_Introduction_Bride_and_Groom_Anna_and_Ben.mp3", false},
      {tvGraphicFolder(projectRoot), ".wedding_graphic.png.tmp-00000000000000aa", false},  // held below
  };
  for (const auto& c : cases) {
    // Some of these folders do not exist yet, as nothing in this test has written to them before.
    ASSERT_TRUE(makeFolders(c.folder));
    writeFileText(c.folder + "/" + c.name, "half a save");
  }
  // A live writer's file: its lock is held.
  const std::string live = tvGraphicFolder(projectRoot) + "/" + cases.back().name;
  // flock locks belong to an open file, not to a process. A descriptor opened here therefore
  // blocks the sweep's own attempt just as another running program would. It must stay open until
  // the checks are done, since closing it releases the lock.
  const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(liveFd, 0);
  ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

  w.state->LoadSavedSession();
  // The project has to be open, or the rows in its folders would say nothing about the sweep that
  // goes with opening it.
  ASSERT_TRUE(w.project());
  for (const auto& c : cases)
    EXPECT_EQ(std::filesystem::exists(c.folder + "/" + c.name), !c.removed) << c.folder << "/" << c.name;
  ::close(liveFd);
}

// An upload cut off by a kill leaves its partial file in the section's folder. The next start (as
// the last project reopens) and every project open remove such files, and nothing else: not a
// look-alike, not the partial file of an upload this run is still writing.
TEST(SettingsSession, StartAndProjectOpenRemovePartialUploadsAKilledRunLeft) {
  // As above, the folder outlives the first world, which creates the project and then ends.
  testing::WorldDir root;
  std::string projectFile, cocktailHour, dinner;
  {
    ProjectWorld first(root.str());
    first.state->LoadSavedSession();
    ASSERT_TRUE(first.state->CreateWeddingProject("Anna & Ben"));
    projectFile = first.project()->ProjectFile;
    // The upload folders are taken from the project's own sections and not built from their names,
    // so a change in folder naming does not affect this test.
    cocktailHour = first.project()->Sections.at("Cocktail Hour").FolderPath;
    dinner = first.project()->Sections.at("Dinner").FolderPath;
  }
  struct Case {
    std::string folder, name;
    // A name to be removed is the fixed prefix followed by exactly six letters or digits. The
    // other rows miss that by length, by character, by the leading dot or by an added extension.
    bool removed;
  };
  const std::vector<Case> cases = {
      {cocktailHour, ".vowcaster-upload-a1B2c3", true},
      {dinner, ".vowcaster-upload-ZZZZZZ", true},
      {cocktailHour, ".vowcaster-upload-a1B2c", false},       // too short
      {cocktailHour, ".vowcaster-upload-a1B2c3d", false},     // too long
      {cocktailHour, ".vowcaster-upload-a1-2c3", false},      // not the upload's letters
      {cocktailHour, "vowcaster-upload-a1B2c3", false},       // not hidden
      {cocktailHour, ".vowcaster-upload-a1B2c3.wav", false},  // a name of the user's
      {dinner, "Last Song.wav", false},
  };
  // A function, because the files are needed twice: the sweep at start removes some of them, and
  // they must be back before the project is opened again.
  const auto plant = [&] {
    for (const auto& c : cases) {
      ASSERT_TRUE(makeFolders(c.folder));
      writeFileText(c.folder + "/" + c.name, "the first 8 MB of a song");
    }
  };
  // The text given as when tells a failure at start from one on open, since both passes use the
  // same rows.
  const auto check = [&](const char* when) {
    for (const auto& c : cases)
      EXPECT_EQ(std::filesystem::exists(c.folder + "/" + c.name), !c.removed) << when << ": " << c.name;
  };
  // Made before w exists and by no call of its own, so the sweep has to recognise an upload of
  // this run even when another part of the program started it.
  auto running = createPartialFile(cocktailHour);  // an upload under way in this run
  ASSERT_TRUE(running) << running.error().message();

  plant();
  ProjectWorld w(root.str());
  w.state->LoadSavedSession();
  ASSERT_TRUE(w.project());
  check("at start");
  EXPECT_TRUE(std::filesystem::exists(running->path)) << "at start";

  // Without planting again the second check would pass on files that the start had already
  // removed.
  plant();
  // The project is already open at this point. Opening it once more must run the sweep again.
  ASSERT_TRUE(w.state->OpenWeddingProject(projectFile));
  check("on open");
  EXPECT_TRUE(std::filesystem::exists(running->path)) << "on open";
  ::close(running->fd);
}

TEST(SettingsSession, MissingLastProjectOpensNothing) {
  // Gone, and a path the system cannot even look at (a name longer than any file name).
  for (const std::string& gone : {std::string("/nowhere/gone.vcq.json"), "/" + std::string(300, 'x') + ".vcq.json"}) {
    SCOPED_TRACE(gone);
    ProjectWorld w;
    writeSettings(w, "{\"activeProjectFile\": \"" + gone + "\"}");
    w.state->LoadSavedSession();
    EXPECT_FALSE(w.project());
    EXPECT_EQ(w.status(), "Ready — File → Create Wedding Project or drop MP3/WAV files into the queue");
    // The player must not be stopped for a project that turns out to be missing. The file is
    // looked for before the current playback is touched.
    EXPECT_FALSE(w.player.called("Stop"));
  }
}

TEST(SettingsSession, WithoutAConfigurationFolderNothingIsEverWritten) {
  ProjectWorld w;
  w.paths.configDir.clear();
  // The state has to be built again after the path is cleared, so that it starts without a
  // configuration folder.
  w.rebuild();
  w.state->LoadSavedSession();
  // A changed light setting and a new project each lead to a settings write when there is a path.
  // Both are tried here so that the counter below has something to catch.
  w.state->SetLightingSpeed(20);
  ASSERT_TRUE(w.state->CreateWeddingProject("Anna"));
  EXPECT_EQ(w.settingsWrites.load(), 0);
  EXPECT_TRUE(w.state->withLock([](AppData& d) { return d.SettingsPath; }).empty());
}

}  // namespace
}  // namespace vc::app
