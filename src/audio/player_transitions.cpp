// Transition modes: the "Intro Loop" standby deck, the per-frame checks before a track's end, the
// track end itself and the promotion of deck B.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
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

// Waits before another try at an open that failed for want of descriptors; false when the open is
// no longer wanted (no wait: the open is not tried again).
using RetryWait = std::function<bool()>;

// A descriptor shortage is no fault of the file (a burst of connections or other work holds them
// for a moment): the same file is tried again after each wait, up to kDescriptorRetries times.
Result<std::unique_ptr<pcmDeck>> openTrack(const DeckOpener& open, const NextTrack& next, bool introLoopStart,
                                           bool skipDeadAir, const RetryWait& waitToRetry) {
  for (int retries = 0;; ++retries) {
    auto opened = open(next.Path, titleOf(next), introLoopStart, skipDeadAir, 0);
    if (opened || !isDescriptorShortage(opened.error()) || retries == kDescriptorRetries || !waitToRetry ||
        !waitToRetry())
      return opened;
  }
}

// The provider's next track, opened with the lock released; an open failure counts as none.
std::unique_ptr<pcmDeck> openNext(const DeckOpener& open, const NextTrack& next, bool introLoopStart,
                                  bool skipDeadAir, const RetryWait& waitToRetry = {}) {
  if (!next.Found || trimSpace(next.Path).empty()) return nullptr;
  auto opened = openTrack(open, next, introLoopStart, skipDeadAir, waitToRetry);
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

SkippingOpen openNextSkipping(const DeckOpener& open, const NextTrackFn& provider,
                              const std::function<bool()>& wanted, const RetryWait& waitToRetry) {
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
    if (!wanted()) return out;
    tried.push_back(out.next.Path);
    auto opened = openTrack(open, out.next, false, true, waitToRetry);
    if (opened) {
      out.deck = std::move(*opened);
      return out;
    }
    out.skipped.push_back({.Kind = EventKind::TrackSkipped, .NextIndex = out.next.Index, .Path = out.next.Path,
                           .Title = titleOf(out.next), .Error = opened.error().message()});
    if (!wanted()) return out;  // void meanwhile (also during a wait for descriptors): ask no further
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
    dropDeck(standby.clear());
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
  dropDeck(standby.clear());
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
    dropDeck(std::move(standby.deck));
    standby.deck = std::move(deck);
    standby.index = standby.deck ? next.Index : -1;
    return;
  }
  dropDeck(std::move(deck));  // closed on the reader, not under the lock the mixer waits on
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

void Player::nextDeckCheckLocked() {
  if ((mode != TransitionMode::Crossfade && mode != TransitionMode::OneSecondGap) || !deckA || !deckA->srcEOF ||
      crossfade.active() || deckB || manualFade.active())
    return;
  const int64_t left = deckA->framesToTrimmedTail();
  if (mode == TransitionMode::Crossfade) {
    const int64_t fade = static_cast<int64_t>(crossfadeSeconds) * kEngineRate;
    if (!crossfadeTried && left <= fade + kNextDeckLeadFrames && nextLoad_.state == NextDeckLoad::State::Idle) {
      crossfadeTried = true;
      requestNextDeckLocked(/*forCrossfade=*/true, false);
    }
    crossfadeStartCheckLocked();
    if (deckB) return;
  }
  if (left > kNextDeckLeadFrames) return;
  // A crossfade's ask that found nothing is asked again for the track end, as at the end itself.
  const bool spent = nextLoad_.state == NextDeckLoad::State::Ready && !nextLoad_.deck && nextLoad_.forCrossfade;
  if (nextLoad_.state == NextDeckLoad::State::Idle || spent) requestNextDeckLocked(/*forCrossfade=*/false, false);
}

void Player::requestNextDeckLocked(bool forCrossfade, bool introLoopStart) {
  dropDeck(nextLoad_.clear());
  nextLoad_.forCrossfade = forCrossfade;
  nextLoad_.state = NextDeckLoad::State::Ready;  // none, unless the loader takes it
  if (!nextTrackFn || closed) return;
  TaskGroup::Busy busy = tasks_.busy();
  if (!busy.active()) return;
  nextJob_.pending = true;
  nextJob_.loadGeneration = nextLoad_.generation;
  nextJob_.playerGeneration = gen;
  nextJob_.introLoopStart = introLoopStart;
  nextJob_.busy = std::move(busy);  // an older job not yet taken is void: its count ends here
  nextLoad_.state = NextDeckLoad::State::Loading;
  loaderWake_.notify_one();
}

void Player::nextDeckLoaderRun() {
  Lock lk(mu);
  for (;;) {
    loaderWake_.wait(lk, [this] { return loaderStop_ || nextJob_.pending; });
    if (loaderStop_) {
      nextJob_ = {};
      return;
    }
    NextDeckJob job = std::move(nextJob_);
    nextJob_ = {};
    const uint64_t lg = job.loadGeneration, g = job.playerGeneration;
    NextTrackFn provider = nextTrackFn;
    loaderBusy_ = true;
    lk.unlock();

    // A stop, load, seek or close while the provider answered makes the open pointless.
    const auto wanted = [&] {
      Lock check(mu);
      return !closed && gen == g && nextLoad_.generation == lg;
    };
    // Waits out a descriptor shortage; a new job, a stop or the close ends the wait early.
    const auto waitToRetry = [&] {
      Lock pause(mu);
      const auto moved = [&] { return loaderStop_ || closed || gen != g || nextLoad_.generation != lg; };
      loaderWake_.wait_for(pause, std::chrono::milliseconds(kDescriptorRetryWaitMs), moved);
      return !moved();
    };
    SkippingOpen found;
    if (provider && job.introLoopStart) {
      found.next = provider();
      if (wanted()) found.deck = openNext(openDeck_, found.next, true, false, waitToRetry);
    } else if (provider) {
      found = openNextSkipping(openDeck_, provider, wanted, waitToRetry);
    }

    lk.lock();
    loaderBusy_ = false;
    loaderIdle_.notify_all();
    if (closed || gen != g || nextLoad_.generation != lg) {
      dropDeck(std::move(found.deck));  // closed on the reader, not under the lock the mixer waits on
      continue;
    }
    for (const TrackEvent& ev : found.skipped) emitEventLocked(ev);
    nextLoad_.state = NextDeckLoad::State::Ready;
    nextLoad_.index = found.deck ? found.next.Index : -1;
    nextLoad_.deck = std::move(found.deck);
    // The transition point may have passed while the track opened: it goes ahead now.
    if (awaitingNext_) {
      finishTrackEndLocked();
    } else {
      crossfadeStartCheckLocked();
    }
    // job.busy ends here, after the hand-over: a wait for the player's tasks sees its result.
  }
}

void Player::crossfadeStartCheckLocked() {
  // Also while paused: a pause that landed while the track opened keeps the crossfade, held until
  // the resume (the provider has handed this track out and will not offer it again).
  if (mode != TransitionMode::Crossfade || closed || (!isPlaying && !isPaused) || !deckA || !deckA->srcEOF ||
      crossfade.active() || deckB || manualFade.active() || !nextLoad_.forCrossfade || !nextLoad_.readyWithDeck())
    return;
  const int64_t available = deckA->framesToTrimmedTail();
  const double fade = static_cast<double>(crossfadeSeconds) * kEngineRate;
  if (static_cast<double>(available) > fade) return;
  deckB = std::move(nextLoad_.deck);
  deckBIndex = nextLoad_.index;
  dropDeck(nextLoad_.clear());
  crossfade.start(std::max(std::min(fade, static_cast<double>(available)), 1.0));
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

void Player::renderMusicFrameLocked(TransitionMode frameMode, double& left, double& right) {
  left = right = 0;
  if (!deckA) return;
  if (crossfade.active() && deckB) {
    // An equal-power hand-over plays deck A's trailing silence; the full-energy one stops at its tail.
    const DeckFrame a = deckA->takeFrame(!crossfadeEqualPower);
    const DeckFrame b = deckB->takeFrame(false);
    const CrossfadeGains g = crossfadeGains_.next(crossfade.position(), crossfade.total(), crossfadeEqualPower);
    left = (a.ok ? a.left : 0) * g.outgoing + (b.ok ? b.left : 0) * g.incoming;
    right = (a.ok ? a.right : 0) * g.outgoing + (b.ok ? b.right : 0) * g.incoming;
    crossfade.step();
    if (!crossfade.over() && (a.ok || a.starved)) return;
    if (manualFade.active() && manualFadeKind == ManualFadeKind::Stop) {
      // A fade-out-and-stop goes on over the incoming track, which takes deck A's place silently.
      dropDeck(std::move(deckA));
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
  const DeckFrame a = deckA->takeFrame(stopAtTail);
  if (a.starved) return;  // its reader is behind: a silent frame, the track goes on
  if (!a.ok) {
    if (manualFade.active()) {
      finishManualFadeLocked(/*deckAEnded=*/true);
    } else {
      handleDeckAFinishedLocked(frameMode);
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

void Player::handleDeckAFinishedLocked(TransitionMode frameMode) {
  const std::string finished = finishedPathLocked();
  dropDeck(std::move(deckA));
  gapTaper.reset();

  if (frameMode == TransitionMode::AutoPause) {
    dropDeck(nextLoad_.clear());
    isPlaying = isPaused = false;
    resetTransitionStateLocked();
    emitEventLocked({.Kind = EventKind::AutoPaused, .FinishedPath = finished});
    return;
  }
  if (frameMode == TransitionMode::IntroLoop && standby.deck) {
    dropDeck(nextLoad_.clear());
    deckB = standby.take(deckBIndex);
    promoteDeckBLocked();
    return;
  }
  // The next track takes over once it is ready; until then the player plays silence. In "1s Gap"
  // the second of silence starts counting at once.
  awaitingNext_ = true;
  awaitingMode_ = frameMode;
  awaitingFinishedPath_ = finished;
  if (isPlaying && frameMode == TransitionMode::OneSecondGap) gapSilenceRemaining = kGapSilenceFrames;
  finishTrackEndLocked();
}

void Player::finishTrackEndLocked() {
  if (!awaitingNext_) return;
  const bool spent = nextLoad_.state == NextDeckLoad::State::Ready && !nextLoad_.deck && nextLoad_.forCrossfade;
  if (nextLoad_.state == NextDeckLoad::State::Idle || spent)
    requestNextDeckLocked(/*forCrossfade=*/false, awaitingMode_ == TransitionMode::IntroLoop);
  if (nextLoad_.state != NextDeckLoad::State::Ready) return;

  std::unique_ptr<pcmDeck> deck = std::move(nextLoad_.deck);
  const int index = nextLoad_.index;
  dropDeck(nextLoad_.clear());
  awaitingNext_ = false;
  const std::string finished = std::move(awaitingFinishedPath_);
  awaitingFinishedPath_.clear();
  // A pause that landed meanwhile leaves the end reported and the player paused on what follows
  // (or idle).
  if (!deck) {
    isPlaying = isPaused = false;
    resetTransitionStateLocked();
    emitEventLocked({.Kind = EventKind::QueueEnded, .FinishedPath = finished});
    return;
  }
  deckB = std::move(deck);
  deckBIndex = index;
  // "1s Gap": the mixer promotes it when the second of silence is over.
  if (isPlaying && awaitingMode_ == TransitionMode::OneSecondGap && gapSilenceRemaining > 0) return;
  promoteDeckBLocked();
}

void Player::promoteDeckBLocked() {
  const std::string finished = finishedPathLocked();
  dropDeck(std::move(deckA));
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
