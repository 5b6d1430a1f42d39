// The Booth TV window under Xvfb with two RandR monitors made by XRRSetMonitor (GDK alone sees one
// monitor there), checked from outside with Xlib: geometry, no focus taken, no decorations,
// kept above, closed again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "boothtv/screen.h"
#include "common/clock.h"
#include "ui/gtk_ui.h"
#include "ui/tv_window.h"
#include "xvfb.h"


namespace {

using vc::boothtv::MonitorInfo;

// Splits the screen into a 1920×1080 primary monitor at the left (holding the screen's output) and
// a 1280×720 monitor beside it, or makes the whole screen one monitor.
bool setMonitors(Display* d, bool two) {
  Window root = DefaultRootWindow(d);
  XRRScreenResources* res = XRRGetScreenResources(d, root);
  if (!res || res->noutput < 1) return false;
  RROutput output = res->outputs[0];
  XRRFreeScreenResources(res);
  auto make = [&](const char* name, bool primary, int x, int w, int h, RROutput* outputs, int n) {
    XRRMonitorInfo* m = XRRAllocateMonitor(d, n);
    m->name = XInternAtom(d, name, False);
    m->primary = primary;
    m->automatic = False;
    m->x = x;
    m->y = 0;
    m->width = w;
    m->height = h;
    m->mwidth = w / 4;
    m->mheight = h / 4;
    for (int i = 0; i < n; ++i) m->outputs[i] = outputs[i];
    XRRSetMonitor(d, root, m);
    XRRFreeMonitors(m);
  };
  // Setting a monitor of an existing name replaces it; deleting one that does not exist is an X
  // error, which by default ends the process.
  XRRSetOutputPrimary(d, root, output);
  if (two) {
    make("VC-A", true, 0, 1920, 1080, &output, 1);
    make("VC-B", false, 1920, 1280, 720, nullptr, 0);
  } else {
    XRRDeleteMonitor(d, root, XInternAtom(d, "VC-B", False));
    make("VC-A", true, 0, 3200, 1080, &output, 1);
  }
  XSync(d, False);
  return true;
}

std::string windowName(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False), netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    name.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return name;
}

// The mapped top-level window with the Booth TV's title, or 0.
Window findTVWindow(Display* d) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
        windowName(d, children[i]) == vc::ui::kTVWindowTitle)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

std::vector<Atom> atomList(Display* d, Window w, const char* property) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::vector<Atom> atoms;
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 64, False, AnyPropertyType, &type, &format, &n,
                         &after, &data) == Success && data) {
    if (format == 32) atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + n);
    XFree(data);
  }
  return atoms;
}

bool waitUntil(const std::function<bool()>& ok, int ms = 10000) {
  for (int i = 0; i < ms / 50; ++i) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ok();
}

// What the child found; each failure leaves a line on stderr and a distinct exit code.
int checkTheWindow(Display* x) {
  vc::ui::DisplayMonitors monitors;
  vc::ui::GtkTVWindows windows;
  vc::ManualClock clock;
  vc::boothtv::Screen screen(clock, monitors, &windows);

  const std::vector<MonitorInfo> found = screen.Monitors();
  if (found.size() != 2 || !found[0].Primary || found[1].Primary || found[1].Left != 1920 || found[1].Width != 1280 ||
      found[1].Height != 720 || found[1].Name != "HDMI Monitor 2 (1280x720)") {
    fprintf(stderr, "monitors: %zu found\n", found.size());
    return 10;
  }
  // The operator's console window holds the focus before the Booth TV opens.
  Window console = XCreateSimpleWindow(x, DefaultRootWindow(x), 100, 100, 400, 300, 0, 0, 0);
  XMapWindow(x, console);
  XSync(x, False);
  waitUntil([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(x, console, &a) && a.map_state == IsViewable;
  });
  XSetInputFocus(x, console, RevertToParent, CurrentTime);
  XSync(x, False);

  if (auto r = screen.OpenHDMI("about:blank"); !r) {
    fprintf(stderr, "open: %s\n", r.error().message().c_str());
    return 11;
  }
  if (!screen.Snapshot().Enabled) return 12;
  Window tv = 0;
  if (!waitUntil([&] { return (tv = findTVWindow(x)) != 0; })) return 13;
  int left = 0, top = 0;
  unsigned int width = 0, height = 0;
  bool placed = waitUntil([&] {
    Window child;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, tv, &a)) return false;
    XTranslateCoordinates(x, tv, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    width = a.width;
    height = a.height;
    return left == 1920 && top == 0 && width == 1280 && height == 720;
  });
  if (!placed) {
    fprintf(stderr, "geometry %d,%d %ux%u\n", left, top, width, height);
    return 14;
  }
  Window focus;
  int revert;
  XGetInputFocus(x, &focus, &revert);
  if (focus != console) {
    fprintf(stderr, "focus moved to %lx\n", focus);
    return 15;
  }
  const auto state = atomList(x, tv, "_NET_WM_STATE");
  if (std::find(state.begin(), state.end(), XInternAtom(x, "_NET_WM_STATE_ABOVE", False)) == state.end()) return 16;
  // Motif hints: flags bit 1 (decorations given), decorations 0.
  const auto motif = atomList(x, tv, "_MOTIF_WM_HINTS");
  if (motif.size() < 3 || !(motif[0] & 2) || motif[2] != 0) return 17;

  screen.CloseWindow();
  if (screen.Snapshot().Enabled) return 18;
  if (!waitUntil([&] { return findTVWindow(x) == 0; })) return 19;
  screen.CloseWindow();  // twice is harmless

  // With one monitor: the refusal, and nothing opens.
  if (!setMonitors(x, false)) return 20;
  auto none = screen.OpenHDMI("about:blank");
  if (none || none.error().message() != vc::boothtv::kErrNoSecondaryMonitor) return 21;
  if (screen.Snapshot().Enabled || screen.Snapshot().MonitorSummary != "Single Display") return 22;
  return 0;
}

// Runs in a child process (death-test style) so GTK's initialisation stays out of this one.
void openOnTheSecondMonitor() {
  XInitThreads();  // the checker thread and GTK's thread each use a connection of their own
  std::string display;
  pid_t xvfb = vc::ui::testing::startXvfb(display, "3200x1080x24", {"-noreset"});
  if (xvfb < 0) _exit(3);
  setenv("DISPLAY", display.c_str(), 1);
  int status = 4;
  Display* x = XOpenDisplay(display.c_str());
  if (x && setMonitors(x, true) && vc::ui::InitGtk()) {
    std::thread checker([&] {
      status = checkTheWindow(x);
      vc::ui::PostToUi([] { gtk_main_quit(); });
    });
    gtk_main();
    checker.join();
  } else {
    fprintf(stderr, "no display, RandR or GTK on %s\n", display.c_str());
  }
  if (x) XCloseDisplay(x);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  _exit(status);
}

TEST(TVWindowUnderXvfb, CoversTheSecondMonitorWithoutTakingTheFocusAndCloses) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(openOnTheSecondMonitor(), testing::ExitedWithCode(0), "");
}

TEST(TVWindowWithoutDisplay, OpeningSaysThereIsNoDisplay) {
  // This process never initialises GTK.
  class Two final : public vc::boothtv::MonitorSource {
   public:
    std::vector<MonitorInfo> DetectMonitors() override {
      return {{1, true, 0, 0, 1920, 1080, "Primary Monitor (1920x1080)"}, {2, false, 1920, 0, 1920, 1080, "HDMI Monitor 2 (1920x1080)"}};
    }
  } monitors;
  vc::ui::GtkTVWindows windows;
  vc::ManualClock clock;
  vc::boothtv::Screen screen(clock, monitors, &windows);
  auto r = screen.OpenHDMI("http://127.0.0.1:1/tv");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "GTK display unavailable for Booth TV window");
  EXPECT_FALSE(screen.Snapshot().Enabled);
}

}  // namespace
