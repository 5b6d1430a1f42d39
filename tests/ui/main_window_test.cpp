#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include "common/signal.h"
#include "ui/gtk_dialogs.h"
#include "ui/gtk_ui.h"
#include "ui/main_window.h"

extern char** environ;

namespace {

// Records what was launched; a program that cannot start fails, one that starts exits with
// exitCode (xdg-open with no browser to hand the address to exits with 3).
class RecordingLauncher : public vc::Launcher {
 public:
  explicit RecordingLauncher(bool ok = true, int exitCode = 0) : ok_(ok), exitCode_(exitCode) {}
  vc::VoidResult start(const std::vector<std::string>& argv) override {
    std::lock_guard lock(mu_);
    started.push_back(argv);
    if (!ok_) return vc::fail("exec: \"xdg-open\": executable file not found in $PATH");
    return {};
  }
  vc::Result<int> run(const std::vector<std::string>& argv) override {
    if (auto r = start(argv); !r) return std::unexpected(r.error());
    return exitCode_;
  }
  std::vector<std::vector<std::string>> started;

 private:
  bool ok_;
  int exitCode_;
  std::mutex mu_;
};

std::function<bool(std::chrono::steady_clock::duration)> waiter(const vc::Signal& s) {
  return [&s](std::chrono::steady_clock::duration d) { return s.waitFor(d); };
}

TEST(DialogPatterns, MatchEveryLetterCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"*.mp3", "*.[mM][pP]3"},
      {"*.vcq.json", "*.[vV][cC][qQ].[jJ][sS][oO][nN]"},
      {"*.*", "*"},
      {"*.WAV", "*.[wW][aA][vV]"},
  };
  for (const auto& c : cases) EXPECT_EQ(vc::ui::CaseInsensitivePattern(c.in), c.out) << c.in;
}

// These run without a display: InitGtk is never called in this process.
TEST(DialogsWithoutDisplay, FilePickersFailAndTheFolderPickerCancels) {
  vc::ui::GtkDialogs dialogs;
  auto files = dialogs.PickAudioFiles();
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().message(), "GTK file dialog unavailable: no display");
  EXPECT_EQ(dialogs.PickProjectFile().error().message(), "GTK project dialog unavailable: no display");
  EXPECT_EQ(dialogs.PickImageFile().error().message(), "GTK image dialog unavailable: no display");
  EXPECT_EQ(dialogs.PickSingleAudioFile("").error().message(), "GTK audio dialog unavailable: no display");
  auto folder = dialogs.PickFolder("");
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, "");
  EXPECT_FALSE(dialogs.PickFolder(std::string("a\0b", 3)));
}

TEST(BrowserMode, OpensTheAddressAndEndsOnShutdown) {
  RecordingLauncher launcher;
  vc::Signal shutdown;
  bool closed = false;
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shutdown.fire();
  });
  vc::ui::RunMainWindow({"Vowcaster", "http://127.0.0.1:4321", waiter(shutdown), [&] { closed = true; }, &launcher, {}});
  later.join();
  EXPECT_TRUE(closed);
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0], (std::vector<std::string>{"xdg-open", "http://127.0.0.1:4321"}));
}

TEST(BrowserMode, ShutdownBeforeTheLoopRunsIsNotLost) {
  RecordingLauncher launcher;
  vc::Signal shutdown;
  shutdown.fire();
  bool closed = false;
  vc::ui::RunMainWindow({"Vowcaster", "http://127.0.0.1:1", waiter(shutdown), [&] { closed = true; }, &launcher, {}});
  EXPECT_TRUE(closed);
}

TEST(BrowserMode, PrintsTheAddressOnlyWhenNoBrowserTookItAndEndsOnInterrupt) {
  struct Case {
    bool starts;
    int exitCode;
    bool printed;
  };
  // xdg-open missing; xdg-open found but with no browser to start ("no method available"); a
  // browser took the address.
  for (const Case c : {Case{false, 0, true}, Case{true, 3, true}, Case{true, 0, false}}) {
    RecordingLauncher launcher(c.starts, c.exitCode);
    vc::Signal shutdown;
    bool closed = false;
    testing::internal::CaptureStderr();
    std::thread interrupt([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kill(getpid(), SIGINT);
    });
    vc::ui::RunMainWindow(
        {"Vowcaster", "http://127.0.0.1:4321", waiter(shutdown), [&] { closed = true; }, &launcher, {}});
    interrupt.join();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed);
    EXPECT_EQ(err.find("http://127.0.0.1:4321") != std::string::npos, c.printed) << c.exitCode << ": " << err;
  }
}

TEST(MainWindowPlacement, NeverLargerThanTheWorkAreaAndCentredOnIt) {
  struct Case {
    vc::ui::WindowRect work;
    vc::ui::WindowRect want;
  } cases[] = {
      {{0, 0, 1920, 1080}, {320, 130, 1280, 820}},
      {{0, 0, 1366, 768}, {43, 0, 1280, 768}},
      {{0, 27, 1280, 693}, {0, 27, 1280, 693}},  // a panel above the work area
      {{1920, 0, 1024, 600}, {1920, 0, 1024, 600}},  // a second monitor to the right
  };
  for (const auto& c : cases) {
    const vc::ui::WindowRect r = vc::ui::FitWindowToWorkArea(1280, 820, c.work);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
              (std::vector<int>{c.want.x, c.want.y, c.want.width, c.want.height}))
        << c.work.width << "x" << c.work.height;
  }
}

// A one-page HTTP server on loopback that counts the requests for "/".
class TinyPageServer {
 public:
  TinyPageServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 8);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyPageServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int rootRequests() const { return root_.load(); }

 private:
  void serve() {
    for (;;) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      ssize_t n = read(c, buf, sizeof buf - 1);
      if (n > 0 && std::string(buf, n).rfind("GET / ", 0) == 0) ++root_;
      const char reply[] =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 26\r\nConnection: close\r\n\r\n"
          "<title>t</title><p>hi</p>";
      (void)!write(c, reply, sizeof reply - 1);
      close(c);
    }
  }
  int fd_;
  int port_;
  std::atomic<int> root_{0};
  std::thread thread_;
};

pid_t lockOwner(const std::string& display) {
  FILE* f = fopen(("/tmp/.X" + display.substr(1) + "-lock").c_str(), "r");
  if (!f) return -1;
  long owner = -1;
  if (fscanf(f, "%ld", &owner) != 1) owner = -1;
  fclose(f);
  return static_cast<pid_t>(owner);
}

// Starts Xvfb on a display of its own and waits until a client can connect; -1 when it cannot.
// Display numbers are chosen here rather than with -displayfd: servers racing for the same
// number have been seen to leave the winner unreachable.
pid_t startXvfb(std::string& display, const std::string& screen = "1920x1080x24") {
  for (int attempt = 0; attempt < 10; ++attempt) {
    display = ":" + std::to_string(200 + (getpid() * 7 + attempt * 53) % 700);
    std::vector<std::string> args = {"Xvfb", display, "-nolisten", "tcp", "-screen", "0", screen};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    for (int i = 0; i < 100; ++i) {
      // The lock file names the server that owns the number; it must be ours, not a neighbour's.
      if (lockOwner(display) == pid) {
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

bool haveXvfb() { return system("command -v Xvfb >/dev/null 2>&1") == 0; }

// Runs in a child process (death-test style) so GTK's initialisation stays out of this one. With
// wantWidth/wantHeight the window must have opened at that size.
void openWindowThenShutDown(const std::string& screen = "1920x1080x24", int wantWidth = 0, int wantHeight = 0) {
  std::string display;
  pid_t xvfb = startXvfb(display, screen);
  if (xvfb < 0) _exit(3);
  setenv("DISPLAY", display.c_str(), 1);
  int status = 4;
  {
    TinyPageServer page;
    bool gtk = false;
    for (int i = 0; i < 40 && !gtk; ++i) {
      gtk = vc::ui::InitGtk();
      if (!gtk) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!gtk) fprintf(stderr, "GTK could not open display %s\n", display.c_str());
    if (gtk) {
      RecordingLauncher launcher;
      vc::Signal shutdown;
      bool closed = false;
      int width = 0, height = 0;
      vc::ui::RunMainWindow({"Vowcaster", page.url(), waiter(shutdown), [&] { closed = true; }, &launcher, [&] {
                               GList* windows = gtk_window_list_toplevels();
                               for (GList* w = windows; w; w = w->next) {
                                 if (gtk_widget_get_visible(GTK_WIDGET(w->data)))
                                   gtk_window_get_size(GTK_WINDOW(w->data), &width, &height);
                               }
                               g_list_free(windows);
                               shutdown.fire();
                             }});
      status = (closed && page.rootRequests() >= 1 && launcher.started.empty()) ? 0 : 5;
      if (status == 0 && wantWidth > 0 && (width != wantWidth || height != wantHeight)) {
        fprintf(stderr, "window %dx%d, want %dx%d\n", width, height, wantWidth, wantHeight);
        status = 6;
      }
    }
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  _exit(status);
}

TEST(MainWindowUnderXvfb, OpensTheServersPageAndClosesCleanly) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed; the native window is not exercised";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(openWindowThenShutDown(), testing::ExitedWithCode(0), "");
}

TEST(MainWindowUnderXvfb, OnALaptopScreenTheWindowFitsItsHeight) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed; the native window is not exercised";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(openWindowThenShutDown("1366x768x24", 1280, 768), testing::ExitedWithCode(0), "");
}

}  // namespace
