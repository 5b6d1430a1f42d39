/*
 * Raises the calling thread to a real-time priority, first by setting the scheduler itself and
 * then, if that is refused, by asking rtkit over the system bus. Each attempt leaves its reason as
 * text, and both are joined when neither succeeds. The bus calls block, so this belongs at the
 * start of a thread, before it has audio to deliver.
 */
#include "audio/realtime.h"

#include <gio/gio.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vc::audio {
namespace {

constexpr const char* kRtkitName = "org.freedesktop.RealtimeKit1";
constexpr const char* kRtkitPath = "/org/freedesktop/RealtimeKit1";
// rtkit only serves processes that cap their real-time CPU time (a runaway thread would otherwise
// lock the machine); 200 ms without blocking is far beyond one output buffer's work.
constexpr rlim_t kRealtimeCpuLimitUs = 200000;
// Applies to each of the two rtkit calls, so a silent service can hold the thread for about two
// seconds.
constexpr int kRtkitTimeoutMs = 1000;

bool setFifo(int priority, int& err) {
  sched_param p{};
  p.sched_priority = priority;
  // Children started from this thread (none are) must not inherit the real-time class.
  if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0) return true;
  // Saved at once, since a later library call may overwrite errno.
  err = errno;
  return false;
}

// The rtkit property's value, or fallback when it cannot be read.
int rtkitMaxPriority(GDBusConnection* bus, int fallback) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kRtkitName, kRtkitPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kRtkitName, "MaxRealtimePriority"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kRtkitTimeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return fallback;
  }
  GVariant* inner = nullptr;
  // Unpacking "(v)" hands over a new reference to the inner value, so it and the reply are each
  // released.
  g_variant_get(reply, "(v)", &inner);
  int value = fallback;
  // Reading an int32 from a value of another type is an error in GLib, so any other type keeps the
  // fallback.
  if (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_INT32)) value = g_variant_get_int32(inner);
  if (inner) g_variant_unref(inner);
  g_variant_unref(reply);
  return value;
}

bool askRtkit(int& priority, std::string& why) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!bus) {
    why = std::string("no system bus: ") + (error ? error->message : "unknown");
    g_clear_error(&error);
    return false;
  }
  // Written back to the caller, so the grant reports the lowered value: 30 asked with a maximum of
  // 20 gives 20.
  priority = std::min(priority, rtkitMaxPriority(bus, priority));
  rlimit limit{kRealtimeCpuLimitUs, kRealtimeCpuLimitUs};
  rlimit old{};
  // Has to precede the request. The limit is only ever lowered: a hard limit already at or under
  // 200 ms stays, as raising one needs privilege.
  if (getrlimit(RLIMIT_RTTIME, &old) == 0 && (old.rlim_max == RLIM_INFINITY || old.rlim_max > kRealtimeCpuLimitUs))
    setrlimit(RLIMIT_RTTIME, &limit);
  // The kernel's thread id, which rtkit expects; a pthread_t would not identify the thread to
  // another process.
  const auto tid = static_cast<guint64>(syscall(SYS_gettid));
  GVariant* reply = g_dbus_connection_call_sync(bus, kRtkitName, kRtkitPath, kRtkitName, "MakeThreadRealtime",
                                                g_variant_new("(tu)", tid, static_cast<guint32>(priority)), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, kRtkitTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    why = std::string("rtkit: ") + (error ? error->message : "refused");
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

RealtimeGrant makeThisThreadRealtime(int priority) {
  RealtimeGrant g;
  const int lo = sched_get_priority_min(SCHED_FIFO), hi = sched_get_priority_max(SCHED_FIFO);
  priority = std::clamp(priority, lo, hi);
  // A real-time limit below the priority asked for still allows that much.
  rlimit rt{};
  int fifoPriority = priority;
  // Asking for 10 under a limit of 5 tries 5. A limit of 0 keeps the full priority, since a
  // process with the capability can still set it.
  if (getrlimit(RLIMIT_RTPRIO, &rt) == 0 && rt.rlim_cur != RLIM_INFINITY && rt.rlim_cur > 0 &&
      static_cast<int>(rt.rlim_cur) < priority)
    fifoPriority = static_cast<int>(rt.rlim_cur);
  int err = 0;
  if (setFifo(fifoPriority, err)) return {true, fifoPriority, "SCHED_FIFO"};
  const std::string fifoWhy = std::string("SCHED_FIFO: ") + std::strerror(err);
  // Starts again from the clamped request, not from fifoPriority, because the process's own limit
  // does not bind rtkit.
  int rtkitPriority = priority;
  std::string rtkitWhy;
  if (askRtkit(rtkitPriority, rtkitWhy)) return {true, rtkitPriority, "rtkit"};
  g.how = fifoWhy + "; " + rtkitWhy;
  return g;
}

bool makeOutputThreadRealtime() {
  const RealtimeGrant g = makeThisThreadRealtime();
  // Shared by all calls in the process: every call asks for its own thread, but only the first
  // writes a line.
  static std::once_flag logged;
  std::call_once(logged, [&] {
    if (g.granted) {
      std::fprintf(stderr, "vowcaster: audio output thread runs at real-time priority %d (%s)\n", g.priority,
                   g.how.c_str());
    } else {
      std::fprintf(stderr, "vowcaster: audio output thread keeps normal priority (%s)\n", g.how.c_str());
    }
  });
  return g.granted;
}

}  // namespace vc::audio
