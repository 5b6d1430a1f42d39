/*
 * Builds a private desktop for tests: an X display, a session bus and a PulseAudio server with a
 * null sink, with the log and the bus and sound sockets in one scratch folder. The constructor
 * starts them in that order and waits for each to be ready; on the first failure it records a
 * reason and returns, leaving the rest unstarted. Programs are then launched with an environment
 * that points at these servers, so each address member has to be set before anything that needs it
 * is started. The destructor stops the servers in reverse order and then removes the folder.
 */
#include "desktop_world.h"

#include "common/daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vc::spotify::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

template <class Pred>
bool waitUntil(Pred p, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (p()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // Checks once more after the deadline, so a condition that came true during the last sleep still
  // counts.
  return p();
}

std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // End of file comes only when the last write end of the pipe is closed, so the caller must
    // close its own copy first.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

std::string DesktopWorld::fakeDir() { return FAKE_SPOTIFY_DIR; }

DesktopWorld::DesktopWorld() {
  char tmpl[] = "/tmp/vc-spotify-desktop-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    reason_ = "no scratch folder";
    return;
  }
  root_ = tmpl;
  log_ = root_ + "/fake.log";
  fs::create_directories(root_ + "/run/pulse");
  ::chmod((root_ + "/run").c_str(), 0700);

  // Xvfb tells the display it took through a pipe, its descriptor 3.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    reason_ = "no pipe";
    return;
  }
  daemons_.push_back(startDaemon({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                                 fds[1]));
  ::close(fds[1]);
  // This read is also the wait for the display: Xvfb sends its number when it is ready. With our
  // write end closed, an Xvfb that dies yields end of file and an empty number instead of a hang.
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    reason_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + number;

  const std::string busSocket = root_ + "/bus";
  bus_ = "unix:path=" + busSocket;
  daemons_.push_back(startDaemon({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_}));
  if (!waitUntil([&] { return fs::exists(busSocket); }, 10s)) {
    reason_ = "dbus-daemon did not start";
    return;
  }

  const std::string pulseSocket = root_ + "/pulse.sock";
  pulse_ = "unix:" + pulseSocket;
  // -n skips the default configuration, so the server has just the null sink and the socket loaded
  // here and touches no real sound device.
  daemons_.push_back(startDaemon({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                            "--log-target=stderr", "--log-level=error",
                            "--load=module-null-sink sink_name=vc_spotify_sink rate=44100 channels=2",
                            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + pulseSocket}));
  // A reply through pactl shows that the server is answering, which the socket file alone would
  // not.
  if (!waitUntil([&] { return capture({"pactl", "info"}).find("Server Name") != std::string::npos; }, 10s)) {
    reason_ = "pulseaudio did not start";
    return;
  }
  capture({"pactl", "set-default-sink", "vc_spotify_sink"});
}

DesktopWorld::~DesktopWorld() {
  for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) {
    // A failed start must not reach kill: a pid of -1 would signal every process this user may
    // signal, and 0 the test's own process group.
    if (*it <= 0) continue;
    ::kill(*it, SIGTERM);
    ::waitpid(*it, nullptr, 0);
  }
  if (!root_.empty()) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

std::vector<std::string> DesktopWorld::childEnv() const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    // Inherited values are dropped before the new ones are added, since a name listed twice could
    // resolve to the real desktop.
    if (v.starts_with("DISPLAY=") || v.starts_with("DBUS_SESSION_BUS_ADDRESS=") || v.starts_with("PULSE_") ||
        v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("FAKE_SPOTIFY_LOG=")) {
      continue;
    }
    env.emplace_back(v);
  }
  env.push_back("DISPLAY=" + display_);
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_);
  env.push_back("PULSE_SERVER=" + pulse_);
  env.push_back("PULSE_RUNTIME_PATH=" + root_ + "/run/pulse");
  env.push_back("XDG_RUNTIME_DIR=" + root_ + "/run");
  env.push_back("FAKE_SPOTIFY_LOG=" + log_);
  return env;
}

pid_t DesktopWorld::startDaemon(const std::vector<std::string>& argv, int keepFd) const {
  const std::vector<std::string> env = childEnv();
  return vc::testing::startDaemon(argv, &env, keepFd);
}

pid_t DesktopWorld::spawn(const std::vector<std::string>& argv, int stdoutFd) const {
  std::vector<std::string> env = childEnv();
  // These arrays point into argv and env, so both must stay unchanged until the spawn call
  // returns.
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&fa, devnull, 0);
  // dup2 gives the child a copy without the close-on-exec flag, so the pipe's write end survives
  // as its stdout while the original closes on exec.
  posix_spawn_file_actions_adddup2(&fa, stdoutFd >= 0 ? stdoutFd : devnull, 1);
  posix_spawn_file_actions_adddup2(&fa, devnull, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(devnull);
  return pid;
}

std::string DesktopWorld::capture(const std::vector<std::string>& argv) const {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn(argv, fds[1]);
  ::close(fds[1]);
  // Read to the end before waiting: a child with more output than the pipe holds would block on
  // writing and never exit. If the spawn failed, no writer is left and the result is empty.
  std::string out = readAll(fds[0]);
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return out;
}

pid_t DesktopWorld::startFake(const std::vector<std::string>& args) {
  std::vector<std::string> argv{fakeDir() + "/spotify"};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawn(argv);
}

void DesktopWorld::stopProgram(pid_t pid) {
  // Keeps the -1 of a failed spawn away from kill, as in the destructor.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

std::string DesktopWorld::fakeLogText() const {
  std::ifstream in(log_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool isChildOfThisProcess(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself contain spaces or a closing one, so the
  // last one is taken. From "42 (a) b) S 7 ..." the rest starts at "S 7", giving state S and
  // parent 7. A process that is gone leaves the text empty and yields false.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 2));
  char state;
  int ppid = 0;
  rest >> state >> ppid;
  return ppid == ::getpid();
}

}  // namespace vc::spotify::testing
