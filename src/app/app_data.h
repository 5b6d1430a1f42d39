#pragma once
// The application's data: everything the one application lock guards, and the bookkeeping on it
// that every command shares. Nothing here locks, blocks or calls an engine; every member function
// expects the application lock held (hence the `Locked` names). The commands live in AppState.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/app_settings.h"
#include "app/intro_voice_job.h"
#include "app/mc_run.h"
#include "app/section_source.h"
#include "common/error.h"
#include "app/track_list.h"
#include "app/track_paths.h"
#include "app/wedding_project.h"

namespace vc::app {

inline constexpr std::string_view kReadyStatus =
    "Ready — File → Create Wedding Project or drop MP3/WAV files into the queue";

// Any thread. The refusal of a name that is none of the nine sections.
std::unexpected<Error> unknownSectionError(const std::string& name);

// Any thread. A section's effective transition mode: "Intro Loop" for "Introductions"; else the
// stored mode when it is a mode; else the section's default.
std::string effectiveSectionMode(const std::string& section, const std::string& stored);

struct AppData {
  // Active view: the section shown in the console and its working queue. Queue is always the same
  // list as SectionQueues[ActiveSection]; both are written together (sharing one list).
  std::string ActiveSection;
  TrackList Queue;
  int64_t CurrentIndex = -1;

  // Playing position. PlayingPath (cleaned), when not empty, is the authority: queues change under
  // a playing track, so indexes are looked up again from it.
  std::string PlayingSection;  // empty: the active section stands in
  int64_t PlayingIndex = -1;
  std::string PlayingPath;

  bool IsLiveMode = true;        // always equal to AutoRemovePlayed
  bool AutoRemovePlayed = true;

  std::map<std::string, TrackList> SectionQueues;
  std::map<std::string, std::vector<Track>> SectionOriginals;  // full lists, for resets
  std::map<std::string, std::vector<std::string>> SectionRemoved;  // as project order entries
  std::map<std::string, std::string> SectionFolders;
  std::map<std::string, std::string> SectionModes;
  std::map<std::string, SectionConfig> SectionSpotify;
  // Raised whenever a section's queue, full list or removed entries change, so a rescan that read
  // the section before an edit knows to scan again instead of overwriting the edit.
  std::map<std::string, uint64_t> SectionEdits;

  std::unordered_set<std::string> PlayedTracks;  // keys of tracks played in live mode; not saved

  std::string QueueNotice;
  uint64_t QueueNoticeSeq = 0;

  std::vector<IntroItem> Intros;  // the introduction rows
  std::vector<HouseSFXItem> HouseSFX;  // the built-in sound effects, by display name

  McRun IntroRun;             // the MC introduction run
  IntroVoiceJob IntroVoice;  // voice generation, as the console shows it

  std::shared_ptr<WeddingProject> Project;  // none while no project is open
  AppSettings Settings;
  std::string SettingsPath;  // empty: settings are never written

  std::string ServerURL;
  std::string StatusMessage{kReadyStatus};
  // The failure of the last automatic write of each file, empty once a write succeeds; the status
  // line names it after every text it shows meanwhile.
  std::string ProjectSaveFailure, SettingsSaveFailure;
  std::string MeterSource = "app";

  // --- bookkeeping (application lock held) ---

  // A status text with the failing automatic saves named after it.
  std::string statusWithSaveFailuresLocked(std::string text) const;

  // The section in play: PlayingSection, or the active section when that is empty.
  const std::string& playingSectionLocked() const;
  // The section a command names: the active section for an empty name, else the name when it is
  // one of the nine exactly. Any other name is refused, so no command stores it.
  Result<std::string> commandSectionLocked(const std::string& name) const;
  // The section whose transition mode the player keeps: the section in play while the player
  // holds a track (playing or paused), else the active section.
  const std::string& playerModeSectionLocked(bool playerHoldsTrack) const;
  // The working queue's row that Play starts from an idle player: the cursor, or the first row
  // when the cursor lies outside the queue; -1 for an empty queue.
  int64_t playCueLocked() const;
  // A section's queue (the working queue for the active section).
  const TrackList& sectionQueueLocked(const std::string& section) const;
  // Replaces a section's queue (and the working queue when it is the active section).
  void setSectionQueueLocked(const std::string& section, std::vector<Track> tracks);
  // After changing Queue in place: writes it through to the active section's queue.
  void activeQueueChangedLocked();
  // In-place edits of a section's queue (and of the working queue for the active section).
  template <class Edit>
  void editSectionQueueLocked(const std::string& section, Edit&& edit) {
    if (section == ActiveSection) {
      SectionQueues[section].clear();  // let go of the shared copy so the edit can stay in place
      edit(Queue.edit());
      SectionQueues[section] = Queue;
    } else {
      edit(SectionQueues[section].edit());
    }
    noteSectionEditedLocked(section);
  }
  void appendToSectionQueueLocked(const std::string& section, const Track& track);
  void eraseFromSectionQueueLocked(const std::string& section, int64_t index);
  // The playing index in a section's queue: PlayingPath's index when found, else PlayingIndex.
  int64_t playingIndexInLocked(const std::vector<Track>& queue) const;
  void clearPlayingPositionLocked();
  void noteSectionEditedLocked(const std::string& section);
  uint64_t sectionEditsLocked(const std::string& section) const;
  void setQueueNoticeLocked(std::string notice);

  bool isTrackPlayedLocked(std::string_view path) const;
  void markTrackPlayedLocked(std::string_view path);
  void unmarkTrackPlayedLocked(std::string_view path);

  void addRemovedTrackLocked(const std::string& section, std::string_view path);
  void unmarkRemovedTrackLocked(const std::string& section, std::string_view path);
  // Takes the cleaned path out of the section's queue; records it as removed when asked; fixes the
  // active cursor. False when the section or path is empty or the path is not queued.
  bool removeTrackByPathLocked(const std::string& section, std::string_view path, bool record);
  void appendOriginalTrackLocked(const std::string& section, const Track& track);
  void syncOriginalOrderLocked(const std::string& section);

  // "Intro Loop" for "Introductions"; else the stored mode when it is a mode; else the default.
  std::string sectionModeLocked(const std::string& section) const;
  // The stored source with its mode normalised; "local" and nothing else when there is none.
  SectionConfig sectionSpotifyLocked(const std::string& section) const;
  bool isSpotifySectionLocked(const std::string& section) const;

  // The included introduction rows, in list order (the MC run's slides).
  std::vector<const IntroItem*> includedIntrosLocked() const;
  // Keeps the slide index within the included rows (0 when none); returns it.
  int64_t clampIntroSlideLocked();
  // The row with that id, or nullptr.
  IntroItem* introByIdLocked(std::string_view id);

  // The open project's record for a section (created when absent); nullptr without a project.
  SectionProjectData* projectSectionLocked(const std::string& section);
};

}  // namespace vc::app
