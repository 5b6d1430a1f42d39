/*
 * Drives Spotify on Linux by combining several desktop interfaces behind one platform object.
 * Process IDs come from a fresh /proc scan on each lookup; the X11 part uses them to find the main
 * window and the PulseAudio part to find the streams, so a restarted player is picked up without
 * any stored state. Playback state is read from the window title, while media commands go over
 * D-Bus on a connection that is kept and reopened when closed. Launching goes through the
 * executable or xdg-open, and one background task may send a delayed play.
 */
#include "spotify/linux_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "common/strings.h"
#include "common/task_group.h"
#include "spotify/linux_pulse.h"
#include "spotify/linux_x11.h"

namespace vc::spotify {

using namespace std::chrono_literals;

namespace {

// Serves both as the file name sought on the search path and as the name a process must have.
constexpr const char* kExeName = "spotify";
constexpr const char* kMprisName = "org.mpris.MediaPlayer2.spotify";
constexpr const char* kMprisPath = "/org/mpris/MediaPlayer2";
constexpr const char* kMprisPlayer = "org.mpris.MediaPlayer2.Player";
constexpr auto kAutoplayDelay = 550ms;
constexpr auto kFloatWait = 7s;
constexpr auto kFloatRetry = 200ms;
constexpr int kMprisTimeoutMs = 2000;

constexpr const char* kNotInstalled = "spotify executable not found (install Spotify Desktop first)";
constexpr const char* kNotRunning = "Spotify Desktop is not running";
constexpr const char* kNoWindow = "Spotify Desktop window not found (launch Spotify first)";

// A small file read with one call (comm is at most 16 bytes).
std::string readSmallFile(const std::string& path) {
  // Close-on-exec keeps the descriptor out of programs started by another thread meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[64];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  // A read error (-1) and an empty file both give an empty string, which matches no process name.
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  // stat follows links, so a symlink to the program counts. The regular-file test is needed
  // because directories usually carry the execute bit too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> standardInstallLocations() {
  std::vector<std::string> out{"/usr/bin/spotify", "/opt/spotify/spotify", "/snap/bin/spotify",
                               "/var/lib/flatpak/exports/bin/com.spotify.Client"};
  // With HOME unset or empty the path would begin at the root directory, so the per-user location
  // is left out.
  if (const char* home = std::getenv("HOME"); home && *home) {
    out.push_back(std::string(home) + "/.local/share/flatpak/exports/bin/com.spotify.Client");
  }
  return out;
}

const std::map<std::string_view, const char*>& mprisMethods() {
  // The keys view string literals, which live as long as the program, so a lookup by string_view
  // needs no copy.
  static const std::map<std::string_view, const char*> m{
      {"next", "Next"}, {"previous", "Previous"}, {"playpause", "PlayPause"}, {"play", "Play"}, {"pause", "Pause"}};
  return m;
}

// One D-Bus connection for the program's life, opened at the first media command and again only
// after it closed.
class Mpris {
 public:
  explicit Mpris(std::string address) : address_(std::move(address)) {}
  ~Mpris() {
    if (conn_) g_object_unref(conn_);
  }

  VoidResult call(const char* method) {
    // This call holds its own reference, so another thread may drop a closed connection while the
    // call is still using it. mu_ is not held during the call, which can take up to two seconds.
    GDBusConnection* conn = connection();
    if (!conn) return fail("D-Bus session bus unavailable: " + lastError_);
    GError* err = nullptr;
    // Without auto-start the bus does not launch a service for an unowned name; the command fails
    // instead.
    GVariant* reply = g_dbus_connection_call_sync(conn, kMprisName, kMprisPath, kMprisPlayer, method, nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kMprisTimeoutMs, nullptr, &err);
    g_object_unref(conn);
    if (reply) g_variant_unref(reply);
    if (err) {
      std::string text = err->message ? err->message : "unknown error";
      g_error_free(err);
      return fail("Spotify did not take the media command: " + text);
    }
    return {};
  }

 private:
  // A new reference to the live connection, or null.
  GDBusConnection* connection() {
    // Held while connecting as well, so threads arriving together share one connection instead of
    // opening several.
    std::lock_guard lk(mu_);
    if (conn_ && g_dbus_connection_is_closed(conn_)) {
      g_object_unref(conn_);
      conn_ = nullptr;
    }
    if (!conn_) {
      GError* err = nullptr;
      if (address_.empty()) {
        // No address means the session bus, through GLib's shared connection. A given address gets
        // a connection of its own, and the message-bus flag makes it register with the bus, which
        // calls to named services need.
        conn_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
      } else {
        conn_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &err);
      }
      if (err) {
        lastError_ = err->message ? err->message : "unknown error";
        g_error_free(err);
      }
      if (!conn_) return nullptr;
      // GLib sets exit-on-close for connections from g_bus_get_sync, which would end the whole
      // program when the bus goes away.
      g_dbus_connection_set_exit_on_close(conn_, FALSE);
    }
    // The caller must release this reference; conn_ keeps its own.
    return G_DBUS_CONNECTION(g_object_ref(conn_));
  }

  std::mutex mu_;
  std::string address_;
  GDBusConnection* conn_ = nullptr;
  std::string lastError_;
};

class LinuxPlatform final : public Platform {
 public:
  explicit LinuxPlatform(LinuxPlatformOptions o)
      : opts_(std::move(o)), windows_(opts_.display), mpris_(opts_.busAddress), pulse_(opts_.pulseServer) {
    // The standard places are used only when the options name none; a given list replaces them
    // rather than adding to them.
    if (opts_.installLocations.empty()) opts_.installLocations = standardInstallLocations();
  }
  // The delayed play uses the window and D-Bus members, so it has to finish before they are
  // destroyed.
  ~LinuxPlatform() override { tasks_.join(); }

  // Searches the given directories, or PATH when none are given, then the install locations, and
  // returns the first hit or an empty string. Nothing is remembered, so an install or removal
  // shows at the next call.
  std::string findExecutable() override {
    std::vector<std::string> dirs = opts_.searchPath;
    if (dirs.empty()) {
      if (const char* path = std::getenv("PATH")) dirs = splitString(path, ':');
    }
    for (const std::string& dir : dirs) {
      // An empty entry would turn into "/spotify" in the root directory.
      if (dir.empty()) continue;
      const std::string candidate = dir + "/" + kExeName;
      if (isExecutableFile(candidate)) return candidate;
    }
    for (const std::string& loc : opts_.installLocations) {
      if (isExecutableFile(loc)) return loc;
    }
    return {};
  }

  PollSample pollPlayback() override {
    const MainWindow mw = mainWindow();
    // Found can be true with window 0 when there is no X display, so only this flag decides
    // whether the title is read.
    if (!mw.found) return PollSample{};
    return sampleFromTitle(mw.title);
  }

  VoidResult launchCompact(bool minimized) override {
    const std::string exe = findExecutable();
    if (exe.empty()) return fail(kNotInstalled);
    std::vector<std::string> argv{exe, "--force-device-scale-factor=0.80"};
    if (minimized) argv.emplace_back("--minimized");
    if (auto r = opts_.launcher->start(argv); !r) return wrapError("launch Spotify compact", r.error());
    return {};
  }

  VoidResult openPlaylist(const std::string& uri, bool autoplay) override {
    if (const std::string exe = findExecutable(); !exe.empty()) {
      // Starting the executable comes first; if it is missing or does not start, xdg-open below
      // gets the URI.
      if (opts_.launcher->start({exe, "--uri=" + uri})) {
        if (autoplay) {
          // Runs as a task so the caller does not sit through the 550 ms. The window is looked up
          // after the delay, and no command is sent if there is none; the result is dropped
          // because the caller has long returned.
          tasks_.post([this] {
            std::this_thread::sleep_for(kAutoplayDelay);
            if (mainWindow().window != 0) (void)mpris_.call("Play");
          });
        }
        return {};
      }
    }
    auto code = opts_.launcher->run({"xdg-open", uri});
    if (code && *code == 0) return {};
    // Here -1 means xdg-open could not be run at all; other values are its own exit code.
    return fail("could not open Spotify URI " + uri + " (xdg-open exit code " + std::to_string(code ? *code : -1) + ")");
  }

  VoidResult transport(std::string_view command) override {
    // Tested before the name lookup, so an unknown command is reported as such only while Spotify
    // is running.
    if (!running()) return fail(kNotRunning);
    const auto& m = mprisMethods();
    auto it = m.find(command);
    if (it == m.end()) return fail("unknown transport command " + doubleQuoted(command));
    return mpris_.call(it->second);
  }

  VoidResult dockWindow(const DockRect& rect) override {
    if (!windows_.available()) return fail("docking the Spotify window needs an X11 session (no X display)");
    const MainWindow mw = mainWindow();
    // Both tests end in the same error: docking needs a real window, not just a process.
    if (!mw.found || mw.window == 0) return fail(kNoWindow);
    return windows_.placeOnTop(mw.window, ScreenRect{rect.X, rect.Y, rect.Width, rect.Height}, false);
  }

  void undockWindow() override {
    const MainWindow mw = mainWindow();
    if (mw.window != 0) windows_.dropOnTop(mw.window, false);
  }

  void parkWindow() override {
    const MainWindow mw = mainWindow();
    if (mw.window != 0) windows_.dropOnTop(mw.window, true);
  }

  // Blocks the caller for about seven seconds at worst when Spotify has to be launched first. An
  // existing window skips the launch and the wait.
  VoidResult floatSpotify() override {
    if (!windows_.available()) return fail("floating the Spotify window needs an X11 session (no X display)");
    MainWindow mw = mainWindow();
    if (mw.window == 0) {
      if (auto r = launchViaProtocol(); !r) return r;
      // The steady clock keeps the limit unaffected by changes to the system time. With 200 ms
      // between looks there are at most about 35 tries.
      const auto end = std::chrono::steady_clock::now() + kFloatWait;
      while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(kFloatRetry);
        mw = mainWindow();
        if (mw.window != 0) break;
      }
    }
    if (mw.window == 0) {
      return fail("Spotify launched but its main window did not appear in time — try clicking Float Spotify again");
    }
    const WorkArea a = windows_.primaryWorkArea();
    const ScreenRect r = ComputeFloatRect(a.left, a.top, a.right, a.bottom);
    return windows_.placeOnTop(mw.window, r, true);
  }

  VoidResult setAppVolume(int64_t percent) override {
    const std::vector<int> pids = processes();
    // No process counts as success, so a volume glide runs on without recording an error when
    // Spotify is closed.
    if (pids.empty()) return {};
    // Clamped before scaling: 15 gives 0.15, 130 gives 1.0 and -5 gives 0.
    const double level = static_cast<double>(std::clamp<int64_t>(percent, 0, 100)) / 100.0;
    return pulse_.setLevel(std::set<int>(pids.begin(), pids.end()), level);
  }

  std::string audioBackend() const override { return "PulseAudio (per-application stream volume)"; }
  std::string windowBackend() const override { return "X11 (EWMH)"; }

 private:
  std::vector<int> processes() { return findSpotifyPIDs("/proc", opts_.processFilter); }

  MainWindow mainWindow() {
    // One instance can have several processes of the same name, so the whole set is handed over
    // and the window search picks among them.
    const std::vector<int> pids = processes();
    return windows_.findMainWindow(std::set<int>(pids.begin(), pids.end()));
  }

  // Running: a main window exists, or, where there is no X display to hold one, a process.
  bool running() {
    const MainWindow mw = mainWindow();
    if (!mw.found) return false;
    return mw.window != 0 || !windows_.available();
  }

  VoidResult launchViaProtocol() {
    auto code = opts_.launcher->run({"xdg-open", "spotify:"});
    if (code && *code == 0) return {};
    // Tried only after xdg-open failed, for instance when no handler is registered for the scheme;
    // success here hides that failure.
    if (const std::string exe = findExecutable(); !exe.empty() && opts_.launcher->start({exe})) return {};
    return fail("could not launch Spotify via spotify: protocol (xdg-open exit code " +
                std::to_string(code ? *code : -1) + ") — verify Spotify Desktop is installed");
  }

  // Must stay first: the members below are initialised from it, and members are built in the order
  // they are declared.
  LinuxPlatformOptions opts_;
  X11Windows windows_;
  Mpris mpris_;
  PulseVolume pulse_;
  TaskGroup tasks_;  // the delayed "play" of an opened playlist
};

}  // namespace

// Returns the matching process IDs, or an empty list when procRoot cannot be opened. The filter is
// asked only about processes whose name already matched; an empty filter accepts them all.
std::vector<int> findSpotifyPIDs(const std::string& procRoot, const std::function<bool(int pid)>& filter) {
  std::vector<int> out;
  DIR* dir = ::opendir(procRoot.c_str());
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    // Process directories start with a digit from 1 to 9; this skips entries such as "self" and
    // "..", and the end check below drops names like "12ab".
    if (*name < '1' || *name > '9') continue;
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    if (*end != '\0') continue;
    // Either name counts: the executable's base name, or the process name, which a wrapper or
    // a closed link (another user's process) leaves as the only sign.
    const std::string base = procRoot + "/" + name;
    bool match = false;
    char link[4096];
    const ssize_t n = ::readlink((base + "/exe").c_str(), link, sizeof link - 1);
    if (n > 0) {
      // readlink adds no terminator, so the view takes its length from the returned count.
      std::string_view exe(link, static_cast<size_t>(n));
      // Linux adds this suffix when the file was removed or replaced while running, as in an
      // update: "/opt/spotify/spotify (deleted)" loses 10 characters and its base name matches
      // again.
      if (exe.ends_with(" (deleted)")) exe.remove_suffix(10);
      const size_t slash = exe.rfind('/');
      match = equalFoldAscii(slash == std::string_view::npos ? exe : exe.substr(slash + 1), kExeName);
    }
    if (!match) {
      // The kernel ends comm with a newline, which would spoil the comparison, so it is stripped
      // below.
      std::string comm = readSmallFile(base + "/comm");
      while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
      match = equalFoldAscii(comm, kExeName);
    }
    if (match && (!filter || filter(static_cast<int>(pid)))) out.push_back(static_cast<int>(pid));
  }
  ::closedir(dir);
  return out;
}

void PrepareDesktopThreads() { prepareXlibThreads(); }

std::unique_ptr<Platform> NewLinuxPlatform(LinuxPlatformOptions options) {
  return std::make_unique<LinuxPlatform>(std::move(options));
}

}  // namespace vc::spotify
