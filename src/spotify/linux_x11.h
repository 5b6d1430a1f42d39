#pragma once
// The X11 side of the Linux layer: one display connection, used by one thread at a time.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "common/error.h"
#include "spotify/platform.h"

namespace vc::spotify {

// The main window: found means a Spotify process exists (the window itself may still be missing).
struct MainWindow {
  bool found = false;
  unsigned long window = 0;  // X window id; 0 when no titled window qualified
  std::string title;
};

struct WorkArea {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// XInitThreads, for PrepareDesktopThreads.
void prepareXlibThreads();

class X11Windows {
 public:
  explicit X11Windows(std::string displayName);
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // False when no X display can be opened (Wayland without XWayland, a console session).
  bool available();
  // The window of a process in pids with a non-empty title: a viewable one wins, else the first
  // hidden one.
  MainWindow findMainWindow(const std::set<int>& pids);
  // Restores, keeps on top and places the window; "X11 ..." errors.
  VoidResult placeOnTop(unsigned long window, const ScreenRect& r, bool activate);
  // Drops always-on-top; with minimise also iconifies.
  void dropOnTop(unsigned long window, bool minimise);
  // The work area of the first desktop, or 0, 0, 1920, 1040 when the desktop publishes none.
  WorkArea primaryWorkArea();

 private:
  void* displayLocked();  // Display*, opened on first use
  std::mutex mu_;
  std::string displayName_;
  void* dpy_ = nullptr;
  struct Atoms;
  Atoms* atoms_ = nullptr;
};

}  // namespace vc::spotify
