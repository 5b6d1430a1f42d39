#pragma once
// The Linux desktop control layer: processes from /proc, the main window through EWMH on X11 (with
// an XQueryTree walk where no window manager publishes its client list), media commands over MPRIS
// (D-Bus), per-application volume through PulseAudio sink inputs, "spotify:" addresses through
// xdg-open. One X connection, one D-Bus connection and one PulseAudio context live for the
// program's life, each opened at its first use.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/launcher.h"
#include "spotify/platform.h"

namespace vc::spotify {

struct LinuxPlatformOptions {
  Launcher* launcher = nullptr;  // required: starts Spotify and xdg-open
  std::string display;           // X display name; empty: the session's ($DISPLAY)
  std::string busAddress;        // D-Bus address; empty: the session bus
  std::string pulseServer;       // PulseAudio server; empty: the default one
  // Folders searched for "spotify" before the fixed install locations; empty: $PATH.
  std::vector<std::string> searchPath;
  // Fixed install locations tried after the search path; empty: the standard ones (distribution
  // package, /opt, snap, the flatpak exports).
  std::vector<std::string> installLocations;
  // When set, only the processes it accepts belong to the process set (tests keep to their own).
  std::function<bool(int pid)> processFilter;
};

std::unique_ptr<Platform> NewLinuxPlatform(LinuxPlatformOptions options);

// Start-up thread, before any other X11 call of the process: the layer's display connection is
// used from the controller's threads while the GTK display runs on the UI thread, so Xlib is made
// thread-safe once, first.
void PrepareDesktopThreads();

// The process set: ids of processes whose executable's base name or whose process name (comm) is
// "spotify", ignoring case, read from procRoot.
std::vector<int> findSpotifyPIDs(const std::string& procRoot = "/proc",
                                 const std::function<bool(int pid)>& filter = {});

}  // namespace vc::spotify
