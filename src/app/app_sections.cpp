/*
 * Moves the console from one section to another and sets how each section's tracks run into the
 * next. A switch files the outgoing queue under its section, loads the incoming one, then either
 * leaves the local player in charge or hands the music to Spotify. Mode commands edit the record
 * and the open project together, then tell the player and save. The record in data_ is shared
 * under mu_, so decisions are taken inside the locked step and carried out as local flags, and the
 * player is stopped or given its mode afterwards.
 */
#include "app/app_state.h"
#include "app/section_table.h"
#include "audio/transitions.h"

namespace vc::app {
namespace {

// Local music makes way for a Spotify section over this long.
constexpr double kSpotifyHandOverFadeSec = 1.2;

constexpr const char* kIntroductionsModeStatus =
    "Introductions uses dedicated High-Energy Seamless Loop (3.5s equal-power crossfade, 0:20 loop-in)";

// Makes a ring of the three modes: auto-pause, one-second gap, crossfade, so three calls starting
// from auto-pause arrive back at it.
std::string nextModeAfter(const std::string& mode) {
  if (mode == kModeAutoPause) return std::string(kModeOneSecondGap);
  if (mode == kModeOneSecondGap) return std::string(kModeCrossfade);
  return std::string(kModeAutoPause);  // after "Crossfade", and for any other mode
}

}  // namespace

// Both mode commands ask this before their edit begins and carry the answer in; a paused track
// still counts as held.
bool AppState::playerHoldsTrack() {
  const auto st = player_.Status();
  return st.IsPlaying || st.IsPaused;
}

bool AppState::isActiveSectionSpotify() {
  std::lock_guard lk(mu_);
  return data_.isSpotifySectionLocked(data_.ActiveSection);
}

// While the app is refusing commands this answers success and changes nothing; an unknown name is
// turned away before any state is touched.
VoidResult AppState::SwitchSection(const std::string& name) {
  if (refused()) return {};
  if (!isSectionName(name)) return unknownSectionError(name);
  // Without Spotify on this computer a Spotify section must not silence the music it cannot
  // replace: the local music keeps playing and the status line says why.
  const bool present = spotifyPresent();
  // One reading of the player serves the whole switch. The branches further down still judge the
  // track as it was on entry, even after Stop has been called.
  const auto st = player_.Status();
  // A track paused by an announcement fade is stopped below; any other track the player holds
  // goes on ending the way its own section says, whichever section is shown.
  const bool holdsTrack = (st.IsPlaying || st.IsPaused) && !st.IsFadePaused;
  std::string mode;
  bool playerTakesMode = false;
  SectionConfig source;
  {
    std::lock_guard lk(mu_);
    // The live queue must be filed before ActiveSection changes, or it would overwrite the queue
    // of the section being opened. Switching to the section already shown simply writes its queue
    // and reads it back.
    data_.SectionQueues[data_.ActiveSection] = data_.Queue;
    data_.ActiveSection = name;
    data_.Queue = data_.SectionQueues[name];

    const auto n = static_cast<int64_t>(data_.Queue.size());
    const int64_t firstEntry = n == 0 ? -1 : 0;
    const bool playingHere = data_.playingSectionLocked() == name;
    // The path outranks the stored index, since entries may have moved. Found at entry 4, both
    // indexes become 4; not found, PlayingIndex turns negative and the cursor goes to entry 0, or
    // -1 in an empty queue.
    if (playingHere && !data_.PlayingPath.empty()) {
      data_.PlayingIndex = findTrackIndexByPath(data_.Queue, data_.PlayingPath);
      data_.CurrentIndex = data_.PlayingIndex >= 0 ? data_.PlayingIndex : firstEntry;
    } else if (playingHere && data_.PlayingIndex >= 0 && data_.PlayingIndex < n) {
      // With no path to search for, the index is trusted only within the queue: of 5 entries, 4 is
      // accepted and 5 falls through to the first entry.
      data_.CurrentIndex = data_.PlayingIndex;
    } else {
      data_.CurrentIndex = firstEntry;
    }

    mode = data_.sectionModeLocked(name);
    playerTakesMode = data_.playerModeSectionLocked(holdsTrack) == name;
    source = data_.sectionSpotifyLocked(name);
    if (source.SourceMode == kSourceSpotify) {
      const std::string label = source.PlaylistLabel.empty() ? name + " Playlist" : source.PlaylistLabel;
      data_.StatusMessage = "Section: " + name + " — Spotify Companion (" + label + ")";
      if (!present) data_.StatusMessage += " — Spotify Desktop not found; local music keeps playing";
    } else {
      data_.StatusMessage =
          "Section: " + name + " — " + vc::audio::FormatTransitionLabel(mode, player_.CrossfadeSeconds());
    }
  }
  if (playerTakesMode) player_.SetTransitionMode(mode);

  if (st.IsFadePaused) {
    // A track paused by an announcement fade is not left hanging in a section no longer shown.
    player_.Stop();
    // Read after Stop, so the floor is raised to the generation the player has once it has
    // stopped.
    const uint64_t generation = player_.Generation();
    std::lock_guard lk(mu_);
    data_.clearPlayingPositionLocked();
    raiseEventFloorLocked(generation);
  }

  if (source.SourceMode != kSourceSpotify) {
    if (spotify_) {
      spotify_->ParkWindow();
      spotify_->SetPolling(false);
    }
    return {};
  }
  // The playlist and polling are still set up, but returning here skips the hand-over below, so
  // the local track is not stopped.
  if (!present) {
    if (spotify_) {
      spotify_->SetActivePlaylist(source.PlaylistURI, source.PlaylistLabel);
      spotify_->SetPolling(true);
    }
    return {};
  }
  // A playing track fades over 1.2 s; a paused one has nothing to fade and stops at once. A
  // fade-paused track was already stopped above, hence the exclusion.
  if (st.IsPlaying) {
    player_.FadeOutAndStop(kSpotifyHandOverFadeSec);
  } else if (st.IsPaused && !st.IsFadePaused) {
    player_.Stop();
    const uint64_t generation = player_.Generation();
    std::lock_guard lk(mu_);
    raiseEventFloorLocked(generation);
  }
  spotify_->SetActivePlaylist(source.PlaylistURI, source.PlaylistLabel);
  spotify_->SetPolling(true);
  if (!source.PlaylistURI.empty() && spotify_->IsRunning()) {
    // The task may run after this call has returned, so it owns copies of the address and label.
    // It holds the engine by plain pointer, so the engine must outlive the queued task.
    SpotifyEngine* spotify = spotify_;
    tasks_.post([spotify, uri = source.PlaylistURI, label = source.PlaylistLabel] {
      (void)spotify->OpenPlaylist(uri, label, false);
    });
  }
  return {};
}

Result<std::string> AppState::CycleTransitionMode(const std::string& sectionArg) {
  const bool holdsTrack = playerHoldsTrack();
  std::string mode;
  bool playerTakesMode = false, introductions = false, stopping = false;
  auto edited = editProject([&]() -> VoidResult {
    auto named = data_.commandSectionLocked(sectionArg);
    if (!named) return std::unexpected(named.error());
    const std::string& section = *named;
    // Even when refusing, the caller gets the section's present mode instead of an empty string.
    if (refused()) {
      stopping = true;
      mode = data_.sectionModeLocked(section);
      return {};
    }
    // Introductions has one fixed mode, so cycling writes the same value again and skips the
    // project, the player and the save.
    if (section == kIntroductions) {
      introductions = true;
      data_.SectionModes[section] = mode = std::string(kModeIntroLoop);
      data_.StatusMessage = kIntroductionsModeStatus;
      return {};
    }
    mode = nextModeAfter(data_.sectionModeLocked(section));
    data_.SectionModes[section] = mode;
    if (auto* p = data_.projectSectionLocked(section)) p->TransitionMode = mode;
    data_.StatusMessage = section + " transition mode: " +
                          vc::audio::FormatTransitionLabel(mode, player_.CrossfadeSeconds());
    playerTakesMode = section == data_.playerModeSectionLocked(holdsTrack);
    return {};
  });
  if (!edited) return std::unexpected(edited.error());  // the project file could not take it
  if (!*edited) return std::unexpected(edited->error());  // not one of the nine
  if (stopping || introductions) return mode;
  if (playerTakesMode) player_.SetTransitionMode(mode);
  autoSaveProjectQuiet();
  return mode;
}

VoidResult AppState::SetTransitionMode(const std::string& sectionArg, const std::string& modeArg) {
  if (refused()) return {};
  const bool holdsTrack = playerHoldsTrack();
  const std::string mode = vc::audio::NormalizeTransitionMode(modeArg);
  bool playerTakesMode = false, unchanged = false;
  auto edited = editProject([&]() -> VoidResult {
    auto named = data_.commandSectionLocked(sectionArg);
    if (!named) return std::unexpected(named.error());
    // Assumed until a real change is certain: both early exits below leave it true, which skips
    // the player and the save. The section is resolved first, so a bad section is an error even
    // when the mode is bad too.
    unchanged = true;
    if (mode.empty()) return {};  // not a mode: ignored
    const std::string& section = *named;
    if (section == kIntroductions) {
      data_.SectionModes[section] = std::string(kModeIntroLoop);
      data_.StatusMessage = kIntroductionsModeStatus;
      return {};
    }
    unchanged = false;
    data_.SectionModes[section] = mode;
    if (auto* p = data_.projectSectionLocked(section)) p->TransitionMode = mode;
    data_.StatusMessage = section + " transition mode: " +
                          vc::audio::FormatTransitionLabel(mode, player_.CrossfadeSeconds());
    playerTakesMode = section == data_.playerModeSectionLocked(holdsTrack);
    return {};
  });
  if (!edited) return std::unexpected(edited.error());
  if (!*edited || unchanged) return *edited;
  if (playerTakesMode) player_.SetTransitionMode(mode);
  autoSaveProjectQuiet();
  return {};
}

// Off means the one-second gap, not whichever mode was set before.
void AppState::SetAutoPause(bool on) {
  (void)SetTransitionMode("", std::string(on ? kModeAutoPause : kModeOneSecondGap));
}

void AppState::SetCrossfadeSeconds(int seconds) {
  if (refused()) return;
  // Clamped first, so the player, the saved setting and the status line all carry the same number.
  seconds = vc::audio::clampCrossfadeSeconds(seconds);
  player_.SetCrossfadeSeconds(seconds);
  changeSettings([&] {
    data_.Settings.CrossfadeSeconds = seconds;
    data_.StatusMessage = "Dance crossfade duration set to " + std::to_string(seconds) + "s";
  });
}

}  // namespace vc::app
