#pragma once
// The Booth TV's native side: the display monitors (RandR 1.5, or GDK's list where RandR is
// missing, as under Wayland) and the full-screen Booth TV window, a WebKit view in a borderless,
// keep-above GTK window on the UI thread that covers one monitor without taking the focus.
#include "boothtv/monitors.h"
#include "boothtv/screen.h"

namespace vc::ui {

inline constexpr const char* kTVWindowTitle = "Booth TV — Vowcaster";

class DisplayMonitors final : public vc::boothtv::MonitorSource {
 public:
  // Any thread, no lock held. Opens its own short X connection (the display of $DISPLAY); the GDK
  // fallback runs on the UI thread.
  std::vector<vc::boothtv::MonitorInfo> DetectMonitors() override;
};

class GtkTVWindows final : public vc::boothtv::TVWindowLauncher {
 public:
  // Any thread except while holding a lock the UI thread may take. Creates the window on the UI
  // thread and returns once it shows and has started loading url; without a display it fails with
  // kErrNoTVWindow.
  VoidResult Launch(vc::boothtv::Screen& screen, const std::string& url, const std::string& kind,
                    const vc::boothtv::MonitorInfo& monitor) override;
};

}  // namespace vc::ui
