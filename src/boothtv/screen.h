#pragma once
// The Booth TV screen: everything the second screen shows (mode, visual presets with their
// auto-cycle, graphic, slideshow, names, colours, monitors) behind one lock. Setters normalise or
// clamp; only choosing a graphic file or a slideshow folder can be refused.
//
// The full-screen window is not part of this class: OpenHDMI picks the monitor and hands the
// opening to the window layer (TVWindowLauncher), whose window reports to the screen through
// windowOpened/windowEnded; CloseWindow asks it to close through the function it registered.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boothtv/monitors.h"
#include "boothtv/state.h"
#include "common/clock.h"
#include "common/error.h"
#include "common/ranked_mutex.h"

namespace vc::boothtv {

// What a project says about its Booth TV, applied in one step by ResetForProject.
struct ProjectDisplay {
  std::string mode;
  std::string fitMode;
  std::string graphicStyle;
  bool useCustomGraphic = false;
  bool originalFlowers = false;
  double visualSpeed = 1.0;
  bool showWeddingDate = true;
  int64_t nameSizePercent = 100;
  std::string fontStyle;
  std::string nameLayout;
  std::string connector;
  std::string graphicPath;
  std::string slideshowDir;
  int64_t slideSeconds = 6;
  std::string primaryColor;
  std::string secondaryColor;
  std::string dancePreset;
  bool danceAutoCycle = false;
  std::string romancePreset;
  bool romanceAutoCycle = false;
  bool romanceShowNames = true;
};

class Screen;

// The window layer: the GTK Booth TV window in the program, fakes in tests.
class TVWindowLauncher {
 public:
  virtual ~TVWindowLauncher() = default;
  // Any thread, no lock held. Opens a borderless, always-on-top window of the given kind covering
  // the monitor, without taking the focus, and starts loading url in it. The window registers with
  // screen.windowOpened (from its own thread) before this returns success, and calls windowEnded
  // when it ends.
  virtual VoidResult Launch(Screen& screen, const std::string& url, const std::string& kind,
                            const MonitorInfo& monitor) = 0;
};

inline constexpr const char* kErrNoSecondaryMonitor =
    "no secondary HDMI monitor detected — connect an HDMI display and click Refresh";
inline constexpr const char* kErrNoTVWindow = "GTK display unavailable for Booth TV window";

class Screen {
 public:
  static constexpr const char* kDefaultPrimaryColor = "#F5C2D1";
  static constexpr const char* kDefaultSecondaryColor = "#9AC2EA";

  // Start-up thread. Detects the monitors once. Clock, monitors and window layer must outlive the
  // screen; without a window layer OpenHDMI fails.
  Screen(const Clock& clock, MonitorSource& monitors, TVWindowLauncher* windows = nullptr);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Any thread. Detects without the lock, then stores and returns the list.
  std::vector<MonitorInfo> RefreshMonitors();
  // Any thread. The stored monitor list.
  std::vector<MonitorInfo> Monitors() const;

  // Any thread. False (nothing changed) for an unrecognised mode.
  bool SetMode(std::string_view mode);
  // Any thread. Current and last preset of both tables (the settings file's remembered presets).
  void SetSavedPresets(std::string_view dance, std::string_view romance);
  // Any thread. A non-blank preset becomes current and last; preset or flag restart the clock.
  void SetDanceVisual(std::string_view preset, std::optional<bool> autoCycle);
  // Any thread. As SetDanceVisual; showNames does not touch the clock.
  void SetRomanceVisual(std::string_view preset, std::optional<bool> autoCycle, std::optional<bool> showNames);
  // Any thread. Each returns the stored value.
  double SetVisualSpeed(double x);
  int64_t SetReactivity(int64_t n);
  int64_t SetBrightness(int64_t n);
  std::string SetScreenOverride(std::string_view value);
  // Any thread. Only exactly "contain" or "cover" is stored.
  void SetFitMode(std::string_view fit);
  // Any thread.
  void SetUseCustomGraphic(bool on);
  void SetGraphicStyle(std::string_view style);
  void SetFloralOptions(bool originalFlowers, bool showWeddingDate, int64_t nameSizePercent,
                        std::string_view fontStyle, std::string_view nameLayout, std::string_view connector);
  void SetGeneratedPath(std::string_view path);
  void SetSlideSeconds(int64_t n);
  void SetWeddingColors(std::string_view primary, std::string_view secondary);
  void SetCoupleInfo(std::string_view coupleText, std::string_view weddingDate);
  // Any thread. File checks run without the lock.
  VoidResult SetGraphic(std::string_view path);
  // Any thread. Returns the number of photos (0 is a success). The scan runs without the lock.
  Result<int64_t> SetSlideshow(std::string_view folder);
  // Any thread.
  bool HasGraphicFile() const;
  bool HasSlideshow() const;
  std::string GraphicFilePath() const;
  std::string SlideFilePath(int64_t i) const;
  // Any thread. Loads a project's settings at once; the file check and folder scan run under the lock.
  // The generated graphic's path is cleared (it was the previous project's).
  void ResetForProject(const ProjectDisplay& p);
  // Any thread; may be called with the application lock held. Advances a due auto-cycle.
  State Snapshot();

  // Window layer seam. windowOpened: the window's own thread once it shows; returns its token.
  // close must be callable from any thread and only asks the window to end.
  using CloseWindowFn = std::function<void()>;
  uint64_t windowOpened(std::string kind, CloseWindowFn close);
  // The window's own thread after its loop ended: clears the fields only if they are still its own.
  void windowEnded(uint64_t token);
  // Any thread. Takes the close function under the lock and calls it after releasing it.
  void CloseWindow();
  // Any thread, no lock held. Opens the full-screen window on the first monitor that is not the
  // primary one, closing any open window first. Opens and closes are serialised, so a second open
  // never leaves the first window behind.
  VoidResult OpenHDMI(const std::string& url);

 private:
  void advanceAutoCycleLocked(Clock::time_point now);
  void closeWindowNow();
  State buildStateLocked() const;

  const Clock& clock_;
  MonitorSource& monitorSource_;
  TVWindowLauncher* windows_;
  // Held for a whole open or close of the window, never inside mu_.
  RankedMutex windowMu_{LockRank::BoothTVWindow, "boothtv.window"};
  mutable RankedMutex mu_{LockRank::BoothTV, "boothtv.screen"};

  bool Enabled = false;
  std::string Mode = "graphic";
  std::string FitMode = "contain";
  std::string DancePreset = "neon_spectrum";
  std::string RomancePreset = "drifting_rose_petals";
  bool DanceAutoCycle = false;
  bool RomanceAutoCycle = false;
  bool RomanceShowNames = true;
  std::string LastDancePreset = "neon_spectrum";
  std::string LastRomancePreset = "drifting_rose_petals";
  double VisualSpeed = 1.0;
  int64_t Reactivity = 100;
  int64_t Brightness = 100;
  std::string ScreenOverride;
  std::string GraphicStyle = "petalgrace";
  bool UseCustomGraphic = false;
  bool OriginalFlowers = false;
  bool ShowWeddingDate = true;
  int64_t NameSizePercent = 100;
  std::string FontStyle = "classic_script";
  std::string NameLayout = "stacked";
  std::string Connector = "&";
  std::string GraphicPath;
  std::string GeneratedPath;
  std::string SlideshowDir;
  std::vector<std::string> SlideshowImages;
  int64_t SlideSeconds = 6;
  std::string CoupleText = "Corwin & Liesel";
  std::string WeddingDate = "December 31, 2025";
  std::string PrimaryColor = kDefaultPrimaryColor;
  std::string SecondaryColor = kDefaultSecondaryColor;
  int64_t MediaRevision = 0;
  std::vector<MonitorInfo> monitors;
  CloseWindowFn closeWinFn;
  uint64_t winToken = 0;
  uint64_t lastWinToken = 0;
  std::string winKind;
  Clock::duration autoCycleInterval = std::chrono::seconds(60);
  std::optional<Clock::time_point> dancePresetSince;
  std::optional<Clock::time_point> romancePresetSince;
};

// Start-up thread. A screen with the defaults, monitors detected.
std::unique_ptr<Screen> NewScreen(const Clock& clock, MonitorSource& monitors, TVWindowLauncher* windows = nullptr);

}  // namespace vc::boothtv
