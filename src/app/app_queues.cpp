/*
 * Keeps each section's queue in step with its folder: rescans, resets, and linking or opening
 * folders. A section has a queue, a full list and a list of removed tracks; a rescan respects the
 * removals, while a reset drops them and makes the queue equal to the full list again. Folders are
 * scanned without the lock, so a rescan compares the section's edit count before and after and
 * starts over if it changed. The resets end in installResetListLocked, which updates the lists,
 * the project entry and the playing position together.
 */
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "app/app_state.h"
#include "app/queue_rules.h"
#include "app/section_table.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {
namespace fs = std::filesystem;

namespace {

// A rescan that keeps finding its section edited while it scanned gives up rather than overwrite
// the edits; the next rescan picks the folder up again.
constexpr int kMaxRescanAttempts = 8;

// Creates a folder and its missing parents with mode 0755 (less the umask); folders that exist
// keep their own mode. The error names the path that could not be made.
VoidResult makeFolderWithParents(const std::string& folder) {
  // stat follows links, so a link to a folder is accepted as a folder. Anything else found at this
  // path is reported as ENOTDIR before a mkdir is tried.
  struct stat st{};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return failErrno("mkdir " + folder, ENOTDIR);
  }
  const std::string parent = pathDir(folder);
  // The recursion stops at the root, at the current folder, or when a path is its own parent. If
  // just /a exists, /a/b/c first makes /a/b and then /a/b/c.
  if (parent != folder && parent != "." && parent != "/") {
    if (auto r = makeFolderWithParents(parent); !r) return r;
  }
  if (::mkdir(folder.c_str(), 0755) == 0) return {};
  // Saved at once, because the lstat below can overwrite errno and the error would then give the
  // wrong reason.
  const int err = errno;
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};  // made meanwhile
  return failErrno("mkdir " + folder, err);
}

// What a reset restores: the section's full list as it is now, or, when the folder was scanned
// because that list was empty, the scan followed by the tracks the list gained meanwhile (added
// while the scan ran), so none is lost. scannedKeys are the scanned tracks' keys.
std::vector<Track> listToRestoreLocked(AppData& d, const std::string& section, std::vector<Track> scanned,
                                       const std::unordered_set<std::string>& scannedKeys) {
  // Example: a scan found a and b while the list now holds b and c. b is known by its key, so c is
  // appended and the result is a, b, c.
  const std::vector<Track>& now = d.SectionOriginals[section];
  if (scanned.empty()) return now;
  for (const auto& t : now) {
    if (!scannedKeys.contains(normalizeTrackKey(t.Path))) scanned.push_back(t);
  }
  return scanned;
}

// Collected before the lock is taken, so the merge under it needs just one key lookup for each
// track.
std::unordered_set<std::string> trackKeys(const std::vector<Track>& tracks) {
  std::unordered_set<std::string> keys;
  for (const auto& t : tracks) keys.insert(normalizeTrackKey(t.Path));
  return keys;
}

}  // namespace

// Works in rounds: copy the section's data under the lock, scan without it, then lock again and
// install if nobody edited the section meanwhile. A section without a folder returns at once. When
// the rounds are used up, nothing is installed.
void AppState::RescanSectionFolder(const std::string& section) {
  if (refused()) return;
  for (int attempt = 0; attempt < kMaxRescanAttempts; ++attempt) {
    std::string folder;
    std::vector<Track> existing;
    std::vector<std::string> removed, order;
    uint64_t edits = 0;
    bool hadProject = false;
    {
      std::lock_guard lk(mu_);
      auto f = data_.SectionFolders.find(section);
      if (f == data_.SectionFolders.end() || f->second.empty()) return;
      folder = f->second;
      existing = data_.sectionQueueLocked(section);
      if (auto r = data_.SectionRemoved.find(section); r != data_.SectionRemoved.end()) removed = r->second;
      if (data_.Project) {
        hadProject = true;
        if (auto p = data_.Project->Sections.find(section); p != data_.Project->Sections.end()) {
          order = p->second.TrackOrder;
        }
      }
      // The count is read under the same lock as the lists above, so it describes exactly the data
      // this scan is based on.
      edits = data_.sectionEditsLocked(section);
    }

    // The full list is the queue plus the removed entries: one scan without them gives both, each
    // file read and probed once.
    std::vector<Track> fullList = scanAudioFolder(folder, order, {}, existing, probe_, probeThreads_);
    // The full list keeps the removed tracks, as a reset must be able to restore them; just the
    // queue is built without them.
    std::vector<Track> queueList = withoutRemoved(fullList, folder, removed);
    // The project's order entries for the new queue, made here rather than under the lock.
    std::vector<std::string> orderList;
    if (hadProject) orderList = tracksToOrderList(folder, queueList);

    std::lock_guard lk(mu_);
    // Continuing also leaves the scope of the lock, so the next scan does not run while holding
    // it. Installing a project raises the count as well, which discards a scan started for the
    // previous one.
    if (data_.sectionEditsLocked(section) != edits) continue;  // edited meanwhile: scan fresh data
    // The folder's own tracks are installed whatever the file's size: a project read back near the
    // limit must not open with empty queues. A save that cannot take them is named on the status line.

    auto& originals = data_.SectionOriginals[section];
    // An existing full list keeps its own order and entries and just gains the files that are new;
    // the scan's order is used when there was no list yet.
    if (!originals.empty()) {
      if (appendMissingTracks(originals, fullList) > 0) data_.noteSectionEditedLocked(section);
    } else {
      originals = std::move(fullList);
    }
    if (data_.IsLiveMode && !data_.PlayedTracks.empty()) {
      size_t kept = 0;
      for (size_t i = 0; i < queueList.size(); ++i) {
        if (data_.isTrackPlayedLocked(queueList[i].Path)) continue;
        // Closes the gaps in place, with the order entries moved in the same step so both lists
        // stay matched by index. For a, b, c with b played, c moves to place 1 and both lists are
        // cut to 2. The test avoids moving an entry onto itself.
        if (kept != i) {
          queueList[kept] = std::move(queueList[i]);
          if (hadProject) orderList[kept] = std::move(orderList[i]);
        }
        ++kept;
      }
      queueList.resize(kept);
      if (hadProject) orderList.resize(kept);
    }

    // The playing track is remembered by path before the queue is replaced, since its index may
    // belong to another track afterwards.
    std::string remembered;
    if (data_.playingSectionLocked() == section) {
      const auto& old = data_.sectionQueueLocked(section);
      if (!data_.PlayingPath.empty()) {
        remembered = data_.PlayingPath;
      } else if (data_.PlayingIndex >= 0 && data_.PlayingIndex < static_cast<int64_t>(old.size())) {
        remembered = cleanPath(old[data_.PlayingIndex].Path);
      }
    }

    const bool active = section == data_.ActiveSection;
    data_.setSectionQueueLocked(section, queueList);
    if (active) {
      const auto n = static_cast<int64_t>(queueList.size());
      if (n == 0) {
        data_.CurrentIndex = -1;
      } else if (data_.CurrentIndex < 0 || data_.CurrentIndex >= n) {
        data_.CurrentIndex = 0;
      }
    }
    if (!remembered.empty()) {
      // If the playing file is not in the new queue, the playing index becomes -1 and the cursor
      // keeps the value chosen above.
      data_.PlayingIndex = findTrackIndexByPath(queueList, remembered);
      if (data_.PlayingIndex >= 0 && active) data_.CurrentIndex = data_.PlayingIndex;
    }
    if (auto* p = data_.projectSectionLocked(section)) {
      p->FolderPath = folder;
      // If there was no project when the round began, no order entries were prepared, so they are
      // made here for a project that has appeared since.
      p->TrackOrder = hadProject ? std::move(orderList) : tracksToOrderList(folder, queueList);
      auto r = data_.SectionRemoved.find(section);
      p->RemovedTracks = r == data_.SectionRemoved.end() ? std::vector<std::string>{} : r->second;
    }
    data_.noteSectionEditedLocked(section);
    orderEntriesCurrentLocked(section);
    return;
  }
}

// Finds the playing track again after a reset. The playing index is updated for whichever section
// is playing, but the cursor just for the active section: it goes to the playing track, or to the
// first entry if that is not found.
void AppState::repositionAfterResetLocked(const std::string& section) {
  const auto& queue = data_.sectionQueueLocked(section);
  int64_t found = -1;
  if (data_.playingSectionLocked() == section && !data_.PlayingPath.empty()) {
    found = findTrackIndexByPath(queue, data_.PlayingPath);
    data_.PlayingIndex = found;
  }
  if (section != data_.ActiveSection) return;
  if (queue.empty()) {
    data_.CurrentIndex = -1;
  } else {
    data_.CurrentIndex = found >= 0 ? found : 0;
  }
}

// Called under the lock inside an edit. The full list, the queue and the project's track order are
// made from the same list, so they agree when it returns.
void AppState::installResetListLocked(const std::string& section, std::vector<Track> list) {
  // Played marks are lifted because a rescan in live mode would otherwise take these tracks out of
  // the queue again.
  for (const auto& t : list) data_.unmarkTrackPlayedLocked(t.Path);
  // This has to be a copy: the list is still needed for the order entries and is moved into the
  // queue further down.
  data_.SectionOriginals[section] = list;
  data_.SectionRemoved[section].clear();
  const std::string folder = data_.SectionFolders[section];
  if (auto* p = data_.projectSectionLocked(section)) {
    p->FolderPath = folder;
    p->TrackOrder = tracksToOrderList(folder, list);
    p->RemovedTracks.clear();
  }
  data_.setSectionQueueLocked(section, std::move(list));
  data_.noteSectionEditedLocked(section);
  orderEntriesCurrentLocked(section);
  // Must come after the queue is set, since it looks for the playing track in the new queue.
  repositionAfterResetLocked(section);
}

VoidResult AppState::ResetSectionTracks(const std::string& sectionArg) {
  if (refused()) return fail(kErrShuttingDown);
  std::string section, folder;
  {
    std::lock_guard lk(mu_);
    auto named = data_.commandSectionLocked(trimSpace(sectionArg).empty() ? std::string() : sectionArg);
    if (!named) return std::unexpected(named.error());
    section = *named;
    folder = data_.SectionFolders[section];
    if (folder.empty()) return fail("no folder linked for " + section);
    // This also covers the time of the scan below; installResetListLocked notes the edit a second
    // time when the list goes in.
    data_.noteSectionEditedLocked(section);  // a rescan meanwhile must not install its older list
  }
  // Unlike ResetCurrentQueue, this reads the folder each time. No order and no removed tracks are
  // passed, so earlier moves and removals do not shape the list.
  std::vector<Track> list = scanAudioFolder(folder, {}, {}, {}, probe_, probeThreads_);
  auto edited = editProject([&] {
    // Counted first, because the list is moved away in the next step.
    const auto count = list.size();
    installResetListLocked(section, std::move(list));
    data_.StatusMessage = "Reloaded " + std::to_string(count) + " tracks from " + section + " folder";
  });
  if (!edited) return edited;
  autoSaveProjectQuiet();
  return {};
}

VoidResult AppState::ResetCurrentQueue() {
  if (refused()) return fail(kErrShuttingDown);
  std::string section, folder;
  bool fullListEmpty = false;
  {
    std::lock_guard lk(mu_);
    section = data_.ActiveSection;
    fullListEmpty = data_.SectionOriginals[section].empty();
    folder = data_.SectionFolders[section];
  }
  std::vector<Track> scanned;
  // The full list in memory is normally enough; the folder is read just when that list is empty
  // and a folder is linked. Otherwise scanned stays empty and the list as it stands at the time of
  // the edit is restored.
  if (fullListEmpty && !folder.empty()) scanned = scanAudioFolder(folder, {}, {}, {}, probe_, probeThreads_);
  const auto scannedKeys = trackKeys(scanned);
  auto edited = editProject([&] {
    std::vector<Track> list = listToRestoreLocked(data_, section, std::move(scanned), scannedKeys);
    const auto count = list.size();
    installResetListLocked(section, std::move(list));
    data_.StatusMessage = "Reset " + section + " queue (" + std::to_string(count) + " tracks restored)";
  });
  if (!edited) return edited;
  autoSaveProjectQuiet();
  return {};
}

VoidResult AppState::ResetAllQueues() {
  if (refused()) return fail(kErrShuttingDown);
  // The folders to read are collected under the lock and scanned after it, so a slow disk does not
  // block the state.
  std::map<std::string, std::string> toScan;  // sections with a folder and an empty full list
  {
    std::lock_guard lk(mu_);
    for (const auto& s : kSections) {
      const std::string name(s.name);
      const std::string& folder = data_.SectionFolders[name];
      if (data_.SectionOriginals[name].empty() && !folder.empty()) toScan[name] = folder;
    }
  }
  std::map<std::string, std::vector<Track>> scanned;
  std::map<std::string, std::unordered_set<std::string>> scannedKeys;
  for (const auto& [name, folder] : toScan) {
    scanned[name] = scanAudioFolder(folder, {}, {}, {}, probe_, probeThreads_);
    scannedKeys[name] = trackKeys(scanned[name]);
  }
  auto edited = editProject([&] {
    // Clears the whole history, including tracks that are in none of the restored lists and would
    // keep their mark if just those lists were unmarked.
    data_.PlayedTracks.clear();
    size_t total = 0;
    for (const auto& s : kSections) {
      const std::string name(s.name);
      // For a section that was not scanned, the lookups create empty entries, and an empty scan
      // makes listToRestoreLocked return the current full list.
      std::vector<Track> list = listToRestoreLocked(data_, name, std::move(scanned[name]), scannedKeys[name]);
      total += list.size();
      installResetListLocked(name, std::move(list));
    }
    data_.StatusMessage =
        "Reset all queues (" + std::to_string(total) + " tracks restored, played history cleared)";
  });
  if (!edited) return edited;
  autoSaveProjectQuiet();
  return {};
}

VoidResult AppState::OpenSectionFolder(const std::string& sectionArg) {
  if (refused()) return fail(kErrShuttingDown);
  std::string section, folder;
  {
    std::lock_guard lk(mu_);
    auto named = data_.commandSectionLocked(sectionArg);
    if (!named) return std::unexpected(named.error());
    section = *named;
    folder = data_.SectionFolders[section];
  }
  if (folder.empty()) return fail("no folder linked — create a Wedding Project or Link Existing Folder first");
  // A linked folder that has been deleted is made again, so there is something to open.
  if (auto r = makeFolderWithParents(folder); !r) return r;
  if (auto r = OpenFolderInOS(launcher_, folder); !r) {
    setStatus("Open folder error: " + r.error().message());
    return r;
  }
  setStatus("Opened " + section + " folder");
  return {};
}

VoidResult AppState::LinkSectionFolder(const std::string& sectionArg, const std::string& folderArg) {
  if (refused()) return fail(kErrShuttingDown);
  if (trimSpace(folderArg).empty()) return {};
  const std::string folder = cleanPath(folderArg);
  std::error_code ec;
  // With the error code the check does not throw; a path that cannot be examined counts as not a
  // folder.
  if (!fs::is_directory(folder, ec)) return fail("selected path is not a valid folder");
  std::string section;
  // The result has two levels: the outer one tells whether the edit was accepted, the inner one
  // whether the section name was valid. Both are checked before the rescan.
  auto edited = editProject([&]() -> VoidResult {
    auto named = data_.commandSectionLocked(sectionArg);
    if (!named) return std::unexpected(named.error());
    section = *named;
    data_.SectionFolders[section] = folder;
    if (auto* p = data_.projectSectionLocked(section)) p->FolderPath = folder;
    data_.noteSectionEditedLocked(section);
    return {};
  });
  if (!edited) return std::unexpected(edited.error());
  if (!*edited) return *edited;
  // Runs after the edit, because it takes the lock itself and reads the folder that was just
  // stored.
  RescanSectionFolder(section);
  autoSaveProjectQuiet();
  setStatus("Linked " + section + " folder: " + folder);
  return {};
}

VoidResult AppState::BrowseLinkSectionFolder(const std::string& sectionArg) {
  if (refused()) return fail(kErrShuttingDown);
  std::string section;
  {
    std::lock_guard lk(mu_);
    auto named = data_.commandSectionLocked(sectionArg);
    if (!named) return std::unexpected(named.error());
    // The section is settled before the dialog opens, and that name is passed on, so switching
    // sections while the dialog is open does not link the folder to the wrong one.
    section = *named;
  }
  Result<std::string> picked = dialogs_ ? dialogs_->PickFolder("Link Existing Folder for " + section + " — Vowcaster")
                                        : Result<std::string>(fail("folder picker unavailable"));
  if (!picked) {
    setStatus("Folder picker error: " + picked.error().message());
    return std::unexpected(picked.error());
  }
  if (picked->empty()) return {};
  return LinkSectionFolder(section, *picked);
}

bool AppState::SetAutoRemovePlayed(bool on) {
  std::lock_guard lk(mu_);
  // During shutdown nothing is changed and the current setting is returned, so the caller still
  // shows the true state.
  if (refused()) return data_.IsLiveMode;
  // Both flags are set together. Tracks already marked as played keep their marks when this is
  // switched off, and LoadTracks and the rescans heed them again once it is back on.
  data_.IsLiveMode = data_.AutoRemovePlayed = on;
  data_.StatusMessage = on ? "Auto-Remove Played ON — played/skipped songs auto-remove & cannot be re-added"
                           : "Auto-Remove Played OFF — songs remain in queue after playing";
  return on;
}

}  // namespace vc::app
