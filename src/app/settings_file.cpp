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

// Reads one member over out; a type error leaves out as it was and is remembered.
template <class T>
void over(const Json& obj, std::string_view key, T& out, bool& failed) {
  T copy = out;
  if (json::readField(obj, key, copy))
    out = std::move(copy);
  else
    failed = true;
}

template <class T>
void overOptional(const Json& obj, std::string_view key, std::optional<T>& out, bool& failed) {
  const Json* v = json::findMember(obj, key);
  if (!v || v->is_null()) return;
  T value{};
  if (json::readField(obj, key, value))
    out = value;
  else
    failed = true;
}

// A list of records under key, each read over a zero record by read.
template <class T, class Read>
void overList(const Json& obj, std::string_view key, std::vector<T>& out, bool& failed, Read read) {
  const Json* v = json::findMember(obj, key);
  if (!v || v->is_null()) return;
  if (!v->is_array()) {
    failed = true;
    return;
  }
  std::vector<T> items;
  for (const Json& item : *v) {
    T t{};
    if (!item.is_null() && !read(item, t)) {
      failed = true;
      return;
    }
    items.push_back(std::move(t));
  }
  out = std::move(items);
}

template <class T, class Read>
void overRecord(const Json& obj, std::string_view key, std::optional<T>& out, bool& failed, Read read) {
  const Json* v = json::findMember(obj, key);
  if (!v || v->is_null()) return;
  T t{};
  if (!read(*v, t)) {
    failed = true;
    return;
  }
  out = std::move(t);
}

VoidResult readRecent(const Json& obj, RecentProjectEntry& e) {
  if (!obj.is_object()) return fail("json: cannot unmarshal into a recent project");
  for (auto r : {json::readField(obj, "name", e.Name), json::readField(obj, "path", e.Path),
                 json::readField(obj, "lastOpened", e.LastOpened)})
    if (!r) return r;
  return {};
}

void applyLoaderClamps(AppSettings& s) {
  if (s.CrossfadeSeconds <= 0) s.CrossfadeSeconds = kDefaultCrossfadeSeconds;
  s.CrossfadeSeconds = std::clamp(s.CrossfadeSeconds, 3, 12);
  if (s.MeterThreshold <= 0) s.MeterThreshold = kDefaultMeterThreshold;
  s.MeterThreshold = std::clamp(s.MeterThreshold, 0.1, 0.98);
  if (s.TVReactivity <= 0) s.TVReactivity = 100;
  s.TVReactivity = std::clamp(s.TVReactivity, 25, 250);
  if (s.TVBrightness <= 0) s.TVBrightness = 100;
  s.TVBrightness = std::clamp(s.TVBrightness, 20, 100);
  s.LastDancePreset = vc::boothtv::NormalizeDancePreset(s.LastDancePreset);
  s.LastRomancePreset = vc::boothtv::NormalizeRomancePreset(s.LastRomancePreset);
  s.IntroBoostDB = std::clamp(s.IntroBoostDB, -6, 12);
  s.DMXWashColorHex = vc::dmx::NormalizeHexColor(s.DMXWashColorHex);
  if (s.DMXFixtures.empty()) s.DMXFixtures = {vc::dmx::DefaultFixture()};
}

}  // namespace

Result<std::string> settingsFilePath(const Paths& paths) {
  if (paths.configDir.empty()) return fail("user config directory is unknown");
  return cleanPath(paths.productConfigDir().string() + "/" + std::string(kSettingsFileName));
}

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

AppSettings decodeAppSettings(std::string_view text, bool* parseFailed) {
  AppSettings s;
  bool failed = false;
  auto doc = json::parseDocument(text);
  if (!doc || !(doc->is_object() || doc->is_null())) {
    failed = true;
  } else {
    const Json& o = *doc;
    over(o, "activeProjectFile", s.ActiveProjectFile, failed);
    over(o, "crossfadeSeconds", s.CrossfadeSeconds, failed);
    over(o, "spotifyAutoLaunch", s.SpotifyAutoLaunch, failed);
    over(o, "meterThreshold", s.MeterThreshold, failed);
    over(o, "tvReactivity", s.TVReactivity, failed);
    over(o, "tvBrightness", s.TVBrightness, failed);
    over(o, "lastDancePreset", s.LastDancePreset, failed);
    over(o, "lastRomancePreset", s.LastRomancePreset, failed);
    over(o, "eqBassDb", s.EQBassDB, failed);
    over(o, "eqMidDb", s.EQMidDB, failed);
    over(o, "eqTrebleDb", s.EQTrebleDB, failed);
    over(o, "monoOutput", s.MonoOutput, failed);
    over(o, "elevenLabsApiKey", s.ElevenLabsAPIKey, failed);
    over(o, "elevenLabsVoiceId", s.ElevenLabsVoiceID, failed);
    over(o, "elevenLabsVoiceName", s.ElevenLabsVoiceName, failed);
    overOptional(o, "introSpacebarCooldown", s.IntroSpacebarCooldown, failed);
    over(o, "introBoostDb", s.IntroBoostDB, failed);
    overList(o, "sfxSlots", s.SFXSlots, failed,
             [](const Json& j, SFXSlotConfig& out) { return bool(readSFXSlotJson(j, out)); });
    over(o, "dmxWashColorHex", s.DMXWashColorHex, failed);
    overOptional(o, "dmxBrightness", s.DMXBrightness, failed);
    overOptional(o, "dmxSpeed", s.DMXSpeed, failed);
    over(o, "dmxLasersOff", s.DMXLasersOff, failed);
    over(o, "dmxActiveFixtureId", s.DMXActiveFixtureID, failed);
    over(o, "dmxActiveFixtureIds", s.DMXActiveFixtureIDs, failed);
    overList(o, "dmxFixtures", s.DMXFixtures, failed,
             [](const Json& j, vc::dmx::FixtureConfig& out) { return bool(vc::dmx::readJson(j, out)); });
    overRecord(o, "dmxUplights", s.DMXUplights, failed,
               [](const Json& j, vc::dmx::UplightSettings& out) { return bool(vc::dmx::readJson(j, out)); });
    overOptional(o, "uplightFadeSpeed", s.UplightFadeSpeed, failed);
    overRecord(o, "dmxCustomMode", s.DMXCustomMode, failed,
               [](const Json& j, vc::dmx::CustomModeSettings& out) { return bool(vc::dmx::readJson(j, out)); });
    overList(o, "recentProjects", s.RecentProjects, failed,
             [](const Json& j, RecentProjectEntry& out) { return bool(readRecent(j, out)); });
  }
  applyLoaderClamps(s);
  if (parseFailed) *parseFailed = failed;
  return s;
}

SettingsLoad loadAppSettings(const std::string& path, SecretStore* store) {
  SettingsLoad out;
  removeStaleTempFiles(path);  // save copies a killed run left beside the file
  std::string text;
  if (std::error_code ec; std::filesystem::exists(path, ec)) {
    if (auto read = readRegularFile(path)) {
      out.fileRead = true;
      text = std::move(*read);
    } else {
      out.readError = read.error().message();
      // Never parsed, never lost: set aside as a file that failed to parse would be.
      const std::string bad = path + std::string(kBadSettingsSuffix);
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
  std::string legacy = trimSpace(s.ElevenLabsAPIKey);
  s.ElevenLabsAPIKey.clear();
  if (!legacy.empty()) {
    if (store && store->set(kTextToSpeechKeySecret, legacy)) {
      out.legacyKeyMigrated = true;
    } else {
      // Never lose it: it stays in the file until the store takes it.
      s.LegacyAPIKeyInFile = legacy;
      s.ElevenLabsAPIKey = legacy;
      out.secretStoreUnavailable = true;
    }
  }
  if (!store) {
    out.secretStoreUnavailable = true;
    return out;
  }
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
  if (auto fits = checkReadBackSize(path, text.size()); !fits) return fits;
  if (auto r = makeFolders(pathDir(path)); !r) return r;
  return writeFileAtomic(path, text, sequence, 0644);
}

void addRecentProject(AppSettings& s, std::string_view name, std::string_view path,
                      std::chrono::system_clock::time_point now) {
  const std::string clean = cleanPath(path);
  std::vector<RecentProjectEntry> list;
  list.push_back(RecentProjectEntry{std::string(name), clean, formatLocalRFC3339(now)});
  for (const auto& e : s.RecentProjects) {
    if (list.size() >= static_cast<size_t>(kMaxRecentProjects)) break;
    if (cleanPath(e.Path) == clean) continue;
    list.push_back(e);
  }
  s.RecentProjects = std::move(list);
  s.ActiveProjectFile = clean;
}

KeyStoreOutcome storeTextToSpeechKey(SecretStore* store, std::string_view key) {
  if (!store) return KeyStoreOutcome::MemoryOnly;
  const std::string trimmed = trimSpace(key);
  if (trimmed.empty()) return KeyStoreOutcome::Stored;  // a blank key keeps the stored one
  return store->set(kTextToSpeechKeySecret, trimmed) ? KeyStoreOutcome::Stored : KeyStoreOutcome::MemoryOnly;
}

}  // namespace vc::app
