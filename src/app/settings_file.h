#pragma once
// The per-user settings (everything that outlives a wedding project) and their file: location,
// loader with every default and clamp, writer in the project file's format, the recent-projects
// list, and the text-to-speech key, which lives in the secret store and never in the file.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sfx_slot_config.h"
#include "common/error.h"
#include "common/paths.h"
#include "common/secret_store.h"
#include "dmx/controller_config.h"
#include "dmx/custom_mode.h"
#include "dmx/uplights.h"

namespace vc::app {

inline constexpr int kDefaultCrossfadeSeconds = 6;
inline constexpr double kDefaultMeterThreshold = 0.78;
inline constexpr int kMaxRecentProjects = 10;
inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr std::string_view kBadSettingsSuffix = ".bad";
// The secret store entry of the text-to-speech key.
inline constexpr std::string_view kTextToSpeechKeySecret = "elevenlabs-api-key";

struct RecentProjectEntry {
  std::string Name;        // "name"
  std::string Path;        // "path": cleaned
  std::string LastOpened;  // "lastOpened": local RFC 3339
  bool operator==(const RecentProjectEntry&) const = default;
};

struct AppSettings {
  std::string ActiveProjectFile;                    // "activeProjectFile"
  int CrossfadeSeconds = kDefaultCrossfadeSeconds;  // "crossfadeSeconds", 3..12
  bool SpotifyAutoLaunch = false;                   // "spotifyAutoLaunch"
  double MeterThreshold = kDefaultMeterThreshold;   // "meterThreshold", 0.1..0.98
  int TVReactivity = 100;                           // "tvReactivity", 25..250
  int TVBrightness = 100;                           // "tvBrightness", 20..100
  std::string LastDancePreset = "neon_spectrum";           // "lastDancePreset"
  std::string LastRomancePreset = "drifting_rose_petals";  // "lastRomancePreset"
  double EQBassDB = 0;                              // "eqBassDb"
  double EQMidDB = 0;                               // "eqMidDb"
  double EQTrebleDB = 0;                            // "eqTrebleDb"
  bool MonoOutput = false;                          // "monoOutput"
  // The text-to-speech key in memory. Never written: it lives in the secret store.
  std::string ElevenLabsAPIKey;
  // A key an older file held in clear text that the secret store could not take: written back as
  // "elevenLabsApiKey" so it is never lost, until the store takes it.
  std::string LegacyAPIKeyInFile;
  std::string ElevenLabsVoiceID;                    // "elevenLabsVoiceId"
  std::string ElevenLabsVoiceName;                  // "elevenLabsVoiceName"
  std::optional<int64_t> IntroSpacebarCooldown;     // "introSpacebarCooldown"; absent means 5
  int IntroBoostDB = 0;                             // "introBoostDb", -6..12
  std::vector<SFXSlotConfig> SFXSlots;              // "sfxSlots"; empty: the six default pads
  std::string DMXWashColorHex = "#FFF2D9";          // "dmxWashColorHex"
  std::optional<int> DMXBrightness;                 // "dmxBrightness"; absent means 100
  std::optional<int> DMXSpeed;                      // "dmxSpeed"; absent means 50
  bool DMXLasersOff = false;                        // "dmxLasersOff"
  std::string DMXActiveFixtureID;                   // "dmxActiveFixtureId"
  std::vector<std::string> DMXActiveFixtureIDs;     // "dmxActiveFixtureIds"
  std::vector<vc::dmx::FixtureConfig> DMXFixtures{vc::dmx::DefaultFixture()};  // "dmxFixtures"
  std::optional<vc::dmx::UplightSettings> DMXUplights;  // "dmxUplights"
  std::optional<int> UplightFadeSpeed;              // "uplightFadeSpeed"
  std::optional<vc::dmx::CustomModeSettings> DMXCustomMode;  // "dmxCustomMode"
  std::vector<RecentProjectEntry> RecentProjects;   // "recentProjects"; null when none
  bool operator==(const AppSettings&) const = default;
};

// What loading found besides the record.
struct SettingsLoad {
  AppSettings settings;
  bool fileRead = false;     // the file existed and could be read
  bool parseFailed = false;  // its text was not a settings object (kept as settings.json.bad)
  // The file exists but was not read (too large, not a regular file): why, for the status line.
  std::string readError;
  // A clear-text key from an older file went into the secret store: rewrite the file at once.
  bool legacyKeyMigrated = false;
  // The secret store could not be reached: the key (if any) lives in memory for this run only.
  bool secretStoreUnavailable = false;
};

// Any thread. configDir/Vowcaster/settings.json; fails when the configuration folder is unknown.
Result<std::string> settingsFilePath(const Paths& paths);

// Any thread. The file's text (no line break after the closing brace). The in-memory key is never
// written; a kept legacy key is.
std::string encodeAppSettings(const AppSettings& s);

// Any thread. Parses text over the defaults, then applies the loader's defaults and clamps. A
// member of the wrong type keeps its default; parseFailed reports any such problem.
AppSettings decodeAppSettings(std::string_view text, bool* parseFailed = nullptr);

// Any thread, blocking. Never fails: a missing or unreadable file gives the defaults unclamped. A
// damaged file is copied to "settings.json.bad" before anything rewrites it. A legacy key goes to
// the secret store (or stays in the file when the store cannot take it); the in-memory key is then
// read from the store. store may be null (no key at all).
SettingsLoad loadAppSettings(const std::string& path, SecretStore* store);

// Any thread, blocking. Creates the folder (0755) and writes the whole file atomically (0644);
// a copy older than one already written to the path is dropped, a file too large for the loader
// refused unwritten.
VoidResult saveAppSettings(const std::string& path, const AppSettings& s, uint64_t sequence);

// Any thread. Puts the project first in the recent list (newest first, each cleaned path once, at
// most 10) and makes it the active project file.
void addRecentProject(AppSettings& s, std::string_view name, std::string_view path,
                      std::chrono::system_clock::time_point now);

// What storing a new text-to-speech key came to.
enum class KeyStoreOutcome { Stored, MemoryOnly };
// Any thread, blocking. Puts the key into the secret store (a blank key keeps the stored one).
// MemoryOnly when the store is missing or refuses: the caller keeps the key for this run only and
// says so with kKeyMemoryOnlyStatus.
KeyStoreOutcome storeTextToSpeechKey(SecretStore* store, std::string_view key);
inline constexpr std::string_view kKeyMemoryOnlyStatus =
    "Secret store unavailable — ElevenLabs API key kept in memory for this run only";
inline constexpr std::string_view kKeyLeftInSettingsStatus =
    "Secret store unavailable — ElevenLabs API key left in settings.json until it can be moved";

}  // namespace vc::app
