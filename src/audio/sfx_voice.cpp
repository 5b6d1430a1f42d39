/*
 * Sets the state that the mixer then advances: stop() only begins the ramp, and the mixer ends the
 * voice.
 */
#include "audio/sfx_voice.h"

#include "audio/engine_rate.h"

namespace vc::audio {

void sfxVoice::start(ClipSamples clip) {
  samples = std::move(clip);
  // Valid while samples holds the clip.
  data = samples ? samples->data() : nullptr;
  size = samples ? samples->size() : 0;
  pos = 0;
  active = true;
  stopping = false;
  stopFadePos = 0;
  stopFadeTotal = 0;
}

void sfxVoice::stop() {
  // A repeated stop must not restart the ramp, which would jump back to full gain.
  if (!active || stopping) return;
  stopping = true;
  stopFadePos = 0;
  stopFadeTotal = kStopRampFrames;
}

void sfxVoice::clear() {
  samples.reset();
  data = nullptr;
  size = 0;
  pos = 0;
  active = false;
  stopping = false;
  stopFadePos = 0;
  stopFadeTotal = 0;
}

int clipLengthMs(const std::vector<int16_t>& samples) {
  return static_cast<int>(static_cast<long long>(samples.size() / 2) * 1000 / kEngineRate);
}

}  // namespace vc::audio
