#pragma once
// The sound-reactive engine: turns the audio level, peak and bass of each frame into beats, a
// quiet/loud blend, a decaying pulse, a hue offset, a derby direction and a follow-spot position.
// Not thread-safe: owned by the lighting controller and guarded by its lock.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dmx/custom_mode.h"

namespace vc::dmx {

// The engine's output for one frame. An all-zero frame means "not in sound mode".
struct SoundFrameState {
  bool Active = false;
  bool QuietMode = false;  // QuietBlend >= 0.5
  double QuietBlend = 0;   // 0 loud .. 1 quiet
  uint64_t BeatCount = 0;
  double BeatPulse = 0;  // 1 on a beat, decaying
  bool StrobeGate = false;
  double ParHueOffset = 0;  // degrees
  int DerbyDir = 0;         // +1 or -1
  uint8_t Spot1Pan = 0;
  uint8_t Spot1Tilt = 0;
  int Spot1ColorIdx = 0;  // 0..6
  int Spot2ColorIdx = 0;  // 0..6
  double AmbientPhase = 0;
  bool operator==(const SoundFrameState&) const = default;
};

// Level, peak and bass (0..1) of the music at this instant, and whether any audio is running.
struct AudioSample {
  double Level = 0;
  double Peak = 0;
  double Bass = 0;
  bool Active = false;
};

class SoundEngine {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  // Lighting lock held. One frame; dt in seconds (0 for command renders).
  SoundFrameState step(time_point now, int speed, bool active, double dt, double level, double peak,
                       double bass);
  // Lighting lock held. Entering the "Sound" scene: re-arm beat detection and the quiet blend, keep
  // the beat count, hue offset, head positions and colour indices.
  void reset(time_point now);

  // Fields in the order of the engine's state; an empty time means never.
  bool initialized = false;
  double avgEnergy = 0.12;
  double prevBass = 0;
  std::optional<time_point> lastBeatAt;
  std::optional<time_point> lastLoudAt;
  uint64_t beatCount = 0;
  double beatPulse = 0;
  double quietBlend = 0;
  double parHueOffset = 0;
  int derbyDir = 1;
  double curPan1 = 128;
  double targetPan1 = 128;
  double curTilt1 = 128;
  double targetTilt1 = 128;
  int spot1ColorIdx = 0;
  int spot2ColorIdx = 3;
  double ambientPhase = 0;
};

// Strobe cells flashed on the beat (only inside the strobe gate while loud).
StrobePods ComputeSoundBeatStrobePods(std::string_view palette, int speed, double k,
                                      const SoundFrameState& f);

// A value mapped to 0..1; non-finite values count as 0.
double clamp01(double v);

}  // namespace vc::dmx
