#pragma once
// The PulseAudio side of the Linux layer: one threaded main loop and one context for the program's
// life, connected at the first volume call and again after the server went away.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "common/error.h"

namespace vc::spotify {

class PulseVolume {
 public:
  explicit PulseVolume(std::string server);
  ~PulseVolume();
  PulseVolume(const PulseVolume&) = delete;
  PulseVolume& operator=(const PulseVolume&) = delete;

  // Sets every sink input of the default sink whose application.process.id is in pids to the
  // linear amplitude level (0..1).
  VoidResult setLevel(const std::set<int>& pids, double level);

 private:
  VoidResult connectLocked();

  std::mutex mu_;  // one volume call at a time
  std::string server_;
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace vc::spotify
