/*
 * Finds the main window of a set of processes on an X display and places, raises or iconifies it,
 * partly by direct Xlib calls and partly by EWMH messages to the root window that a window manager
 * acts on. The methods take turns through mu_ and get the connection from displayLocked, which
 * opens it once and keeps it. Window ids travel between calls as plain numbers, so a window may be
 * gone when its id is used. The resulting X errors end up in gLastError, which placeOnTop turns
 * into its result.
 */
#include "spotify/linux_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <vector>

#include "common/strings.h"

namespace vc::spotify {

namespace {

// Errors on our own connection (a window that vanished between two requests) are counted instead
// of ending the process; errors of every other connection (the GTK display) go to the handler that
// was installed before ours.
std::atomic<Display*> gOurs{nullptr};
// The latest error code on our connection, 0 for none.
std::atomic<int> gLastError{0};
XErrorHandler gPrevious = nullptr;
std::once_flag gHandlerOnce;

// Xlib has one error handler per process, so this one sees the errors of other connections too and
// tells them apart by display. Xlib's default handler would exit; returning lets the program go
// on.
int onXError(Display* d, XErrorEvent* e) {
  if (d == gOurs.load()) {
    gLastError.store(e->error_code);
    return 0;
  }
  return gPrevious ? gPrevious(d, e) : 0;
}

// The action values EWMH defines for the first data word of a _NET_WM_STATE message.
constexpr long kWmStateRemove = 0;
constexpr long kWmStateAdd = 1;

}  // namespace

struct X11Windows::Atoms {
  Atom clientList, wmPid, wmName, utf8, wmState, wmStateAbove, workArea, activeWindow;
};

void prepareXlibThreads() { XInitThreads(); }

X11Windows::X11Windows(std::string displayName) : displayName_(std::move(displayName)) {}

X11Windows::~X11Windows() {
  std::lock_guard lk(mu_);
  if (dpy_) {
    auto* d = static_cast<Display*>(dpy_);
    // Another instance may have stored its own display here since; the comparison leaves that one
    // in place.
    if (gOurs.load() == d) gOurs.store(nullptr);
    XCloseDisplay(d);
  }
  delete atoms_;
}

void* X11Windows::displayLocked() {
  if (dpy_) return dpy_;
  // A null name makes Xlib use $DISPLAY. A failure is not remembered, so the next call tries
  // again.
  Display* d = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
  if (!d) return nullptr;
  // Stored before the first request goes out, so that the handler already knows the connection as
  // ours.
  gOurs.store(d);
  // Installing once keeps gPrevious from becoming onXError itself when a second instance opens a
  // display, which would make the handler call itself without end.
  std::call_once(gHandlerOnce, [] { gPrevious = XSetErrorHandler(onXError); });
  atoms_ = new Atoms{
      XInternAtom(d, "_NET_CLIENT_LIST", False), XInternAtom(d, "_NET_WM_PID", False),
      XInternAtom(d, "_NET_WM_NAME", False),     XInternAtom(d, "UTF8_STRING", False),
      XInternAtom(d, "_NET_WM_STATE", False),    XInternAtom(d, "_NET_WM_STATE_ABOVE", False),
      XInternAtom(d, "_NET_WORKAREA", False),    XInternAtom(d, "_NET_ACTIVE_WINDOW", False),
  };
  dpy_ = d;
  return dpy_;
}

bool X11Windows::available() {
  std::lock_guard lk(mu_);
  return displayLocked() != nullptr;
}

namespace {

// A whole property as bytes, or empty.
struct Property {
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> bytes;
  unsigned long items = 0;
};

Property readProperty(Display* d, Window w, Atom name, Atom type) {
  Property p;
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 262144 bytes are read. A missing property leaves
  // format 0, and one of another type than asked for yields no items.
  if (XGetWindowProperty(d, w, name, 0, 1 << 16, False, type, &actualType, &actualFormat, &items, &after, &data) !=
          Success ||
      !data) {
    return p;
  }
  p.type = actualType;
  p.format = actualFormat;
  p.items = items;
  // Xlib returns format 32 items as C longs: on 64-bit Linux four of them fill 32 bytes, not 16.
  // Formats 8 and 16 take one and two bytes per item.
  const size_t unit = actualFormat == 32 ? sizeof(long) : static_cast<size_t>(actualFormat / 8);
  p.bytes.assign(data, data + items * unit);
  XFree(data);
  return p;
}

std::vector<long> readLongs(Display* d, Window w, Atom name, Atom type) {
  Property p = readProperty(d, w, name, type);
  std::vector<long> out;
  if (p.format != 32) return out;
  const long* v = reinterpret_cast<const long*>(p.bytes.data());
  out.assign(v, v + p.items);
  return out;
}

std::string windowTitle(Display* d, Window w, Atom netName, Atom utf8) {
  Property p = readProperty(d, w, netName, utf8);
  if (p.format == 8 && !p.bytes.empty()) return std::string(p.bytes.begin(), p.bytes.end());
  // The older WM_NAME is taken byte for byte whatever its type, without conversion to UTF-8.
  Property legacy = readProperty(d, w, XA_WM_NAME, AnyPropertyType);
  if (legacy.format == 8) return std::string(legacy.bytes.begin(), legacy.bytes.end());
  return {};
}

// Top-level windows and their children: under a window manager without a client list, the client
// windows sit one level below the frames.
std::vector<Window> treeWalk(Display* d, Window root) {
  std::vector<Window> out;
  Window r = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &r, &parent, &kids, &n)) return out;
  std::vector<Window> top(kids, kids + n);
  if (kids) XFree(kids);
  for (Window w : top) {
    out.push_back(w);
    Window* sub = nullptr;
    unsigned int m = 0;
    // A window that vanished since the first query makes this one fail and adds no children. A
    // childless window gives a null list with count 0, which is an empty range.
    if (XQueryTree(d, w, &r, &parent, &sub, &m)) {
      out.insert(out.end(), sub, sub + m);
      if (sub) XFree(sub);
    }
  }
  return out;
}

void sendWmState(Display* d, Window root, Window w, Atom wmState, Atom what, long action) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = wmState;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = action;
  ev.xclient.data.l[1] = static_cast<long>(what);
  ev.xclient.data.l[3] = 1;  // a normal application asks
  // Sent to the root window with these masks because a window manager listens there; the request
  // is not delivered to the client window itself.
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

}  // namespace

MainWindow X11Windows::findMainWindow(const std::set<int>& pids) {
  MainWindow out;
  if (pids.empty()) return out;
  // Set before the display is tried, so a running process is reported even when no window can be
  // looked up.
  out.found = true;
  std::lock_guard lk(mu_);
  auto* d = static_cast<Display*>(displayLocked());
  if (!d) return out;
  const Window root = DefaultRootWindow(d);
  std::vector<Window> candidates;
  for (long w : readLongs(d, root, atoms_->clientList, XA_WINDOW)) candidates.push_back(static_cast<Window>(w));
  if (candidates.empty()) candidates = treeWalk(d, root);
  for (Window w : candidates) {
    const std::vector<long> pid = readLongs(d, w, atoms_->wmPid, XA_CARDINAL);
    // A window that publishes no process id cannot be assigned to a process and is passed over.
    if (pid.empty() || !pids.contains(static_cast<int>(pid[0]))) continue;
    std::string title = trimSpace(windowTitle(d, w, atoms_->wmName, atoms_->utf8));
    if (title.empty()) continue;
    XWindowAttributes attrs{};
    // Viewable means that the window and its ancestors are mapped. The attribute call fails for a
    // window that has gone, which then counts as hidden.
    const bool viewable = XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable;
    if (viewable) {
      out.window = w;
      out.title = std::move(title);
      break;
    }
    // Keeps the first hidden match while the search goes on. With hidden A, hidden B and viewable
    // C the result is C; without C it is A.
    if (out.window == 0) {
      out.window = w;
      out.title = std::move(title);
    }
  }
  return out;
}

VoidResult X11Windows::placeOnTop(unsigned long window, const ScreenRect& r, bool activate) {
  std::lock_guard lk(mu_);
  auto* d = static_cast<Display*>(displayLocked());
  if (!d) return fail("placing the Spotify window needs an X11 session (no X display)");
  const Window root = DefaultRootWindow(d);
  const Window w = static_cast<Window>(window);
  // Brings in the errors of earlier requests before the reset, so that a code found at the end
  // belongs to this placement.
  XSync(d, False);
  gLastError.store(0);
  // Mapping brings an iconified window back, and comes first because the state message is meant
  // for a mapped window.
  XMapRaised(d, w);
  sendWmState(d, root, w, atoms_->wmState, atoms_->wmStateAbove, kWmStateAdd);
  // X refuses a window size of 0, so a width or height below 1 becomes 1.
  XMoveResizeWindow(d, w, static_cast<int>(r.x), static_cast<int>(r.y), static_cast<unsigned>(std::max<int64_t>(r.width, 1)),
                    static_cast<unsigned>(std::max<int64_t>(r.height, 1)));
  if (activate) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atoms_->activeWindow;
    ev.xclient.format = 32;
    // Marks the request as coming from an application; the timestamp and the currently active
    // window stay 0.
    ev.xclient.data.l[0] = 1;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XRaiseWindow(d, w);
  }
  // Requests are buffered and their errors arrive later; after this round trip gLastError holds
  // what went wrong.
  XSync(d, False);
  if (const int code = gLastError.exchange(0); code != 0) {
    char text[160] = {};
    XGetErrorText(d, code, text, sizeof text);
    return fail("XMoveResizeWindow failed: " + std::string(text));
  }
  return {};
}

void X11Windows::dropOnTop(unsigned long window, bool minimise) {
  std::lock_guard lk(mu_);
  auto* d = static_cast<Display*>(displayLocked());
  if (!d || window == 0) return;
  const Window root = DefaultRootWindow(d);
  const Window w = static_cast<Window>(window);
  sendWmState(d, root, w, atoms_->wmState, atoms_->wmStateAbove, kWmStateRemove);
  if (minimise) XIconifyWindow(d, w, DefaultScreen(d));
  // Waits for the errors of these requests so that the reset discards them: a window that is
  // already gone needs no dropping.
  XSync(d, False);
  gLastError.store(0);
}

WorkArea X11Windows::primaryWorkArea() {
  const WorkArea fallback{0, 0, 1920, 1040};
  std::lock_guard lk(mu_);
  auto* d = static_cast<Display*>(displayLocked());
  if (!d) return fallback;
  const std::vector<long> v = readLongs(d, DefaultRootWindow(d), atoms_->workArea, XA_CARDINAL);
  if (v.size() < 4) return fallback;
  // The property holds x, y, width and height for each desktop, and the first four values are the
  // first desktop's. 0, 27, 1920, 1053 becomes the edges 0, 27, 1920, 1080.
  WorkArea a{v[0], v[1], v[0] + v[2], v[1] + v[3]};
  if (a.left >= a.right || a.top >= a.bottom) return fallback;
  return a;
}

}  // namespace vc::spotify
