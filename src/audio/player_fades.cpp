// The operator's fades (out and stop, hold, announcement, fade-in) and how each one ends.
#include <algorithm>
#include <cmath>

#include "audio/fades.h"
#include "audio/player.h"

namespace vc::audio {

namespace {
// Starts gain ramps on the music and, when a ramp runs out, puts the player into the state that
// kind of fade leads to. A caller's request only arms manualFade or fadeIn under mu; the mixer
// then advances the ramp one frame at a time through applyEnvelopesLocked. The end of a ramp, or
// of the track beneath it, goes to finishManualFadeLocked, which picks the ending from
// manualFadeKind. An announcement fade may leave fadePaused set, and FadeInResume needs that flag
// before it will bring the track back.
double finiteOrZero(double seconds) { return std::isfinite(seconds) ? seconds : 0; }
}  // namespace

void Player::FadeOutAndStop(double seconds) {
  seconds = finiteOrZero(seconds);
  // Zero, negative and non-finite lengths all stop at once, even while another fade is running.
  if (seconds <= 0) return Stop();
  Lock lk(mu);
  if (!isPlaying || (!deckA && !deckB) || manualFade.active()) return;
  manualFade.start(fadeFramesTruncated(seconds));
  manualFadeKind = ManualFadeKind::Stop;
  fadePaused = false;
  fadeIn.reset();
  dropDeck(standby.clear());
}

void Player::FadeAndHold(double seconds) {
  seconds = finiteOrZero(seconds);
  Lock lk(mu);
  const double total = fadeFramesRounded(seconds <= 0 ? kFadeHoldDefaultSec : seconds);
  // The standby deck goes only if the fade began; a refused call leaves it in place.
  if (startManualFadeLocked(total, ManualFadeKind::Hold)) dropDeck(standby.clear());
}

void Player::AnnouncementFadeOut(double seconds) {
  seconds = finiteOrZero(seconds);
  Lock lk(mu);
  const double total = fadeFramesTruncated(seconds <= 0 ? kAnnouncementFadeDefaultSec : seconds);
  // The standby deck is kept here, because the track may be resumed and "Intro Loop" can still
  // need it.
  startManualFadeLocked(total, ManualFadeKind::Announcement);
}

bool Player::startManualFadeLocked(double totalFrames, ManualFadeKind kind) {
  if (!isPlaying || (!deckA && !deckB) || manualFade.active()) return false;
  fadeIn.reset();
  fadePaused = false;
  manualFade.start(totalFrames);
  manualFadeKind = kind;
  return true;
}

VoidResult Player::FadeInResume(double seconds) {
  seconds = finiteOrZero(seconds);
  Lock lk(mu);
  if (!fadePaused || !deckA) return fail(kErrNoFadePausedTrack);
  return startFadeInLocked(seconds <= 0 ? kFadeInDefaultSec : seconds);
}

VoidResult Player::startFadeInLocked(double seconds) {
  if (!deckA) return fail(kErrNoTrackLoaded);
  fadePaused = false;
  // applyEnvelopesLocked looks at the manual fade first, so one left active would hide the
  // fade-in.
  cancelManualFadeLocked();
  fadeIn.start(fadeFramesTruncated(seconds));
  isPlaying = true;
  isPaused = false;
  return {};
}

void Player::cancelManualFadeLocked() {
  manualFade.reset();
  manualFadeKind = ManualFadeKind::Stop;
}

void Player::finishManualFadeLocked(bool deckAEnded) {
  switch (manualFadeKind) {
    case ManualFadeKind::Hold: return finishFadeHoldLocked(deckAEnded);
    // A track that ended under its announcement fade has nothing left to pause on.
    case ManualFadeKind::Announcement:
      return deckAEnded ? finishSmartFadeAdvanceLocked() : finishAnnouncementFadeLocked();
    case ManualFadeKind::Stop: return finishManualFadeStopLocked();
  }
}

void Player::finishManualFadeStopLocked() {
  const std::string finished = finishedPathLocked();
  // Deck loads still under way compare gen with the value they began with, so this makes their
  // results void.
  ++gen;
  closeAllDecksLocked();
  isPlaying = isPaused = false;
  resetTransitionStateLocked();
  emitEventLocked({.Kind = EventKind::FadeStopped, .FinishedPath = finished});
}

void Player::finishSmartFadeAdvanceLocked() {
  const std::string finished = finishedPathLocked();
  ++gen;
  closeAllDecksLocked();
  isPlaying = isPaused = false;
  resetTransitionStateLocked();
  emitEventLocked({.Kind = EventKind::FadeAdvancePaused, .FinishedPath = finished});
}

void Player::finishAnnouncementFadeLocked() {
  double left = 0;
  // An unknown duration leaves this at 0, the same as a track with nothing left.
  if (deckA && durationSec > 0) left = std::max(0.0, durationSec - elapsedSecLocked());
  if (left <= kAnnouncementPauseAboveSec) return finishSmartFadeAdvanceLocked();
  dropDeck(nextLoad_.clear());  // the track end asks again
  dropDeck(std::move(deckB));
  deckBIndex = -1;
  isPlaying = false;
  isPaused = true;
  cancelManualFadeLocked();
  crossfade.reset();  // crossfadeTried stays: this track already asked
  crossfadeEqualPower = false;
  gapTaper.reset();
  gapSilenceRemaining = 0;
  fadePaused = true;
  emitEventLocked({.Kind = EventKind::FadePaused, .Path = currentPath, .Title = currentTitle});
}

void Player::finishFadeHoldLocked(bool closeDeckA) {
  dropDeck(std::move(deckB));
  deckBIndex = -1;
  dropDeck(standby.clear());
  dropDeck(nextLoad_.clear());
  if (closeDeckA) dropDeck(std::move(deckA));
  isPlaying = false;
  // A held track is paused; if it ran out during the fade, deck A is gone and the player is idle
  // instead.
  isPaused = deckA != nullptr;
  resetTransitionStateLocked();
  emitEventLocked({.Kind = EventKind::FadeHeld, .Path = currentPath, .Title = currentTitle});
}

void Player::applyEnvelopesLocked(double& left, double& right) {
  if (manualFade.active()) {
    // Tested before the next gain is taken, so the ending falls on a silent frame after the ramp's
    // last one.
    if (manualFade.progress() >= 1) {
      left = right = 0;
      finishManualFadeLocked(/*deckAEnded=*/false);
      return;
    }
    const double g = manualFade.nextGain(fadeOutEnvelope);
    left *= g;
    right *= g;
    return;
  }
  if (!fadeIn.active()) return;
  if (fadeIn.progress() >= 1) {
    // Once this is reset, steadyRunLocked may render whole runs again.
    fadeIn.reset();
    return;
  }
  const double g = fadeIn.nextGain(fadeInEnvelope);
  left *= g;
  right *= g;
}

}  // namespace vc::audio
