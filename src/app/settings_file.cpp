/*
 * Turns the per-user settings record into JSON text and back, and moves it to and from disk. On
 * loading, the text is decoded over the struct's defaults and clamped, and only then is the
 * text-to-speech key settled with the secret store. On saving, the record is encoded, checked for
 * size and written atomically. The key read from the file and the key written to it sit in
 * different fields, so an in-memory key reaches the disk only when the loader has marked it as
 * left over. The functions keep no state of their own: callers own the settings record and the
 * store.
 */
#include "app/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/project_file.h"
#include "app/project_folders.h"
#include "boothtv/presets.h"
#include "common/file_reader.h"
#include "common/file_writer.h"
#include "common/json_read.h"
#include "common/json_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"
#include "dmx/color.h"

namespace vc::app {
namespace {

using json::Json;

// Element reader that decodeAppSettings hands to records() for "recentProjects". The object check
// comes first, so a bare string or number in the list is reported as an error before any member is
// looked up.
VoidResult readRecent(const Json& obj, RecentProjectEntry& e) {
  if (!obj.is_object()) return fail("json: cannot unmarshal into a recent project");
  return json::readFields(obj, json::member("name", e.Name), json::member("path", e.Path),
                          json::member("lastOpened", e.LastOpened));
}

// Runs at the end of each decode, even after a failed parse. For the first four numbers zero or
// less counts as unset and takes the default before the clamp, so a crossfade of 0 or -5 becomes
// 6, while 1 becomes 3 and 20 becomes 12.
void applyLoaderClamps(AppSettings& s) {
  if (s.CrossfadeSeconds <= 0) s.CrossfadeSeconds = kDefaultCrossfadeSeconds;
  s.CrossfadeSeconds = std::clamp(s.CrossfadeSeconds, 3, 12);
  if (s.MeterThreshold <= 0) s.MeterThreshold = kDefaultMeterThreshold;
  s.MeterThreshold = std::clamp(s.MeterThreshold, 0.1, 0.98);
  // The order matters: clamping first would turn 0 into 25, and the default of 100 could then
  // never apply. A small positive value such as 10 does become 25.
  if (s.TVReactivity <= 0) s.TVReactivity = 100;
  s.TVReactivity = std::clamp(s.TVReactivity, 25, 250);
  if (s.TVBrightness <= 0) s.TVBrightness = 100;
  s.TVBrightness = std::clamp(s.TVBrightness, 20, 100);
  s.LastDancePreset = vc::boothtv::NormalizeDancePreset(s.LastDancePreset);
  s.LastRomancePreset = vc::boothtv::NormalizeRomancePreset(s.LastRomancePreset);
  // Zero and negative boosts are real settings here, so there is no unset case: 0 stays 0 and -20
  // becomes -6.
  s.IntroBoostDB = std::clamp(s.IntroBoostDB, -6, 12);
  s.DMXWashColorHex = vc::dmx::NormalizeHexColor(s.DMXWashColorHex);
  if (s.DMXFixtures.empty()) s.DMXFixtures = {vc::dmx::DefaultFixture()};
}

}  // namespace

Result<std::string> settingsFilePath(const Paths& paths) {
  if (paths.configDir.empty()) return fail("user config directory is unknown");
  return cleanPath(paths.productConfigDir().string() + "/" + std::string(kSettingsFileName));
}

// Plain members at zero, false or empty are mostly left out, and decoding then fills in the struct
// default. That default is not always the omitted value: an empty wash colour comes back as
// "#FFF2D9", and a meter threshold of 0 as 0.78.
std::string encodeAppSettings(const AppSettings& s) {
  JsonWriter w(true);
  w.beginObject();
  w.field("activeProjectFile", s.ActiveProjectFile);
  w.field("crossfadeSeconds", s.CrossfadeSeconds);
  w.field("spotifyAutoLaunch", s.SpotifyAutoLaunch);
  if (s.MeterThreshold != 0) w.field("meterThreshold", s.MeterThreshold);
  if (s.TVReactivity != 0) w.field("tvReactivity", s.TVReactivity);
  if (s.TVBrightness != 0) w.field("tvBrightness", s.TVBrightness);
  if (!s.LastDancePreset.empty()) w.field("lastDancePreset", s.LastDancePreset);
  if (!s.LastRomancePreset.empty()) w.field("lastRomancePreset", s.LastRomancePreset);
  if (s.EQBassDB != 0) w.field("eqBassDb", s.EQBassDB);
  if (s.EQMidDB != 0) w.field("eqMidDb", s.EQMidDB);
  if (s.EQTrebleDB != 0) w.field("eqTrebleDb", s.EQTrebleDB);
  if (s.MonoOutput) w.field("monoOutput", true);
  // Shares its JSON name with the member that decoding reads into ElevenLabsAPIKey, so a key left
  // here is offered to the store again on the next load.
  if (!s.LegacyAPIKeyInFile.empty()) w.field("elevenLabsApiKey", s.LegacyAPIKeyInFile);
  if (!s.ElevenLabsVoiceID.empty()) w.field("elevenLabsVoiceId", s.ElevenLabsVoiceID);
  if (!s.ElevenLabsVoiceName.empty()) w.field("elevenLabsVoiceName", s.ElevenLabsVoiceName);
  if (s.IntroSpacebarCooldown) w.field("introSpacebarCooldown", *s.IntroSpacebarCooldown);
  if (s.IntroBoostDB != 0) w.field("introBoostDb", s.IntroBoostDB);
  if (!s.SFXSlots.empty()) {
    w.key("sfxSlots").beginArray();
    for (const auto& slot : s.SFXSlots) writeSFXSlotJson(w, slot);
    w.endArray();
  }
  if (!s.DMXWashColorHex.empty()) w.field("dmxWashColorHex", s.DMXWashColorHex);
  // Optionals are tested for presence, not value: a brightness of 0 is written as 0, whereas
  // leaving it out would mean 100 to the reader.
  if (s.DMXBrightness) w.field("dmxBrightness", *s.DMXBrightness);
  if (s.DMXSpeed) w.field("dmxSpeed", *s.DMXSpeed);
  if (s.DMXLasersOff) w.field("dmxLasersOff", true);
  if (!s.DMXActiveFixtureID.empty()) w.field("dmxActiveFixtureId", s.DMXActiveFixtureID);
  if (!s.DMXActiveFixtureIDs.empty()) w.field("dmxActiveFixtureIds", s.DMXActiveFixtureIDs);
  if (!s.DMXFixtures.empty()) {
    w.key("dmxFixtures");
    vc::dmx::writeJson(w, s.DMXFixtures);
  }
  if (s.DMXUplights) {
    w.key("dmxUplights");
    vc::dmx::writeJson(w, *s.DMXUplights);
  }
  if (s.UplightFadeSpeed) w.field("uplightFadeSpeed", *s.UplightFadeSpeed);
  if (s.DMXCustomMode) {
    w.key("dmxCustomMode");
    vc::dmx::writeJson(w, *s.DMXCustomMode);
  }
  w.key("recentProjects");
  if (s.RecentProjects.empty()) {
    w.null();
  } else {
    w.beginArray();
    for (const auto& e : s.RecentProjects) {
      w.beginObject();
      w.field("name", e.Name);
      w.field("path", e.Path);
      w.field("lastOpened", e.LastOpened);
      w.endObject();
    }
    w.endArray();
  }
  w.endObject();
  return std::move(w).str();
}

// Members missing from the text keep the defaults s starts with. A document that is just null
// counts as valid and gives those defaults, while an array or a bare number sets the failure flag.
AppSettings decodeAppSettings(std::string_view text, bool* parseFailed) {
  AppSettings s;
  bool failed = false;
  auto doc = json::parseDocument(text);
  if (!doc || !(doc->is_object() || doc->is_null())) {
    failed = true;
  } else {
    // A value of the wrong type keeps its default and the rest of the file is still read.
    json::FieldReader r(*doc, json::FieldReader::OnBadValue::Skip);
    r.read("activeProjectFile", s.ActiveProjectFile)
        .read("crossfadeSeconds", s.CrossfadeSeconds)
        .read("spotifyAutoLaunch", s.SpotifyAutoLaunch)
        .read("meterThreshold", s.MeterThreshold)
        .read("tvReactivity", s.TVReactivity)
        .read("tvBrightness", s.TVBrightness)
        .read("lastDancePreset", s.LastDancePreset)
        .read("lastRomancePreset", s.LastRomancePreset)
        .read("eqBassDb", s.EQBassDB)
        .read("eqMidDb", s.EQMidDB)
        .read("eqTrebleDb", s.EQTrebleDB)
        .read("monoOutput", s.MonoOutput)
        .read("elevenLabsApiKey", s.ElevenLabsAPIKey)
        .read("elevenLabsVoiceId", s.ElevenLabsVoiceID)
        .read("elevenLabsVoiceName", s.ElevenLabsVoiceName)
        .read("introSpacebarCooldown", s.IntroSpacebarCooldown)
        .read("introBoostDb", s.IntroBoostDB)
        .records("sfxSlots", s.SFXSlots, readSFXSlotJson)
        .read("dmxWashColorHex", s.DMXWashColorHex)
        .read("dmxBrightness", s.DMXBrightness)
        .read("dmxSpeed", s.DMXSpeed)
        .read("dmxLasersOff", s.DMXLasersOff)
        .read("dmxActiveFixtureId", s.DMXActiveFixtureID)
        .read("dmxActiveFixtureIds", s.DMXActiveFixtureIDs)
        .records("dmxFixtures", s.DMXFixtures,
                 [](const Json& j, vc::dmx::FixtureConfig& out) { return vc::dmx::readJson(j, out); })
        .record("dmxUplights", s.DMXUplights,
                [](const Json& j, vc::dmx::UplightSettings& out) { return vc::dmx::readJson(j, out); })
        .read("uplightFadeSpeed", s.UplightFadeSpeed)
        .record("dmxCustomMode", s.DMXCustomMode,
                [](const Json& j, vc::dmx::CustomModeSettings& out) { return vc::dmx::readJson(j, out); })
        .records("recentProjects", s.RecentProjects, readRecent);
    // One skipped value is enough to set the flag, although the other members have been taken
    // over. The caller can therefore get usable settings together with a failure.
    failed = !r.result();
  }
  applyLoaderClamps(s);
  if (parseFailed) *parseFailed = failed;
  return s;
}

// Steps run in a fixed order: read, decode, keep a copy of damaged text, move a legacy key, then
// fetch the stored key. Problems are reported through the flags and readError of the result.
SettingsLoad loadAppSettings(const std::string& path, SecretStore* store) {
  SettingsLoad out;
  removeStaleTempFiles(path);  // save copies a killed run left beside the file
  std::string text;
  // The error_code overload does not throw; when the check itself fails it returns false, and the
  // file is treated as missing, with no readError.
  if (std::error_code ec; std::filesystem::exists(path, ec)) {
    if (auto read = readRegularFile(path)) {
      out.fileRead = true;
      text = std::move(*read);
    } else {
      out.readError = read.error().message();
      // Never parsed, never lost: set aside as a file that failed to parse would be.
      const std::string bad = path + std::string(kBadSettingsSuffix);
      // Only a regular file is moved aside; a directory at this path stays where it is. The
      // message mentions the kept name only once the rename has succeeded.
      if (std::filesystem::is_regular_file(path, ec) && ::rename(path.c_str(), bad.c_str()) == 0)
        out.readError += " — kept as " + pathBase(bad);
    }
  }
  if (out.fileRead) {
    out.settings = decodeAppSettings(text, &out.parseFailed);
    // The rewrite that follows would drop whatever could not be read: keep the original first.
    if (out.parseFailed) (void)writeFileAtomic(path + std::string(kBadSettingsSuffix), text, 0600);
  }

  AppSettings& s = out.settings;
  // The key is taken out of the record at once, so a clear-text key survives below only if the
  // store did not accept it. A value of nothing but spaces counts as no key.
  std::string legacy = trimSpace(s.ElevenLabsAPIKey);
  s.ElevenLabsAPIKey.clear();
  if (!legacy.empty()) {
    if (store && store->set(kTextToSpeechKeySecret, legacy)) {
      out.legacyKeyMigrated = true;
    } else {
      // Never lose it: it stays in the file until the store takes it.
      s.LegacyAPIKeyInFile = legacy;
      // Two copies with different jobs: this one is used during the run, the one above is what
      // encodeAppSettings writes back.
      s.ElevenLabsAPIKey = legacy;
      out.secretStoreUnavailable = true;
    }
  }
  // This return comes after the legacy step, so a key found in the file still works for this run
  // without a store.
  if (!store) {
    out.secretStoreUnavailable = true;
    return out;
  }
  // Two levels of result: the outer one fails when the store cannot be read, the inner one is
  // empty when it holds no entry. In both cases a legacy key kept above stays in use; a stored key
  // replaces it in memory.
  auto stored = store->get(kTextToSpeechKeySecret);
  if (!stored) {
    out.secretStoreUnavailable = true;
  } else if (*stored) {
    s.ElevenLabsAPIKey = **stored;
  }
  return out;
}

VoidResult saveAppSettings(const std::string& path, const AppSettings& s, uint64_t sequence) {
  const std::string text = encodeAppSettings(s);
  // Checked before the folder is made, so refused settings leave no new folder behind.
  if (auto fits = checkReadBackSize(path, text.size()); !fits) return fits;
  if (auto r = makeFolders(pathDir(path)); !r) return r;
  return writeFileAtomic(path, text, sequence, 0644);
}

// The new list is built apart from the old one and swapped in at the end, so name and path may
// point into the entries being replaced.
void addRecentProject(AppSettings& s, std::string_view name, std::string_view path,
                      std::chrono::system_clock::time_point now) {
  const std::string clean = cleanPath(path);
  std::vector<RecentProjectEntry> list;
  list.push_back(RecentProjectEntry{std::string(name), clean, formatLocalRFC3339(now)});
  for (const auto& e : s.RecentProjects) {
    // The new entry is already counted, so at most nine earlier ones follow. With ten entries,
    // opening an eleventh project drops the last; reopening the fourth moves it to the front and
    // keeps all ten.
    if (list.size() >= static_cast<size_t>(kMaxRecentProjects)) break;
    if (cleanPath(e.Path) == clean) continue;
    list.push_back(e);
  }
  s.RecentProjects = std::move(list);
  s.ActiveProjectFile = clean;
}

// Leaves the settings record alone, so the caller updates the in-memory key itself. The missing
// store is tested first: a blank key without a store gives MemoryOnly, not Stored.
KeyStoreOutcome storeTextToSpeechKey(SecretStore* store, std::string_view key) {
  if (!store) return KeyStoreOutcome::MemoryOnly;
  const std::string trimmed = trimSpace(key);
  if (trimmed.empty()) return KeyStoreOutcome::Stored;  // a blank key keeps the stored one
  return store->set(kTextToSpeechKeySecret, trimmed) ? KeyStoreOutcome::Stored : KeyStoreOutcome::MemoryOnly;
}

}  // namespace vc::app
