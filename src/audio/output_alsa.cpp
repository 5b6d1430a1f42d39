#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <mutex>
#include <thread>

#include "audio/output_feeder.h"

namespace vc::audio {
namespace {

constexpr const char* kAlsaDevice = "default";
constexpr unsigned kAlsaLatencyUs = kOutputBufferMs * 1000;
constexpr snd_pcm_uframes_t kFallbackPeriodFrames = 661;  // 15 ms, when the device names none
constexpr int kWaitStepMs = 20;

// ALSA prints its own diagnostics on standard error unless told otherwise.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(silentAlsaErrors); });
}

std::string alsaReason(int err) {
  std::string s = snd_strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && !(s.size() > 1 && s[1] >= 'A' && s[1] <= 'Z')) {
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
  }
  return s;
}

class AlsaSink final : public OutputSink {
 public:
  explicit AlsaSink(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AlsaSink() override { Release(); }

  void Start() override {
    snd_pcm_state_t st = snd_pcm_state(pcm_);
    if (st != SND_PCM_STATE_PREPARED && st != SND_PCM_STATE_RUNNING) snd_pcm_prepare(pcm_);
  }

  void Write(std::span<const uint8_t> chunk, const std::atomic<bool>& abandon) override {
    const uint8_t* p = chunk.data();
    snd_pcm_uframes_t left = chunk.size() / kOutputFrameBytes;
    while (left > 0 && !abandon.load(std::memory_order_relaxed)) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, left);
      if (n >= 0) {
        p += static_cast<size_t>(n) * kOutputFrameBytes;
        left -= static_cast<snd_pcm_uframes_t>(n);
        continue;
      }
      if (n == -EAGAIN) {
        // The device is full: wait for room in short steps so a pause is never held up.
        int w = snd_pcm_wait(pcm_, kWaitStepMs);
        if (w >= 0) continue;
        n = w;
      }
      // Underruns and suspends are recovered; a device that is gone is paced like a clock so
      // the player keeps its time and the thread does not spin.
      if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) == 0) continue;
      std::this_thread::sleep_for(std::chrono::microseconds(left * 1000000 / kOutputRate));
      snd_pcm_prepare(pcm_);
      return;
    }
  }

  void Stop() override { snd_pcm_drop(pcm_); }

  void Release() override {
    if (pcm_ != nullptr) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
    }
  }

 private:
  snd_pcm_t* pcm_;
};

class AlsaFactory final : public AudioOutputFactory {
 public:
  Result<std::unique_ptr<AudioOutput>> Open(ReadFn read) override {
    silenceAlsa();
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, kAlsaDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) return fail(std::string("open ALSA device \"") + kAlsaDevice + "\": " + alsaReason(err));
    err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kOutputChannels,
                             kOutputRate, 1, kAlsaLatencyUs);
    if (err < 0) {
      snd_pcm_close(pcm);
      return fail(std::string("configure ALSA device \"") + kAlsaDevice + "\": " + alsaReason(err));
    }
    snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
    if (snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) < 0 || periodFrames == 0) {
      periodFrames = kFallbackPeriodFrames;
    }
    return std::make_unique<OutputFeeder>(std::move(read), static_cast<size_t>(periodFrames),
                                          std::make_unique<AlsaSink>(pcm));
  }
};

}  // namespace

std::unique_ptr<AudioOutputFactory> MakeAlsaOutputFactory() { return std::make_unique<AlsaFactory>(); }

}  // namespace vc::audio
