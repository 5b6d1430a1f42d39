#pragma once
// The console's main window: a WebKitGTK view of the control server's page. Without a display the
// console opens in the default browser instead and lives until the server asks for shut-down or
// the process is interrupted or terminated.
#include <chrono>
#include <functional>
#include <string>

#include "common/launcher.h"
#include "common/window_host.h"

namespace vc::ui {

struct MainWindowOptions {
  std::string title;                // the product name
  std::string url;                  // the console's address
  // Waits up to the given time for the server's shut-down request; true once it was made.
  std::function<bool(std::chrono::steady_clock::duration)> waitForShutdown;
  std::function<void()> onClose;    // the run-once clean-up
  Launcher* launcher = nullptr;     // xdg-open for outside links and browser mode
  // Called on the UI thread once the page has finished loading (tests).
  std::function<void()> onLoaded;
};

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Any thread (pure). A window of width × height shrunk to fit the work area and centred on it.
WindowRect FitWindowToWorkArea(int width, int height, WindowRect workArea);

// Where the console's web view lies: its top-left corner in GDK's root coordinates (logical
// pixels), the window's scale factor and the page zoom.
struct ViewPlacement {
  int originX = 0, originY = 0;
  int scale = 1;
  double zoom = 1;
};
// Any thread (pure). The page's area in the display's pixels: CSS pixels times the zoom are GDK's
// logical pixels, and those times the scale the X display's.
ScreenArea PageAreaOnScreen(const PageArea& area, const ViewPlacement& view);

// The main window's place on the desktop, asked on the UI thread.
class GtkMainWindowHost final : public WindowHost {
 public:
  // Any thread holding no lock the UI thread may take. None in browser mode, under a display
  // other than X11 (a Wayland window does not know where it is), or while the window is not shown.
  std::optional<ScreenArea> ScreenAreaOf(const PageArea& area) override;
};

// Start-up thread (after InitGtk, when it succeeded). Returns when the console is over, after
// onClose has run. Interrupt and terminate end the console in both modes.
void RunMainWindow(const MainWindowOptions& options);

}  // namespace vc::ui
