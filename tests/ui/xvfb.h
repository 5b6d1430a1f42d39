#pragma once
// A private Xvfb for the window tests.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/daemon.h"

namespace vc::ui::testing {

inline pid_t xvfbLockOwner(const std::string& display) {
  FILE* f = fopen(("/tmp/.X" + display.substr(1) + "-lock").c_str(), "r");
  if (!f) return -1;
  long owner = -1;
  if (fscanf(f, "%ld", &owner) != 1) owner = -1;
  fclose(f);
  return static_cast<pid_t>(owner);
}

// Starts Xvfb on a display of its own and waits until a client can connect; -1 when it cannot.
// Display numbers are chosen here rather than with -displayfd: servers racing for the same
// number have been seen to leave the winner unreachable. The server keeps none of the caller's
// descriptors (a death test's pipe held by it would hang the parent) and ends with the thread
// that started it.
inline pid_t startXvfb(std::string& display, const std::string& screen = "1920x1080x24",
                       const std::vector<std::string>& extra = {}) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    display = ":" + std::to_string(200 + (getpid() * 7 + attempt * 53) % 700);
    std::vector<std::string> args = {"Xvfb", display, "-nolisten", "tcp", "-screen", "0", screen};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_t pid = vc::testing::startDaemon(args);
    if (pid < 0) return -1;
    for (int i = 0; i < 100; ++i) {
      // The lock file names the server that owns the number; it must be ours, not a neighbour's.
      if (xvfbLockOwner(display) == pid) {
        if (Display* x = XOpenDisplay(display.c_str())) {
          XCloseDisplay(x);
          return pid;
        }
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;  // that number was taken
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  return -1;
}

}  // namespace vc::ui::testing
