// The private Xvfb of the window tests when the test that started it dies without stopping it: it
// must neither keep the test's output open (CTest would wait on it for ever) nor stay running.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "xvfb.h"

namespace {

// False once pid has ended (an orphan may stay a zombie until whoever adopted it reaps it).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST(PrivateXvfb, KeepsNoOutputOfItsStarterAndEndsWithIt) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  int out[2], told[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(told), 0);
  const pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    // A test program whose output CTest reads, ending abruptly with its Xvfb running.
    dup2(out[1], 1);
    close(out[0]);
    close(told[0]);
    std::string display;
    const pid_t xvfb = vc::ui::testing::startXvfb(display);
    (void)!write(told[1], &xvfb, sizeof xvfb);
    _exit(0);
  }
  close(out[1]);
  close(told[1]);
  pid_t xvfb = -1;
  ASSERT_EQ(read(told[0], &xvfb, sizeof xvfb), static_cast<ssize_t>(sizeof xvfb));
  close(told[0]);
  waitpid(starter, nullptr, 0);
  ASSERT_GT(xvfb, 0) << "Xvfb did not start";

  pollfd p{out[0], POLLIN, 0};
  char c;
  const bool closed = poll(&p, 1, 10000) == 1 && read(out[0], &c, 1) == 0;
  close(out[0]);
  EXPECT_TRUE(closed) << "Xvfb holds the output of the program that started it";

  bool gone = false;
  for (int i = 0; i < 2000 && !gone; ++i) {
    gone = !running(xvfb);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(gone) << "Xvfb outlived the program that started it";
  if (!gone) kill(xvfb, SIGKILL);
}

}  // namespace
