/*
 * Makes PulseAudio's asynchronous API look synchronous in order to set the volume of the playback
 * streams of given processes. Callbacks run on the main loop's own thread; setLevel holds the loop
 * lock, starts a request and sleeps in await until a callback has put its answer into the shared
 * Query and signalled. The requests form a chain: the server names the default sink, the name
 * gives its index, the index and the process ids select the sink inputs, and those get the new
 * volume. Before each chain connectLocked makes sure of a ready context.
 */
#include "spotify/linux_pulse.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vc::spotify {

struct PulseVolume::Impl {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* ctx = nullptr;
};

namespace {

// Holds the main loop's lock for a scope.
struct LoopLock {
  explicit LoopLock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop); }
  pa_threaded_mainloop* loop;
};

// Lives on setLevel's stack and reaches the callbacks as their user pointer, so each request must
// be awaited before setLevel returns. The loop lock guards its fields, as PulseAudio runs
// callbacks with that lock held.
struct Query {
  pa_threaded_mainloop* loop = nullptr;
  std::string defaultSink;
  uint32_t sinkIndex = PA_INVALID_INDEX;
  const std::set<int>* pids = nullptr;
  std::vector<std::pair<uint32_t, uint8_t>> inputs;  // index, channels
  bool ok = true;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* user) {
  auto* q = static_cast<Query*>(user);
  if (info && info->default_sink_name) q->defaultSink = info->default_sink_name;
  pa_threaded_mainloop_signal(q->loop, 0);
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user) {
  auto* q = static_cast<Query*>(user);
  if (eol == 0 && info) q->sinkIndex = info->index;
  // A list reply calls back with eol 0 for an entry and once more with eol non-zero at the end or
  // on an error. Signalling on that last call wakes the waiter when the answer is complete.
  if (eol != 0) pa_threaded_mainloop_signal(q->loop, 0);
}

void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
  auto* q = static_cast<Query*>(user);
  if (eol == 0 && info) {
    const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (pid && info->sink == q->sinkIndex && q->pids->contains(std::atoi(pid))) {
      q->inputs.emplace_back(info->index, info->volume.channels ? info->volume.channels : info->channel_map.channels);
    }
  }
  if (eol != 0) pa_threaded_mainloop_signal(q->loop, 0);
}

void onSuccess(pa_context*, int success, void* user) {
  auto* q = static_cast<Query*>(user);
  if (!success) q->ok = false;
  pa_threaded_mainloop_signal(q->loop, 0);
}

void onState(pa_context*, void* user) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(user), 0); }

// Waits (loop lock held) until the operation is no longer running.
void await(pa_threaded_mainloop* loop, pa_operation* op) {
  // A request that could not be started leaves the Query as it was. Otherwise the wait gives up
  // the lock while asleep, and the state is tested again after each wake-up because state changes
  // of the context signal the same loop.
  if (!op) return;
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
  pa_operation_unref(op);
}

}  // namespace

PulseVolume::PulseVolume(std::string server) : server_(std::move(server)) {}

PulseVolume::~PulseVolume() {
  if (!impl_) return;
  // The loop thread stops first, so no callback can run while the context is taken down without
  // the lock. The loop is freed last because the context works through its API.
  if (impl_->loop) pa_threaded_mainloop_stop(impl_->loop);
  if (impl_->ctx) {
    pa_context_disconnect(impl_->ctx);
    pa_context_unref(impl_->ctx);
  }
  if (impl_->loop) pa_threaded_mainloop_free(impl_->loop);
  delete impl_;
}

VoidResult PulseVolume::connectLocked() {
  if (!impl_) {
    impl_ = new Impl;
    impl_->loop = pa_threaded_mainloop_new();
    if (!impl_->loop || pa_threaded_mainloop_start(impl_->loop) < 0) return fail("PulseAudio unavailable: cannot start its main loop");
  }
  LoopLock lk(impl_->loop);
  if (impl_->ctx && pa_context_get_state(impl_->ctx) == PA_CONTEXT_READY) return {};
  // A failed or terminated context cannot be connected again, so a server that went away is met
  // with a new context on the same loop.
  if (impl_->ctx) {
    pa_context_disconnect(impl_->ctx);
    pa_context_unref(impl_->ctx);
    impl_->ctx = nullptr;
  }
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Vowcaster");
  impl_->ctx = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(impl_->loop), "Vowcaster", props);
  pa_proplist_free(props);
  if (!impl_->ctx) return fail("PulseAudio unavailable: cannot create a context");
  // Registered before connecting, since the wait below relies on a signal for each state change.
  pa_context_set_state_callback(impl_->ctx, onState, impl_->loop);
  if (pa_context_connect(impl_->ctx, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return fail(std::string("PulseAudio unavailable: ") + pa_strerror(pa_context_errno(impl_->ctx)));
  }
  // The connect call just starts the handshake; the loop thread completes it while the wait has
  // released the lock.
  for (;;) {
    const pa_context_state_t st = pa_context_get_state(impl_->ctx);
    if (st == PA_CONTEXT_READY) return {};
    if (!PA_CONTEXT_IS_GOOD(st)) return fail(std::string("PulseAudio unavailable: ") + pa_strerror(pa_context_errno(impl_->ctx)));
    pa_threaded_mainloop_wait(impl_->loop);
  }
}

VoidResult PulseVolume::setLevel(const std::set<int>& pids, double level) {
  std::lock_guard guard(mu_);
  // Needs mu_ held and takes the loop lock itself, so setLevel takes that lock afterwards.
  if (auto r = connectLocked(); !r) return r;
  LoopLock lk(impl_->loop);
  Query q;
  q.loop = impl_->loop;
  q.pids = &pids;
  await(impl_->loop, pa_context_get_server_info(impl_->ctx, onServerInfo, &q));
  if (q.defaultSink.empty()) return {};  // no output device: no stream to set
  await(impl_->loop, pa_context_get_sink_info_by_name(impl_->ctx, q.defaultSink.c_str(), onSinkInfo, &q));
  if (q.sinkIndex == PA_INVALID_INDEX) return {};
  await(impl_->loop, pa_context_get_sink_input_info_list(impl_->ctx, onSinkInput, &q));
  // PulseAudio's volume scale is cubic: a linear level of 0.125 becomes half of PA_VOLUME_NORM.
  const pa_volume_t v = pa_sw_volume_from_linear(level);
  for (const auto& [index, channels] : q.inputs) {
    pa_cvolume cv;
    pa_cvolume_set(&cv, channels ? channels : 2, v);
    await(impl_->loop, pa_context_set_sink_input_volume(impl_->ctx, index, &cv, onSuccess, &q));
  }
  // A stream that ended between the listing and its volume request does not fail the call; a
  // context that is no longer ready does.
  if (pa_context_get_state(impl_->ctx) != PA_CONTEXT_READY) {
    return fail(std::string("PulseAudio connection lost: ") + pa_strerror(pa_context_errno(impl_->ctx)));
  }
  return {};
}

}  // namespace vc::spotify
