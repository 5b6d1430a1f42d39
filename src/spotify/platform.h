#pragma once
// The desktop control layer under the Spotify controller: it finds the Spotify executable, its
// processes and main window, starts it, reads its play state from the window title, sends it media
// commands, places its window and sets the volume of its own audio streams. Every call looks the
// executable, processes and window up afresh, so a restarted Spotify is picked up at the next call.
// All calls may run on any thread at the same time; the controller calls them without its lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "spotify/playlist.h"

namespace vc::spotify {

// One title poll.
struct PollSample {
  bool running = false;
  std::string status = "Stopped";  // "Stopped", "Paused" or "Playing"
  bool playing = false;
  std::string title;
  std::string artist;
  bool operator==(const PollSample&) const = default;
};

// A screen rectangle in pixels.
struct ScreenRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Path of the executable, or empty when Spotify is not installed.
  virtual std::string findExecutable() = 0;
  virtual PollSample pollPlayback() = 0;
  // Starts it compact (0.80 scale), minimised when asked; returns at once.
  virtual VoidResult launchCompact(bool minimized) = 0;
  // Opens a canonical playlist address; with autoplay, "play" follows once the window is up.
  virtual VoidResult openPlaylist(const std::string& uri, bool autoplay) = 0;
  // "play", "pause", "playpause", "next" or "previous".
  virtual VoidResult transport(std::string_view command) = 0;
  // Places the window always on top over the rectangle.
  virtual VoidResult dockWindow(const DockRect& rect) = 0;
  // Never fail; succeed also without a window.
  virtual void undockWindow() = 0;
  virtual void parkWindow() = 0;
  // Starts Spotify when needed and floats its window on top beside the console.
  virtual VoidResult floatSpotify() = 0;
  // Sets every Spotify audio stream on the default output to percent (clamped to 0..100).
  virtual VoidResult setAppVolume(int64_t percent) = 0;
  // The labels the status shows.
  virtual std::string audioBackend() const = 0;
  virtual std::string windowBackend() const = 0;
};

// Pure helpers of the layer, any thread.
// The poll sample of a found process set's main-window title.
PollSample sampleFromTitle(std::string_view title);
// Where a floating window goes inside the work area (left, top, right, bottom).
ScreenRect ComputeFloatRect(int64_t left, int64_t top, int64_t right, int64_t bottom);

}  // namespace vc::spotify
