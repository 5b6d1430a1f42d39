#pragma once
// Starting other programs: always an argument vector through posix_spawnp, never a shell, and every
// child is reaped so none is left as a zombie.
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/signal.h"

namespace vc {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Any thread. Starts argv[0] (searched on PATH) with argv and returns without waiting; the child
  // is reaped in the background.
  virtual VoidResult start(const std::vector<std::string>& argv) = 0;
  // Any thread. Runs argv and waits; returns its exit code (128 + signal when killed).
  virtual Result<int> run(const std::vector<std::string>& argv) = 0;
  // Any thread. As run, but stops waiting when `stop` fires: nullopt then, and a child still
  // running runs on and is reaped in the background. A launcher that cannot stop waiting runs
  // argv to its end.
  virtual Result<std::optional<int>> runUntil(const std::vector<std::string>& argv, const Signal& stop) {
    (void)stop;
    auto code = run(argv);
    if (!code) return std::unexpected(code.error());
    return std::optional<int>(*code);
  }
};

class SpawnLauncher final : public Launcher {
 public:
  VoidResult start(const std::vector<std::string>& argv) override;
  Result<int> run(const std::vector<std::string>& argv) override;
  Result<std::optional<int>> runUntil(const std::vector<std::string>& argv, const Signal& stop) override;
};

}  // namespace vc
