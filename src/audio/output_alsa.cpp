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
// A device that takes no frame for this long is counted as lost: a sound server that hangs
// without closing the stream would leave it waiting forever. Long enough that no busy machine
// comes near it.
constexpr int kStalledAfterMs = 10000;
// Recoveries in one write beyond which the device is counted as lost rather than underrunning.
constexpr int kMaxRecoveries = 8;

// ALSA prints its own diagnostics on standard error unless told otherwise.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(silentAlsaErrors); });
}

std::string alsaReason(int err) { return lowerFirst(snd_strerror(err)); }

// The default device opened for the engine's format; its period in frames through period.
Result<snd_pcm_t*> openDefaultDevice(snd_pcm_uframes_t& period) {
  silenceAlsa();
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, kAlsaDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) return fail(std::string("open ALSA device \"") + kAlsaDevice + "\": " + alsaReason(err));
  err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kOutputChannels, kOutputRate,
                           1, kAlsaLatencyUs);
  if (err < 0) {
    snd_pcm_close(pcm);
    return fail(std::string("configure ALSA device \"") + kAlsaDevice + "\": " + alsaReason(err));
  }
  snd_pcm_uframes_t bufferFrames = 0;
  period = 0;
  if (snd_pcm_get_params(pcm, &bufferFrames, &period) < 0 || period == 0) period = kFallbackPeriodFrames;
  return pcm;
}

VoidResult deviceLost(int err) {
  return fail(std::string("ALSA device \"") + kAlsaDevice + "\" lost: " + alsaReason(err));
}

class AlsaSink final : public OutputSink {
 public:
  explicit AlsaSink(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AlsaSink() override { Release(); }

  void Start() override {
    if (pcm_ == nullptr) return;
    snd_pcm_state_t st = snd_pcm_state(pcm_);
    if (st != SND_PCM_STATE_PREPARED && st != SND_PCM_STATE_RUNNING) snd_pcm_prepare(pcm_);
  }

  VoidResult Write(std::span<const uint8_t> chunk, const std::atomic<bool>& abandon) override {
    if (pcm_ == nullptr) return deviceLost(-ENODEV);
    const uint8_t* p = chunk.data();
    snd_pcm_uframes_t left = chunk.size() / kOutputFrameBytes;
    int recoveries = 0, waitedMs = 0;
    while (left > 0 && !abandon.load(std::memory_order_relaxed)) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, left);
      if (n > 0) {
        p += static_cast<size_t>(n) * kOutputFrameBytes;
        left -= static_cast<snd_pcm_uframes_t>(n);
        waitedMs = 0;
        continue;
      }
      // Nothing taken is waited for like a full device: retrying at once would spin this thread,
      // and at real-time priority it would starve the sound server's thread that makes the room.
      if (n == 0 || n == -EAGAIN) {
        // The device is full: wait for room in short steps so a pause is never held up.
        if (waitedMs >= kStalledAfterMs) return deviceLost(-EIO);
        waitedMs += kWaitStepMs;
        int w = snd_pcm_wait(pcm_, kWaitStepMs);
        if (w >= 0) continue;
        n = w;
      }
      // Underruns and suspends are recovered in place; anything else means the device is gone.
      if (++recoveries <= kMaxRecoveries && snd_pcm_recover(pcm_, static_cast<int>(n), 1) == 0) continue;
      return deviceLost(static_cast<int>(n));
    }
    return {};
  }

  VoidResult Reopen() override {
    Release();
    snd_pcm_uframes_t period = 0;
    auto opened = openDefaultDevice(period);
    if (!opened) return std::unexpected(opened.error());
    pcm_ = *opened;
    return {};
  }

  void Stop() override {
    if (pcm_ != nullptr) snd_pcm_drop(pcm_);
  }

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
    snd_pcm_uframes_t periodFrames = 0;
    auto pcm = openDefaultDevice(periodFrames);
    if (!pcm) return std::unexpected(pcm.error());
    return std::make_unique<OutputFeeder>(std::move(read), static_cast<size_t>(periodFrames),
                                          std::make_unique<AlsaSink>(*pcm), /*realtime=*/true);
  }
};

}  // namespace

std::unique_ptr<AudioOutputFactory> MakeAlsaOutputFactory() { return std::make_unique<AlsaFactory>(); }

}  // namespace vc::audio
