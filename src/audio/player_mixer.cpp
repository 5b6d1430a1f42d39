// The mixing loop the output thread pulls, and the equaliser, talk-over, mono and volume setters.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "audio/limiter.h"
#include "audio/meters.h"
#include "audio/player.h"

namespace vc::audio {

namespace {
double volumeGain(int volume) {
  if (volume <= 0) return 0;
  if (volume >= 100) return 1;
  const double v = volume / 100.0;
  return v * v;
}
}  // namespace

size_t Player::ReadMixedPCM(std::span<uint8_t> buf) {
  const size_t bytes = buf.size() / 4 * 4;
  if (bytes < 4) return 0;
  std::memset(buf.data(), 0, bytes);
  const size_t frames = bytes / 4;
  if (mixL_.size() < frames) {
    for (auto* v : {&mixL_, &mixR_, &fxL_, &fxR_, &talkGain_, &masterGain_}) v->resize(frames);
  }

  // One lock for the whole buffer: a lock and unlock per frame was a fifth of the mixer's time.
  // Nothing in here waits on a file or the provider: next tracks are opened on tasks and decks
  // are refilled by the deck reader. Each stage runs over the buffer's frames in turn.
  Lock lk(mu);
  const size_t produced = mixMusicLocked(frames);
  mixVoicesLocked(produced);
  finishFramesLocked(produced);
  lk.unlock();

  // Limiting, the buffer and the meters with the lock released.
  uint8_t* out = buf.data();
  const double* left = mixL_.data();
  const double* right = mixR_.data();
  double sumSquares = 0, peak = 0, bassSquares = 0;
  double x1 = bassX1, x2 = bassX2, y1 = bassY1, y2 = bassY2;
  const double b0 = bassB0, b2 = bassB2, a1 = bassA1, a2 = bassA2;
  for (size_t f = 0; f < produced; ++f) {
    const int16_t l = softLimitInt16(left[f]);
    const int16_t r = softLimitInt16(right[f]);
    const uint16_t ul = static_cast<uint16_t>(l), ur = static_cast<uint16_t>(r);
    out[f * 4 + 0] = static_cast<uint8_t>(ul & 0xff);
    out[f * 4 + 1] = static_cast<uint8_t>(ul >> 8);
    out[f * 4 + 2] = static_cast<uint8_t>(ur & 0xff);
    out[f * 4 + 3] = static_cast<uint8_t>(ur >> 8);

    constexpr double inv = 1.0 / kFullScale;
    const double lf = l * inv, rf = r * inv;
    sumSquares += (lf * lf + rf * rf) / 2;
    peak = std::max(peak, std::max(std::fabs(lf), std::fabs(rf)));
    const double m = (lf + rf) / 2;
    const double y = b0 * m + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = m;
    y2 = y1;
    y1 = y;
    bassSquares += y * y;
  }
  bassX1 = x1;
  bassX2 = x2;
  bassY1 = y1;
  bassY2 = y2;
  updateMeters(produced, sumSquares, peak, bassSquares);
  return bytes;
}

size_t Player::mixMusicLocked(size_t frames) {
  if (closed) return 0;
  // While the music is paused or stopped, frames go on only while a pad or the announcement
  // sounds; a voice that sounds at a frame's start keeps its frame.
  size_t voiceFrames = introVoice.framesActive();
  for (const sfxVoice& v : sfxVoices) voiceFrames = std::max(voiceFrames, v.framesActive());
  double* ml = mixL_.data();
  double* mr = mixR_.data();
  size_t f = 0;
  while (f < frames) {
    size_t n = 1;
    if (isPlaying) {
      n = musicFramesLocked(ml + f, mr + f, frames - f);
    } else if (f >= voiceFrames) {
      break;
    } else {
      ml[f] = mr[f] = 0;
    }
    f += n;
    mixedFrames_ += n;
  }
  return f;
}

void Player::requestRefillsLocked(TransitionMode frameMode) {
  if (!deckA->srcEOF.load(std::memory_order_relaxed)) {
    // "Crossfade" keeps the whole look-ahead topped up, so the end (and its trailing silence)
    // is known a full 15 s ahead and the longest crossfade still fits after the trim.
    const int64_t buffered = deckA->bufferedFrames();
    if (frameMode == TransitionMode::Crossfade) {
      if (buffered < kCrossfadeLookaheadFrames) reader_.requestFill(*deckA, kCrossfadeLookaheadFrames);
    } else if (buffered < kRefillThresholdFrames) {
      reader_.requestFill(*deckA, kLookaheadFrames);
    }
  }
  if (deckB && !deckB->srcEOF.load(std::memory_order_relaxed) && deckB->bufferedFrames() < kRefillThresholdFrames)
    reader_.requestFill(*deckB, kLookaheadFrames);
}

size_t Player::musicFramesLocked(double* left, double* right, size_t frames) {
  double musicL = 0, musicR = 0;
  if (gapSilenceRemaining > 0) {
    --gapSilenceRemaining;
    if (gapSilenceRemaining <= 0 && deckB) promoteDeckBLocked();
  } else if (!deckA) {
    // Silent while a track end waits for its next track; otherwise there is nothing to play.
    if (!awaitingNext_) isPlaying = false;
  } else {
    const TransitionMode frameMode = mode;
    requestRefillsLocked(frameMode);
    if (mode == TransitionMode::IntroLoop) introLoopCheckLocked();
    nextDeckCheckLocked();
    if (mode == TransitionMode::OneSecondGap) gapTaperCheckLocked();
    if (!closed && isPlaying) {
      if (const size_t run = steadyRunLocked(frameMode, frames); run > 0) {
        renderSteadyRunLocked(left, right, run);
        equaliseLocked(left, right, run);
        return run;
      }
      renderMusicFrameLocked(frameMode, musicL, musicR);
      if (isPlaying) applyEnvelopesLocked(musicL, musicR);
    }
  }
  left[0] = musicL;
  right[0] = musicR;
  if (isPlaying) equaliseLocked(left, right, 1);
  return 1;
}

size_t Player::steadyRunLocked(TransitionMode frameMode, size_t frames) const {
  // Fades, tapers and the "Intro Loop" hand-over change the music frame by frame.
  if (frameMode != mode || mode == TransitionMode::IntroLoop || manualFade.active() || fadeIn.active() ||
      gapTaper.active() || !deckA || (crossfade.active() && !deckB) || (deckB && !crossfade.active()))
    return 0;
  // A deck's next frames must be buffered, short of its end (the last frame ends the track or the
  // crossfade, which takes the frame-by-frame path).
  const bool ended = deckA->srcEOF.load(std::memory_order_acquire);
  const int64_t readA = deckA->readIdx.load(std::memory_order_relaxed);
  const bool stopAtTail = crossfade.active() ? !crossfadeEqualPower
                                             : frameMode == TransitionMode::OneSecondGap ||
                                                   frameMode == TransitionMode::Crossfade;
  const int64_t endA =
      stopAtTail && ended ? deckA->trimmedTailEnd : deckA->writeIdx.load(std::memory_order_acquire);
  int64_t run = std::min<int64_t>(static_cast<int64_t>(frames), endA - readA - 1);
  if (crossfade.active()) {
    run = std::min(run, deckB->bufferedFrames());
    run = std::min(run, static_cast<int64_t>(crossfade.total() - crossfade.position()) - 1);
  }
  if (ended) {
    // The checks ran for this frame; in the run none may come to a threshold it has not reached.
    const int64_t left = deckA->framesToTrimmedTail();
    const int64_t fade = static_cast<int64_t>(crossfadeSeconds) * kEngineRate;
    const int64_t thresholds[] = {fade + kNextDeckLeadFrames, fade, kNextDeckLeadFrames, kGapTaperFrames};
    for (const int64_t threshold : thresholds)
      if (left > threshold) run = std::min(run, left - threshold);
  }
  return run > 0 ? static_cast<size_t>(run) : 0;
}

void Player::renderSteadyRunLocked(double* left, double* right, size_t frames) {
  constexpr int64_t mask = kDeckBufferFrames - 1;
  const int16_t* a = deckA->buf.get();
  const int64_t readA = deckA->readIdx.load(std::memory_order_relaxed);
  const auto n = static_cast<int64_t>(frames);
  if (!crossfade.active()) {
    for (int64_t f = 0; f < n; ++f) {
      const int16_t* s = a + ((readA + f) & mask) * 2;
      left[f] = s[0];
      right[f] = s[1];
    }
  } else {
    const int16_t* b = deckB->buf.get();
    const int64_t readB = deckB->readIdx.load(std::memory_order_relaxed);
    // The law and the ramp run on copies, kept in registers while the buffers are written.
    CrossfadeGainCursor gains = crossfadeGains_;
    Ramp fade = crossfade;
    const double total = fade.total();
    const bool equalPower = crossfadeEqualPower;
    for (int64_t f = 0; f < n; ++f) {
      const int16_t* sa = a + ((readA + f) & mask) * 2;
      const int16_t* sb = b + ((readB + f) & mask) * 2;
      const CrossfadeGains g = gains.next(fade.position(), total, equalPower);
      left[f] = sa[0] * g.outgoing + sb[0] * g.incoming;
      right[f] = sa[1] * g.outgoing + sb[1] * g.incoming;
      fade.step();
    }
    crossfadeGains_ = gains;
    crossfade = fade;
    deckB->readIdx.store(readB + n, std::memory_order_release);
    deckB->playedFrames += n;
  }
  deckA->readIdx.store(readA + n, std::memory_order_release);
  deckA->playedFrames += n;
}

void Player::equaliseLocked(double* left, double* right, size_t frames) {
  // The filters run on copies: a store into the buffers could otherwise alias their state, which
  // then went through memory on every sample.
  stereoBiquad bass = eqBassFilter, mid = eqMidFilter, treble = eqTrebleFilter;
  // Digital silence passes untouched, and leaves the filters' state as it was.
  for (size_t f = 0; f < frames; ++f) {
    const double l = left[f], r = right[f];
    if (l == 0 && r == 0) continue;
    left[f] = treble.processLeft(mid.processLeft(bass.processLeft(l)));
    right[f] = treble.processRight(mid.processRight(bass.processRight(r)));
  }
  eqBassFilter = bass;
  eqMidFilter = mid;
  eqTrebleFilter = treble;
}

void Player::finishFramesLocked(size_t frames) {
  // Talk-over glides the music's gain frame by frame; once settled it stays put.
  double* tg = talkGain_.data();
  double g = talkOverGain;
  const bool settled = talkOverActive ? g <= kTalkOverDuckedGain : g >= 1;
  if (settled) {
    std::fill_n(tg, frames, g);
  } else {
    for (size_t f = 0; f < frames; ++f) {
      if (talkOverActive) {
        if (g > kTalkOverDuckedGain) g = std::max(kTalkOverDuckedGain, g - kTalkOverDuckStep);
      } else if (g < 1) {
        g = std::min(1.0, g + kTalkOverReleaseStep);
      }
      tg[f] = g;
    }
  }
  talkOverGain = g;

  // The applied volume slews toward the set one by at most one step a frame.
  double* vg = masterGain_.data();
  const double target = volumeGain(volume);
  double v = smoothedMasterGain;
  if (v == target) {
    std::fill_n(vg, frames, v);
  } else {
    for (size_t f = 0; f < frames; ++f) {
      const double diff = target - v;
      if (std::fabs(diff) <= kMasterGainMaxStep) {
        v = target;
      } else {
        v += diff > 0 ? kMasterGainMaxStep : -kMasterGainMaxStep;
      }
      vg[f] = v;
    }
  }
  if (frames > 0) smoothedMasterGain = v;

  // Talk-over ducks the music only; the voices come in at full level.
  double* ml = mixL_.data();
  double* mr = mixR_.data();
  const double* fl = fxL_.data();
  const double* fr = fxR_.data();
  if (monoOutput) {
    for (size_t f = 0; f < frames; ++f) {
      const double m = (ml[f] * tg[f] + fl[f] + (mr[f] * tg[f] + fr[f])) / 2;
      ml[f] = m * vg[f];
      mr[f] = m * vg[f];
    }
  } else {
    for (size_t f = 0; f < frames; ++f) {
      ml[f] = (ml[f] * tg[f] + fl[f]) * vg[f];
      mr[f] = (mr[f] * tg[f] + fr[f]) * vg[f];
    }
  }
}

void Player::updateMeters(size_t frames, double sumSquares, double peak, double bassSquares) {
  const MeterValues old{std::bit_cast<double>(levelBits.load(std::memory_order_relaxed)),
                        std::bit_cast<double>(peakBits.load(std::memory_order_relaxed)),
                        std::bit_cast<double>(bassBits.load(std::memory_order_relaxed))};
  const MeterValues next = nextMeterValues(old, {frames, sumSquares, peak, bassSquares});
  levelBits.store(std::bit_cast<uint64_t>(next.level), std::memory_order_relaxed);
  peakBits.store(std::bit_cast<uint64_t>(next.peak), std::memory_order_relaxed);
  bassBits.store(std::bit_cast<uint64_t>(next.bass), std::memory_order_relaxed);
}

EQGains Player::SetEQ(double bassDB, double midDB, double trebleDB) {
  const EQGains g{ClampEQGainDB(bassDB), ClampEQGainDB(midDB), ClampEQGainDB(trebleDB)};
  Lock lk(mu);
  eqBassDB = g.bassDB;
  eqMidDB = g.midDB;
  eqTrebleDB = g.trebleDB;
  eqBassFilter.setLowShelf(kEQLowShelfHz, g.bassDB);
  eqMidFilter.setPeaking(kEQPeakHz, kEQPeakQ, g.midDB);
  eqTrebleFilter.setHighShelf(kEQHighShelfHz, g.trebleDB);
  return g;
}

bool Player::SetTalkOver(bool on) {
  Lock lk(mu);
  talkOverActive = on;
  return on;
}

bool Player::SetMonoOutput(bool on) {
  Lock lk(mu);
  monoOutput = on;
  return on;
}

void Player::SetVolume(int v) {
  Lock lk(mu);
  volume = std::clamp(v, 0, 100);
}

}  // namespace vc::audio
