#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "common/launcher.h"
#include "common/scratch_dir.h"
#include "common/signal.h"
#include "ui/gtk_dialogs.h"
#include "ui/gtk_ui.h"
#include "ui/main_window.h"
#include "xvfb.h"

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

// True once something catches SIGINT: before that an interrupt ends this test program.
bool interruptIsCaught() {
  struct sigaction a {};
  sigaction(SIGINT, nullptr, &a);
  return a.sa_handler != SIG_DFL;
}

// The ids of this process's threads.
std::set<std::string> threadIds() {
  std::set<std::string> ids;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ids.insert(e.path().filename());
  return ids;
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
    std::thread interrupt([&shutdown] {
      for (int i = 0; i < 2000 && !interruptIsCaught(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (interruptIsCaught()) {
        kill(getpid(), SIGINT);
      } else {
        ADD_FAILURE() << "the console never caught an interrupt";
        shutdown.fire();
      }
    });
    vc::ui::RunMainWindow(
        {"Vowcaster", "http://127.0.0.1:4321", waiter(shutdown), [&] { closed = true; }, &launcher, {}});
    interrupt.join();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed);
    EXPECT_EQ(err.find("http://127.0.0.1:4321") != std::string::npos, c.printed) << c.exitCode << ": " << err;
  }
}

// xdg-open stays while the browser it started is open; the console ends without waiting for it and
// leaves no thread of its own behind.
TEST(BrowserMode, AnXdgOpenStillRunningAtTheEndLeavesNoThreadBehind) {
  vc::testing::ScratchDir dir;
  const std::string pidFile = (dir.path() / "pid").string();
  {
    std::ofstream script(dir.path() / "xdg-open");
    script << "#!/bin/sh\necho $$ > '" << pidFile << ".tmp' && mv '" << pidFile << ".tmp' '" << pidFile
           << "'\nexec sleep 60\n";
  }
  std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (dir.path().string() + ":" + path).c_str(), 1);

  vc::SpawnLauncher launcher;
  // The helper threads that live as long as the process start before the count: the child
  // reaper, and the main loop's signal watcher.
  ASSERT_TRUE(launcher.start({"true"}));
  {
    RecordingLauncher quick;
    vc::Signal ended;
    ended.fire();
    vc::ui::RunMainWindow({"Vowcaster", "http://127.0.0.1:4321", waiter(ended), [] {}, &quick, {}});
  }
  const std::set<std::string> before = threadIds();

  vc::Signal shutdown;
  std::thread ender([&] {
    for (int i = 0; i < 2000 && !std::filesystem::exists(pidFile); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shutdown.fire();
  });
  vc::ui::RunMainWindow({"Vowcaster", "http://127.0.0.1:4321", waiter(shutdown), [] {}, &launcher, {}});
  ender.join();
  EXPECT_EQ(threadIds(), before);

  std::ifstream pid(pidFile);
  pid_t stayer = 0;
  ASSERT_TRUE(pid >> stayer) << "the stand-in xdg-open never ran";
  kill(stayer, SIGTERM);
  setenv("PATH", path.c_str(), 1);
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

TEST(PageAreaOnScreen, CssPixelsTimesZoomAndScaleFromTheViewsOrigin) {
  struct Case {
    const char* name;
    vc::PageArea area;
    vc::ui::ViewPlacement view;
    vc::ScreenArea want;
  } cases[] = {
      {"plain", {40, 30, 300, 260}, {320, 130, 1, 1}, {360, 160, 300, 260}},
      {"scale 2", {40, 30, 300, 260}, {160, 90, 2, 1}, {400, 240, 600, 520}},
      {"zoomed page", {40, 30, 300, 260}, {320, 130, 1, 1.5}, {380, 175, 450, 390}},
      {"both, and fractions round", {10.25, 20.75, 300.5, 260}, {-100, 50, 2, 1.25}, {-174, 152, 751, 650}},
  };
  for (const Case& c : cases) EXPECT_EQ(vc::ui::PageAreaOnScreen(c.area, c.view), c.want) << c.name;
}

// Without a display the console is a browser page: the program cannot tell where it lies.
TEST(ConsoleWindowWithoutDisplay, KnowsNoPlace) {
  vc::ui::GtkMainWindowHost host;
  EXPECT_EQ(host.ScreenAreaOf({40, 30, 300, 260}), std::nullopt);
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

using vc::ui::testing::startXvfb;

bool haveXvfb() { return system("command -v Xvfb >/dev/null 2>&1") == 0; }

// GTK in a child process, on its private display (a server just started may refuse at first).
bool initGtk(const std::string& display) {
  for (int i = 0; i < 40; ++i) {
    if (vc::ui::InitGtk()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  fprintf(stderr, "GTK could not open display %s\n", display.c_str());
  return false;
}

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
    if (initGtk(display)) {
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

// Waits until the host places the area as wanted (the window lays itself out again after each
// change); prints what it saw last when it never does.
bool placedAs(vc::ui::GtkMainWindowHost& host, const vc::PageArea& area, const vc::ScreenArea& want) {
  std::optional<vc::ScreenArea> got;
  for (int i = 0; i < 100; ++i) {
    got = host.ScreenAreaOf(area);
    if (got == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (got) {
    fprintf(stderr, "placed at %lld,%lld %lldx%lld, want %lld,%lld %lldx%lld\n", (long long)got->X, (long long)got->Y,
            (long long)got->Width, (long long)got->Height, (long long)want.X, (long long)want.Y, (long long)want.Width,
            (long long)want.Height);
  } else {
    fprintf(stderr, "no place\n");
  }
  return false;
}

GtkWidget* consoleWindow() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

// Runs in a child process. The window opens centred on the screen's work area, in GDK's logical
// pixels (the screen's size divided by the scale), with nothing around it: no window manager runs.
// `want` holds where the page area (40, 30, 300 × 260) must land: as opened, with the view moved
// 12 logical pixels into its window, and with the page zoomed to 150 %.
void placeThePageArea(const std::string& screen, const char* gdkScale, const std::vector<vc::ScreenArea>& want) {
  std::string display;
  pid_t xvfb = startXvfb(display, screen);
  if (xvfb < 0) _exit(3);
  setenv("DISPLAY", display.c_str(), 1);
  setenv("GDK_SCALE", gdkScale, 1);
  int status = 4;
  {
    TinyPageServer page;
    if (initGtk(display)) {
      vc::ui::GtkMainWindowHost host;
      const vc::PageArea area{40, 30, 300, 260};
      const bool noPlaceBefore = !host.ScreenAreaOf(area);
      RecordingLauncher launcher;
      vc::Signal shutdown;
      std::atomic<int> placed{0};
      std::thread asker;
      bool started = false;
      vc::ui::RunMainWindow({"Vowcaster", page.url(), waiter(shutdown), [] {}, &launcher, [&] {
                               if (started) return;
                               started = true;
                               // Asked from another thread, as the server's request threads ask.
                               asker = std::thread([&] {
                                 const std::function<void()> steps[] = {
                                     [] {},
                                     [] { gtk_container_set_border_width(GTK_CONTAINER(consoleWindow()), 12); },
                                     [] {
                                       GtkWidget* view = gtk_bin_get_child(GTK_BIN(consoleWindow()));
                                       webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.5);
                                     },
                                 };
                                 for (size_t i = 0; i < want.size(); ++i) {
                                   vc::ui::RunOnUiAndWait(steps[i]);
                                   if (!placedAs(host, area, want[i])) break;
                                   ++placed;
                                 }
                                 shutdown.fire();
                               });
                             }});
      if (asker.joinable()) asker.join();
      const bool noPlaceAfter = !host.ScreenAreaOf(area);
      status = (noPlaceBefore && noPlaceAfter && placed.load() == static_cast<int>(want.size())) ? 0 : 5;
      if (status) fprintf(stderr, "before %d after %d placed %d\n", noPlaceBefore, noPlaceAfter, placed.load());
    }
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  _exit(status);
}

TEST(MainWindowUnderXvfb, PlacesAPageAreaFromTheWindowsRealPositionAndScale) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed; the native window is not exercised";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 1920 × 1080: the 1280 × 820 window at (320, 130).
  EXPECT_EXIT(placeThePageArea("1920x1080x24", "1", {{360, 160, 300, 260}, {372, 172, 300, 260}, {392, 187, 450, 390}}),
              testing::ExitedWithCode(0), "");
  // 3200 × 2000 at scale 2 is 1600 × 1000 logical: the window at (160, 90), every length doubled.
  EXPECT_EXIT(placeThePageArea("3200x2000x24", "2", {{400, 240, 600, 520}, {424, 264, 600, 520}, {464, 294, 900, 780}}),
              testing::ExitedWithCode(0), "");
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
