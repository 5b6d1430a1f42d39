// Loading, pausing, resuming, stopping and seeking deck A.
#include <algorithm>
#include <cmath>

#include "audio/fades.h"
#include "audio/player.h"
#include "audio/probe.h"

namespace vc::audio {

// Swaps the track on deck A without holding the player's lock while a file opens. Loads note the
// stop counter under the lock, open the deck unlocked, then retake the lock into the caller's lk
// and close the new deck if the player was closed or stopped meanwhile. A null deck without an
// error means such a stop, and the caller then returns success with nothing changed. Seek follows
// the same pattern but compares gen, which also rises when another track is installed.
Result<std::unique_ptr<pcmDeck>> Player::openTrackDeckThenLock(const std::string& path, Lock& lk) {
  if (path.empty()) return fail(kErrEmptyTrackPath);
  uint64_t stops = 0;
  {
    Lock probe(mu);
    if (closed) return fail(kErrPlayerClosed);
    stops = stopsGiven_;
  }
  auto opened = openDeck_(path, titleFromPath(path), false, false, 0);
  if (!opened) return opened;
  lk = Lock(mu);
  if (closed) {
    (*opened)->close();
    return fail(kErrPlayerClosed);
  }
  // The operator stopped after asking for this track: the stop is the later word.
  if (stopsGiven_ != stops) {
    (*opened)->close();
    return std::unique_ptr<pcmDeck>();
  }
  return opened;
}

void Player::installDeckALocked(std::unique_ptr<pcmDeck> deck, const std::string& path, bool playing) {
  // Has to run before the new deck is moved into deckA, or it would close that one too.
  closeAllDecksLocked();
  // A Seek still opening the former track now finds gen changed and drops its deck.
  ++gen;
  deckA = std::move(deck);
  currentPath = path;
  currentTitle = deckA->title;
  durationSec = deckA->durationSec;
  isPlaying = playing;
  isPaused = !playing;
  resetTransitionStateLocked();
}

VoidResult Player::loadDeckA(const std::string& path, bool openOutput) {
  Lock lk;
  auto opened = openTrackDeckThenLock(path, lk);
  if (!opened) return std::unexpected(opened.error());
  std::unique_ptr<pcmDeck> deck = std::move(*opened);
  if (!deck) return {};
  // The output is opened before anything is replaced, so a failure here leaves the previous deck
  // and flags as they were.
  if (openOutput) {
    if (auto r = ensureContextLocked(); !r) {
      deck->close();
      return r;
    }
  }
  installDeckALocked(std::move(deck), path, true);
  if (mode == TransitionMode::IntroLoop) startIntroStandbyPreCueLocked();
  return {};
}

VoidResult Player::loadDeckAPaused(const std::string& path, bool onlyIfIdle) {
  Lock lk;
  auto opened = openTrackDeckThenLock(path, lk);
  if (!opened) return std::unexpected(opened.error());
  std::unique_ptr<pcmDeck> deck = std::move(*opened);
  if (!deck) return {};
  // Tested after the open and under the lock, so a track loaded while this file was opening also
  // counts.
  if (onlyIfIdle && (isPlaying || deckA)) {
    deck->close();
    return {};
  }
  installDeckALocked(std::move(deck), path, false);
  return {};
}

void Player::Pause() {
  Lock lk(mu);
  if (!isPlaying) return;
  isPlaying = false;
  isPaused = true;
  cancelManualFadeLocked();
  fadeIn.reset();
}

VoidResult Player::Resume() {
  Lock lk(mu);
  if (!deckA && !deckB) return fail(kErrNoTrackLoaded);
  // A track cued paused before anything opened the output would otherwise "play" with nothing
  // pulling the mixer, stuck at its first frame.
  if (auto r = ensureContextLocked(); !r) return r;
  // Returns before the flags below are set: this path leaves the change of state to the fade-in.
  if (fadePaused) return startFadeInLocked(kFadeInDefaultSec);
  isPlaying = true;
  isPaused = false;
  cancelManualFadeLocked();
  return {};
}

void Player::Stop() {
  Lock lk(mu);
  ++gen;
  // Counted apart from gen, which installs raise too: two overlapping loads do not cancel each
  // other, only a stop cancels them.
  ++stopsGiven_;
  closeAllDecksLocked();
  isPlaying = isPaused = false;
  resetTransitionStateLocked();
}

VoidResult Player::Seek(double seconds) {
  std::string path, title;
  bool wasPlaying = false;
  uint64_t noted = 0;
  // NaN and both infinities go to the start, as do negative times. With a 180 s track, 200 becomes
  // 180 below; an unknown duration (0) sets no upper bound.
  double target = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  {
    Lock lk(mu);
    if (currentPath.empty() || !deckA) return fail(kErrNoTrackLoaded);
    if (durationSec > 0) target = std::min(target, durationSec);
    path = currentPath;
    title = currentTitle;
    wasPlaying = isPlaying;
    noted = gen;
  }
  auto opened = openDeck_(path, title, false, false, target);
  if (!opened) return std::unexpected(opened.error());
  std::unique_ptr<pcmDeck> deck = std::move(*opened);

  Lock lk(mu);
  if (closed || gen != noted) {
    deck->close();
    return {};
  }
  closeAllDecksLocked();
  ++gen;
  deckA = std::move(deck);
  durationSec = deckA->durationSec;
  isPlaying = wasPlaying;
  isPaused = !wasPlaying;
  resetTransitionStateLocked();
  if (wasPlaying && mode == TransitionMode::IntroLoop) startIntroStandbyPreCueLocked();
  return {};
}

}  // namespace vc::audio
