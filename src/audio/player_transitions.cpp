// Transition modes: the "Intro Loop" standby deck, the per-frame checks before a track's end, the
// track end itself and the promotion of deck B.
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/fades.h"
#include "audio/player.h"
#include "audio/probe.h"
#include "common/strings.h"

namespace vc::audio {

namespace {

std::string titleOf(const NextTrack& next) {
  return next.Title.empty() ? titleFromPath(next.Path) : next.Title;
}

// The provider's next track, opened with the lock released; an open failure counts as none.
std::unique_ptr<pcmDeck> openNext(const DeckOpener& open, const NextTrack& next, bool introLoopStart,
                                  bool skipDeadAir) {
  if (!next.Found || trimSpace(next.Path).empty()) return nullptr;
  auto opened = open(next.Path, titleOf(next), introLoopStart, skipDeadAir, 0);
  if (!opened) return nullptr;
  return std::move(*opened);
}

// The next playable track of "1s Gap" and "Crossfade", with the lock released: a file that fails to
// open is skipped and the provider, which follows its own last answer, is asked again, up to the end
// of the queue. The skipped files come back as events to report once the result is applied.
struct SkippingOpen {
  NextTrack next;
  std::unique_ptr<pcmDeck> deck;
  std::vector<TrackEvent> skipped;
};

SkippingOpen openNextSkipping(const DeckOpener& open, const NextTrackFn& provider) {
  SkippingOpen out;
  if (!provider) return out;
  std::vector<std::string> tried;  // a provider that comes round again ends the search
  for (;;) {
    out.next = provider();
    if (!out.next.Found || trimSpace(out.next.Path).empty()) return out;
    if (std::find(tried.begin(), tried.end(), out.next.Path) != tried.end()) {
      out.next = {};
      return out;
    }
    tried.push_back(out.next.Path);
    auto opened = open(out.next.Path, titleOf(out.next), false, true, 0);
    if (opened) {
      out.deck = std::move(*opened);
      return out;
    }
    out.skipped.push_back({.Kind = EventKind::TrackSkipped, .NextIndex = out.next.Index, .Path = out.next.Path,
                           .Title = titleOf(out.next), .Error = opened.error().message()});
  }
}

}  // namespace

void Player::SetTransitionMode(std::string_view text) {
  const std::string name = NormalizeTransitionMode(text);
  if (name.empty()) return;
  Lock lk(mu);
  const bool wasIntroLoop = mode == TransitionMode::IntroLoop;
  transitionMode = name;
  mode = transitionModeOf(name);
  if (mode != TransitionMode::IntroLoop) {
    standby.clear();
  } else if (!wasIntroLoop && isPlaying && deckA && !crossfade.active() && !manualFade.active()) {
    startIntroStandbyPreCueLocked();
  }
}

void Player::SetCrossfadeSeconds(int seconds) {
  Lock lk(mu);
  crossfadeSeconds = clampCrossfadeSeconds(seconds);
}

int Player::CrossfadeSeconds() const {
  Lock lk(mu);
  return crossfadeSeconds;
}

void Player::RefreshIntroStandby() {
  Lock lk(mu);
  standby.clear();
  if (!closed && isPlaying && deckA && mode == TransitionMode::IntroLoop && !manualFade.active() &&
      !crossfade.active())
    startIntroStandbyPreCueLocked();
}

void Player::startIntroStandbyPreCueLocked() {
  if (closed || mode != TransitionMode::IntroLoop || manualFade.active() || !deckA || standby.deck ||
      standby.loading || !nextTrackFn)
    return;
  const uint64_t sg = ++standby.generation;
  const uint64_t g = gen;
  standby.loading = true;
  standbyAttempted_ = true;
  standbyLastAttempt_ = mixedFrames_;
  if (!tasks_.post([this, sg, g, provider = nextTrackFn] { standbyLoadTask(sg, g, provider); }))
    standby.loading = false;
}

void Player::retryIntroStandbyLocked() {
  if (standbyAttempted_ && mixedFrames_ - standbyLastAttempt_ < static_cast<uint64_t>(kStandbyRetryFrames)) return;
  startIntroStandbyPreCueLocked();
}

void Player::standbyLoadTask(uint64_t sg, uint64_t g, NextTrackFn provider) {
  const NextTrack next = provider();
  std::unique_ptr<pcmDeck> deck = openNext(openDeck_, next, true, false);
  Lock lk(mu);
  if (gen == g && standby.generation == sg && !closed && mode == TransitionMode::IntroLoop && !manualFade.active()) {
    standby.loading = false;
    if (standby.deck) standby.deck->close();
    standby.deck = std::move(deck);
    standby.index = standby.deck ? next.Index : -1;
    return;
  }
  if (deck) deck->close();
  if (standby.generation == sg) standby.loading = false;
}

void Player::introLoopCheckLocked() {
  if (mode != TransitionMode::IntroLoop || !deckA || crossfade.active() || crossfadeTried || deckB ||
      manualFade.active())
    return;
  const double d = deckA->durationSec;
  double fade = kIntroLoopCrossfadeSec, window = kIntroLoopWindowSec;
  if (d > 0 && d < kIntroLoopLongSec) {
    fade = std::max(std::min(kIntroLoopShortShare * d, kIntroLoopCrossfadeSec), kIntroLoopShortestCrossfadeSec);
    window = std::max(std::min(kIntroLoopShortShare * d, kIntroLoopWindowSec), fade);
  }
  double remaining;
  if (d > 0) {
    remaining = d - std::min(secondsOfFrames(static_cast<double>(deckA->playedFrames)), d);
  } else if (deckA->srcEOF) {
    remaining = secondsOfFrames(static_cast<double>(deckA->framesToTrimmedTail()));
  } else {
    return;  // not known yet
  }
  if (remaining <= window + kIntroLoopStandbyLeadSec && !standby.deck && !standby.loading) retryIntroStandbyLocked();
  if (remaining > window) return;
  if (!standby.deck) {
    if (!standby.loading) retryIntroStandbyLocked();
    return;
  }
  deckB = standby.take(deckBIndex);
  crossfadeTried = true;
  double total = std::round(fade * kEngineRate);
  if (d > 0 && remaining > 0) total = std::min(total, std::round(remaining * kEngineRate));
  crossfade.start(std::max(total, 1.0));
  crossfadeEqualPower = true;
  emitEventLocked({.Kind = EventKind::CrossfadeStarted, .NextIndex = deckBIndex, .Path = deckB->path,
                   .Title = deckB->title});
}

void Player::crossfadeStartCheckLocked(Lock& lk) {
  if (mode != TransitionMode::Crossfade || !deckA || crossfade.active() || crossfadeTried || deckB ||
      manualFade.active() || !deckA->srcEOF)
    return;
  if (deckA->framesToTrimmedTail() > static_cast<int64_t>(crossfadeSeconds) * kEngineRate) return;
  crossfadeTried = true;
  const uint64_t noted = gen;
  NextTrackFn provider = nextTrackFn;

  lk.unlock();
  SkippingOpen found = openNextSkipping(openDeck_, provider);
  lk.lock();

  std::unique_ptr<pcmDeck> deck = std::move(found.deck);
  // A pause that landed meanwhile keeps the crossfade, held until the resume: the provider has
  // handed this track out and will not offer it again.
  if (gen != noted || closed || (!isPlaying && !isPaused) || !deckA) {
    if (deck) deck->close();
    return;
  }
  for (const TrackEvent& ev : found.skipped) emitEventLocked(ev);
  if (!deck) return;
  const NextTrack& next = found.next;
  const int64_t available = deckA->srcEOF ? deckA->framesToTrimmedTail() : deckA->bufferedFrames();
  const double total =
      std::min(static_cast<double>(crossfadeSeconds) * kEngineRate, static_cast<double>(available));
  deckB = std::move(deck);
  deckBIndex = next.Index;
  crossfade.start(std::max(total, 1.0));
  crossfadeEqualPower = false;
  emitEventLocked({.Kind = EventKind::CrossfadeStarted, .NextIndex = deckBIndex, .Path = deckB->path,
                   .Title = deckB->title});
}

void Player::gapTaperCheckLocked() {
  if (mode != TransitionMode::OneSecondGap || !deckA || !isPlaying || gapTaper.active() || manualFade.active() ||
      !deckA->srcEOF)
    return;
  const int64_t remaining = deckA->framesToTrimmedTail();
  if (remaining > kGapTaperFrames || deckA->hasNaturalFadeOut) return;
  gapTaper.start(static_cast<double>(std::max<int64_t>(remaining, 1)));
}

void Player::renderMusicFrameLocked(Lock& lk, TransitionMode frameMode, double& left, double& right) {
  left = right = 0;
  if (!deckA) return;
  if (crossfade.active() && deckB) {
    // An equal-power hand-over plays deck A's trailing silence; the full-energy one stops at its tail.
    const DeckFrame a = deckA->nextFrame(!crossfadeEqualPower);
    const DeckFrame b = deckB->nextFrame(false);
    const CrossfadeGains g = crossfadeGains_.next(crossfade.position(), crossfade.total(), crossfadeEqualPower);
    left = (a.ok ? a.left : 0) * g.outgoing + (b.ok ? b.left : 0) * g.incoming;
    right = (a.ok ? a.right : 0) * g.outgoing + (b.ok ? b.right : 0) * g.incoming;
    crossfade.step();
    if (!crossfade.over() && a.ok) return;
    if (manualFade.active() && manualFadeKind == ManualFadeKind::Stop) {
      // A fade-out-and-stop goes on over the incoming track, which takes deck A's place silently.
      deckA->close();
      deckA = std::move(deckB);
      deckBIndex = -1;
      crossfade.reset();  // crossfadeTried stays: the incoming track has been asked for
      crossfadeEqualPower = false;
    } else {
      // Also under a fade-and-hold: the held track is the incoming one, so it is reported as
      // current and the provider will not hand it out again.
      promoteDeckBLocked();
    }
    return;
  }
  const bool stopAtTail = frameMode == TransitionMode::OneSecondGap || frameMode == TransitionMode::Crossfade;
  const DeckFrame a = deckA->nextFrame(stopAtTail);
  if (!a.ok) {
    if (manualFade.active()) {
      finishManualFadeLocked(/*deckAEnded=*/true);
    } else {
      handleDeckAFinishedLocked(lk, frameMode);
    }
    return;
  }
  left = a.left;
  right = a.right;
  if (gapTaper.active()) {
    const double g = gapTaper.nextGain(fadeOutEnvelope);
    left *= g;
    right *= g;
  }
}

void Player::handleDeckAFinishedLocked(Lock& lk, TransitionMode frameMode) {
  const std::string finished = finishedPathLocked();
  if (deckA) deckA->close();
  deckA.reset();
  gapTaper.reset();

  if (frameMode == TransitionMode::AutoPause) {
    isPlaying = isPaused = false;
    resetTransitionStateLocked();
    emitEventLocked({.Kind = EventKind::AutoPaused, .FinishedPath = finished});
    return;
  }
  if (frameMode == TransitionMode::IntroLoop && standby.deck) {
    deckB = standby.take(deckBIndex);
    promoteDeckBLocked();
    return;
  }

  const uint64_t noted = gen;
  NextTrackFn provider = nextTrackFn;
  lk.unlock();
  SkippingOpen found;
  if (frameMode == TransitionMode::IntroLoop) {
    if (provider) found.next = provider();
    found.deck = openNext(openDeck_, found.next, true, false);
  } else {
    found = openNextSkipping(openDeck_, provider);
  }
  lk.lock();

  std::unique_ptr<pcmDeck> deck = std::move(found.deck);
  const NextTrack& next = found.next;
  // Not playing with the same generation means a Pause landed meanwhile: the track still ended,
  // so the end is reported and the player stays paused on what follows (or goes idle).
  if (gen != noted || closed || manualFade.active() || (!isPlaying && !isPaused)) {
    if (deck) deck->close();
    return;
  }
  for (const TrackEvent& ev : found.skipped) emitEventLocked(ev);
  if (!deck) {
    isPlaying = isPaused = false;
    resetTransitionStateLocked();
    emitEventLocked({.Kind = EventKind::QueueEnded, .FinishedPath = finished});
    return;
  }
  deckB = std::move(deck);
  deckBIndex = next.Index;
  if (isPlaying && frameMode == TransitionMode::OneSecondGap) {
    gapSilenceRemaining = kGapSilenceFrames;
    return;
  }
  promoteDeckBLocked();
}

void Player::promoteDeckBLocked() {
  const std::string finished = finishedPathLocked();
  if (deckA) deckA->close();
  deckA = std::move(deckB);
  const int index = deckBIndex;
  deckBIndex = -1;
  crossfade.reset();
  crossfadeEqualPower = crossfadeTried = false;
  gapTaper.reset();
  gapSilenceRemaining = 0;
  if (!deckA) {
    isPlaying = false;
    return;
  }
  currentPath = deckA->path;
  currentTitle = deckA->title;
  durationSec = deckA->durationSec;
  emitEventLocked({.Kind = EventKind::Advanced, .NextIndex = index, .Path = currentPath,
                   .FinishedPath = finished, .Title = currentTitle});
}

}  // namespace vc::audio
