#pragma once
// The one application-state object. It owns the queues and bookkeeping (AppData, guarded by the
// one application lock) and commands the engines through the faces of engines.h.
//
// Rules every command follows:
// - Lock order: application -> lighting -> player. The only player call made with the application
//   lock held is CrossfadeSeconds; every other engine call follows the release of the lock.
// - Nothing blocking (files, folder scans, probing, pickers, launching) runs under the lock: copy
//   what the slow step needs, unlock, do it, lock again to record the outcome.
// - setStatus takes the lock itself and is never called with it held; code holding the lock
//   assigns StatusMessage directly.
// - Once shut-down has begun, commands are refused ("application is shutting down") and no engine
//   is reopened.
// - What the project file keeps is edited through editProject, the settings through
//   changeSettings: an edit whose file could not be read back is undone and refused, and a failed
//   write is named on the status line.
//
// Source files by concern: app_lifecycle.cpp (construction, status, shut-down), app_persistence.cpp
// (project and settings write-back, the size check of edits), app_queues.cpp (rescans, resets, folders, live mode),
// app_playback.cpp (transport commands, next-track provider, track events), app_meter.cpp (meter
// source, microphone values, lighting audio feed), app_queue_edit.cpp (adding, moving, removing,
// clearing), app_sections.cpp (section switching, transition modes, crossfade length).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/app_data.h"
#include "app/engines.h"
#include "app/folder_scan.h"
#include "app/picker_gate.h"
#include "app/section_source.h"
#include "app/tts_client.h"
#include "app/wedding_setup.h"
#include "boothtv/screen.h"
#include "dmx/live_preview.h"
#include "common/clock.h"
#include "common/dialogs.h"
#include "common/embedded.h"
#include "common/error.h"
#include "common/file_reader.h"
#include "common/launcher.h"
#include "common/paths.h"
#include "common/secret_store.h"
#include "common/ranked_mutex.h"
#include "common/task_group.h"
#include "common/window_host.h"

namespace vc::app {

inline constexpr const char* kErrShuttingDown = "application is shutting down";
inline constexpr const char* kWindowTitle = "Vowcaster";

// What adding tracks gives: how many were added, and the first probe error (which can accompany
// added tracks).
struct LoadTracksResult {
  int added = 0;
  std::optional<Error> error;
};

// The meter values the state snapshots report.
struct MeterTelemetry {
  std::string source;  // "app" or "mic"
  bool active = false;
  double threshold = 0;
  double level = 0, peak = 0, bass = 0;
};

// Writes a project record (the project file's writer). The sequence is taken where the copy was
// made, under the lock, so a write of an older copy that lands late is dropped by the file writer.
using ProjectWriter = std::function<VoidResult(const WeddingProject&, uint64_t sequence)>;
// Writes the settings record to its path, with the sequence of its copy as above.
using SettingsWriter = std::function<VoidResult(const std::string& path, const AppSettings&, uint64_t sequence)>;

struct SnapshotCopy;  // app_snapshot.h

struct AppDeps {
  PlaybackEngine& player;
  LightingEngine& lights;
  SpotifyEngine* spotify = nullptr;  // none: Spotify commands act as with the application idle
  Clock& clock;
  Launcher& launcher;   // opens folders in the file browser
  Dialogs* dialogs = nullptr;  // native pickers, one open at a time; none: pickers fail
  TaskGroup& tasks;     // background work (playlist opening)
  Paths paths;
  TrackProber probe;    // empty: the audio engine's ProbeAudio, which scans run on several threads at once
  ProjectWriter writeProject;    // empty: projects are not written
  SettingsWriter writeSettings;  // empty: settings are not written
  SecretStore* secrets = nullptr;  // the text-to-speech key's home; none: kept in memory only
  vc::boothtv::Screen* boothTV = nullptr;  // none: Booth TV steps are skipped
  ElevenLabsClient* tts = nullptr;  // the text-to-speech service; none: voice requests fail
  const EmbeddedFiles* assets = nullptr;  // compiled-in files ("assets/sfx"); none: no built-in effects
  WindowHost* consoleWindow = nullptr;  // the console's native window; none: docking trusts the page's rectangle
  // The largest project or settings file the program reads back: an edit whose automatic save
  // would write more is refused.
  uint64_t fileLimit = kKeptFileLimit;
};

class AppState {
 public:
  // Start-up thread. Builds the record with every default and installs the next-track provider,
  // the track-event handler and the lighting audio feed in the engines.
  explicit AppState(AppDeps deps);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // ---- lifecycle (app_lifecycle.cpp) ----
  // Any thread.
  static std::string WindowTitle() { return kWindowTitle; }
  // Any thread, application lock NOT held.
  void setStatus(std::string text);
  // Any thread. Runs the shut-down once; a concurrent second caller waits for the first.
  void Shutdown();

  // ---- sections, queues and rescans (app_queues.cpp) ----
  // Any thread, no lock held.
  void RescanSectionFolder(const std::string& section);
  VoidResult ResetSectionTracks(const std::string& section);
  VoidResult ResetCurrentQueue();
  VoidResult ResetAllQueues();
  VoidResult OpenSectionFolder(const std::string& section);
  VoidResult LinkSectionFolder(const std::string& section, const std::string& folder);
  VoidResult BrowseLinkSectionFolder(const std::string& section);
  bool SetAutoRemovePlayed(bool on);
  bool SetLiveMode(bool on) { return SetAutoRemovePlayed(on); }

  // ---- playback (app_playback.cpp) ----
  // Any thread, no lock held.
  VoidResult PlayTrack(int64_t index);
  VoidResult StartQueue();
  VoidResult SkipNextTrack();
  VoidResult TogglePlayPause();
  void PauseTrack();
  void StopTrack();
  void FadeOutAndStop(double seconds);
  void FadeAndHold(double seconds);
  VoidResult SeekTrack(double seconds);
  void SetMasterEQ(double bassDB, double midDB, double trebleDB);
  bool SetTalkOver(bool on);
  bool SetMonoOutput(bool on);
  void SetMasterVolume(int volume);
  VoidResult SpotifyNext();
  // Player's threads (output, standby loader), player lock released.
  vc::audio::NextTrack ProvideNextTrack();
  // The player's event worker.
  void HandleTrackEvent(const vc::audio::TrackEvent& ev);

  // ---- meter (app_meter.cpp) ----
  // Any thread, no lock held.
  double SetMeterThreshold(double limit);
  std::string SetMeterSource(const std::string& source);
  // Any thread; takes no lock.
  void UpdateMicTelemetry(double level, double peak, double bass);
  // Any thread, no lock held; status is the player's, read by the caller first.
  MeterTelemetry currentMeterTelemetry(const vc::audio::Status& status);
  // Any thread, also with the lighting lock held; never takes the application lock.
  vc::dmx::AudioSample CurrentDMXAudioSample();

  // ---- queue editing (app_queue_edit.cpp) ----
  // Any thread, no lock held.
  LoadTracksResult LoadTracks(const std::vector<std::string>& paths);
  LoadTracksResult BrowseAndLoadTracks();
  bool ReorderTrack(int64_t from, int64_t to);
  bool MoveTrack(int64_t index, int64_t offset) { return ReorderTrack(index, index + offset); }
  bool RemoveTrack(int64_t index);
  void ClearQueue();
  // Any thread, no lock held. Where a dropped audio file is kept: the active section's folder
  // while a project is open (so its saved queue finds the file after a restart), else "".
  std::string DropTargetFolder();

  // ---- sections and transition modes (app_sections.cpp) ----
  // Any thread, no lock held.
  // A section name that is none of the nine is refused ("unknown wedding section %q") and changes
  // nothing; for cycling and setting an empty name means the active section.
  VoidResult SwitchSection(const std::string& name);
  Result<std::string> CycleTransitionMode(const std::string& section);
  VoidResult SetTransitionMode(const std::string& section, const std::string& mode);
  void SetAutoPause(bool on);
  void SetCrossfadeSeconds(int seconds);
  // Any thread; takes the lock.
  bool isActiveSectionSpotify();

  // ---- Spotify commands and section sources (app_spotify.cpp) ----
  // Any thread, no lock held.
  VoidResult SetSectionSource(const SectionSourceUpdate& update);
  VoidResult OpenSpotifyPlaylist(const std::string& uri, const std::string& label, bool play);
  // pageRect is the page's own estimate of the slot on the screen; slot, when sent, is the slot's
  // area in the page, placed by the console's native window where it knows its place.
  VoidResult DockSpotifyWindow(const vc::spotify::DockRect& pageRect, const std::optional<PageArea>& slot = {});
  VoidResult UndockSpotifyWindow();
  void ParkSpotifyWindow();
  VoidResult FloatSpotifyWindow(bool on);
  VoidResult SpotifyPrevious();
  bool SpotifyToggleDuck();
  VoidResult LaunchSpotifyCompact();
  void RefreshSpotifyStatus();
  void SetSpotifyAutoLaunch(bool on);
  Result<vc::spotify::VaultCredentials> LoadSpotifyVault();
  VoidResult SaveSpotifyVault(const vc::spotify::VaultCredentials& credentials);
  // Any thread, no lock held. Spotify can take over a section: a controller exists and finds the
  // application installed or running.
  bool spotifyPresent();

  // ---- persistence (app_persistence.cpp) ----
  // Any thread, no lock held. Refreshes the open project from the live state and writes it, with no
  // status text of its own unless it fails: a failed write is named on the status line (and stays
  // named there until a save succeeds) and returned. Nothing happens without a project.
  VoidResult autoSaveProjectQuiet();
  // Lock held. The open project refreshed from the live state, as a private copy; none without a
  // project.
  std::shared_ptr<WeddingProject> buildProjectForSaveLocked();
  // Lock held. Refreshes a project record from the live state: the open project itself
  // (remember: its order entries are then current) or a copy of it.
  void refreshProjectRecordLocked(WeddingProject& project, bool remember);
  // Lock held. The size of the project file the current state would save (0 without a project).
  uint64_t measureProjectLocked();
  // Lock held. The project the current state gives fits the file limit less room for the values
  // that reach the file from the engines (Booth TV, lighting) after their edit, or is no larger
  // than the one the state `before` the edit gave. The refusal is the project writer's ("write
  // PATH: file too large (over N MiB)").
  VoidResult projectFitsLocked(AppData& before);
  // Lock held. The settings as they stand fit the file limit less `room`, or are no larger than
  // `before`.
  VoidResult settingsFitLocked(uint64_t room, const AppSettings& before);
  // Lock held. A copy of the settings and their path, with a write sequence, for writeSettingsCopy.
  struct SettingsCopy {
    std::string path;
    AppSettings settings;
    uint64_t sequence = 0;
  };
  SettingsCopy copySettingsLocked() const;
  // Lock held. A private copy of the open project for a writer.
  std::shared_ptr<WeddingProject> copyProjectLocked();

  // ---- wedding projects (app_project.cpp) ----
  // Any thread, no lock held.
  Result<std::shared_ptr<WeddingProject>> CreateWeddingProject(const std::string& name);
  Result<std::shared_ptr<WeddingProject>> CreateWeddingProjectInDir(const std::string& name, const std::string& baseDir);
  VoidResult OpenWeddingProject(const std::string& path);
  VoidResult BrowseOpenWeddingProject();
  VoidResult SaveProject();
  void RescanWeddingFolders();
  void RescanBoothTVFolders();
  VoidResult UpdateWeddingSetup(const WeddingSetupUpdate& update);
  // Any thread, no lock held. Installs a record into the live state and the engines.
  void applyLoadedProject(WeddingProject project);

  // ---- settings (app_settings.cpp) ----
  // Start-up thread, before the control server starts. Restores the settings into the record and
  // the engines and reopens the last project.
  void LoadSavedSession();
  // Any thread, no lock held. Puts a project first in the recent list and writes the settings.
  void recordRecentAndSaveSettings(const std::string& name, const std::string& path);
  // Any thread, no lock held. A new text-to-speech key: into the secret store, and into memory;
  // when the store cannot take it, memory only for this run, and the status line says so.
  void SetTextToSpeechKey(const std::string& key);

  // ---- introductions (app_project.cpp, app_settings.cpp) ----
  // Any thread, no lock held. Replaces the introduction list (rows normalised, clips kept by row
  // id) and saves the project quietly. A list too long for the project file is refused and the
  // live list stays.
  VoidResult UpdateIntros(const std::vector<IntroItem>& rows);
  // Any thread, no lock held. Store, say and write the value; return the stored value.
  int64_t SetIntroSpacebarCooldown(int64_t seconds);
  int64_t SetIntroBoostDB(int64_t db);
  // Any thread, no lock held. The clip folder, created on every call.
  Result<std::filesystem::path> introductionsDir();

  // ---- Booth TV (app_boothtv.cpp) ----
  // Any thread, no lock held. Every screen call follows the release of the application lock.
  VoidResult SetBoothTVMode(const std::string& mode);
  VoidResult ActivateBoothGraphic();
  VoidResult ActivateBoothSlideshow();
  VoidResult ChangeBoothGraphic();
  VoidResult ChangeBoothSlideshow();
  VoidResult SetBoothTVGraphicStyle(const std::string& style);
  void UsePetalgraceGraphic();
  // The console's rendered wedding graphic: into the project's Graphic folder, or without a project
  // into this user's private folder; the screen then shows it.
  VoidResult SaveGeneratedFloralPNG(const std::string& png);
  VoidResult SetBoothTVVisual(const std::string& mode, const std::string& preset, std::optional<bool> autoCycle,
                              std::optional<bool> showNames);
  double SetBoothTVSpeed(double speed);
  int64_t SetBoothTVReactivity(int64_t percent);
  int64_t SetBoothTVBrightness(int64_t percent);
  VoidResult SetBoothTVOverride(const std::string& value);
  void SetBoothTVFitMode(const std::string& fit);
  // Opens the full-screen window on the second monitor, or closes it when it is open.
  VoidResult ToggleBoothTVHDMI();
  VoidResult OpenBoothTVFolder(const std::string& kind);
  VoidResult OpenColorChartInBrowser();

  // ---- voices for the introductions (app_intro_voice.cpp) ----
  // Request threads, no lock held. The service calls block (up to 35 s each) with the lock
  // released; a batch holds its request for its whole length.
  VoidResult UpdateIntroVoiceConfig(const std::string& key, const std::string& voiceId, const std::string& voiceName);
  Result<std::vector<ElevenLabsVoice>> FetchElevenLabsVoices(const std::string& key);
  VoidResult TestElevenLabsVoice(const std::string& key, const std::string& voiceId);
  VoidResult GenerateIntroVoice(const std::string& id, const std::string& script);
  VoidResult GenerateAllIntroVoices();
  VoidResult AttachIntroAudio(const std::string& id);
  VoidResult ClearIntroAudio(const std::string& id);
  VoidResult TestPlayIntro(const std::string& id);
  // Any thread. The row's clip path; empty when no row has that id.
  std::string IntroAudioFilePath(const std::string& id);

  // ---- the MC introduction run (app_mc_run.cpp) ----
  // Request threads, no lock held.
  VoidResult MCIntroPlay();
  // final: the triggered row was the last included one.
  Result<bool> MCIntroTriggerNext();
  void MCIntroStop();
  void MCIntroPrev();
  void MCIntroNext();
  void MCIntroReset();

  // ---- sound-effect pads (app_sfx.cpp) ----
  // Start-up thread (the constructor). Registers the built-in effects with the player, fills
  // HouseSFX and normalises the stored pads.
  void initHouseSFX();
  // Any thread, no lock held. Decodes every custom pad's file into the player's cache; errors
  // are ignored.
  void preloadCustomSFXSlots(const std::vector<SFXSlotConfig>& pads);
  // Any thread, no lock held. Pads are numbered 1..6. TriggerSFX returns the clip length in ms.
  Result<int64_t> TriggerSFX(int64_t pad);
  void StopSFX(int64_t pad);
  VoidResult UpdateSFXSlots(const std::vector<SFXSlotConfig>& pads);
  Result<SFXSlotConfig> BrowseSFXFile(int64_t pad);
  VoidResult ResetSFXDefaults();

  // ---- lighting (app_lighting.cpp) ----
  // Any thread, no lock held.
  void SetLightingScene(const std::string& name);
  bool ToggleLightingWhiteout();
  bool ToggleLightingBlackout();
  bool ToggleLightingFreeze();
  void SetLightingBrightness(int64_t value);
  void SetLightingSpeed(int64_t value);
  void SetLightingWashColor(const std::string& hex);
  void ResetLightingWashColor();
  void SetLightingLasersOff(bool off);
  VoidResult SetLightingFixtureProfiles(const std::vector<std::string>& ids);
  VoidResult SetLightingFixtureProfile(const std::string& id);
  VoidResult SetLightingFixtureAddress(const std::string& fixtureID, int64_t address);
  void SetLightingUplights(const vc::dmx::UplightSettings& settings);
  void SetLightingCustomMode(const vc::dmx::CustomModeSettings& settings);
  void ResetLightingCustomMode();
  void SetUplightColor(const std::string& name);
  void SetUplightColorLock(bool locked);
  vc::dmx::LivePreview LightingLivePreview();

  // ---- console state snapshot (app_snapshot.cpp) ----
  // Any thread, no lock held. Copies everything the snapshot takes from the application state in
  // one locked region (lighting and the player's boost read under it, in lock order); status is
  // the player's, read by the caller first. No file or network work.
  SnapshotCopy CopyForSnapshot(const vc::audio::Status& status);
  // Lock held. The locked region of CopyForSnapshot: plain copies of the record into c, which
  // finishSnapshotCopy completes once the lock is released (the engines are read before it).
  void copyForSnapshotLocked(const vc::audio::Status& status, SnapshotCopy& c);
  // Any thread, no lock held. The console's view of the stored values copied under the lock:
  // transition labels (with the player's crossfade seconds), source modes, the pads normalised
  // against the built-in effects, the sync flag without a project.
  static void finishSnapshotCopy(SnapshotCopy& c, int crossfade);
  // Any thread. The engines a snapshot reads after the lock (none: absent).
  vc::boothtv::Screen* boothTV() const { return boothTV_; }
  SpotifyEngine* spotify() const { return spotify_; }

  // ---- for start-up and tests ----
  // Runs fn with the application lock held (the server address at start-up, tests).
  template <class Fn>
  auto withLock(Fn&& fn) {
    std::lock_guard lk(mu_);
    return fn(data_);
  }
  // Any thread. The player face (snapshot building reads its status).
  PlaybackEngine& player() { return player_; }

 private:
  using Lock = std::unique_lock<RankedMutex>;

  // app_lifecycle.cpp
  bool refused() const { return shuttingDown_.load(); }
  // app_persistence.cpp
  // Writes the copy when it has a path; a failure is named on the status line and returned.
  VoidResult writeSettingsCopy(const SettingsCopy& copy);
  enum class SavedFile { Project, Settings };
  // Records the outcome of an automatic save on the status line: a failure is named after the
  // current text and after every status set until that file is written again.
  void noteSaveOutcome(SavedFile file, const VoidResult& outcome);
  // Lock held. The status line after a refused edit.
  void refuseEditLocked(const Error& refusal);
  // Lock held. The state as it is, for undoEditLocked.
  AppData undoCopyLocked();
  // Lock held. Puts the state back as undoCopyLocked took it and says why on the status line.
  void undoEditLocked(AppData before, const Error& refusal);
  // Runs edit under the lock as an edit of what the project file keeps, then measures the project
  // the state now gives: an edit that would make the file too large to read back is undone before
  // the lock is released and refused (the state, the status line included, is as before). Returns
  // edit's result. The caller saves the project (autoSaveProjectQuiet) once the lock is released,
  // after its engine calls, as after any project change.
  template <class Edit>
  auto editProject(Edit&& edit) -> Result<std::invoke_result_t<Edit&>> {
    using R = std::invoke_result_t<Edit&>;
    std::lock_guard lk(mu_);
    std::optional<AppData> before;
    if (data_.Project) before.emplace(undoCopyLocked());
    auto undoIfTooLarge = [&]() -> VoidResult {
      if (!before) return {};
      auto fits = projectFitsLocked(*before);
      if (!fits) undoEditLocked(std::move(*before), fits.error());
      return fits;
    };
    if constexpr (std::is_void_v<R>) {
      edit();
      return undoIfTooLarge();
    } else {
      R out = edit();
      if (auto fits = undoIfTooLarge(); !fits) return std::unexpected(fits.error());
      return out;
    }
  }
  // Room kept in the settings file by edits that store text from the console (pad labels, recent
  // project names, voice names), so that the short values set by the other commands, which are
  // not refused, always fit.
  static constexpr uint64_t kSettingsShortValuesRoom = 64 << 10;
  // Blocking, no lock held. Removes the temporary files a killed run left mid-save in every folder
  // the program writes into: the per-user ones (settings, vault, clips and graphics without a
  // project, the private folder), and an opened project's own (its file, graphic and clips).
  void sweepUserFolders();
  void sweepProjectFolders(const WeddingProject& p);
  // Runs edit under the lock, then writes the settings it left once the lock is released. An edit
  // that returns false changed nothing: nothing is written and false is returned. Settings that
  // would be too large to read back (with `room` to spare) are undone before the lock is released
  // and the edit refused; a failed write is named on the status line (the edit stands).
  template <class Edit>
  Result<bool> changeSettings(Edit&& edit, uint64_t room = 0) {
    SettingsCopy copy;
    {
      std::lock_guard lk(mu_);
      AppSettings before = data_.Settings;
      std::string statusBefore = data_.StatusMessage;
      if constexpr (std::is_same_v<std::invoke_result_t<Edit&>, bool>) {
        if (!edit()) return false;
      } else {
        edit();
      }
      if (auto fits = settingsFitLocked(room, before); !fits) {
        data_.Settings = std::move(before);
        data_.StatusMessage = std::move(statusBefore);
        refuseEditLocked(fits.error());
        return std::unexpected(fits.error());
      }
      copy = copySettingsLocked();
    }
    (void)writeSettingsCopy(copy);  // named on the status line; the edit stands in memory
    return true;
  }
  // changeSettings for an edit that stores text from the console.
  template <class Edit>
  Result<bool> changeSettingsText(Edit&& edit) {
    return changeSettings(std::forward<Edit>(edit), kSettingsShortValuesRoom);
  }
  // The open project's order and removed entries of a section were just written from its state:
  // the next quiet save shares them instead of rebuilding them.
  void orderEntriesCurrentLocked(const std::string& section);
  // app_queue_edit.cpp: queue index of the track the player has coming in (deck B), or -1.
  int64_t incomingIndexLocked(const vc::audio::Status& st) const;
  // app_queues.cpp
  void repositionAfterResetLocked(const std::string& section);
  void installResetListLocked(const std::string& section, std::vector<Track> list);
  // app_sections.cpp: the player is playing or paused (its track's own section keeps its mode).
  bool playerHoldsTrack();
  // app_playback.cpp
  void stopTrackNow();
  // Raises the floor under which track events are stale; returns the previous floor.
  uint64_t raiseEventFloorLocked(uint64_t floor);
  void pauseSpotifyIfPlaying();
  VoidResult playTrackNow(int64_t index);
  // After a deck A load: the load is no longer under way; a loaded track's generation is the floor.
  void finishLoad(bool loaded);
  // app_project.cpp: the lighting, Booth TV and introductions parts of a project save.
  void refreshProjectExtrasLocked(WeddingProject& p);
  // app_lighting.cpp: the active scene as the controller reports it.
  std::string activeSceneLocked();
  // app_intro_voice.cpp: speaks one row and records its clip (the order number names the file).
  VoidResult generateAndSaveSingleIntro(const std::string& id, int64_t order, const std::string& key,
                                        const std::string& voiceId, const IntroItem& row);
  // Plays a clip that is not the run's (a test): the run gives up its clip and its talk-over first.
  Result<int> playClipOutsideRun(const std::string& path);
  // app_mc_run.cpp
  void onIntroClipEnded(uint64_t seq, bool advance);
  // Ducks (when the play asks) and plays the run's clip; a failure ends the play and says so.
  VoidResult playRunClip(const std::string& path, McRun::Play play, bool advanceAtEnd);
  // Stops the clip and ends the run's play (stop, previous, next, reset).
  void stopIntroRun();
  // app_sfx.cpp: the stored pads normalised against the built-in effects (lock held).
  std::vector<SFXSlotConfig> sfxSlotsLocked() const;
  void preloadCustomSFXSlotsLater(std::vector<SFXSlotConfig> pads);
  // app_snapshot.cpp: PlayingPath's index in a queue, found again only when either changed.
  int64_t playingIndexLocked(const TrackList& queue);
  // app_meter.cpp
  bool micFresh() const;
  void zeroMicValues();

  mutable RankedMutex mu_{LockRank::Application, "application"};
  AppData data_;  // guarded by mu_

  class TrackEventHandler;  // app_playback.cpp: one function per event kind, under mu_

  // Events of a player generation below this belong to a track the core has since replaced or
  // stopped; guarded by mu_.
  uint64_t eventFloor_ = 0;
  // Deck A loads under way (guarded by mu_): events meanwhile speak of the track being replaced,
  // whatever generation the player stamped on them.
  int loadsInFlight_ = 0;
  // The provider's last answer until an "advanced" event confirms it (guarded by mu_). A track
  // shorter than the crossfade asks for its successor as soon as it takes over, possibly before
  // its "advanced" event is handled; the answer then follows this track, not the stale playing
  // path, so the same track is not handed out twice.
  std::string providedPath_;
  // Which project the per-section order entries were last refreshed for, and at which section
  // edit counts; a quiet save recomputes only the sections edited since (guarded by mu_).
  std::weak_ptr<WeddingProject> orderEntriesProject_;
  std::map<std::string, uint64_t> orderEntriesEdits_;
  // The playing path's index in the playing queue as the last snapshot found it, by the queue's
  // version (guarded by mu_): a poll with nothing changed does not search the queue again.
  struct PlayingIndexMemo {
    uint64_t queueVersion = 0;
    std::string path;
    int64_t index = -1;
  } playingIndexMemo_;

  // Lock-free microphone values (bit patterns of doubles) and the meter source flag.
  std::atomic<uint64_t> micLevelBits_{0}, micPeakBits_{0}, micBassBits_{0};
  std::atomic<int64_t> micUpdatedNano_{0};  // Unix-epoch nanoseconds; 0 means never
  std::atomic<bool> meterSourceMic_{false};

  std::atomic<bool> shuttingDown_{false};
  std::once_flag shutdownOnce_;

  // Engines and seams: set once at construction, read without the lock.
  PlaybackEngine& player_;
  LightingEngine& lights_;
  SpotifyEngine* spotify_;
  WindowHost* consoleWindow_;
  Clock& clock_;
  Launcher& launcher_;
  std::optional<OnePickerAtATime> pickerGate_;  // over the dialogs handed in
  Dialogs* dialogs_;                            // the gate, or none
  TaskGroup& tasks_;
  Paths paths_;
  TrackProber probe_;
  unsigned probeThreads_ = 1;  // a given prober is called from one thread at a time
  ProjectWriter writeProject_;
  SettingsWriter writeSettings_;
  const uint64_t fileLimit_;
  // Sizes of the project record last measured (guarded by mu_): an edit re-encodes only the parts
  // it changed to learn the file's size.
  ProjectFileSizer projectSizer_;
  SecretStore* secrets_;
  vc::boothtv::Screen* boothTV_;
  ElevenLabsClient* tts_;
  const EmbeddedFiles* assets_;
};

}  // namespace vc::app
