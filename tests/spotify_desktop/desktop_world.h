#pragma once
// A private desktop for the Spotify layer's tests and benchmark: Xvfb, a session D-Bus daemon and
// a PulseAudio daemon with a null sink, all in a scratch folder, plus the fake "spotify" program.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace vc::spotify::testing {

class DesktopWorld {
 public:
  // Starts the three daemons; ok() says whether they run (reason() otherwise).
  DesktopWorld();
  ~DesktopWorld();
  DesktopWorld(const DesktopWorld&) = delete;
  DesktopWorld& operator=(const DesktopWorld&) = delete;

  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

  const std::string& display() const { return display_; }
  const std::string& busAddress() const { return bus_; }
  const std::string& pulseServer() const { return pulse_; }
  const std::string& root() const { return root_; }
  // The folder holding the fake "spotify" executable.
  static std::string fakeDir();
  const std::string& fakeLog() const { return log_; }
  std::string fakeLogText() const;

  // Starts the fake with extra arguments; returns its pid (a child of this process).
  pid_t startFake(const std::vector<std::string>& args = {});
  void stopFake(pid_t pid) { stopProgram(pid); }
  // Starts any program of this desktop (a window manager, say); its pid, or -1.
  pid_t startProgram(const std::vector<std::string>& argv) const { return spawn(argv); }
  // Terminates a program started here and reaps it.
  static void stopProgram(pid_t pid);
  // The environment a child of this desktop gets.
  std::vector<std::string> childEnv() const;
  // Runs a program of this desktop and returns its standard output.
  std::string capture(const std::vector<std::string>& argv) const;

 private:
  pid_t spawn(const std::vector<std::string>& argv, int stdoutFd = -1) const;
  // The desktop's servers: none of this process's descriptors (keepFd becomes 3), and ended with it.
  pid_t startDaemon(const std::vector<std::string>& argv, int keepFd = -1) const;

  std::string reason_;
  std::string root_, display_, bus_, pulse_, log_;
  std::vector<pid_t> daemons_;
};

// True when pid's parent is this process (tests keep the process set to their own fakes).
bool isChildOfThisProcess(int pid);

}  // namespace vc::spotify::testing
