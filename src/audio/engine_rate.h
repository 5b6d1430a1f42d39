#pragma once
// The one rate the engine runs at: decks, mixer, effects, meters and the output all work in
// frames of 44.1 kHz stereo. Frame counts elsewhere are written as seconds × this rate.
#include <cstdint>

namespace vc::audio {

inline constexpr int kEngineRate = 44100;

// Frames in seconds of sound, for constants (exact for the whole and half seconds used).
inline constexpr int64_t framesOfSeconds(double seconds) { return static_cast<int64_t>(seconds * kEngineRate); }
// Seconds in frames.
inline constexpr double secondsOfFrames(double frames) { return frames / kEngineRate; }

}  // namespace vc::audio
