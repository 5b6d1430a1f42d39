/*
 * Starts child programs through posix_spawnp and collects their exit statuses. start, run and
 * runUntil all launch through spawn and differ in who waits afterwards. run and runUntil call
 * waitpid on their own pid, while start, and runUntil once its signal fires, hand the pid to one
 * background thread shared by the whole program. A pid has a single waiter at a time: after the
 * hand-over the caller must not wait on it again.
 */
#include "common/launcher.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace vc {
namespace {

// Reaps the children of start() as they exit. One thread for the whole program: it watches a
// pidfd per child (or, where pidfds are unavailable, polls the children it knows), and never calls
// wait on children it was not given, so run() still collects its own. Children still running at
// exit are inherited by init, which reaps them.
class ChildReaper {
 public:
  static ChildReaper& instance() {
    static ChildReaper reaper;
    return reaper;
  }

  // The first adoption starts the thread, under the same lock as the push, so concurrent callers
  // start only one. A failed pidfd_open leaves -1, which makes the loop poll for that child.
  void adopt(pid_t pid) {
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    {
      std::lock_guard lock(mu_);
      children_.push_back({pid, pidfd});
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    // A poll already in progress was given its descriptors before this child was added; waking it
    // makes the loop rebuild the list.
    wake();
  }

  ~ChildReaper() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    // stopping_ is set before the wake, so the roused loop sees it on its next pass. The join
    // comes before the closes because the loop still uses these descriptors, and after it
    // children_ can be read without the lock.
    wake();
    if (thread_.joinable()) thread_.join();
    for (const Child& c : children_)
      if (c.pidfd >= 0) ::close(c.pidfd);
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

 private:
  struct Child {
    pid_t pid;
    int pidfd;  // -1 without pidfd support
  };

  // Non-blocking, so the loop's read returns at once when a child, not a wake, ended the poll.
  ChildReaper() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  void wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  void loop() {
    // Without pidfds (or an eventfd) there is nothing to sleep on, so such children are polled.
    constexpr int kPollMs = 250;
    for (;;) {
      std::vector<pollfd> fds;
      bool mustPoll = wakeFd_ < 0;
      {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        // Each pass asks about every child before sleeping, so one that exited before its pidfd
        // was watched is still collected.
        for (auto it = children_.begin(); it != children_.end();) {
          int status = 0;
          const pid_t r = ::waitpid(it->pid, &status, WNOHANG);
          // ECHILD means nothing is left to collect for this pid; keeping the entry would have it
          // asked about forever.
          if (r == it->pid || (r < 0 && errno == ECHILD)) {
            if (it->pidfd >= 0) ::close(it->pidfd);
            it = children_.erase(it);
            continue;
          }
          if (it->pidfd >= 0)
            fds.push_back({it->pidfd, POLLIN, 0});
          else
            mustPoll = true;
          ++it;
        }
      }
      if (wakeFd_ >= 0) fds.push_back({wakeFd_, POLLIN, 0});
      // One child without a pidfd puts the whole loop on the 250 ms interval; otherwise it sleeps
      // until a descriptor becomes readable.
      const int timeout = mustPoll ? kPollMs : -1;
      const int n = ::poll(fds.data(), fds.size(), timeout);
      // The pause keeps a lasting poll failure from turning into a busy loop.
      if (n < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      if (wakeFd_ >= 0) {
        uint64_t count;
        // Reading resets the counter. Left unread, it would keep the eventfd readable and every
        // later poll would return immediately.
        [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
      }
    }
  }

  std::mutex mu_;
  std::vector<Child> children_;
  std::thread thread_;
  bool stopping_ = false;
  int wakeFd_;
};

Result<pid_t> spawn(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return fail("start program: no program named");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow from argv's strings, which stay alive and unchanged until posix_spawnp
  // returns. The null added below ends the list, as exec requires.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child starts with default signal handling and nothing blocked, whatever this process set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0].c_str(), nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns its error number instead of setting errno, so rc is what gets reported.
  if (rc != 0) return failErrno("start " + argv[0], rc);
  return pid;
}

}  // namespace

VoidResult SpawnLauncher::start(const std::vector<std::string>& argv) {
  auto pid = spawn(argv);
  if (!pid) return std::unexpected(pid.error());
  ChildReaper::instance().adopt(*pid);
  return {};
}

namespace {

// A child that exits with 3 gives 3; one killed by SIGKILL (9) gives 137.
Result<int> exitCodeOf(int status, const std::string& name) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return fail("wait for " + name + ": unexpected status");
}

}  // namespace

Result<int> SpawnLauncher::run(const std::vector<std::string>& argv) {
  auto pid = spawn(argv);
  if (!pid) return std::unexpected(pid.error());
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR) return failErrno("wait for " + argv[0], errno);
  }
  return exitCodeOf(status, argv[0]);
}

Result<std::optional<int>> SpawnLauncher::runUntil(const std::vector<std::string>& argv, const Signal& stop) {
  auto pid = spawn(argv);
  if (!pid) return std::unexpected(pid.error());
  int status = 0;
  for (;;) {
    // The child is asked about before the signal, so one that has already exited yields its code
    // even if stop has fired. An exit during the wait below is noticed up to about 50 ms late,
    // while a firing signal ends that wait early.
    const pid_t done = ::waitpid(*pid, &status, WNOHANG);
    if (done == *pid) break;
    if (done < 0 && errno != EINTR) return failErrno("wait for " + argv[0], errno);
    if (stop.waitFor(std::chrono::milliseconds(50))) {
      // The child is not killed, only handed over; without this it would stay a zombie after
      // exiting.
      ChildReaper::instance().adopt(*pid);
      return std::nullopt;
    }
  }
  auto code = exitCodeOf(status, argv[0]);
  if (!code) return std::unexpected(code.error());
  return std::optional<int>(*code);
}

}  // namespace vc
