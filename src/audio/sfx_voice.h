#pragma once
// One playing clip held in memory (a pad or the announcement), with its 25 ms stop ramp.
// Not thread-safe: the player's lock guards every voice.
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

  // Under the player's lock (the mixer). One frame of a pad voice times its ramp gain, added to (left, right); the voice goes inactive
  // after its last frame or at the end of its ramp.
  void mixPadFrame(double& left, double& right) {
    if (!active) return;
    if (remainingSamples() < 2) {
      active = false;
      return;
    }
    double gain = 1;
    bool rampDone = false;
    if (stopping) {
      if (stopFadeTotal < 1 || stopFadePos >= stopFadeTotal) {
        active = false;
        return;
      }
      gain = 1 - static_cast<double>(stopFadePos) / static_cast<double>(stopFadeTotal);
      ++stopFadePos;
      rampDone = stopFadePos >= stopFadeTotal;
    }
    const int16_t* s = data + pos;
    pos += 2;
    if (remainingSamples() < 2 || rampDone) active = false;
    left += s[0] * gain;
    right += s[1] * gain;
  }
};

// Any thread. Length of a clip in whole milliseconds.
int clipLengthMs(const std::vector<int16_t>& samples);

}  // namespace vc::audio
