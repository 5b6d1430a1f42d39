// The mix to the desktop's sound server through its own client library: one playback stream with
// explicit buffer metrics, so a starved moment costs about its own length and no more (the server
// restarts the stream after one request's worth, not after a whole buffer). The library's plain
// main loop is driven only by the feeder's thread (the connection is made on the opening thread
// and handed over before the feeder starts), so no thread of the library's own, at whatever
// priority, sits between the mixer and the server, and the thread wakes once per request.
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <chrono>
#include <mutex>

#include "audio/output_feeder.h"

namespace vc::audio {
namespace {

using Clock = std::chrono::steady_clock;

// The server holds up to one output buffer of ours and asks for more a request at a time; after an
// underrun it plays again once one request has arrived.
constexpr uint32_t kRequestFrames = 882;  // 20 ms
constexpr uint32_t kRequestBytes = kRequestFrames * kOutputFrameBytes;
constexpr uint32_t kTargetBytes = kOutputBufferBytes;
constexpr uint32_t kPrebufBytes = kRequestBytes;
// A feeder at normal priority on a busy machine can wait hundreds of milliseconds for a core (150
// and 350 ms gaps were heard with the short queue under two dozen CPU loops): the server's queue
// alone then holds half a second, whatever latency its device runs at, so pads and volume changes
// come that much later but the music goes on.
constexpr uint32_t kNormalPriorityTargetBytes = 500 * kOutputRate / 1000 * kOutputFrameBytes;
constexpr auto kConnectTimeout = std::chrono::seconds(3);
// A server that takes nothing for this long while connected is counted as lost.
constexpr auto kStalledAfter = std::chrono::seconds(10);
// Longest single wait inside a write, so the stall is noticed.
constexpr int kWaitStepUs = 1000000;
// Non-blocking turns of the loop after a cork, enough to send the queued commands.
constexpr int kFlushTurns = 4;
constexpr const char* kStreamName = "Music";

std::string pulseReason(int err) { return lowerFirst(pa_strerror(err)); }

// One connection: loop, context and stream.
struct Connection {
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;

  void Free() {
    if (stream) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
      stream = nullptr;
    }
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
      context = nullptr;
    }
    if (loop) {
      pa_mainloop_free(loop);
      loop = nullptr;
    }
  }

  bool Ready() const {
    return pa_context_get_state(context) == PA_CONTEXT_READY && pa_stream_get_state(stream) == PA_STREAM_READY;
  }
  int ErrorCode() const { return pa_context_errno(context); }

  // One turn of the loop, waiting at most waitUs (-1: until something happens). False when the
  // loop failed.
  bool Turn(int waitUs) {
    if (pa_mainloop_prepare(loop, waitUs) < 0) return false;
    if (pa_mainloop_poll(loop) < 0) return false;
    return pa_mainloop_dispatch(loop) >= 0;
  }
};

// Turns the loop until done() holds; fails on failed(), a failed loop or the deadline.
template <class Done, class Failed>
bool turnUntil(Connection& c, Clock::time_point deadline, Done done, Failed failed) {
  while (!done()) {
    if (failed()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !c.Turn(static_cast<int>(left))) return false;
  }
  return true;
}

pa_buffer_attr bufferAttr(uint32_t targetBytes) {
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = targetBytes;
  attr.prebuf = kPrebufBytes;
  attr.minreq = kRequestBytes;
  attr.fragsize = static_cast<uint32_t>(-1);
  return attr;
}

// Connects to the default server and opens the stream, corked. The server holds targetBytes in all,
// its device's latency included, or with `queueAll` in its queue for the stream alone.
Result<Connection> connectStream(uint32_t targetBytes, bool queueAll) {
  Connection c;
  c.loop = pa_mainloop_new();
  if (!c.loop) return fail("sound server: out of memory");
  c.context = pa_context_new(pa_mainloop_get_api(c.loop), kOutputAppName);
  if (!c.context) {
    c.Free();
    return fail("sound server: out of memory");
  }
  const auto deadline = Clock::now() + kConnectTimeout;
  auto failWith = [&c](const char* what) {
    const int err = c.ErrorCode();
    c.Free();
    return fail(std::string(what) + ": " + pulseReason(err != 0 ? err : PA_ERR_TIMEOUT));
  };
  // A sound server is never started on our account: without one the caller falls back.
  if (pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      !turnUntil(
          c, deadline, [&] { return pa_context_get_state(c.context) == PA_CONTEXT_READY; },
          [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(c.context)); })) {
    return failWith("connect to the sound server");
  }
  const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(kOutputRate), kOutputChannels};
  c.stream = pa_stream_new(c.context, kStreamName, &spec, nullptr);
  if (!c.stream) return failWith("open a sound server stream");
  const pa_buffer_attr attr = bufferAttr(targetBytes);
  // Otherwise the server sets its device's latency to match ours. The stream starts paused.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | (queueAll ? 0 : PA_STREAM_ADJUST_LATENCY));
  if (pa_stream_connect_playback(c.stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
      !turnUntil(
          c, deadline, [&] { return pa_stream_get_state(c.stream) == PA_STREAM_READY; },
          [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(c.stream)); })) {
    return failWith("open a sound server stream");
  }
  return c;
}

class PulseSink final : public OutputSink {
 public:
  explicit PulseSink(Connection c) : c_(c) {}
  ~PulseSink() override { Release(); }

  // A stream's flags cannot change once open, so it is opened again. Should that fail, the first
  // write finds no stream and the feeder retries as for a lost server.
  void QueueLonger() override {
    queueLonger_ = true;
    static_cast<void>(Reopen());
  }

  void Start() override {
    if (!c_.stream || !corked_) return;
    if (pa_operation* op = pa_stream_cork(c_.stream, 0, nullptr, nullptr)) pa_operation_unref(op);
    corked_ = false;
  }

  VoidResult Write(std::span<const uint8_t> chunk, const std::atomic<bool>& abandon) override {
    if (!c_.stream) return lost(PA_ERR_CONNECTIONTERMINATED);
    const uint8_t* p = chunk.data();
    size_t left = chunk.size();
    auto progressed = Clock::now();
    while (left > 0 && !abandon.load(std::memory_order_relaxed)) {
      if (!c_.Ready()) return lost(c_.ErrorCode());
      const size_t room = pa_stream_writable_size(c_.stream);
      if (room == static_cast<size_t>(-1)) return lost(c_.ErrorCode());
      const size_t n = std::min(room, left) / kOutputFrameBytes * kOutputFrameBytes;
      if (n > 0) {
        if (pa_stream_write(c_.stream, p, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return lost(c_.ErrorCode());
        p += n;
        left -= n;
        progressed = Clock::now();
        continue;
      }
      // Full: sleep until the server asks for more (the same turn sends what was written).
      if (Clock::now() - progressed > kStalledAfter) return lost(PA_ERR_TIMEOUT);
      if (!c_.Turn(kWaitStepUs)) return lost(c_.ErrorCode());
    }
    return {};
  }

  void Interrupt() override {
    std::lock_guard lk(loopMu_);
    if (c_.loop) pa_mainloop_wakeup(c_.loop);
  }

  VoidResult Reopen() override {
    Release();
    auto opened = connectStream(queueLonger_ ? kNormalPriorityTargetBytes : kTargetBytes, queueLonger_);
    if (!opened) return std::unexpected(opened.error());
    std::lock_guard lk(loopMu_);
    c_ = *opened;
    corked_ = true;
    return {};
  }

  void Stop() override {
    if (!c_.stream || corked_) return;
    for (auto* op : {pa_stream_cork(c_.stream, 1, nullptr, nullptr), pa_stream_flush(c_.stream, nullptr, nullptr)})
      if (op) pa_operation_unref(op);
    corked_ = true;
    // Send the commands now: the loop is not turned again until the next start.
    for (int i = 0; i < kFlushTurns && c_.Turn(0); ++i) {
    }
  }

  void Release() override {
    std::lock_guard lk(loopMu_);
    c_.Free();
  }

 private:
  static VoidResult lost(int err) { return fail("sound server lost: " + pulseReason(err)); }

  Connection c_;
  bool queueLonger_ = false;
  bool corked_ = true;
  std::mutex loopMu_;  // c_ against Interrupt from other threads
};

class PulseFactory final : public AudioOutputFactory {
 public:
  Result<std::unique_ptr<AudioOutput>> Open(ReadFn read) override {
    auto c = connectStream(kTargetBytes, /*queueAll=*/false);
    if (!c) return std::unexpected(c.error());
    return std::make_unique<OutputFeeder>(std::move(read), kRequestFrames, std::make_unique<PulseSink>(*c),
                                          /*realtime=*/true);
  }
};

// The sound server when one answers, else ALSA "default".
class DesktopFactory final : public AudioOutputFactory {
 public:
  Result<std::unique_ptr<AudioOutput>> Open(ReadFn read) override {
    auto viaServer = pulse_.Open(read);
    if (viaServer) return viaServer;
    auto viaAlsa = alsa_->Open(std::move(read));
    if (viaAlsa) return viaAlsa;
    return fail(viaServer.error().message() + "; " + viaAlsa.error().message());
  }

 private:
  PulseFactory pulse_;
  std::unique_ptr<AudioOutputFactory> alsa_ = MakeAlsaOutputFactory();
};

}  // namespace

std::unique_ptr<AudioOutputFactory> MakePulseOutputFactory() { return std::make_unique<PulseFactory>(); }
std::unique_ptr<AudioOutputFactory> MakeDesktopOutputFactory() { return std::make_unique<DesktopFactory>(); }

}  // namespace vc::audio
