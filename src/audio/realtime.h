#pragma once
// Real-time scheduling for the audio output thread, where the system grants it: SCHED_FIFO when
// the process may set it itself (a real-time limit or the capability), else through rtkit on the
// system bus (the desktop's way for ordinary users). Without either the thread keeps its normal
// priority; nothing fails because of it.
#include <string>

namespace vc::audio {

// The priority asked for: modest, as sound servers ask for their own threads.
inline constexpr int kOutputRealtimePriority = 10;

struct RealtimeGrant {
  bool granted = false;
  int priority = 0;   // SCHED_FIFO priority obtained
  std::string how;    // "SCHED_FIFO" or "rtkit" when granted, else why not
};

// The calling thread (the output thread, at its start). Asks once per call; never throws.
RealtimeGrant makeThisThreadRealtime(int priority = kOutputRealtimePriority);

// The output thread, at its start: asks and writes what was obtained to standard error, the first
// time in the process only. True when granted.
bool makeOutputThreadRealtime();

}  // namespace vc::audio
