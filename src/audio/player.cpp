// The player's record: creation, the lazily opened output, events, status and close.
#include "audio/player.h"

#include <algorithm>
#include <bit>

#include "audio/meters.h"

namespace vc::audio {

Player::Player(AudioOutputFactory& output, TaskGroup& tasks, FifoWorker& events, DeckOpener openDeck)
    : ctx(output), tasks_(tasks), events_(events), openDeck_(std::move(openDeck)) {
  const BassFilterCoefficients c = bassMeterCoefficients();
  bassB0 = c.b0;
  bassB2 = c.b2;
  bassA1 = c.a1;
  bassA2 = c.a2;
  // Room for the usual output buffers, so the output thread allocates nothing when it starts.
  for (auto* v : {&mixL_, &mixR_, &fxL_, &fxR_, &talkGain_, &masterGain_})
    v->resize(static_cast<size_t>(kOutputBufferBytes / kOutputFrameBytes) * 2);
  // A standing thread: the output thread only wakes it, never starts one.
  loader_ = std::thread([this] { nextDeckLoaderRun(); });
}

Player::~Player() { Close(); }

void Player::SetNextTrackProvider(NextTrackFn fn) {
  Lock lk(mu);
  nextTrackFn = std::move(fn);
}

void Player::SetOnTrackEvent(TrackEventFn fn) {
  Lock lk(mu);
  onEvent = std::move(fn);
}

VoidResult Player::ensureContextLocked() {
  if (closed) return fail(kErrPlayerClosed);
  if (ctxReady && outputPlayer) return {};
  auto opened = ctx.Open([this](std::span<uint8_t> buf) { ReadMixedPCM(buf); });
  if (!opened) {
    audioErr = opened.error().message();
    return wrapError("audio output init failed", opened.error());
  }
  std::unique_ptr<AudioOutput> out = std::move(*opened);
  if (auto started = out->Play(); !started) {
    audioErr = started.error().message();
    // Closing joins the output's thread, which may wait for this lock: close it elsewhere.
    std::shared_ptr<AudioOutput> dead(std::move(out));
    if (!tasks_.post([dead] { dead->Close(); })) dead->Close();
    return wrapError("audio output init failed", started.error());
  }
  outputPlayer = std::move(out);
  ctxReady = true;
  audioErr.clear();
  return {};
}

void Player::emitEventLocked(TrackEvent ev) {
  if (!onEvent) return;
  ev.Generation = gen;
  events_.post([cb = onEvent, ev = std::move(ev)] { cb(ev); });
}

std::string Player::finishedPathLocked() const {
  if (deckA && !deckA->path.empty()) return deckA->path;
  return currentPath;
}

double Player::elapsedSecLocked() const {
  if (!deckA) return 0;
  double elapsed = secondsOfFrames(static_cast<double>(deckA->playedFrames));
  if (deckA->durationSec > 0 && deckA->durationSec < elapsed) elapsed = deckA->durationSec;
  return elapsed;
}

void Player::closeAllDecksLocked() {
  dropDeck(std::move(deckA));
  dropDeck(std::move(deckB));
  deckBIndex = -1;
  dropDeck(standby.clear());
  dropDeck(nextLoad_.clear());
  awaitingNext_ = false;
  awaitingFinishedPath_.clear();
}

void Player::resetTransitionStateLocked() {
  cancelManualFadeLocked();
  fadePaused = false;
  fadeIn.reset();
  gapTaper.reset();
  gapSilenceRemaining = 0;
  crossfade.reset();
  crossfadeEqualPower = crossfadeTried = false;
  awaitingNext_ = false;
}

uint64_t Player::Generation() const {
  Lock lk(mu);
  return gen;
}

audio::Status Player::Status() const {
  audio::Status s;
  {
    Lock lk(mu);
    s.IsPlaying = isPlaying;
    s.IsPaused = isPaused;
    s.IsFading = manualFade.active() || fadeIn.active();
    s.IsFadingOut = manualFade.active();
    const double fadeLeft = manualFade.active() ? secondsOfFrames(manualFade.remaining()) : 0;
    s.FadeOutRemainingSec = fadeLeft;
    s.IsFadingIn = fadeIn.active();
    s.IsFadePaused = fadePaused;
    s.IsFadeHolding = manualFade.active() && manualFadeKind == ManualFadeKind::Hold;
    s.FadeHoldRemainingSec = s.IsFadeHolding ? fadeLeft : 0;
    s.IsCrossfading = crossfade.active();
    s.InGapHold = gapSilenceRemaining > 0;
    s.CurrentTrack = currentTitle;
    s.CurrentPath = currentPath;
    s.IncomingTrack = deckB ? deckB->title : "";
    // A next track opened ahead is already the player's, like deck B: the queue must not move it.
    s.IncomingPath = deckB ? deckB->path : nextLoad_.readyWithDeck() ? nextLoad_.deck->path : "";
    s.ElapsedSec = elapsedSecLocked();
    s.DurationSec = durationSec;
    s.RemainingSec = std::max(0.0, durationSec - s.ElapsedSec);
    s.Volume = volume;
    s.EQBassDB = eqBassDB;
    s.EQMidDB = eqMidDB;
    s.EQTrebleDB = eqTrebleDB;
    s.TalkOver = talkOverActive;
    s.MonoOutput = monoOutput;
    s.IntroVoicePlaying = introVoice.sounding();
    s.TransitionMode = FormatTransitionLabel(transitionMode, crossfadeSeconds);
    s.CrossfadeSeconds = crossfadeSeconds;
    s.AutoPause = mode == TransitionMode::AutoPause;
    // A failed open, else a device lost mid-song (its output retries it).
    s.AudioError = audioErr.empty() && outputPlayer ? outputPlayer->DeviceError() : audioErr;
  }
  s.AudioLevel = std::bit_cast<double>(levelBits.load(std::memory_order_relaxed));
  s.AudioPeak = std::bit_cast<double>(peakBits.load(std::memory_order_relaxed));
  s.AudioBass = std::bit_cast<double>(bassBits.load(std::memory_order_relaxed));
  return s;
}

void Player::Close() {
  std::unique_ptr<AudioOutput> out;
  {
    Lock lk(mu);
    closed = true;
    ++gen;
    closeAllDecksLocked();
    isPlaying = isPaused = false;
    resetTransitionStateLocked();
    for (sfxVoice& v : sfxVoices) v.clear();
    introVoice.clear();
    introOnDone = nullptr;
    out = std::move(outputPlayer);
    ctxReady = false;
  }
  // The output waits for a read in progress, and that read needs the lock.
  if (out) {
    out->Pause();
    out->Close();
  }
  // A next track still opening is discarded when its task returns; nothing of it outlives Close.
  {
    Lock lk(mu);
    loaderStop_ = true;
    loaderWake_.notify_all();
    loaderIdle_.wait(lk, [this] { return !loaderBusy_; });
  }
  if (loader_.joinable()) loader_.join();
  reader_.stop();
}

}  // namespace vc::audio
