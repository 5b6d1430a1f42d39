// Restoring the saved settings at start-up, the recent-projects list and the text-to-speech key.
#include <algorithm>

#include "app/app_state.h"
#include "app/project_folders.h"
#include "audio/eq.h"
#include "boothtv/normalize.h"
#include "boothtv/presets.h"
#include "common/strings.h"
#include "dmx/color.h"
#include "dmx/controller.h"

namespace vc::app {

void AppState::LoadSavedSession() {
  sweepUserFolders();
  auto path = settingsFilePath(paths_);
  if (!path) return;  // no configuration folder: nothing restored, nothing ever written
  SettingsLoad loaded = loadAppSettings(*path, secrets_);

  struct Restore {
    std::string wash;
    int brightness = 100, speed = 50;
    bool lasersOff = false;
    std::string activeFixtureID;
    std::vector<std::string> activeFixtureIDs;
    std::vector<vc::dmx::FixtureConfig> fixtures;
    std::optional<vc::dmx::UplightSettings> uplights;
    std::optional<vc::dmx::CustomModeSettings> custom;
    std::string dancePreset, romancePreset;
    bool autoLaunch = false;
    int crossfade = 0, reactivity = 0, tvBrightness = 0, introBoost = 0;
    double bass = 0, mid = 0, treble = 0;
    bool mono = false;
    std::string activeProject;
    std::vector<SFXSlotConfig> pads;
  } r;
  SettingsCopy rewrite;
  {
    std::lock_guard lk(mu_);
    data_.SettingsPath = *path;
    data_.Settings = std::move(loaded.settings);
    AppSettings& s = data_.Settings;
    if (s.CrossfadeSeconds <= 0) s.CrossfadeSeconds = kDefaultCrossfadeSeconds;
    s.CrossfadeSeconds = std::clamp(s.CrossfadeSeconds, 3, 12);
    if (s.MeterThreshold <= 0) s.MeterThreshold = kDefaultMeterThreshold;
    s.MeterThreshold = std::clamp(s.MeterThreshold, 0.1, 0.98);
    s.TVReactivity = static_cast<int>(vc::boothtv::ClampReactivity(s.TVReactivity));
    s.TVBrightness = static_cast<int>(vc::boothtv::ClampBrightness(s.TVBrightness));
    s.EQBassDB = vc::audio::ClampEQGainDB(s.EQBassDB);
    s.EQMidDB = vc::audio::ClampEQGainDB(s.EQMidDB);
    s.EQTrebleDB = vc::audio::ClampEQGainDB(s.EQTrebleDB);
    s.IntroBoostDB = std::clamp(s.IntroBoostDB, -6, 12);
    s.SFXSlots = sfxSlotsLocked();
    r.pads = s.SFXSlots;

    r.wash = vc::dmx::NormalizeHexColor(s.DMXWashColorHex);
    r.brightness = s.DMXBrightness.value_or(100);
    r.speed = s.DMXSpeed.value_or(50);
    r.lasersOff = s.DMXLasersOff;
    r.activeFixtureID = s.DMXActiveFixtureID;
    r.activeFixtureIDs = s.DMXActiveFixtureIDs;
    r.fixtures = s.DMXFixtures;
    r.uplights = s.DMXUplights;
    if (r.uplights && r.uplights->FadeSpeed <= 0 && s.UplightFadeSpeed) r.uplights->FadeSpeed = *s.UplightFadeSpeed;
    r.custom = s.DMXCustomMode;
    r.dancePreset = s.LastDancePreset;
    r.romancePreset = s.LastRomancePreset;
    r.autoLaunch = s.SpotifyAutoLaunch;
    r.crossfade = s.CrossfadeSeconds;
    r.reactivity = s.TVReactivity;
    r.tvBrightness = s.TVBrightness;
    r.introBoost = s.IntroBoostDB;
    r.bass = s.EQBassDB;
    r.mid = s.EQMidDB;
    r.treble = s.EQTrebleDB;
    r.mono = s.MonoOutput;
    r.activeProject = s.ActiveProjectFile;
    if (loaded.legacyKeyMigrated) rewrite = copySettingsLocked();
  }
  // The clear-text key now sits safely in the secret store: take it out of the file at once.
  if (loaded.legacyKeyMigrated) writeSettingsCopy(rewrite);
  preloadCustomSFXSlotsLater(std::move(r.pads));

  if (auto* c = lights_.controller()) {
    bool installed = false;
    if (!r.activeFixtureIDs.empty()) {
      // Re-packing alone would move every fixture back to its packed address; the saved
      // addresses are kept when the saved list holds the same profiles.
      installed = c->RestoreActiveFixtureProfiles(r.activeFixtureIDs, r.fixtures).has_value();
      if (!installed) c->SetFixtures(r.fixtures);
    } else if (!r.fixtures.empty()) {
      c->SetFixtures(r.fixtures);
      // Re-selecting the one profile packs it at d001; keep its saved address when it matches.
      if (!r.activeFixtureID.empty() && r.fixtures.size() == 1 &&
          !c->RestoreActiveFixtureProfiles({r.activeFixtureID}, r.fixtures)) {
        (void)c->SetActiveFixtureProfile(r.activeFixtureID);
      }
    } else if (!r.activeFixtureID.empty()) {
      (void)c->SetActiveFixtureProfile(r.activeFixtureID);
    }
    if (r.uplights) c->SetUplights(*r.uplights);
    if (r.custom) c->SetCustomMode(*r.custom);
    c->SetWashColor(r.wash);
    c->SetMasterBrightness(r.brightness);
    c->SetSpeed(r.speed);
    c->SetLasersOff(r.lasersOff);
  }
  if (boothTV_) {
    boothTV_->SetReactivity(r.reactivity);
    boothTV_->SetBrightness(r.tvBrightness);
    boothTV_->SetSavedPresets(r.dancePreset, r.romancePreset);
  }
  player_.SetCrossfadeSeconds(r.crossfade);
  (void)player_.SetEQ(r.bass, r.mid, r.treble);
  (void)player_.SetMonoOutput(r.mono);
  (void)player_.SetIntroBoostDB(r.introBoost);
  (void)player_.SetTalkOver(false);
  if (spotify_) spotify_->ApplyAutoLaunch(r.autoLaunch);

  std::error_code ec;
  if (!r.activeProject.empty() && std::filesystem::is_regular_file(r.activeProject, ec))
    (void)OpenWeddingProject(r.activeProject);

  bool keyLeftInFile = false;
  {
    std::lock_guard lk(mu_);
    keyLeftInFile = !data_.Settings.LegacyAPIKeyInFile.empty();
  }
  if (keyLeftInFile) setStatus(std::string(kKeyLeftInSettingsStatus));
  if (!loaded.readError.empty()) setStatus("Settings not loaded: " + loaded.readError);
}

void AppState::recordRecentAndSaveSettings(const std::string& name, const std::string& path) {
  (void)changeSettingsText([&] {  // a refusal is on the status line; the list stays as it was
    addRecentProject(data_.Settings, name, path, clock_.wallNow());
  });
}

void AppState::SetTextToSpeechKey(const std::string& key) {
  const std::string trimmed = trimSpace(key);
  if (trimmed.empty()) return;  // a blank key keeps the stored one
  const KeyStoreOutcome outcome = storeTextToSpeechKey(secrets_, trimmed);
  SettingsCopy copy;
  bool rewrite = false;
  {
    std::lock_guard lk(mu_);
    data_.Settings.ElevenLabsAPIKey = trimmed;
    if (outcome == KeyStoreOutcome::MemoryOnly) {
      data_.StatusMessage = std::string(kKeyMemoryOnlyStatus);
    } else if (!data_.Settings.LegacyAPIKeyInFile.empty()) {
      // The store works again: the clear-text copy of an older key leaves the file.
      data_.Settings.LegacyAPIKeyInFile.clear();
      copy = copySettingsLocked();
      rewrite = true;
    }
  }
  if (rewrite) writeSettingsCopy(copy);
}


int64_t AppState::SetIntroSpacebarCooldown(int64_t seconds) {
  const int64_t stored = ClampIntroSpacebarCooldown(seconds);
  if (refused()) return stored;
  changeSettings([&] {
    data_.Settings.IntroSpacebarCooldown = stored;
    data_.StatusMessage = IntroCooldownStatus(stored);
  });
  return stored;
}

int64_t AppState::SetIntroBoostDB(int64_t db) {
  if (refused()) return ClampIntroBoostDB(db);
  // The player applies the gain and answers the value it uses; it is called without the lock.
  const int applied = player_.SetIntroBoostDB(static_cast<int>(ClampIntroBoostDB(db)));
  changeSettings([&] {
    data_.Settings.IntroBoostDB = applied;
    data_.StatusMessage = IntroBoostStatus(applied);
  });
  return applied;
}

}  // namespace vc::app
