/*
 * Keeps the section queues, playing position, played and removed tracks and introduction rows
 * consistent with each other while the caller holds the application lock. The active section's
 * queue lives both in Queue and in SectionQueues, so queue edits go through helpers that write
 * both. Those helpers also raise the section's edit counter, which a rescan compares to notice a
 * change made meanwhile. Lookups treat a missing map entry as a default. References and pointers
 * returned here lead into the guarded data, so they must not be used after the lock is released.
 */
#include "app/app_data.h"

#include <algorithm>

#include "app/queue_rules.h"
#include "app/section_table.h"
#include "audio/transitions.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {

// Adds the project failure first, then the settings one: "Saved" with the failure "disk full"
// becomes "Saved — disk full". A failure already named in the text is not added again, so passing
// a finished status back through does not make it grow.
std::string AppData::statusWithSaveFailuresLocked(std::string text) const {
  for (const std::string* failure : {&ProjectSaveFailure, &SettingsSaveFailure}) {
    const std::string named = " — " + *failure;
    if (!failure->empty() && text.find(named) == std::string::npos) text += named;
  }
  return text;
}

const std::string& AppData::playingSectionLocked() const {
  return PlayingSection.empty() ? ActiveSection : PlayingSection;
}

std::unexpected<Error> unknownSectionError(const std::string& name) {
  return fail("unknown wedding section " + doubleQuoted(name));
}

Result<std::string> AppData::commandSectionLocked(const std::string& name) const {
  if (name.empty()) return ActiveSection;
  if (!isSectionName(name)) return unknownSectionError(name);
  return name;
}

const std::string& AppData::playerModeSectionLocked(bool playerHoldsTrack) const {
  return playerHoldsTrack ? playingSectionLocked() : ActiveSection;
}

int64_t AppData::playCueLocked() const {
  const auto n = static_cast<int64_t>(Queue.size());
  if (n == 0) return -1;
  // With three tracks, a cursor of 2 stays 2, while -1 or 3 gives 0.
  return CurrentIndex >= 0 && CurrentIndex < n ? CurrentIndex : 0;
}

const TrackList& AppData::sectionQueueLocked(const std::string& section) const {
  // One shared empty list stands in for an unknown section, so a lookup can return a reference
  // without adding a map entry.
  static const TrackList kEmpty;
  if (section == ActiveSection) return Queue;
  auto it = SectionQueues.find(section);
  return it == SectionQueues.end() ? kEmpty : it->second;
}

void AppData::setSectionQueueLocked(const std::string& section, std::vector<Track> tracks) {
  if (section == ActiveSection) {
    Queue = TrackList(std::move(tracks));
    SectionQueues[section] = Queue;
  } else {
    SectionQueues[section] = TrackList(std::move(tracks));
  }
  noteSectionEditedLocked(section);
}

void AppData::appendToSectionQueueLocked(const std::string& section, const Track& track) {
  editSectionQueueLocked(section, [&](std::vector<Track>& q) { q.push_back(track); });
}

// An index outside the queue removes nothing, though the section still counts as edited.
void AppData::eraseFromSectionQueueLocked(const std::string& section, int64_t index) {
  editSectionQueueLocked(section, [&](std::vector<Track>& q) {
    if (index >= 0 && index < static_cast<int64_t>(q.size())) q.erase(q.begin() + index);
  });
}

// Code that changes Queue directly must call this afterwards, or the section map keeps the old
// list and a rescan does not notice the edit.
void AppData::activeQueueChangedLocked() {
  SectionQueues[ActiveSection] = Queue;
  noteSectionEditedLocked(ActiveSection);
}

// The path is tried first because an index goes stale when rows move: if row 0 is removed, a track
// playing at 4 is found at 3. The fallback index is not checked against the queue's size, so
// callers must do that.
int64_t AppData::playingIndexInLocked(const std::vector<Track>& queue) const {
  if (!PlayingPath.empty()) {
    int64_t i = findTrackIndexByPath(queue, PlayingPath);
    if (i >= 0) return i;
  }
  return PlayingIndex;
}

// PlayingSection is left as it is.
void AppData::clearPlayingPositionLocked() {
  PlayingPath.clear();
  PlayingIndex = -1;
}

void AppData::noteSectionEditedLocked(const std::string& section) { ++SectionEdits[section]; }

// A section never edited reads as 0 without gaining an entry; its first edit makes the counter 1.
uint64_t AppData::sectionEditsLocked(const std::string& section) const {
  auto it = SectionEdits.find(section);
  return it == SectionEdits.end() ? 0 : it->second;
}

void AppData::setQueueNoticeLocked(std::string notice) {
  QueueNotice = std::move(notice);
  // Raised even when the text is the same, so a repeated notice can be told from the earlier one.
  ++QueueNoticeSeq;
}

// A track counts as played when either its key or its alias key is in the set. An empty alias
// means there is no second form to try.
bool AppData::isTrackPlayedLocked(std::string_view path) const {
  if (PlayedTracks.empty()) return false;
  std::string key = normalizeTrackKey(path);
  if (key.empty()) return false;
  if (PlayedTracks.contains(key)) return true;
  std::string alias = dropTempAliasKey(key);
  return !alias.empty() && PlayedTracks.contains(alias);
}

void AppData::markTrackPlayedLocked(std::string_view path) {
  std::string key = normalizeTrackKey(path);
  if (key.empty()) return;
  // Taken before the key is moved into the set, since the move leaves it unusable.
  std::string alias = dropTempAliasKey(key);
  PlayedTracks.insert(std::move(key));
  if (!alias.empty()) PlayedTracks.insert(std::move(alias));
}

// Removes both forms that marking adds; if the alias stayed, the track would still read as played.
void AppData::unmarkTrackPlayedLocked(std::string_view path) {
  std::string key = normalizeTrackKey(path);
  if (key.empty()) return;
  std::string alias = dropTempAliasKey(key);
  PlayedTracks.erase(key);
  if (!alias.empty()) PlayedTracks.erase(alias);
}

void AppData::addRemovedTrackLocked(const std::string& section, std::string_view path) {
  auto folder = SectionFolders.find(section);
  std::string entry = pathToOrderEntry(folder == SectionFolders.end() ? "" : folder->second, path);
  if (entry.empty()) return;
  auto& removed = SectionRemoved[section];
  // An entry already recorded is not an edit, so the counter stays put.
  if (std::find(removed.begin(), removed.end(), entry) != removed.end()) return;
  removed.push_back(std::move(entry));
  noteSectionEditedLocked(section);
}

// Entries are resolved against the section's folder and compared as paths, so an entry matches
// however it was written. All matches go, and the counter rises only if there was one.
void AppData::unmarkRemovedTrackLocked(const std::string& section, std::string_view path) {
  auto it = SectionRemoved.find(section);
  if (it == SectionRemoved.end() || it->second.empty()) return;
  auto folderIt = SectionFolders.find(section);
  const std::string folder = folderIt == SectionFolders.end() ? "" : folderIt->second;
  const std::string want = cleanPath(path);
  auto& removed = it->second;
  auto end = std::remove_if(removed.begin(), removed.end(),
                            [&](const std::string& e) { return resolveOrderEntry(folder, e) == want; });
  if (end == removed.end()) return;
  removed.erase(end, removed.end());
  noteSectionEditedLocked(section);
}

// The index is found before the erase, while the length is read after it, because the cursor
// correction needs the old row and the new size. The playing position is not touched here.
bool AppData::removeTrackByPathLocked(const std::string& section, std::string_view path, bool record) {
  if (section.empty() || path.empty()) return false;
  const int64_t idx = findTrackIndexByPath(sectionQueueLocked(section), path);
  if (idx < 0) return false;
  eraseFromSectionQueueLocked(section, idx);
  if (record) addRemovedTrackLocked(section, cleanPath(path));
  const auto newLength = static_cast<int64_t>(sectionQueueLocked(section).size());
  if (section == ActiveSection) CurrentIndex = cursorAfterRemoval(CurrentIndex, idx, newLength);
  return true;
}

void AppData::appendOriginalTrackLocked(const std::string& section, const Track& track) {
  if (section.empty() || trimSpace(track.Path).empty()) return;
  const TrackKeyMatcher same(track.Path);
  // Compares by track key and not by exact text, so another spelling of a track already listed is
  // not added twice.
  auto& originals = SectionOriginals[section];
  for (const auto& t : originals) {
    if (same.matches(t.Path)) return;
  }
  originals.push_back(track);
  noteSectionEditedLocked(section);
}

void AppData::syncOriginalOrderLocked(const std::string& section) {
  syncOriginalOrderInPlace(SectionOriginals[section], sectionQueueLocked(section));
}

std::string effectiveSectionMode(const std::string& section, const std::string& stored) {
  if (section == kIntroductions) return std::string(kModeIntroLoop);
  if (!stored.empty()) {
    // An empty result means the stored text is no known mode, and the section's default applies.
    std::string mode = vc::audio::NormalizeTransitionMode(stored);
    if (!mode.empty()) return mode;
  }
  return std::string(defaultTransitionMode(section));
}

std::string AppData::sectionModeLocked(const std::string& section) const {
  auto it = SectionModes.find(section);
  return effectiveSectionMode(section, it == SectionModes.end() ? std::string() : it->second);
}

// Returns a copy, so normalising the mode leaves the stored entry unchanged.
SectionConfig AppData::sectionSpotifyLocked(const std::string& section) const {
  auto it = SectionSpotify.find(section);
  if (it == SectionSpotify.end()) return SectionConfig{std::string(kSourceLocal), {}, {}, {}};
  SectionConfig cfg = it->second;
  cfg.SourceMode = normalizeSourceMode(cfg.SourceMode);
  return cfg;
}

bool AppData::isSpotifySectionLocked(const std::string& section) const {
  auto it = SectionSpotify.find(section);
  return it != SectionSpotify.end() && normalizeSourceMode(it->second.SourceMode) == kSourceSpotify;
}

// The pointers lead into Intros, so adding, removing or reordering rows makes them unusable.
std::vector<const IntroItem*> AppData::includedIntrosLocked() const {
  std::vector<const IntroItem*> rows;
  for (const IntroItem& row : Intros)
    if (row.Include) rows.push_back(&row);
  return rows;
}

int64_t AppData::clampIntroSlideLocked() {
  return IntroRun.clampSlide(includedIntrosLocked().size());
}

IntroItem* AppData::introByIdLocked(std::string_view id) {
  for (IntroItem& row : Intros)
    if (row.ID == id) return &row;
  return nullptr;
}

SectionProjectData* AppData::projectSectionLocked(const std::string& section) {
  if (!Project) return nullptr;
  // Merely asking adds an empty record for a section the project lacks, so pass only valid section
  // names.
  return &Project->Sections[section];
}

}  // namespace vc::app
