#pragma once
// Starts the private servers tests run against (Xvfb, a session bus, a sound server) so that they
// cannot outlive the test program: the server keeps none of its descriptors (a pipe that CTest
// reads, held by a server, keeps CTest waiting for as long as the server runs), and the kernel
// ends it when the thread that started it ends, however the program ends (a failed check, a
// sanitizer's report, a crash).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vc::testing {

// Starts argv[0] (searched on PATH) with envp, its standard streams on /dev/null; keepFd, when
// given, is passed on as descriptor 3. The pid, or -1.
inline pid_t startDaemon(const std::vector<std::string>& argv, const std::vector<std::string>* env = nullptr,
                         int keepFd = -1) {
  std::vector<char*> args, envs;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (env) {
    for (const auto& e : *env) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
  }
  char** envp = env ? envs.data() : environ;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid < 0 ? -1 : pid;
  // The child: only async-signal-safe calls until exec.
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
  if (keepFd >= 0) {
    if (keepFd != 3 && dup2(keepFd, 3) < 0) _exit(127);
    fcntl(3, F_SETFD, 0);
  }
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
  close_range(keepFd >= 0 ? 4 : 3, ~0U, 0);
  execvpe(args[0], args.data(), envp);
  _exit(127);
}

}  // namespace vc::testing
