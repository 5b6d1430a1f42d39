// The Linux desktop control layer against a private desktop (Xvfb, a session bus, PulseAudio with
// a null sink) and the fake "spotify" program.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool, Status) come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "spotify/linux_platform.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "desktop_world.h"

namespace vc::spotify {
namespace {

using namespace std::chrono_literals;
using testing::DesktopWorld;

// Starts programs for real, except xdg-open, which only records its arguments and answers the
// exit code the test chose.
class RecordingLauncher final : public Launcher {
 public:
  explicit RecordingLauncher(const DesktopWorld& w) : world_(w) {}
  int xdgOpenCode = 0;
  std::vector<std::vector<std::string>> seen;

  VoidResult start(const std::vector<std::string>& argv) override {
    record(argv);
    if (argv.empty() || argv[0].find("spotify") == std::string::npos) return fail("unexpected start");
    // The fake belongs to this test: started as a child of this process with the desktop's
    // environment, reaped when the world ends.
    std::vector<std::string> args(argv.begin() + 1, argv.end());
    std::lock_guard lk(mu_);
    started.push_back(const_cast<DesktopWorld&>(world_).startFake(args));
    return {};
  }
  Result<int> run(const std::vector<std::string>& argv) override {
    record(argv);
    return xdgOpenCode;
  }
  std::vector<pid_t> started;

 private:
  void record(const std::vector<std::string>& argv) {
    std::lock_guard lk(mu_);
    seen.push_back(argv);
  }
  const DesktopWorld& world_;
  std::mutex mu_;
};

DesktopWorld* gWorld = nullptr;

class LinuxLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gWorld = new DesktopWorld(); }
  static void TearDownTestSuite() {
    delete gWorld;
    gWorld = nullptr;
  }
  void SetUp() override {
    if (!gWorld->ok()) GTEST_SKIP() << "no private desktop: " << gWorld->reason();
    launcher = std::make_unique<RecordingLauncher>(*gWorld);
    layer = make({DesktopWorld::fakeDir()});
    dpy = XOpenDisplay(gWorld->display().c_str());
    ASSERT_NE(dpy, nullptr);
  }
  void TearDown() override {
    if (dpy) XCloseDisplay(dpy);
    if (launcher) {
      for (pid_t p : launcher->started) gWorld->stopFake(p);
    }
    for (pid_t p : fakes) gWorld->stopFake(p);
  }

  std::unique_ptr<Platform> make(std::vector<std::string> searchPath) {
    return NewLinuxPlatform(LinuxPlatformOptions{
        .launcher = launcher.get(),
        .display = gWorld->display(),
        .busAddress = gWorld->busAddress(),
        .pulseServer = gWorld->pulseServer(),
        .searchPath = std::move(searchPath),
        .installLocations = {"/nonexistent/spotify"},
        .processFilter = testing::isChildOfThisProcess,
    });
  }

  pid_t startFake() {
    const pid_t pid = gWorld->startFake();
    fakes.push_back(pid);
    return pid;
  }

  template <class Pred>
  bool eventually(Pred p) {
    for (int i = 0; i < 500; ++i) {
      if (p()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return p();
  }

  // The window of the fake with this pid (matched by pid: the window of the fake an earlier test
  // ended can outlive its process for a moment), and a window's place on the screen.
  Window fakeWindow(pid_t pid) {
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n);
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy, kids[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
              Success &&
          data) {
        if (format == 32 && items == 1 && reinterpret_cast<long*>(data)[0] == pid) found = kids[i];
        XFree(data);
      }
    }
    if (kids) XFree(kids);
    return found;
  }
  ScreenRect placeOf(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return ScreenRect{x, y, a.width, a.height};
  }
  Window parentOf(Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    return parent;
  }
  bool viewable(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
  }
  // The ICCCM state a window manager keeps on its clients; WithdrawnState while it keeps none.
  long wmStateOf(Window w) {
    const Atom state = XInternAtom(dpy, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    long out = WithdrawnState;
    if (XGetWindowProperty(dpy, w, state, 0, 2, False, state, &type, &format, &items, &after, &data) == Success && data) {
      if (items >= 1) out = reinterpret_cast<long*>(data)[0];
      XFree(data);
    }
    return out;
  }
  // The fake's sink input volume in dB, from pactl's listing; NaN when it has none.
  double fakeSinkInputDB(pid_t pid) {
    const std::string text = gWorld->capture({"pactl", "list", "sink-inputs"});
    size_t at = text.find("application.process.id = \"" + std::to_string(pid) + "\"");
    if (at == std::string::npos) return NAN;
    const size_t block = text.rfind("Sink Input #", at);
    const std::string part = text.substr(block, at - block);
    std::smatch m;
    if (!std::regex_search(part, m, std::regex(R"(Volume:[^\n]*?/\s*(-?[0-9.]+|-inf) dB)"))) return NAN;
    return m[1] == "-inf" ? -INFINITY : std::stod(m[1]);
  }

  std::unique_ptr<RecordingLauncher> launcher;
  std::unique_ptr<Platform> layer;
  Display* dpy = nullptr;
  std::vector<pid_t> fakes;
};

TEST_F(LinuxLayer, WithoutSpotifyRunningEveryCallSaysSo) {
  EXPECT_EQ(layer->pollPlayback(), PollSample{});
  struct Case {
    const char* name;
    std::function<VoidResult()> call;
    const char* error;
  } cases[] = {
      {"next", [&] { return layer->transport("next"); }, "Spotify Desktop is not running"},
      // An unknown command is reported as not running while Spotify is absent.
      {"unknown command", [&] { return layer->transport("rewind"); }, "Spotify Desktop is not running"},
      {"dock", [&] { return layer->dockWindow(DockRect{0, 0, 400, 400}); },
       "Spotify Desktop window not found (launch Spotify first)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.call();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.error);
  }
  EXPECT_TRUE(layer->setAppVolume(15));  // nothing to set, no PulseAudio work
  layer->undockWindow();
  layer->parkWindow();
}

TEST_F(LinuxLayer, FindsTheExecutableOnTheSearchPathOnly) {
  EXPECT_EQ(layer->findExecutable(), DesktopWorld::fakeDir() + "/spotify");
  auto missing = make({"/nonexistent"});
  EXPECT_EQ(missing->findExecutable(), "");
  auto r = missing->launchCompact(true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "spotify executable not found (install Spotify Desktop first)");
}

TEST_F(LinuxLayer, ReadsTheTitleAndSteersItOverMPRIS) {
  startFake();
  ASSERT_TRUE(eventually([&] { return layer->pollPlayback().title == "Song"; }));
  EXPECT_EQ(layer->pollPlayback(), (PollSample{true, "Playing", true, "Song", "Artist"}));

  ASSERT_TRUE(layer->transport("next"));
  EXPECT_TRUE(eventually([&] { return layer->pollPlayback().title == "Song 2"; }));
  ASSERT_TRUE(layer->transport("pause"));
  EXPECT_TRUE(eventually([&] { return layer->pollPlayback().status == "Paused"; }));
  ASSERT_TRUE(layer->transport("playpause"));
  EXPECT_TRUE(eventually([&] { return layer->pollPlayback().status == "Playing"; }));
  ASSERT_TRUE(layer->transport("previous"));
  EXPECT_TRUE(eventually([&] { return layer->pollPlayback().title == "Song"; }));

  auto unknown = layer->transport("rewind");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "unknown transport command \"rewind\"");
  EXPECT_NE(gWorld->fakeLogText().find("Next\nPause\nPlayPause\nPrevious\n"), std::string::npos);
}

TEST_F(LinuxLayer, FindsTheWindowThroughTheClientListWhenOneIsPublished) {
  const pid_t pid = startFake();
  ASSERT_TRUE(eventually([&] { return fakeWindow(pid) != 0; }));
  const Window fake = fakeWindow(pid);
  // A decoy first in the list, as a window manager would publish it.
  const Window decoy = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  XStoreName(dpy, decoy, "Other - Program");
  const Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
  const long ids[] = {static_cast<long>(decoy), static_cast<long>(fake)};
  XChangeProperty(dpy, DefaultRootWindow(dpy), list, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(ids), 2);
  XSync(dpy, False);
  EXPECT_TRUE(eventually([&] { return layer->pollPlayback().title == "Song"; }));
  // A published list without the fake hides it: the list is trusted over the tree.
  XChangeProperty(dpy, DefaultRootWindow(dpy), list, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(ids), 1);
  XSync(dpy, False);
  EXPECT_EQ(layer->pollPlayback(), (PollSample{true, "Paused", false, "", ""}));
  XDeleteProperty(dpy, DefaultRootWindow(dpy), list);
  XDestroyWindow(dpy, decoy);
  XSync(dpy, False);
}

TEST_F(LinuxLayer, DuckSetsItsSinkInputToTheLinearLevel) {
  const pid_t pid = startFake();
  ASSERT_TRUE(eventually([&] { return !std::isnan(fakeSinkInputDB(pid)); })) << gWorld->fakeLogText();
  ASSERT_TRUE(layer->setAppVolume(15));
  EXPECT_NEAR(fakeSinkInputDB(pid), 20 * std::log10(0.15), 0.1);  // about -16.5 dB
  ASSERT_TRUE(layer->setAppVolume(150));                          // clamped to full
  EXPECT_NEAR(fakeSinkInputDB(pid), 0.0, 0.01);
  ASSERT_TRUE(layer->setAppVolume(-5));
  EXPECT_EQ(fakeSinkInputDB(pid), -INFINITY);
  ASSERT_TRUE(layer->setAppVolume(100));
}

TEST_F(LinuxLayer, DockAndFloatMoveTheWindow) {
  const pid_t pid = startFake();
  ASSERT_TRUE(eventually([&] { return fakeWindow(pid) != 0 && layer->pollPlayback().title == "Song"; }));
  const Window w = fakeWindow(pid);
  const auto docked = layer->dockWindow(DockRect{100, 120, 500, 400});
  ASSERT_TRUE(docked) << docked.error().message();
  EXPECT_TRUE(eventually([&] { return placeOf(w) == ScreenRect{100, 120, 500, 400}; })) << placeOf(w).x;
  // No desktop publishes a work area here: the float goes by the 1920 x 1040 fallback.
  ASSERT_TRUE(layer->floatSpotify());
  EXPECT_TRUE(eventually([&] { return placeOf(w) == ComputeFloatRect(0, 0, 1920, 1040); }));
  layer->undockWindow();
  layer->parkWindow();
  EXPECT_EQ(layer->pollPlayback().title, "Song");  // still there
}

// Parking minimises, which only a window manager carries out: under twm the fake's window turns
// iconic, and docking brings it back.
TEST_F(LinuxLayer, ParkMinimisesUnderAWindowManagerAndDockingRestores) {
  if (std::system("command -v twm >/dev/null 2>&1") != 0) GTEST_SKIP() << "twm is not installed";
  const pid_t pid = startFake();
  ASSERT_TRUE(eventually([&] { return fakeWindow(pid) != 0 && layer->pollPlayback().title == "Song"; }));
  const Window w = fakeWindow(pid);
  // Its own settings: Xvfb has only the "fixed" font, and new windows are placed without asking.
  const std::string rc = gWorld->root() + "/twmrc";
  {
    std::ofstream f(rc);
    for (const char* key : {"TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"})
      f << key << " \"fixed\"\n";
    f << "RandomPlacement\n";
  }
  const pid_t wm = gWorld->startProgram({"twm", "-f", rc});
  ASSERT_GT(wm, 0);
  // Managed once twm has put it in a frame of its own.
  EXPECT_TRUE(eventually([&] { return parentOf(w) != DefaultRootWindow(dpy); }));
  EXPECT_EQ(wmStateOf(w), NormalState);
  layer->parkWindow();
  EXPECT_TRUE(eventually([&] { return wmStateOf(w) == IconicState; })) << wmStateOf(w);
  EXPECT_FALSE(viewable(w));
  const auto docked = layer->dockWindow(DockRect{100, 120, 500, 400});
  ASSERT_TRUE(docked) << docked.error().message();
  EXPECT_TRUE(eventually([&] { return wmStateOf(w) == NormalState && viewable(w); })) << wmStateOf(w);
  DesktopWorld::stopProgram(wm);
  // Ending, twm hands its windows back to the root: the other tests run without a manager.
  EXPECT_TRUE(eventually([&] { return parentOf(w) == DefaultRootWindow(dpy); }));
}

TEST_F(LinuxLayer, OpensPlaylistsThroughTheExecutableOrXdgOpen) {
  startFake();
  ASSERT_TRUE(eventually([&] { return layer->pollPlayback().title == "Song"; }));
  ASSERT_TRUE(layer->transport("pause"));
  ASSERT_TRUE(eventually([&] { return !layer->pollPlayback().playing; }));
  ASSERT_TRUE(layer->openPlaylist("spotify:playlist:37i9dQZF1DXcBWIGoYBM5M", true));
  // The second start hands the address over and ends; the delayed "play" resumes the first.
  EXPECT_TRUE(eventually([&] { return layer->pollPlayback().playing; }));
  EXPECT_NE(gWorld->fakeLogText().find("start --uri=spotify:playlist:37i9dQZF1DXcBWIGoYBM5M"), std::string::npos);

  auto noExe = make({"/nonexistent"});
  ASSERT_TRUE(noExe->openPlaylist("spotify:playlist:37i9dQZF1DXcBWIGoYBM5M", false));
  EXPECT_EQ(launcher->seen.back(), (std::vector<std::string>{"xdg-open", "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M"}));
  launcher->xdgOpenCode = 4;
  auto r = noExe->openPlaylist("spotify:playlist:37i9dQZF1DXcBWIGoYBM5M", false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "could not open Spotify URI spotify:playlist:37i9dQZF1DXcBWIGoYBM5M (xdg-open exit code 4)");
}

TEST_F(LinuxLayer, LaunchCompactStartsItWithItsArguments) {
  ASSERT_TRUE(layer->launchCompact(true));
  EXPECT_EQ(launcher->seen.back(), (std::vector<std::string>{DesktopWorld::fakeDir() + "/spotify",
                                                             "--force-device-scale-factor=0.80", "--minimized"}));
  EXPECT_TRUE(eventually([&] { return layer->pollPlayback().running; }));
}

}  // namespace
}  // namespace vc::spotify
