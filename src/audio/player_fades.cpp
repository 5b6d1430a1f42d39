// The operator's fades (out and stop, hold, announcement, fade-in) and how each one ends.
#include <algorithm>
#include <cmath>

#include "audio/fades.h"
#include "audio/player.h"

namespace vc::audio {

namespace {
double finiteOrZero(double seconds) { return std::isfinite(seconds) ? seconds : 0; }
}  // namespace

void Player::FadeOutAndStop(double seconds) {
  seconds = finiteOrZero(seconds);
  if (seconds <= 0) return Stop();
  Lock lk(mu);
  if (!isPlaying || (!deckA && !deckB) || manualFadeActive) return;
  manualFadeActive = true;
  manualFadeSmart = manualFadeHold = false;
  manualFadePos = 0;
  manualFadeTotal = fadeFramesTruncated(seconds);
  fadePaused = false;
  fadeInActive = false;
  clearIntroStandbyLocked();
}

void Player::FadeAndHold(double seconds) {
  seconds = finiteOrZero(seconds);
  Lock lk(mu);
  const double total = fadeFramesRounded(seconds <= 0 ? kFadeHoldDefaultSec : seconds);
  if (startManualFadeLocked(total, /*hold=*/true, /*smart=*/false)) clearIntroStandbyLocked();
}

void Player::AnnouncementFadeOut(double seconds) {
  seconds = finiteOrZero(seconds);
  Lock lk(mu);
  const double total = fadeFramesTruncated(seconds <= 0 ? kAnnouncementFadeDefaultSec : seconds);
  startManualFadeLocked(total, /*hold=*/false, /*smart=*/true);
}

bool Player::startManualFadeLocked(double totalFrames, bool hold, bool smart) {
  if (!isPlaying || (!deckA && !deckB) || manualFadeActive) return false;
  fadeInActive = false;
  fadeInPos = fadeInTotal = 0;
  fadePaused = false;
  manualFadeActive = true;
  manualFadeHold = hold;
  manualFadeSmart = smart;
  manualFadePos = 0;
  manualFadeTotal = totalFrames;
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
  cancelManualFadeLocked();
  fadeInActive = true;
  fadeInPos = 0;
  fadeInTotal = fadeFramesTruncated(seconds);
  isPlaying = true;
  isPaused = false;
  return {};
}

void Player::cancelManualFadeLocked() {
  manualFadeActive = manualFadeSmart = manualFadeHold = false;
  manualFadePos = manualFadeTotal = 0;
}

void Player::finishManualFadeStopLocked() {
  const std::string finished = finishedPathLocked();
  ++gen;
  closeAllDecksLocked();
  isPlaying = isPaused = false;
  resetTransitionStateLocked();
  emitEventLocked({.Kind = EventKind(kEventFadeStopped), .FinishedPath = finished});
}

void Player::finishSmartFadeAdvanceLocked() {
  const std::string finished = finishedPathLocked();
  ++gen;
  closeAllDecksLocked();
  isPlaying = isPaused = false;
  resetTransitionStateLocked();
  emitEventLocked({.Kind = EventKind(kEventFadeAdvancePaused), .FinishedPath = finished});
}

void Player::finishAnnouncementFadeLocked() {
  double left = 0;
  if (deckA && durationSec > 0) left = std::max(0.0, durationSec - elapsedSecLocked());
  if (left <= kAnnouncementPauseAboveSec) return finishSmartFadeAdvanceLocked();
  if (deckB) deckB->close();
  deckB.reset();
  deckBIndex = -1;
  isPlaying = false;
  isPaused = true;
  cancelManualFadeLocked();
  crossfadeActive = crossfadeEqualPower = false;  // crossfadeTried stays: this track already asked
  crossfadePos = crossfadeTotal = 0;
  gapTaperActive = false;
  gapTaperPos = gapTaperTotal = 0;
  gapSilenceRemaining = 0;
  fadePaused = true;
  emitEventLocked({.Kind = EventKind(kEventFadePaused), .Path = currentPath, .Title = currentTitle});
}

void Player::finishFadeHoldLocked(bool closeDeckA) {
  if (deckB) deckB->close();
  deckB.reset();
  deckBIndex = -1;
  clearIntroStandbyLocked();
  if (closeDeckA && deckA) {
    deckA->close();
    deckA.reset();
  }
  isPlaying = false;
  isPaused = deckA != nullptr;
  resetTransitionStateLocked();
  emitEventLocked({.Kind = EventKind(kEventFadeHeld), .Path = currentPath, .Title = currentTitle});
}

void Player::applyEnvelopesLocked(double& left, double& right) {
  if (manualFadeActive) {
    const double u = manualFadeTotal > 0 ? manualFadePos / manualFadeTotal : 1;
    if (u >= 1) {
      left = right = 0;
      if (manualFadeHold) {
        finishFadeHoldLocked(false);
      } else if (manualFadeSmart) {
        finishAnnouncementFadeLocked();
      } else {
        finishManualFadeStopLocked();
      }
      return;
    }
    const double g = fadeOutEnvelope(u);
    left *= g;
    right *= g;
    manualFadePos += 1;
    return;
  }
  if (!fadeInActive) return;
  const double u = fadeInTotal > 0 ? fadeInPos / fadeInTotal : 1;
  if (u >= 1) {
    fadeInActive = false;
    fadeInPos = fadeInTotal = 0;
    return;
  }
  const double g = fadeInEnvelope(u);
  left *= g;
  right *= g;
  fadeInPos += 1;
}

}  // namespace vc::audio
