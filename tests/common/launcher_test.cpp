#include "common/launcher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/scratch_dir.h"

namespace vc {
namespace {

TEST(SpawnLauncher, RunReturnsExitCodeOrSignal) {
  SpawnLauncher launcher;
  const struct {
    std::vector<std::string> argv;
    int code;
  } cases[] = {
      {{"sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "exit 0"}, 0},
      {{"true"}, 0},
      {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      // Arguments reach the program as they are: no shell reads them.
      {{"sh", "-c", "test \"$1\" = 'a b;$(x)' && exit 7", "sh", "a b;$(x)"}, 7},
  };
  for (const auto& c : cases) {
    auto r = launcher.run(c.argv);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, c.code) << c.argv.back();
  }
}

TEST(SpawnLauncher, MissingProgramIsAnErrorNamingIt) {
  SpawnLauncher launcher;
  auto r = launcher.run({"vc-no-such-program-here", "x"});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("vc-no-such-program-here"), std::string::npos) << r.error().message();
  auto s = launcher.start({"vc-no-such-program-here"});
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message().find("vc-no-such-program-here"), std::string::npos);
  EXPECT_FALSE(launcher.run({}));
}

// True while this process has a child that exited and was not reaped. Peeks without reaping.
bool hasZombieChild() {
  siginfo_t info{};
  if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;  // ECHILD: no children
  return info.si_pid != 0;
}

TEST(SpawnLauncher, StartedChildIsReaped) {
  SpawnLauncher launcher;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(launcher.start({"/bin/true"}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Each child must be gone from the process table, not just finished.
  bool anyChild = true;
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    const int rc = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
    anyChild = rc == 0;
    if (!anyChild) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(anyChild) << "a started child was left unreaped";
  EXPECT_FALSE(hasZombieChild());
}

TEST(SpawnLauncher, RunUntilEndsWithTheProgramOrStopsWaitingAndLeavesItToTheReaper) {
  SpawnLauncher launcher;
  Signal never;
  auto code = launcher.runUntil({"sh", "-c", "exit 3"}, never);
  ASSERT_TRUE(code) << code.error().message();
  ASSERT_TRUE(*code);
  EXPECT_EQ(**code, 3);
  EXPECT_FALSE(launcher.runUntil({"vc-no-such-program-here"}, never));

  // A program that stays: the wait ends once stop fires; the child runs on and, when it ends, is
  // reaped in the background.
  testing::ScratchDir dir;
  const auto pidFile = dir.path() / "pid";
  Signal stop;
  stop.fire();
  auto left = launcher.runUntil(
      {"sh", "-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 60", pidFile.string()}, stop);
  ASSERT_TRUE(left) << left.error().message();
  EXPECT_FALSE(*left);
  for (int i = 0; i < 1000 && !std::filesystem::exists(pidFile); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pid_t stayer = 0;
  ASSERT_TRUE(std::ifstream(pidFile) >> stayer) << "the program never ran";
  ASSERT_EQ(::kill(stayer, 0), 0) << "it should still be running";
  ::kill(stayer, SIGTERM);
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) {
    gone = ::kill(stayer, 0) != 0;  // a zombie still takes signals
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(gone) << "the child was left unreaped";
}

}  // namespace
}  // namespace vc
