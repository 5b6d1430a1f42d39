#pragma once
// One playing clip held in memory (a pad or the announcement), with its 25 ms stop ramp.
// Not thread-safe: the player's lock guards every voice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vc::audio {

inline constexpr int kSFXSlots = 6;
inline constexpr long long kStopRampFrames = 1102;

// 44.1 kHz interleaved left/right samples, shared by the cache and the voices playing them.
using ClipSamples = std::shared_ptr<const std::vector<int16_t>>;

struct sfxVoice {
  ClipSamples samples;
  const int16_t* data = nullptr;  // samples->data(), kept for the per-frame path
  size_t size = 0;                // samples->size()
  size_t pos = 0;  // next left sample; advances by 2 a frame
  bool active = false;
  bool stopping = false;
  long long stopFadePos = 0;
  long long stopFadeTotal = 0;

  // Under the player's lock. Replaces the voice whole: the clip from its start, no ramp.
  void start(ClipSamples clip);
  // Under the player's lock. Starts the stop ramp when sounding and not already stopping.
  void stop();
  // Under the player's lock. Silences at once (close).
  void clear();
  // Under the player's lock.
  bool sounding() const { return active && !stopping; }
  // Under the player's lock.
  size_t remainingSamples() const { return pos < size ? size - pos : 0; }

  // Under the player's lock. Frames at whose start the voice is active: it stays active until
  // after its last frame (or the last of its stop ramp).
  size_t framesActive() const {
    if (!active) return 0;
    const size_t frames = remainingSamples() / 2;
    if (frames == 0) return 1;
    if (!stopping) return frames;
    if (stopFadeTotal < 1 || stopFadePos >= stopFadeTotal) return 1;
    return std::min(frames, static_cast<size_t>(stopFadeTotal - stopFadePos));
  }

  // Under the player's lock (the mixer). The next frames of a pad voice times its ramp gain, added
  // to left[0..frames) and right[0..frames); the voice goes inactive after its last frame or at
  // the end of its ramp.
  void mixPadBlock(double* left, double* right, size_t frames) {
    if (!active) return;
    const size_t have = remainingSamples() / 2;
    if (have == 0 || (stopping && (stopFadeTotal < 1 || stopFadePos >= stopFadeTotal))) {
      active = false;
      return;
    }
    const int16_t* s = data + pos;
    if (!stopping) {
      const size_t k = std::min(have, frames);
      for (size_t f = 0; f < k; ++f) {
        left[f] += s[2 * f];
        right[f] += s[2 * f + 1];
      }
      pos += 2 * k;
      if (k == have) active = false;
      return;
    }
    const size_t rampLeft = static_cast<size_t>(stopFadeTotal - stopFadePos);
    const size_t k = std::min({have, rampLeft, frames});
    const double total = static_cast<double>(stopFadeTotal);
    for (size_t f = 0; f < k; ++f) {
      const double gain = 1 - static_cast<double>(stopFadePos + static_cast<long long>(f)) / total;
      left[f] += s[2 * f] * gain;
      right[f] += s[2 * f + 1] * gain;
    }
    stopFadePos += static_cast<long long>(k);
    pos += 2 * k;
    if (k == have || k == rampLeft) active = false;
  }

};

// Any thread. Length of a clip in whole milliseconds.
int clipLengthMs(const std::vector<int16_t>& samples);

}  // namespace vc::audio
