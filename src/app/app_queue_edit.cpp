/*
 * Edits the active section's queue: adding, moving, removing and clearing tracks, also while music
 * is running. Slow work such as probing files and asking the player comes before the state is
 * locked, and saving comes after. Each successful edit notes the section as edited, which makes a
 * folder rescan running at that time start over. Moves and removals also keep the cursor and the
 * playing position on the right entries, and the playing track is protected from them.
 */
#include <algorithm>

#include "app/app_state.h"
#include "app/queue_rules.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {

namespace {

// The path alone is not enough: the caller uses a match to treat two lists as identical, so
// entries that differ in title, length or sample rate must count as different.
bool sameTrack(const Track& a, const Track& b) {
  return a.Path == b.Path && a.Title == b.Title && a.DurationSec == b.DurationSec && a.SampleRate == b.SampleRate;
}

}  // namespace

// Files are probed first without the lock, then the good ones are added in a single edit. A file
// that fails does not stop the others; the first error is returned along with the number added.
LoadTracksResult AppState::LoadTracks(const std::vector<std::string>& paths) {
  if (refused()) return {0, Error(kErrShuttingDown)};
  if (paths.empty()) return {};
  std::vector<Track> probed;
  std::optional<Error> firstError;
  for (const auto& p : paths) {
    if (trimSpace(p).empty()) continue;
    auto t = probe_(p);
    if (t) {
      probed.push_back(std::move(*t));
    } else if (!firstError) {
      firstError = t.error();
    }
  }
  // If the list held nothing but blank paths there is no error either, so the result is zero
  // tracks and the status line stays as it was.
  if (probed.empty()) {
    if (firstError) setStatus("Could not load audio: " + firstError->message());
    return {0, firstError};
  }

  int accepted = 0;
  auto edited = editProject([&]() -> bool {
    const std::string section = data_.ActiveSection;
    const bool wasEmpty = data_.Queue.empty();
    std::vector<Track> take;
    int refusedCount = 0;
    std::string refusedTitle;
    for (auto& t : probed) {
      // Played tracks are refused just in live mode. With three good files of which one was
      // played, two are added and the notice gives 2 added and 1 already played.
      if (data_.IsLiveMode && data_.isTrackPlayedLocked(t.Path)) {
        ++refusedCount;
        if (refusedTitle.empty()) refusedTitle = t.Title;
        continue;
      }
      take.push_back(std::move(t));
    }
    if (take.empty()) {
      std::string notice = "Already played — cannot re-add";
      if (refusedCount == 1 && !refusedTitle.empty()) notice += " \"" + refusedTitle + "\"";
      data_.setQueueNoticeLocked(notice);
      data_.StatusMessage = notice;
      return false;
    }
    for (const auto& t : take) {
      // A rescan leaves out tracks marked as removed, so without this a track added back by hand
      // would vanish from the queue at the next scan.
      data_.unmarkRemovedTrackLocked(section, t.Path);
      data_.appendToSectionQueueLocked(section, t);
    }
    // The full list may still hold a track that was removed from the queue earlier, so just the
    // missing ones are appended and a re-added track is not listed twice.
    appendMissingTracks(data_.SectionOriginals[section], take);
    if (wasEmpty || data_.CurrentIndex < 0) data_.CurrentIndex = 0;
    data_.noteSectionEditedLocked(section);
    accepted = static_cast<int>(take.size());

    if (refusedCount > 0) {
      std::string text = "Added " + std::to_string(accepted) + " track(s) · " + std::to_string(refusedCount) +
                         " already played — cannot re-add";
      data_.setQueueNoticeLocked(text);
      data_.StatusMessage = std::move(text);
    } else if (accepted == 1) {
      data_.StatusMessage = "Added track: " + take.front().Title;
    } else {
      data_.StatusMessage = "Added " + std::to_string(accepted) + " audio tracks to " + section;
    }
    return true;
  });
  if (!edited) return {0, edited.error()};
  if (!*edited) return {};
  autoSaveProjectQuiet();
  return {accepted, firstError};
}

LoadTracksResult AppState::BrowseAndLoadTracks() {
  if (refused()) return {0, Error(kErrShuttingDown)};
  Result<std::vector<std::string>> picked =
      dialogs_ ? dialogs_->PickAudioFiles() : Result<std::vector<std::string>>(fail("file picker unavailable"));
  if (!picked) {
    setStatus("File picker error: " + picked.error().message());
    return {0, picked.error()};
  }
  if (picked->empty()) return {};
  return LoadTracks(*picked);
}

// Gives -1 when no track is coming in or when it is not in this queue, so the callers can compare
// the result with real indexes without a special case.
int64_t AppState::incomingIndexLocked(const vc::audio::Status& st) const {
  if (st.IncomingPath.empty()) return -1;
  return findTrackIndexByPath(data_.Queue, cleanPath(st.IncomingPath));
}

std::string AppState::DropTargetFolder() {
  std::lock_guard lk(mu_);
  if (!data_.Project || data_.isSpotifySectionLocked(data_.ActiveSection)) return {};
  const auto it = data_.SectionFolders.find(data_.ActiveSection);
  return it == data_.SectionFolders.end() ? std::string() : it->second;
}

bool AppState::ReorderTrack(int64_t from, int64_t to) {
  if (refused()) return false;
  const auto st = player_.Status();
  const bool running = st.IsPlaying || st.IsPaused;
  std::string title;
  // A move only permutes the queue's entries, so the project file keeps its size: no size check,
  // and no copy of the state for an undo, under the lock on this frequent edit.
  bool moved = false;
  {
    std::lock_guard lk(mu_);
    moved = [&]() -> bool {
      const auto n = static_cast<int64_t>(data_.Queue.size());
      if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
      const std::string section = data_.ActiveSection;
      const bool playingHere = data_.playingSectionLocked() == section;
      if (running && playingHere) {
        int64_t p = data_.PlayingIndex;
        // The path is trusted over the stored index, which is corrected here if the track is found
        // elsewhere in the queue.
        if (int64_t i = findTrackIndexByPath(data_.Queue, data_.PlayingPath); i >= 0) p = data_.PlayingIndex = i;
        // The track coming in (crossfade or gap) is already on its way: moved below unplayed songs,
        // its end would end the queue. It counts as playing.
        p = std::max(p, incomingIndexLocked(st));
        // p is the later of the two positions: playing at 2 with 3 coming in gives 3, and with
        // nothing coming in the -1 leaves 2.
        if (reorderLockedByPlaying(p, from, to)) {
          data_.StatusMessage = "Currently playing track is locked — reorder upcoming songs below it";
          return false;
        }
      }
      title = data_.Queue[from].Title;
      auto move = [&](std::vector<Track>& list) {
        if (from < to) {
          // For A B C D, moving 0 to 2 rotates the first three entries left by one and gives B C A
          // D. The other branch moves 2 to 0 and gives C A B D.
          std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
        } else {
          std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
        }
      };
      // The usual full list is the queue itself (nothing removed or played since the last reset or
      // scan): it then becomes the moved queue, so the same move gives it without matching keys.
      std::vector<Track>& originals = data_.SectionOriginals[section];
      // This must be compared before the queue is moved, as afterwards the two lists would differ
      // even in the usual case.
      const bool fullListIsQueue = std::ranges::equal(originals, data_.Queue.tracks(), sameTrack);
      data_.editSectionQueueLocked(section, move);
      if (fullListIsQueue) {
        move(originals);
      } else {
        data_.syncOriginalOrderLocked(section);
      }

      if (playingHere) {
        if (!data_.PlayingPath.empty()) {
          // With a path the entry is looked up again; with just an index its new place is worked
          // out. When entry 1 moves to 4, for example, the one at 3 ends up at 2.
          data_.PlayingIndex = findTrackIndexByPath(data_.Queue, data_.PlayingPath);
        } else if (data_.PlayingIndex >= 0) {
          data_.PlayingIndex = movedIndex(data_.PlayingIndex, from, to);
        }
      }
      if (playingHere && !data_.PlayingPath.empty() && data_.PlayingIndex >= 0) {
        data_.CurrentIndex = data_.PlayingIndex;
      } else if (data_.CurrentIndex >= 0) {
        data_.CurrentIndex = movedIndex(data_.CurrentIndex, from, to);
      }
      data_.StatusMessage = "Moved \"" + title + "\" to #" + std::to_string(to + 1);
      data_.noteSectionEditedLocked(section);
      return true;
    }();
  }
  if (!moved) return false;
  autoSaveProjectQuiet();
  return true;
}

bool AppState::RemoveTrack(int64_t index) {
  if (refused()) return false;
  const auto st = player_.Status();
  const bool running = st.IsPlaying || st.IsPaused;
  auto edited = editProject([&]() -> bool {
    const auto n = static_cast<int64_t>(data_.Queue.size());
    if (index < 0 || index >= n) return false;
    const std::string section = data_.ActiveSection;
    // A copy, because the entry is still needed for its path and title after it has been erased.
    const Track entry = data_.Queue[index];
    const bool playingHere = data_.playingSectionLocked() == section;
    const bool isPlayingEntry =
        playingHere && (data_.PlayingPath == cleanPath(entry.Path) ||
                        (data_.PlayingPath.empty() && index == data_.PlayingIndex));
    const bool isIncomingEntry = playingHere && index == incomingIndexLocked(st);
    // The refusal applies while the player is playing or paused. Once it has stopped, the same
    // entry can be removed, and the playing position is then cleared below.
    if (running && (isPlayingEntry || isIncomingEntry)) {
      data_.StatusMessage = "Cannot remove currently playing song";
      return false;
    }
    data_.eraseFromSectionQueueLocked(section, index);
    const auto newLength = static_cast<int64_t>(data_.Queue.size());
    // The mark keeps a rescan from bringing the file back. It is recorded just when a project is
    // open.
    if (data_.Project) data_.addRemovedTrackLocked(section, cleanPath(entry.Path));
    data_.CurrentIndex = cursorAfterRemoval(data_.CurrentIndex, index, newLength);
    if (playingHere) {
      if (isPlayingEntry) {
        data_.clearPlayingPositionLocked();
      } else if (!data_.PlayingPath.empty()) {
        data_.PlayingIndex = findTrackIndexByPath(data_.Queue, data_.PlayingPath);
      } else if (data_.PlayingIndex > index) {
        // Entries after the removed one move up by one: with playing index 5, removing 2 makes it
        // 4, while removing 7 leaves it at 5.
        --data_.PlayingIndex;
      }
    }
    data_.StatusMessage = "Removed \"" + entry.Title + "\" from queue";
    data_.noteSectionEditedLocked(section);
    return true;
  });
  if (!edited || !*edited) return false;
  autoSaveProjectQuiet();
  return true;
}

void AppState::ClearQueue() {
  if (refused()) return;
  bool ownsPlayback = false;
  auto edited = editProject([&] {
    const std::string section = data_.ActiveSection;
    // An empty playing section counts as this one, so playback that is not tied to a section is
    // stopped as well.
    ownsPlayback = data_.PlayingSection == section || data_.PlayingSection.empty();
    if (data_.Project) {
      // The marks are made while the queue still has its entries; after it is emptied there would
      // be nothing left to walk through.
      for (const auto& t : data_.Queue) data_.addRemovedTrackLocked(section, t.Path);
    }
    data_.setSectionQueueLocked(section, {});
    data_.CurrentIndex = -1;
    if (ownsPlayback) data_.clearPlayingPositionLocked();
    data_.StatusMessage = "Cleared " + section + " queue";
    data_.noteSectionEditedLocked(section);
  });
  if (!edited) return;
  if (ownsPlayback) {
    // The player is stopped after the edit and outside the lock. Raising the event floor to its
    // new generation then makes late events of the stopped track count as old.
    player_.Stop();
    const uint64_t generation = player_.Generation();
    std::lock_guard lk(mu_);
    raiseEventFloorLocked(generation);
  }
  autoSaveProjectQuiet();
}

}  // namespace vc::app
