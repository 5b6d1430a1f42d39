#pragma once
// A private PulseAudio server for the output tests: a null sink whose monitor can be recorded, on
// a socket in a folder of the test's own. While it lives, this process's clients (libpulse and
// ALSA's plug-in alike) talk to it and to no other server.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vc::audio::testing {

inline constexpr const char* kTestSinkName = "vc_test_sink";

// Runs a program with stdout to outPath (or /dev/null) and stderr to /dev/null, keeping none of our
// descriptors; its pid, or -1.
inline pid_t spawnQuiet(std::vector<std::string> args, const std::string& outPath = "/dev/null") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

inline void endProcess(pid_t& pid, int signal = SIGTERM) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

class SoundServer {
 public:
  explicit SoundServer(std::filesystem::path dir) : dir_(std::move(dir)), socket_((dir_ / "native").string()) {
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  }
  ~SoundServer() {
    endProcess(recorder_);
    endProcess(pid_);
    unsetenv("PULSE_SERVER");
  }

  // Starts the server (again, on the same socket) and waits until it answers; false when it did not.
  bool Start() {
    endProcess(pid_);
    std::filesystem::remove(socket_);
    const std::string runtime = (dir_ / "runtime").string();
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // The server's own state stays in the folder: HOME and the runtime path are set on its line.
    pid_ = spawnQuiet({"env", "HOME=" + dir_.string(), "XDG_RUNTIME_DIR=" + runtime, "PULSE_RUNTIME_PATH=" + runtime,
                       "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                       "--use-pid-file=no", "--load=module-null-sink sink_name=" + std::string(kTestSinkName) +
                                                " rate=44100 channels=2",
                       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_});
    if (pid_ <= 0) return false;
    for (int i = 0; i < 400; ++i) {
      if (answers()) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  // The server dies at once, as when it crashes.
  void Kill() { endProcess(pid_, SIGKILL); }

  // Starts recording the null sink's monitor as raw S16LE stereo into a file of the folder.
  bool StartRecording() {
    endProcess(recorder_);
    recording_ = (dir_ / "monitor.raw").string();
    recorder_ = spawnQuiet({"parec", "--server=unix:" + socket_, "-d", std::string(kTestSinkName) + ".monitor",
                            "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20"},
                           recording_);
    return recorder_ > 0;
  }

  // The samples recorded so far (both channels, interleaved).
  std::vector<int16_t> Recorded() const {
    std::ifstream in(recording_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

 private:
  bool answers() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_.c_str(), sizeof(addr.sun_path) - 1);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  std::string socket_;
  std::string recording_;
  pid_t pid_ = -1;
  pid_t recorder_ = -1;
};

// The longest run of samples that each rise by one over the one before (16-bit wrap included).
inline size_t longestRisingRun(const std::vector<int16_t>& s) {
  size_t best = 0, run = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    run = static_cast<int16_t>(s[i - 1] + 1) == s[i] ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace vc::audio::testing
