/*
 * Playback commands record the new playing position in data_ under mu_, release the lock for the
 * slow call to the local player or to Spotify, then lock again to confirm or undo what they
 * recorded. The local player asks ProvideNextTrack what follows and reports its progress as
 * events, which HandleTrackEvent turns into position, queue and status changes. Three shared
 * values keep these paths in step: loadsInFlight_ silences events while a load runs, eventFloor_
 * shuts out events of replaced tracks, and providedPath_ remembers the last track handed to the
 * player. Each rise of loadsInFlight_ must be matched by one call of finishLoad, whether the load
 * succeeds or not.
 */
#include <algorithm>
#include <optional>

#include "app/app_state.h"
#include "app/section_table.h"
#include "app/status_format.h"
#include "audio/fades.h"
#include "common/path_clean.h"

namespace vc::app {
namespace {

using vc::audio::kFadeHoldDefaultSec;
using vc::audio::kFadeInDefaultSec;
using vc::audio::kFadeOutDefaultSec;
constexpr const char* kQueueEmptyStatus = "Queue is empty — click + Add Audio or drop MP3/WAV files";

}  // namespace

// The floor can only rise here: with a floor of 5, passing 3 or 0 leaves it at 5. That lets
// finishLoad pass 0 after a failed load without reopening the way for old events.
uint64_t AppState::raiseEventFloorLocked(uint64_t floor) {
  const uint64_t previous = eventFloor_;
  eventFloor_ = std::max(eventFloor_, floor);
  return previous;
}

// The result of the pause is ignored, so a Spotify failure does not keep a local track from
// starting.
void AppState::pauseSpotifyIfPlaying() {
  if (spotify_ && spotify_->IsPlaying()) (void)spotify_->Pause();
}

// Adds to playTrackNow the shutdown check and the pausing of Spotify, so that the two sources do
// not sound together.
VoidResult AppState::PlayTrack(int64_t index) {
  if (refused()) return fail(kErrShuttingDown);
  pauseSpotifyIfPlaying();
  return playTrackNow(index);
}

// Plays a row of the shown section. The position is written before the file is opened and taken
// back if opening fails. The function checks neither for shutdown nor for Spotify; PlayTrack does
// both before calling it.
VoidResult AppState::playTrackNow(int64_t index) {
  std::string path, mode;
  // A failed load leaves the player on what it was playing, so that track keeps its position
  // (its queue-edit lock, and the provider's place after it).
  std::string wasSection, wasPath, newPath;
  int64_t wasIndex = -1;
  {
    std::lock_guard lk(mu_);
    if (index < 0 || index >= static_cast<int64_t>(data_.Queue.size())) return fail("track index out of range");
    const Track t = data_.Queue[index];
    wasSection = data_.PlayingSection;
    wasPath = data_.PlayingPath;
    wasIndex = data_.PlayingIndex;
    data_.CurrentIndex = index;
    data_.PlayingSection = data_.ActiveSection;
    data_.PlayingIndex = index;
    // The cleaned path identifies the playing track in later comparisons, while the player is
    // given the path as the queue holds it.
    data_.PlayingPath = cleanPath(t.Path);
    data_.StatusMessage = "Playing: " + t.Title;
    mode = data_.sectionModeLocked(data_.ActiveSection);
    path = t.Path;
    newPath = data_.PlayingPath;
    // Raised before the lock is released, so an event of the old track that arrives during the
    // load is dropped instead of moving the position just written.
    ++loadsInFlight_;
    // An answer given for the old track would otherwise make ProvideNextTrack count on from the
    // wrong row.
    providedPath_.clear();
  }
  player_.SetTransitionMode(mode);
  // The load runs without mu_, since ProvideNextTrack and HandleTrackEvent need that lock too. The
  // queue and the position may therefore change before it returns.
  auto r = player_.loadDeckA(path, true);
  finishLoad(r.has_value());
  if (!r) {
    std::lock_guard lk(mu_);
    // Puts the old position back only if it is still the one this call wrote; a stop or another
    // play during the load has its own position, which must stand.
    if (data_.PlayingPath == newPath) {
      data_.PlayingSection = wasSection;
      data_.PlayingPath = wasPath;
      data_.PlayingIndex = wasIndex;
      // The old row number is put back first and then looked up afresh, because the queue may have
      // been edited during the load and the track may now sit in another row.
      data_.PlayingIndex = data_.playingIndexInLocked(data_.sectionQueueLocked(data_.playingSectionLocked()));
    }
    data_.StatusMessage = "Playback error: " + r.error().message();
    return r;
  }
  return {};
}

// Closes what a rise of loadsInFlight_ opened. Lowering the count and raising the floor happen
// under one lock, so no event of the old track can slip in between them.
void AppState::finishLoad(bool loaded) {
  // Events still queued for the replaced track carry generations below the new track's.
  const uint64_t generation = loaded ? player_.Generation() : 0;
  std::lock_guard lk(mu_);
  --loadsInFlight_;
  raiseEventFloorLocked(generation);
}

// Starts the shown section at its first row, and only when the local player is idle. The lock is
// released before PlayTrack takes it again; should the queue be emptied in between, the range
// check in playTrackNow answers with an error.
VoidResult AppState::StartQueue() {
  if (refused()) return fail(kErrShuttingDown);
  const auto st = player_.Status();
  if (st.IsPlaying || st.IsPaused) return fail("queue is already running — stop playback before starting again");
  {
    std::lock_guard lk(mu_);
    if (data_.isSpotifySectionLocked(data_.ActiveSection)) return fail("active section uses Spotify Companion");
    if (data_.Queue.empty()) {
      data_.StatusMessage = kQueueEmptyStatus;
      return fail("queue is empty");
    }
  }
  return PlayTrack(0);
}

// Moves on within the playing section, which need not be the one shown. In live mode the skipped
// track is also marked played and taken out of its queue, so a failed load has to restore the
// queue, the removed list, the played mark and the position.
VoidResult AppState::SkipNextTrack() {
  if (refused()) return fail(kErrShuttingDown);
  const auto st = player_.Status();
  if (!st.IsPlaying && !st.IsPaused) {
    if (isActiveSectionSpotify()) return SpotifyNext();
    return fail("no active playback to skip");
  }
  // What a failed load puts back: the playing position and the queue the skip changed.
  struct Undo {
    std::string playingSection, playingPath;
    int64_t playingIndex = -1, currentIndex = -1;
    std::vector<Track> queue;
    std::vector<std::string> removed;
    std::string markedPath;  // played mark added by this skip
    uint64_t edits = 0;      // the section's edit count right after the skip changed it
  } undo;

  std::string section, nextPath, newPlayingPath, mode;
  bool removed = false;
  {
    std::lock_guard lk(mu_);
    section = data_.playingSectionLocked();
    // A copy, because the live-mode removal below changes the queue while undo still needs the old
    // order.
    const std::vector<Track> queue = data_.sectionQueueLocked(section);
    const auto n = static_cast<int64_t>(queue.size());
    const int64_t p = data_.playingIndexInLocked(queue);
    int64_t next = p + 1;
    // Introductions go round: with 3 tracks, row 2 leads to (2 + 1) % 3 = 0, and an unknown
    // position starts at 0. A single introduction does not wrap, so a skip from row 0 finds no
    // next track.
    if (section == kIntroductions && n > 1) next = p < 0 ? 0 : (p + 1) % n;
    if (next < 0 || next >= n) {
      // Handled below, after releasing the lock.
      section.clear();
    } else {
      const Track nextTrack = queue[next];
      undo.playingSection = data_.PlayingSection;
      undo.playingPath = data_.PlayingPath;
      undo.playingIndex = data_.PlayingIndex;
      undo.currentIndex = data_.CurrentIndex;
      undo.queue = queue;
      undo.removed = data_.SectionRemoved[section];

      if (data_.IsLiveMode && section != kIntroductions && !data_.PlayingPath.empty()) {
        // Noted only if the track had no played mark yet, so undoing the skip cannot erase a mark
        // from an earlier play.
        if (!data_.isTrackPlayedLocked(data_.PlayingPath)) undo.markedPath = data_.PlayingPath;
        data_.markTrackPlayedLocked(data_.PlayingPath);
        removed = data_.removeTrackByPathLocked(section, data_.PlayingPath, true);
        // The removal shifts the rows: skipping from A in A, B, C gives next = 1, but once A is
        // gone B is in row 0.
        if (removed) next = findTrackIndexByPath(data_.sectionQueueLocked(section), nextTrack.Path);
      }
      data_.PlayingSection = section;
      data_.PlayingIndex = next;
      data_.PlayingPath = cleanPath(nextTrack.Path);
      // CurrentIndex is a row of the shown queue, so it moves only when that is the queue being
      // played.
      if (section == data_.ActiveSection) data_.CurrentIndex = next;
      data_.StatusMessage = "Skipped to: " + nextTrack.Title;
      mode = data_.sectionModeLocked(section);
      nextPath = nextTrack.Path;
      newPlayingPath = data_.PlayingPath;
      // Read after the removal and before the lock is released, so an equal count later proves
      // that nobody else has edited the section since.
      undo.edits = data_.sectionEditsLocked(section);
      ++loadsInFlight_;
      providedPath_.clear();
    }
  }
  // The empty name was set under the lock to say that there is no next track. Only a player held
  // by a fade pause is stopped; one that is playing or plainly paused carries on as it was.
  if (section.empty()) {
    if (st.IsFadePaused) player_.Stop();
    setStatus("No next track in queue");
    return fail("no next track in queue");
  }

  player_.SetTransitionMode(mode);
  auto r = player_.loadDeckA(nextPath, true);
  finishLoad(r.has_value());
  if (!r) {
    std::lock_guard lk(mu_);
    if (removed) {
      // With no edit in between, the whole old queue and removed list can go back. After an edit
      // that would throw the edit away, so the other branch returns the one track.
      if (data_.sectionEditsLocked(section) == undo.edits) {
        data_.setSectionQueueLocked(section, undo.queue);
        data_.SectionRemoved[section] = undo.removed;
        // The restore must count as an edit too: a save made during the load has recorded the
        // shortened order, and a save rebuilds a section's order entries only when its edit count
        // has changed.
        data_.noteSectionEditedLocked(section);
      } else if (findTrackIndexByPath(data_.sectionQueueLocked(section), undo.playingPath) < 0) {
        // Edited meanwhile: put just the skipped track back where it was, keeping the edit.
        std::vector<Track> q = data_.sectionQueueLocked(section);
        // The old row is limited to the present length: a track from row 4 goes to the end, at 2,
        // if only two tracks are left.
        const auto at = static_cast<size_t>(std::clamp<int64_t>(
            findTrackIndexByPath(undo.queue, undo.playingPath), 0, static_cast<int64_t>(q.size())));
        q.insert(q.begin() + at, undo.queue[findTrackIndexByPath(undo.queue, undo.playingPath)]);
        data_.setSectionQueueLocked(section, std::move(q));
        // Takes just this track off the removed list, so tracks removed by the edit in between
        // stay removed.
        data_.unmarkRemovedTrackLocked(section, undo.playingPath);
        data_.noteSectionEditedLocked(section);
      }
    }
    if (!undo.markedPath.empty()) data_.unmarkTrackPlayedLocked(undo.markedPath);
    if (data_.PlayingPath == newPlayingPath) {
      data_.PlayingSection = undo.playingSection;
      data_.PlayingPath = undo.playingPath;
      data_.PlayingIndex = data_.playingIndexInLocked(data_.sectionQueueLocked(section));
      // Without a playing path there is nothing to look up, so the stored row number is used as it
      // was.
      if (data_.PlayingPath.empty()) data_.PlayingIndex = undo.playingIndex;
      if (section == data_.ActiveSection) {
        const int64_t n = static_cast<int64_t>(data_.Queue.size());
        // If the playing track is no longer queued, the earlier selection returns, limited to the
        // last row: selection 5 with 3 tracks becomes 2, and an empty queue gives -1.
        data_.CurrentIndex = data_.PlayingIndex >= 0 ? data_.PlayingIndex : std::min(undo.currentIndex, n - 1);
      }
    }
    data_.StatusMessage = "Skip playback error: " + r.error().message();
    return r;
  }
  // Saved only once the load has succeeded, so the removal is final, and with mu_ released because
  // the save takes it.
  if (removed) autoSaveProjectQuiet();
  return {};
}

// A playing local track is paused whatever section is shown. Otherwise the shown section decides
// between Spotify and the local player, where a paused track resumes and an idle player starts at
// the cue.
VoidResult AppState::TogglePlayPause() {
  if (refused()) return fail(kErrShuttingDown);
  const auto st = player_.Status();
  if (st.IsPlaying) {
    PauseTrack();
    return {};
  }
  // A local track left paused in a Spotify section without Spotify resumes here; anything else in
  // a Spotify section steers Spotify.
  if (isActiveSectionSpotify() && !(st.IsPaused && !spotifyPresent())) {
    VoidResult r = spotify_ ? spotify_->PlayPause() : VoidResult(fail("Spotify controller unavailable"));
    if (!r) {
      setStatus("Spotify: " + r.error().message());
      return r;
    }
    setStatus("Spotify: toggled Play / Pause");
    return {};
  }
  if (!st.IsPaused) {
    int64_t index = 0;
    {
      std::lock_guard lk(mu_);
      index = data_.playCueLocked();
      if (index < 0) {
        data_.StatusMessage = kQueueEmptyStatus;
        return fail("queue is empty");
      }
    }
    return PlayTrack(index);
  }
  if (auto r = player_.Resume(); !r) {
    setStatus("Resume error: " + r.error().message());
    return r;
  }
  // st was taken before Resume, so it still tells a fade pause from a plain one.
  setStatus(st.IsFadePaused ? "Fading in " + st.CurrentTrack + " over 3s..." : "Resumed: " + st.CurrentTrack);
  return {};
}

// The local player comes first, even with a Spotify section shown; Spotify is paused only when no
// local track is playing.
void AppState::PauseTrack() {
  if (refused()) return;
  const auto st = player_.Status();
  if (st.IsPlaying) {
    player_.Pause();
    const std::string title = player_.Status().CurrentTrack;
    setStatus(title.empty() ? "Paused" : "Paused: " + title);
    return;
  }
  if (isActiveSectionSpotify()) {
    if (spotify_) (void)spotify_->Pause();
    setStatus("Spotify paused");
    return;
  }
  player_.Pause();
  setStatus("Paused");
}

void AppState::StopTrack() {
  if (refused()) return;
  stopTrackNow();
}

// The stop itself, without the shutdown check that StopTrack makes first.
void AppState::stopTrackNow() {
  player_.Stop();
  // Read after Stop and used as the floor, so events queued with a lower generation cannot bring
  // the cleared position back.
  const uint64_t generation = player_.Generation();
  bool spotifySection = false;
  {
    std::lock_guard lk(mu_);
    data_.clearPlayingPositionLocked();
    raiseEventFloorLocked(generation);
    providedPath_.clear();
    spotifySection = data_.isSpotifySectionLocked(data_.ActiveSection);
  }
  if (spotifySection) {
    if (spotify_) (void)spotify_->Pause();
    setStatus("Spotify paused");
  } else {
    setStatus("Playback stopped");
  }
}

// Works as a switch: a track held by a fade pause is faded in again, a second call during a fade
// does nothing, and a playing track is faded out. Spotify is reached only when the local player is
// not playing. Zero or negative seconds mean the default length.
void AppState::FadeOutAndStop(double seconds) {
  if (refused()) return;
  if (seconds <= 0) seconds = kFadeOutDefaultSec;
  const auto st = player_.Status();
  if (st.IsFadePaused) {
    if (auto r = player_.FadeInResume(kFadeInDefaultSec); !r) {
      setStatus("Fade in error: " + r.error().message());
    } else {
      setStatus("Fading in " + st.CurrentTrack + " over " + formatSeconds0(kFadeInDefaultSec) + "s...");
    }
    return;
  }
  if (st.IsFadingOut) return;
  if (st.IsPlaying) {
    bool introMusic = false;
    {
      std::lock_guard lk(mu_);
      // Either sign is enough: the section recorded as playing, or the mode the player itself
      // reported.
      introMusic = data_.playingSectionLocked() == kIntroductions || st.TransitionMode == kModeIntroLoop;
      data_.StatusMessage = introMusic
                                ? "Fading out Introductions music over " + formatSeconds0(seconds) + "s..."
                                : "Fading out " + st.CurrentTrack + " over " + formatSeconds0(seconds) + "s...";
    }
    if (introMusic) {
      player_.FadeOutAndStop(seconds);
    } else {
      player_.AnnouncementFadeOut(seconds);
    }
    return;
  }
  const bool spotifySection = isActiveSectionSpotify();
  // Spotify may still be playing while a local section is shown, and then it is faded all the
  // same.
  const bool spotifyPlaying = spotify_ && spotify_->IsPlaying();
  if (!spotifySection && !spotifyPlaying) {
    setStatus("No active track to fade out");
    return;
  }
  setStatus("Fading out Spotify over " + formatSeconds0(seconds) + "s...");
  if (spotify_) spotify_->FadeOutAndPause(seconds);
}

void AppState::FadeAndHold(double seconds) {
  if (refused()) return;
  if (seconds <= 0) seconds = kFadeHoldDefaultSec;
  const auto st = player_.Status();
  if (st.IsFadingOut) return;
  if (!st.IsPlaying) {
    setStatus("No active track to Fade & Hold");
    return;
  }
  // Set before the fade begins, so it cannot overwrite the message that the FadeHeld event leaves
  // at the end.
  setStatus("Fade & Hold: fading " + st.CurrentTrack + " out over " + formatSeconds0(seconds) + "s...");
  player_.FadeAndHold(seconds);
}

VoidResult AppState::SeekTrack(double seconds) {
  if (refused()) return fail(kErrShuttingDown);
  {
    // A seek discards a next track the player had asked for, also one it asks for while the seek
    // opens the file; it will ask again.
    std::lock_guard lk(mu_);
    providedPath_.clear();
    // A seek counts as a load: events are dropped while it runs, and finishLoad then raises the
    // floor to the generation the player has after it.
    ++loadsInFlight_;
  }
  auto r = player_.Seek(seconds);
  finishLoad(r.has_value());
  if (!r) {
    setStatus("Seek error: " + r.error().message());
    return r;
  }
  return {};
}

void AppState::SetMasterEQ(double bassDB, double midDB, double trebleDB) {
  if (refused()) return;
  // The settings keep the gains the player returns, not the ones asked for, so what is stored
  // matches what the player reports.
  const auto gains = player_.SetEQ(bassDB, midDB, trebleDB);
  changeSettings([&] {
    data_.Settings.EQBassDB = gains.bassDB;
    data_.Settings.EQMidDB = gains.midDB;
    data_.Settings.EQTrebleDB = gains.trebleDB;
  });
}

// Returns the state the player ends up in, which is also what the status text follows; during
// shutdown it reports the present state and changes nothing.
bool AppState::SetTalkOver(bool on) {
  if (refused()) return player_.Status().TalkOver;
  const bool now = player_.SetTalkOver(on);
  {
    std::lock_guard lk(mu_);
    // Talk-over set by hand is the operator's: the MC run will not switch it off at a clip's end.
    data_.IntroRun.talkOverSetByHand(now);
  }
  setStatus(now ? "Talk-Over ON — main music ducked to 25%" : "Talk-Over OFF — main music restored to 100%");
  return now;
}

bool AppState::SetMonoOutput(bool on) {
  if (refused()) return player_.Status().MonoOutput;
  const bool now = player_.SetMonoOutput(on);
  changeSettings([&] {
    data_.Settings.MonoOutput = now;
    data_.StatusMessage = now ? "Master Output: MONO (Left + Right summed)" : "Master Output: STEREO";
  });
  return now;
}

void AppState::SetMasterVolume(int volume) {
  if (refused()) return;
  // Out-of-range values are limited, so 140 becomes 100 and -5 becomes 0.
  player_.SetVolume(std::clamp(volume, 0, 100));
}

// Without a Spotify controller this does nothing and still counts as success.
VoidResult AppState::SpotifyNext() {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return {};
  if (auto r = spotify_->Next(); !r) {
    setStatus("Spotify: " + r.error().message());
    return r;
  }
  setStatus("Spotify: Next track");
  return {};
}

// Answers the player's question about what to play next; an empty NextTrack means there is
// nothing. The answer is worked out afresh from the queue, so edits made during the current track
// take effect.
vc::audio::NextTrack AppState::ProvideNextTrack() {
  std::lock_guard lk(mu_);
  const std::string& section = data_.playingSectionLocked();
  const auto& queue = data_.sectionQueueLocked(section);
  const auto n = static_cast<int64_t>(queue.size());
  if (n == 0) return {};
  if (!data_.PlayingPath.empty()) {
    // The path outranks the stored row, which an edit may have shifted. If the track is no longer
    // queued, the stored row stays as the point to count from.
    if (int64_t i = findTrackIndexByPath(queue, data_.PlayingPath); i >= 0) data_.PlayingIndex = i;
  }
  int64_t p = data_.PlayingIndex;
  // The "Intro Loop" standby loader asks again for the same track at will, and the event handler
  // refreshes the standby after every advance; only the other modes follow the last answer.
  const bool followAnswer = data_.sectionModeLocked(section) != kModeIntroLoop;
  // An answer still outstanding means the player is asking past it. While A plays in A, B, C, the
  // first question gives B; a second one before any advance counts from B and gives C.
  if (followAnswer && !providedPath_.empty() && providedPath_ != data_.PlayingPath) {
    if (int64_t q = findTrackIndexByPath(queue, providedPath_); q >= 0) p = q;
  }
  int64_t next = 0;
  if (section == kIntroductions) {
    // Introductions never run out: with 3 tracks row 2 is followed by 0, and a single track
    // follows itself.
    next = (n < 2 || p < 0) ? 0 : (p + 1) % n;
  } else {
    next = p + 1;
    if (next < 0 || next >= n) return {};
  }
  // While a row loads, the asker may be the track being replaced, whose answer the load discards.
  if (followAnswer && loadsInFlight_ == 0) providedPath_ = cleanPath(queue[next].Path);
  // The row number fits the queue only as it is now, so advanced() goes by the path whenever the
  // event carries one.
  return vc::audio::NextTrack{queue[next].Path, queue[next].Title, static_cast<int>(next), true};
}

// One track event, handled under the application lock by the function for its kind.
class AppState::TrackEventHandler {
 public:
  // The section, the finished path and the live flag are fixed before a handler changes anything.
  // section_ and finished_ are copies because the handlers overwrite the position they were taken
  // from.
  TrackEventHandler(AppState& state, const vc::audio::TrackEvent& ev)
      : s_(state),
        d_(state.data_),
        ev_(ev),
        section_(d_.playingSectionLocked()),
        intro_(section_ == kIntroductions),
        active_(section_ == d_.ActiveSection),
        finished_(ev.FinishedPath.empty() ? d_.PlayingPath : ev.FinishedPath),
        // Live mode takes a finished track out of its queue (the introductions' loop only when
        // the music stops or pauses there, never when it goes round).
        liveRemoval_(d_.IsLiveMode && !finished_.empty()) {}

  void dispatch() {
    using Kind = vc::audio::EventKind;
    // Any end but an advance or a crossfade start leaves the provider's last answer unused. A
    // skipped file is not an end: the provider has already been asked past it.
    if (ev_.Kind != Kind::Advanced && ev_.Kind != Kind::CrossfadeStarted && ev_.Kind != Kind::TrackSkipped)
      s_.providedPath_.clear();
    switch (ev_.Kind) {
      case Kind::CrossfadeStarted: return crossfadeStarted();
      case Kind::Advanced: return advanced();
      case Kind::AutoPaused: return autoPaused();
      case Kind::QueueEnded: return queueEnded();
      case Kind::FadePaused: return fadePaused();
      case Kind::FadeAdvancePaused: return fadeAdvancePaused();
      case Kind::FadeStopped: return fadeStopped();
      case Kind::FadeHeld: return fadeHeld();
      case Kind::TrackSkipped: return trackSkipped();
    }
  }

  bool removed = false;         // a live-mode removal changed a queue
  bool refreshStandby = false;  // the introductions' loop went round
  std::string cuePath;          // cue this track paused once the lock is released

 private:
  void autoRemove() {
    d_.markTrackPlayedLocked(finished_);
    // The removal stands before the || so that it runs even when removed is already true.
    removed = d_.removeTrackByPathLocked(section_, finished_, true) || removed;
  }
  // Index of the finished track, or the stored playing index when it is not queued.
  int64_t finishedIndex() const {
    const int64_t i = findTrackIndexByPath(d_.sectionQueueLocked(section_), finished_);
    return i >= 0 ? i : d_.PlayingIndex;
  }

  // Changes the status only; the position moves when the Advanced event arrives.
  void crossfadeStarted() {
    d_.StatusMessage = intro_ ? "Intro Loop (3.5s equal-power) → " + ev_.Title
                              : "Crossfading " + std::to_string(s_.player_.CrossfadeSeconds()) + "s into: " + ev_.Title;
  }

  void advanced() {
    // The answer has now been used. A different one is kept, because the player may already have
    // asked for the track after this.
    if (cleanPath(ev_.Path) == s_.providedPath_) s_.providedPath_.clear();
    // The same path on both sides means the track repeats, and it must stay queued. The removal
    // comes before the lookups below, so the row found fits the shortened queue.
    if (liveRemoval_ && !intro_ && cleanPath(finished_) != cleanPath(ev_.Path)) autoRemove();
    const auto& queue = d_.sectionQueueLocked(section_);
    if (!ev_.Path.empty()) {
      d_.PlayingPath = cleanPath(ev_.Path);
      d_.PlayingIndex = findTrackIndexByPath(queue, d_.PlayingPath);
    } else if (ev_.NextIndex >= 0 && ev_.NextIndex < static_cast<int64_t>(queue.size())) {
      d_.PlayingIndex = ev_.NextIndex;
      d_.PlayingPath = cleanPath(queue[ev_.NextIndex].Path);
    } else {
      d_.PlayingIndex = -1;
    }
    if (d_.PlayingIndex >= 0 && active_) d_.CurrentIndex = d_.PlayingIndex;
    d_.StatusMessage = "Playing: " + ev_.Title;
    refreshStandby = intro_;
  }

  void autoPaused() {
    // Stays 0 in live mode, where the finished track has been taken out and the first track left
    // becomes the cue.
    int64_t next = 0;  // the playing section's next entry
    if (liveRemoval_) {
      autoRemove();
    } else {
      // Worked out before the position is cleared, because finishedIndex may fall back on the
      // stored row. A track finished in row 1 gives 2.
      next = finishedIndex() + 1;
    }
    d_.clearPlayingPositionLocked();
    const auto& queue = d_.sectionQueueLocked(section_);
    const bool cued = next >= 0 && next < static_cast<int64_t>(queue.size());
    std::optional<std::string> cueTitle;
    if (active_) {
      if (cued) {
        d_.CurrentIndex = next;
        cueTitle = queue[next].Title;
      } else if (liveRemoval_) {
        // After a removal next is 0, so having no cue means the queue is empty and no row can stay
        // selected. Without a removal the selection is left alone.
        d_.CurrentIndex = -1;
      }
    } else if (const int64_t cue = d_.playCueLocked(); cue >= 0) {
      // Nothing plays now, so Play starts the shown section's row: the status names that one.
      cueTitle = d_.Queue[static_cast<size_t>(cue)].Title;
    }
    if (!cueTitle) {
      d_.StatusMessage = "Auto-Paused — End of queue";
    } else {
      d_.StatusMessage = std::string(liveRemoval_ ? "Auto-Paused (removed played track)" : "Auto-Paused") +
                         " — Next cue ready: " + *cueTitle;
    }
  }

  // The next file could not be opened at a track end; the player went on to the one after it.
  void trackSkipped() {
    d_.StatusMessage = "Skipped \"" + pathBase(ev_.Path) + "\": " + ev_.Error;
  }

  void queueEnded() {
    if (liveRemoval_) autoRemove();
    d_.clearPlayingPositionLocked();
    d_.StatusMessage = "Reached end of queue";
  }

  // The position is kept, since Play or Fade In resumes this same track.
  void fadePaused() {
    d_.StatusMessage = "Announcement pause: " + ev_.Title + " — click Fade In or Play to resume";
  }

  // Moves the position on to the next track and leaves its path in cuePath, so that
  // HandleTrackEvent loads it paused. With no next track the position is cleared.
  void fadeAdvancePaused() {
    int64_t candidate = 0;
    if (liveRemoval_) {
      autoRemove();
    } else {
      candidate = finishedIndex() + 1;
    }
    const auto& queue = d_.sectionQueueLocked(section_);
    if (candidate < 0 || candidate >= static_cast<int64_t>(queue.size())) {
      d_.clearPlayingPositionLocked();
      // Only an emptied queue drops the selection; after the last row of a queue that keeps its
      // tracks, the selection stays.
      if (active_ && queue.empty()) d_.CurrentIndex = -1;
      d_.StatusMessage = "Fade out complete — End of queue";
      return;
    }
    const Track t = queue[candidate];
    d_.PlayingSection = section_;
    d_.PlayingIndex = candidate;
    d_.PlayingPath = cleanPath(t.Path);
    if (active_) d_.CurrentIndex = candidate;
    d_.StatusMessage = "Fade complete — Next track cued (paused): " + t.Title;
    cuePath = t.Path;
  }

  void fadeStopped() {
    d_.clearPlayingPositionLocked();
    d_.StatusMessage = "Fade out complete — Playback stopped";
  }

  void fadeHeld() {
    d_.StatusMessage = "Fade & Hold complete: " + ev_.Title + " paused — queue held for live request";
  }

  AppState& s_;
  AppData& d_;
  const vc::audio::TrackEvent& ev_;
  // Members are initialised in the order they are declared here, so section_ must stay ahead of
  // intro_ and active_, and finished_ ahead of liveRemoval_.
  const std::string section_;
  const bool intro_, active_;
  const std::string finished_;
  const bool liveRemoval_;
};

// Changes the state under the lock and only collects the player work and the save, which follow
// once it is released.
void AppState::HandleTrackEvent(const vc::audio::TrackEvent& ev) {
  bool removed = false, refreshStandby = false;
  std::string cuePath;
  {
    std::lock_guard lk(mu_);
    // The track it speaks of is being replaced, or was replaced or stopped.
    if (loadsInFlight_ > 0 || ev.Generation < eventFloor_) return;
    // An equal generation passes, so one track can report several events. With the floor at 7, an
    // event of 7 is handled, one of 6 is dropped, and one of 8 lifts the floor to 8.
    eventFloor_ = ev.Generation;
    TrackEventHandler handler(*this, ev);
    handler.dispatch();
    removed = handler.removed;
    refreshStandby = handler.refreshStandby;
    cuePath = std::move(handler.cuePath);
  }
  // Shutdown may have begun by now: the player is then left alone, but a removal already made is
  // still saved below.
  if (!refused()) {
    if (refreshStandby) player_.RefreshIntroStandby();
    if (!cuePath.empty()) (void)player_.loadDeckAPaused(cuePath, true);
  }
  if (removed) autoSaveProjectQuiet();
}

}  // namespace vc::app
