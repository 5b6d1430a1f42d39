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
  uint8_t* out = buf.data();
  size_t produced = 0;
  double sumSquares = 0, peak = 0, bassSquares = 0;
  // The bass filter's state belongs to this thread; kept in locals across the locked frames.
  double x1 = bassX1, x2 = bassX2, y1 = bassY1, y2 = bassY2;
  const double b0 = bassB0, b2 = bassB2, a1 = bassA1, a2 = bassA2;
  // One lock for the whole buffer: a lock and unlock per frame was a fifth of the mixer's time.
  // Nothing in here waits on a file or the provider: next tracks are opened on tasks.
  Lock lk(mu);
  for (; produced < frames; ++produced) {
    double left, right;
    if (!mixFrameLocked(left, right)) break;
    const double gain = smoothedMasterGain;
    const int16_t l = softLimitInt16(left * gain);
    const int16_t r = softLimitInt16(right * gain);
    const uint16_t ul = static_cast<uint16_t>(l), ur = static_cast<uint16_t>(r);
    out[produced * 4 + 0] = static_cast<uint8_t>(ul & 0xff);
    out[produced * 4 + 1] = static_cast<uint8_t>(ul >> 8);
    out[produced * 4 + 2] = static_cast<uint8_t>(ur & 0xff);
    out[produced * 4 + 3] = static_cast<uint8_t>(ur >> 8);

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
  lk.unlock();
  bassX1 = x1;
  bassX2 = x2;
  bassY1 = y1;
  bassY2 = y2;
  updateMeters(produced, sumSquares, peak, bassSquares);
  return bytes;
}

bool Player::mixFrameLocked(double& left, double& right) {
  if (closed) return false;

  double musicL = 0, musicR = 0;
  if (!isPlaying) {
    // Paused or stopped music: frames go on only while a pad or the announcement sounds.
    bool anyVoice = introVoice.active;
    for (const sfxVoice& v : sfxVoices) anyVoice = anyVoice || v.active;
    if (!anyVoice) return false;
  } else {
    if (gapSilenceRemaining > 0) {
      --gapSilenceRemaining;
      if (gapSilenceRemaining <= 0 && deckB) promoteDeckBLocked();
    } else if (!deckA) {
      // Silent while a track end waits for its next track; otherwise there is nothing to play.
      if (!awaitingNext_) isPlaying = false;
    } else {
      const TransitionMode frameMode = mode;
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
      if (mode == TransitionMode::IntroLoop) introLoopCheckLocked();
      nextDeckCheckLocked();
      if (mode == TransitionMode::OneSecondGap) gapTaperCheckLocked();
      if (!closed && isPlaying) {
        renderMusicFrameLocked(frameMode, musicL, musicR);
        if (isPlaying) applyEnvelopesLocked(musicL, musicR);
      }
    }
    if (isPlaying && (musicL != 0 || musicR != 0)) {
      musicL = eqTrebleFilter.processLeft(eqMidFilter.processLeft(eqBassFilter.processLeft(musicL)));
      musicR = eqTrebleFilter.processRight(eqMidFilter.processRight(eqBassFilter.processRight(musicR)));
    }
  }

  if (talkOverActive) {
    if (talkOverGain > kTalkOverDuckedGain) talkOverGain = std::max(kTalkOverDuckedGain, talkOverGain - kTalkOverDuckStep);
  } else if (talkOverGain < 1) {
    talkOverGain = std::min(1.0, talkOverGain + kTalkOverReleaseStep);
  }

  double fxL = 0, fxR = 0;
  mixSFXFrameLocked(fxL, fxR);
  left = musicL * talkOverGain + fxL;
  right = musicR * talkOverGain + fxR;
  if (monoOutput) left = right = (left + right) / 2;

  const double target = volumeGain(volume);
  const double diff = target - smoothedMasterGain;
  if (std::fabs(diff) <= kMasterGainMaxStep) {
    smoothedMasterGain = target;
  } else {
    smoothedMasterGain += diff > 0 ? kMasterGainMaxStep : -kMasterGainMaxStep;
  }
  ++mixedFrames_;
  return true;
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
