// The settings file: exact writer output, loader defaults and clamps, damaged files, the recent
// list, and the text-to-speech key's move into the secret store.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/settings_file.h"
#include "common/file_writer.h"
#include "golden_settings.h"
#include "temp_files.h"

namespace vc::app {
namespace {

namespace fs = std::filesystem;

using testing::goldenSettings;
using testing::kGoldenSettings;
using testing::readText;
using testing::TempDir;
using testing::writeText;

// The whole text is compared, so member order, indentation and number formatting all count. A
// deliberate change of format has to change kGoldenSettings too, and the read-back test below
// decodes that same text.
TEST(SettingsFileWriter, GoldenFileByteForByte) { EXPECT_EQ(encodeAppSettings(goldenSettings()), kGoldenSettings); }

TEST(SettingsFileWriter, NoRecentProjectsIsNullAndTheKeyIsNeverWritten) {
  AppSettings s;
  s.ElevenLabsAPIKey = "sk-in-memory";
  const std::string text = encodeAppSettings(s);
  // The line break and closing brace in the search text pin the member to the end of the outermost
  // object. An empty list must come out as null, not as an empty array.
  EXPECT_NE(text.find("\"recentProjects\": null\n}"), std::string::npos) << text;
  EXPECT_EQ(text.find("sk-in-memory"), std::string::npos);
  // With no legacy key in the record the member is left out altogether, not written as an empty
  // string.
  EXPECT_EQ(text.find("elevenLabsApiKey"), std::string::npos);
  // A key the store could not take stays in the file.
  s.LegacyAPIKeyInFile = "sk-legacy";
  // Two fields hold a key and only LegacyAPIKeyInFile reaches the file, under the name
  // elevenLabsApiKey. The in-memory key set above is still in the record here and must not take
  // its place.
  EXPECT_NE(encodeAppSettings(s).find("\"elevenLabsApiKey\": \"sk-legacy\""), std::string::npos);
}

TEST(SettingsFileWriter, GoldenTextReadsBackToTheSameRecord) {
  AppSettings want = goldenSettings();
  want.ElevenLabsAPIKey.clear();  // not in the file
  // Starts as true so that the check at the end shows the decoder clearing the flag itself on a
  // good file.
  bool failed = true;
  EXPECT_EQ(decodeAppSettings(kGoldenSettings, &failed), want);
  EXPECT_FALSE(failed);
}

// ---- loader ----

struct LoaderCase {
  const char* json;
  // Runs on the decoded record. An ASSERT inside it leaves only this function, so the loop still
  // goes on to compare the parse flag.
  std::function<void(const AppSettings&)> check;
  // True also for a file that loaded in part: one member of the wrong type is enough to set it.
  bool parseFailed = false;
};

// For the crossfade and the meter threshold, zero or a negative number counts as not set and gives
// the default, while a positive number outside the range goes to the nearest limit: a crossfade of
// 0 gives 6, 2 gives 3 and 20 gives 12. The intro boost is different, because negative decibels
// are real values: -10 is clamped to -6.
TEST(SettingsLoader, DefaultsAndClamps) {
  const std::vector<LoaderCase> cases = {
      {"{}",
       [](const AppSettings& s) {
         EXPECT_EQ(s.CrossfadeSeconds, 6);
         EXPECT_EQ(s.MeterThreshold, 0.78);
         EXPECT_EQ(s.TVReactivity, 100);
         EXPECT_EQ(s.TVBrightness, 100);
         EXPECT_EQ(s.LastDancePreset, "neon_spectrum");
         EXPECT_EQ(s.LastRomancePreset, "drifting_rose_petals");
         EXPECT_EQ(s.DMXWashColorHex, "#FFF2D9");
         ASSERT_EQ(s.DMXFixtures.size(), 1u);
         EXPECT_EQ(s.DMXFixtures[0], vc::dmx::DefaultFixture());
         EXPECT_FALSE(s.DMXBrightness.has_value());
         EXPECT_FALSE(s.IntroSpacebarCooldown.has_value());
         EXPECT_TRUE(s.RecentProjects.empty());
       }},
      {R"({"crossfadeSeconds":0})", [](const AppSettings& s) { EXPECT_EQ(s.CrossfadeSeconds, 6); }},
      {R"({"crossfadeSeconds":2})", [](const AppSettings& s) { EXPECT_EQ(s.CrossfadeSeconds, 3); }},
      {R"({"crossfadeSeconds":20})", [](const AppSettings& s) { EXPECT_EQ(s.CrossfadeSeconds, 12); }},
      {R"({"meterThreshold":0.05})", [](const AppSettings& s) { EXPECT_EQ(s.MeterThreshold, 0.1); }},
      {R"({"meterThreshold":1.5})", [](const AppSettings& s) { EXPECT_EQ(s.MeterThreshold, 0.98); }},
      {R"({"meterThreshold":-1})", [](const AppSettings& s) { EXPECT_EQ(s.MeterThreshold, 0.78); }},
      {R"({"tvReactivity":10,"tvBrightness":5})",
       [](const AppSettings& s) {
         // Both numbers are positive but too small, so they rise to their own lower limits, 25 and
         // 20, and not to the default of 100.
         EXPECT_EQ(s.TVReactivity, 25);
         EXPECT_EQ(s.TVBrightness, 20);
       }},
      {R"({"tvReactivity":-3,"tvBrightness":400})",
       [](const AppSettings& s) {
         // Two routes lead to the same 100: -3 counts as not set and takes the default, while 400
         // is cut to the upper limit.
         EXPECT_EQ(s.TVReactivity, 100);
         EXPECT_EQ(s.TVBrightness, 100);
       }},
      {R"({"introBoostDb":20})", [](const AppSettings& s) { EXPECT_EQ(s.IntroBoostDB, 12); }},
      {R"({"introBoostDb":-10})", [](const AppSettings& s) { EXPECT_EQ(s.IntroBoostDB, -6); }},
      {R"({"lastDancePreset":" Party_Fireworks ","lastRomancePreset":"nope"})",
       [](const AppSettings& s) {
         // Preset names are trimmed and lower-cased before the lookup. A name that is still
         // unknown afterwards gives the default preset for that dance.
         EXPECT_EQ(s.LastDancePreset, "party_fireworks");
         EXPECT_EQ(s.LastRomancePreset, "drifting_rose_petals");
       }},
      {R"({"dmxWashColorHex":"ff0000"})", [](const AppSettings& s) { EXPECT_EQ(s.DMXWashColorHex, "#FF0000"); }},
      {R"({"dmxFixtures":[]})",
       [](const AppSettings& s) { EXPECT_EQ(s.DMXFixtures, std::vector{vc::dmx::DefaultFixture()}); }},
      {R"({"DMXBRIGHTNESS":0,"dmxspeed":70,"IntroSpacebarCooldown":12,"uplightFadeSpeed":40})",
       [](const AppSettings& s) {
         // Member names match whatever their case. A brightness of 0 stays a present value here,
         // unlike a crossfade of 0, because the optional already tells "not set" apart from zero.
         EXPECT_EQ(s.DMXBrightness, std::optional<int>(0));
         EXPECT_EQ(s.DMXSpeed, std::optional<int>(70));
         EXPECT_EQ(s.IntroSpacebarCooldown, std::optional<int64_t>(12));
         EXPECT_EQ(s.UplightFadeSpeed, std::optional<int>(40));
       }},
      {R"({"dmxUplights":{"enabled":true,"fadeSpeed":0},"dmxCustomMode":{"parTheme":"pulse"}})",
       [](const AppSettings& s) {
         ASSERT_TRUE(s.DMXUplights.has_value());
         EXPECT_TRUE(s.DMXUplights->Enabled);
         // Zero is kept inside the nested object as well and is not replaced by a default.
         EXPECT_EQ(s.DMXUplights->FadeSpeed, 0);
         ASSERT_TRUE(s.DMXCustomMode.has_value());
         EXPECT_EQ(s.DMXCustomMode->ParTheme, "pulse");
       }},
      // A member of the wrong type keeps its default; the rest still loads.
      {R"({"crossfadeSeconds":"8","meterThreshold":0.5,"monoOutput":1,"tvBrightness":50})",
       [](const AppSettings& s) {
         // The string "8" is not converted to a number, nor the number 1 to true. Both members
         // keep their defaults while the valid ones around them load.
         EXPECT_EQ(s.CrossfadeSeconds, 6);
         EXPECT_EQ(s.MeterThreshold, 0.5);
         EXPECT_FALSE(s.MonoOutput);
         EXPECT_EQ(s.TVBrightness, 50);
       },
       true},
      {R"({"crossfadeSeconds":9,)", [](const AppSettings& s) { EXPECT_EQ(s.CrossfadeSeconds, 6); }, true},
      {R"([1,2])", [](const AppSettings& s) { EXPECT_EQ(s.CrossfadeSeconds, 6); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    bool failed = false;
    AppSettings s = decodeAppSettings(c.json, &failed);
    c.check(s);
    // A cut-off object differs from a wrong member: nothing in it is used. The row that breaks off
    // after a crossfade of 9 ends with 6, the default, even though the 9 was complete.
    EXPECT_EQ(failed, c.parseFailed);
  }
}

TEST(SettingsLoader, MissingFileGivesDefaultsAndNoPath) {
  TempDir dir;
  MemorySecretStore store;
  // The folder is missing as well as the file. That is an ordinary first start, so the result is a
  // default record with fileRead false.
  SettingsLoad l = loadAppSettings(dir.str() + "/nope/settings.json", &store);
  EXPECT_FALSE(l.fileRead);
  EXPECT_EQ(l.settings, AppSettings{});
  Paths paths = Paths::under(dir.str());
  EXPECT_EQ(*settingsFilePath(paths), paths.configDir.string() + "/Vowcaster/settings.json");
  // With no configuration folder there is no settings path at all. Callers have to test the result
  // before using it, as a relative path must not be made up from the empty folder.
  paths.configDir.clear();
  EXPECT_FALSE(settingsFilePath(paths));
}

TEST(SettingsLoader, DamagedFileIsKeptBesideBeforeAnyRewrite) {
  TempDir dir;
  const std::string path = dir.str() + "/settings.json";
  const std::string damaged = R"({"crossfadeSeconds": 9, "recentProjects": [{"name": "A", )";
  writeText(path, damaged);
  MemorySecretStore store;
  SettingsLoad l = loadAppSettings(path, &store);
  EXPECT_TRUE(l.parseFailed);
  // The 9 stood before the break in the text and is still dropped, as a damaged file gives
  // defaults only.
  EXPECT_EQ(l.settings.CrossfadeSeconds, 6);
  // The load itself makes the copy, with no save in between. The original text is therefore kept
  // before a later write can replace settings.json with the defaults.
  EXPECT_EQ(readText(path + ".bad"), damaged);
  // A good file leaves no copy.
  TempDir other;
  // The same value in a complete file, so that 9 here against 6 above comes from the damage alone.
  writeText(other.str() + "/settings.json", R"({"crossfadeSeconds": 9})");
  SettingsLoad ok = loadAppSettings(other.str() + "/settings.json", &store);
  EXPECT_FALSE(ok.parseFailed);
  EXPECT_EQ(ok.settings.CrossfadeSeconds, 9);
  EXPECT_FALSE(fs::exists(other.str() + "/settings.json.bad"));
}

TEST(SettingsFileWriting, SaveCreatesFolderAndRoundTrips) {
  TempDir dir;
  const std::string path = dir.str() + "/cfg/Vowcaster/settings.json";
  AppSettings s = goldenSettings();
  // Neither cfg nor Vowcaster exists yet, so the save has to create both levels before it can
  // write the file.
  ASSERT_TRUE(saveAppSettings(path, s, nextWriteSequence()));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file-type bits that stat puts in the same number and leaves the
  // permissions: the owner may write, everybody else may only read.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(readText(path).find("sk-never-written"), std::string::npos);
  MemorySecretStore store;
  SettingsLoad back = loadAppSettings(path, &store);
  // The file leaves the key out and the new store is empty, so a loaded record cannot have one.
  // The expected record must drop it before the two are compared.
  s.ElevenLabsAPIKey.clear();
  EXPECT_EQ(back.settings, s);
}

// ---- recent projects ----

TEST(RecentProjects, Table) {
  // The time is passed in rather than read from the system clock, so a run does not depend on the
  // date.
  const auto now = std::chrono::system_clock::from_time_t(1'800'000'000);
  struct Case {
    const char* what;
    std::vector<std::string> before;  // paths, newest first
    std::string add;
    std::vector<std::string> after;
  };
  auto many = [](int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("/p/" + std::to_string(i) + ".vcq.json");
    return v;
  };
  std::vector<std::string> tenAfter = {"/p/new.vcq.json"};
  // The list holds ten. The new path takes the front, /p/0 to /p/8 follow, and /p/9, the last and
  // so the oldest, drops off.
  for (int i = 0; i < 9; ++i) tenAfter.push_back("/p/" + std::to_string(i) + ".vcq.json");
  std::vector<std::string> moved = many(10);
  // Taking out index 5 and putting it back at the front gives 5, 0, 1, 2, 3, 4, 6, 7, 8, 9: still
  // ten entries, with nothing lost.
  moved.erase(moved.begin() + 5);
  moved.insert(moved.begin(), "/p/5.vcq.json");
  const std::vector<Case> cases = {
      {"first entry", {}, "/p/a.vcq.json", {"/p/a.vcq.json"}},
      {"same file through another form of its path", {"/p/a.vcq.json", "/p/b.vcq.json"}, "/p/./sub/../a.vcq.json",
       {"/p/a.vcq.json", "/p/b.vcq.json"}},
      {"reopened entry moves to the front", {"/p/a.vcq.json", "/p/b.vcq.json"}, "/p/b.vcq.json",
       {"/p/b.vcq.json", "/p/a.vcq.json"}},
      {"an eleventh project drops the oldest", many(10), "/p/new.vcq.json", tenAfter},
      {"a project inside a full list moves without dropping", many(10), "/p/5.vcq.json", moved},
      {"stored entries in unclean form are matched cleaned", {"/p//a.vcq.json"}, "/p/a.vcq.json", {"/p/a.vcq.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSettings s;
    // Each earlier entry is named "old", so the check for "New" at the front shows that reopening
    // a project refreshes its name and does not merely move the entry.
    for (const auto& p : c.before) s.RecentProjects.push_back({"old", p, "t"});
    addRecentProject(s, "New", c.add, now);
    std::vector<std::string> got;
    for (const auto& e : s.RecentProjects) got.push_back(e.Path);
    EXPECT_EQ(got, c.after);
    // The active project takes the cleaned path as well: /p/./sub/../a.vcq.json is stored as
    // /p/a.vcq.json, the same text as in the list.
    EXPECT_EQ(s.ActiveProjectFile, c.after.front());
    EXPECT_EQ(s.RecentProjects.front().Name, "New");
    EXPECT_FALSE(s.RecentProjects.front().LastOpened.empty());
  }
}

// ---- text-to-speech key ----

TEST(TextToSpeechKey, LegacyKeyMovesIntoTheStoreAndLeavesTheFile) {
  TempDir dir;
  const std::string path = dir.str() + "/settings.json";
  // The blanks around the key are deliberate: the trimmed form must reach both the record and the
  // store.
  writeText(path, R"({"crossfadeSeconds": 7, "elevenLabsApiKey": " sk-legacy "})");
  MemorySecretStore store;
  SettingsLoad l = loadAppSettings(path, &store);
  EXPECT_TRUE(l.legacyKeyMigrated);
  EXPECT_FALSE(l.secretStoreUnavailable);
  EXPECT_EQ(l.settings.ElevenLabsAPIKey, "sk-legacy");
  // This field decides whether the next write carries the key, so it may be emptied only once the
  // store has taken it.
  EXPECT_TRUE(l.settings.LegacyAPIKeyInFile.empty());
  auto stored = store.get(kTextToSpeechKeySecret);
  // Two separate questions: the outer result says whether the store answered, the inner optional
  // whether it holds a key.
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, "sk-legacy");
  EXPECT_EQ(encodeAppSettings(l.settings).find("sk-legacy"), std::string::npos);
}

TEST(TextToSpeechKey, UnavailableStoreKeepsTheLegacyKeyWhereItIs) {
  TempDir dir;
  const std::string path = dir.str() + "/settings.json";
  writeText(path, R"({"elevenLabsApiKey": "sk-legacy"})");
  MemorySecretStore store;
  store.setAvailable(false);
  SettingsLoad l = loadAppSettings(path, &store);
  EXPECT_FALSE(l.legacyKeyMigrated);
  EXPECT_TRUE(l.secretStoreUnavailable);
  EXPECT_EQ(l.settings.ElevenLabsAPIKey, "sk-legacy");
  // The key is in the record twice: once for use in this run, and once as the copy that the writer
  // puts back into the file.
  EXPECT_EQ(l.settings.LegacyAPIKeyInFile, "sk-legacy");
  // Every later rewrite still carries it, so it is never lost.
  ASSERT_TRUE(saveAppSettings(path, l.settings, nextWriteSequence()));
  // The store is still unavailable, so the key can only have come from the file just rewritten.
  SettingsLoad again = loadAppSettings(path, &store);
  EXPECT_EQ(again.settings.ElevenLabsAPIKey, "sk-legacy");
  // Once the store is back the key moves.
  store.setAvailable(true);
  // The move is tried again on a later load because the file still has the key. No separate note
  // of an unfinished move is needed.
  SettingsLoad moved = loadAppSettings(path, &store);
  EXPECT_TRUE(moved.legacyKeyMigrated);
  EXPECT_TRUE(moved.settings.LegacyAPIKeyInFile.empty());
}

TEST(TextToSpeechKey, KeyComesFromTheStoreAndNewKeysGoThere) {
  TempDir dir;
  MemorySecretStore store;
  ASSERT_EQ(storeTextToSpeechKey(&store, " sk-new "), KeyStoreOutcome::Stored);
  // No settings file was written in this folder, so the key can only come from the store, and
  // comes back trimmed.
  SettingsLoad l = loadAppSettings(dir.str() + "/settings.json", &store);
  EXPECT_EQ(l.settings.ElevenLabsAPIKey, "sk-new");
  store.setAvailable(false);
  EXPECT_EQ(storeTextToSpeechKey(&store, "sk-other"), KeyStoreOutcome::MemoryOnly);
  // A null store is handled like one that is unavailable: the caller learns that the key lives in
  // memory only.
  EXPECT_EQ(storeTextToSpeechKey(nullptr, "sk-other"), KeyStoreOutcome::MemoryOnly);
  SettingsLoad none = loadAppSettings(dir.str() + "/settings.json", &store);
  // The flag is set even though there is no file and no legacy key to move, since a stored key
  // could not be read either.
  EXPECT_TRUE(none.secretStoreUnavailable);
  EXPECT_TRUE(none.settings.ElevenLabsAPIKey.empty());
  store.setAvailable(true);
  ASSERT_EQ(storeTextToSpeechKey(&store, "  "), KeyStoreOutcome::Stored);  // blank keeps the stored key
  // This also shows that "sk-other", refused while the store was away, did not replace the stored
  // key later.
  EXPECT_EQ(**store.get(kTextToSpeechKeySecret), "sk-new");
}

}  // namespace
}  // namespace vc::app
