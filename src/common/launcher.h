#pragma once
// Starting other programs: always an argument vector through posix_spawnp, never a shell, and every
// child is reaped so none is left as a zombie.
#include <string>
#include <vector>

#include "common/error.h"

namespace vc {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Any thread. Starts argv[0] (searched on PATH) with argv and returns without waiting; the child
  // is reaped in the background.
  virtual VoidResult start(const std::vector<std::string>& argv) = 0;
  // Any thread. Runs argv and waits; returns its exit code (128 + signal when killed).
  virtual Result<int> run(const std::vector<std::string>& argv) = 0;
};

class SpawnLauncher final : public Launcher {
 public:
  VoidResult start(const std::vector<std::string>& argv) override;
  Result<int> run(const std::vector<std::string>& argv) override;
};

}  // namespace vc
