#include "audio/sfx_voice.h"

namespace vc::audio {

void sfxVoice::start(ClipSamples clip) {
  samples = std::move(clip);
  pos = 0;
  active = true;
  stopping = false;
  stopFadePos = 0;
  stopFadeTotal = 0;
}

void sfxVoice::stop() {
  if (!active || stopping) return;
  stopping = true;
  stopFadePos = 0;
  stopFadeTotal = kStopRampFrames;
}

void sfxVoice::clear() {
  samples.reset();
  pos = 0;
  active = false;
  stopping = false;
  stopFadePos = 0;
  stopFadeTotal = 0;
}

size_t sfxVoice::remainingSamples() const {
  if (!samples || pos >= samples->size()) return 0;
  return samples->size() - pos;
}

void sfxVoice::mixPadFrame(double& left, double& right) {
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
  const int16_t* s = samples->data() + pos;
  pos += 2;
  if (remainingSamples() < 2 || rampDone) active = false;
  left += s[0] * gain;
  right += s[1] * gain;
}

int clipLengthMs(const std::vector<int16_t>& samples) {
  return static_cast<int>(static_cast<long long>(samples.size() / 2) * 1000 / 44100);
}

}  // namespace vc::audio
