#pragma once
// The audio output layer: one stream that pulls interleaved S16LE stereo frames at 44100 Hz from
// a read callback on a thread of its own. Production uses the desktop's sound server, or ALSA
// "default" when no server answers at opening; tests use the null (clocked) or the manual (pumped
// by hand) output. Once open, an output never changes to another by itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "audio/engine_rate.h"
#include "common/error.h"

namespace vc::audio {

inline constexpr int kOutputRate = kEngineRate;
inline constexpr int kOutputChannels = 2;
inline constexpr int kOutputFrameBytes = 4;
inline constexpr int kOutputBufferMs = 60;
inline constexpr int kOutputBufferBytes = 10584;  // 60 ms of frames
inline constexpr const char* kOutputAppName = "Vowcaster";

// Fills buf with interleaved S16LE stereo frames at 44100 Hz (buf.size() is a multiple of 4).
using ReadFn = std::function<void(std::span<uint8_t> buf)>;

class AudioOutput {  // one stream pulling from ReadFn on a thread of its own
 public:
  virtual ~AudioOutput() = default;
  // Any thread (also under the player's lock). Start or resume pulling; fails once closed.
  virtual VoidResult Play() = 0;
  // Any thread but the output's own. Stop pulling; ReadFn is not running when this returns.
  virtual void Pause() = 0;
  // Any thread but the output's own, without the player's lock: stop, join the thread, release
  // the device. A second call does nothing.
  virtual void Close() = 0;
  // Any thread (also under the player's lock). Why the device stopped taking samples, while it is
  // lost and being retried; empty while it plays or was never lost.
  virtual std::string DeviceError() const { return {}; }
};

class AudioOutputFactory {
 public:
  virtual ~AudioOutputFactory() = default;
  // Any thread. Opens the device for 44100 Hz, 2 channels, S16LE, 60 ms buffer ("Vowcaster" as
  // application name); the sound server holds half a second when the output thread is refused
  // real-time priority. The stream starts paused.
  virtual Result<std::unique_ptr<AudioOutput>> Open(ReadFn read) = 0;
};

std::unique_ptr<AudioOutputFactory> MakeDesktopOutputFactory();     // the sound server, else ALSA "default"
std::unique_ptr<AudioOutputFactory> MakePulseOutputFactory();       // the sound server, our own feeding thread
std::unique_ptr<AudioOutputFactory> MakeAlsaOutputFactory();        // ALSA "default", our own feeding thread
std::unique_ptr<AudioOutputFactory> MakeNullClockedOutputFactory();  // paced in real time, discards samples
class ManualOutputFactory;  // tests: the test pulls N frames through the ReadFn by hand (Pump(frames))
std::unique_ptr<AudioOutputFactory> MakeFailingOutputFactory(std::string message);  // Open always fails

}  // namespace vc::audio
