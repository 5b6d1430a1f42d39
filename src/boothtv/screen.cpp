/*
 * Keeps the second screen's settings and window state behind mu_, and hands out consistent copies
 * of them through Snapshot. Setters normalise their input, store it under the lock and, where
 * pictures or their text are concerned, raise MediaRevision. Snapshot first moves a due auto-cycle
 * on, then copies the fields. Window opens and closes take windowMu_ first and mu_ only for short
 * steps inside it, so the launcher and the close function run while mu_ is free.
 */
#include "boothtv/screen.h"

#include <mutex>

#include "boothtv/images.h"
#include "boothtv/normalize.h"
#include "boothtv/presets.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::boothtv {

using Lock = std::lock_guard<RankedMutex>;

// Both preset clocks start here, so the first automatic change comes a full interval after
// start-up at the earliest.
Screen::Screen(const Clock& clock, MonitorSource& monitors, TVWindowLauncher* windows)
    : clock_(clock), monitorSource_(monitors), windows_(windows) {
  const auto now = clock_.now();
  dancePresetSince = now;
  romancePresetSince = now;
  RefreshMonitors();
}

std::vector<MonitorInfo> Screen::RefreshMonitors() {
  // Detection may block on the display server, so it finishes before mu_ is taken and readers of
  // the screen are not held up.
  std::vector<MonitorInfo> found = monitorSource_.DetectMonitors();
  ApplyPrimaryFallback(found);
  Lock lock(mu_);
  monitors = found;
  return found;
}

std::vector<MonitorInfo> Screen::Monitors() const {
  Lock lock(mu_);
  return monitors;
}

bool Screen::SetMode(std::string_view mode) {
  const std::string m = NormalizeMode(mode);
  if (m.empty()) return false;
  Lock lock(mu_);
  Mode = m;
  // Entering a mode restarts its clock, even when the mode was already active; otherwise time
  // spent in another mode would count and the preset could change at once.
  if (m == "dance") dancePresetSince = clock_.now();
  if (m == "romance") romancePresetSince = clock_.now();
  return true;
}

// Leaves the preset clocks running, unlike SetDanceVisual and SetRomanceVisual. An unknown id is
// stored as the first row of its table.
void Screen::SetSavedPresets(std::string_view dance, std::string_view romance) {
  const std::string d = NormalizeDancePreset(dance);
  const std::string r = NormalizeRomancePreset(romance);
  Lock lock(mu_);
  DancePreset = LastDancePreset = d;
  RomancePreset = LastRomancePreset = r;
}

void Screen::SetDanceVisual(std::string_view preset, std::optional<bool> autoCycle) {
  Lock lock(mu_);
  // Blank text means "keep the preset", so a caller can change the flag alone; without this test
  // it would be normalised to the first row.
  if (!trimSpace(preset).empty()) {
    DancePreset = LastDancePreset = NormalizeDancePreset(preset);
    dancePresetSince = clock_.now();
  }
  if (autoCycle) {
    DanceAutoCycle = *autoCycle;
    dancePresetSince = clock_.now();
  }
}

void Screen::SetRomanceVisual(std::string_view preset, std::optional<bool> autoCycle,
                              std::optional<bool> showNames) {
  Lock lock(mu_);
  if (!trimSpace(preset).empty()) {
    RomancePreset = LastRomancePreset = NormalizeRomancePreset(preset);
    romancePresetSince = clock_.now();
  }
  if (autoCycle) {
    RomanceAutoCycle = *autoCycle;
    romancePresetSince = clock_.now();
  }
  if (showNames) RomanceShowNames = *showNames;
}

double Screen::SetVisualSpeed(double x) {
  Lock lock(mu_);
  VisualSpeed = ClampVisualSpeed(x);
  return VisualSpeed;
}

int64_t Screen::SetReactivity(int64_t n) {
  Lock lock(mu_);
  Reactivity = ClampReactivity(n);
  return Reactivity;
}

int64_t Screen::SetBrightness(int64_t n) {
  Lock lock(mu_);
  Brightness = ClampBrightness(n);
  return Brightness;
}

// Any text other than the two known words clears the override, so an empty value is the way to end
// a blackout.
std::string Screen::SetScreenOverride(std::string_view value) {
  Lock lock(mu_);
  ScreenOverride = NormalizeScreenOverride(value);
  return ScreenOverride;
}

void Screen::SetFitMode(std::string_view fit) {
  if (fit != "contain" && fit != "cover") return;
  Lock lock(mu_);
  FitMode = std::string(fit);
}

void Screen::SetUseCustomGraphic(bool on) {
  Lock lock(mu_);
  UseCustomGraphic = on;
  // The revision rises on each call, even when the value stays the same, so a higher number means
  // media may have changed, not that it did.
  ++MediaRevision;
}

void Screen::SetGraphicStyle(std::string_view style) {
  Lock lock(mu_);
  GraphicStyle = NormalizeGraphicStyle(style);
  ++MediaRevision;
}

// The flags and the size are replaced on each call, and a size of 0 becomes 100. The three texts
// keep their stored value when blank, since normalising a blank would reset them to their
// defaults.
void Screen::SetFloralOptions(bool originalFlowers, bool showWeddingDate, int64_t nameSizePercent,
                              std::string_view fontStyle, std::string_view nameLayout, std::string_view connector) {
  Lock lock(mu_);
  OriginalFlowers = originalFlowers;
  ShowWeddingDate = showWeddingDate;
  NameSizePercent = ClampNameSizePercent(nameSizePercent);
  if (!trimSpace(fontStyle).empty()) FontStyle = NormalizeFontStyle(fontStyle);
  if (!trimSpace(nameLayout).empty()) NameLayout = NormalizeNameLayout(nameLayout);
  if (!trimSpace(connector).empty()) Connector = NormalizeConnector(connector);
  ++MediaRevision;
}

void Screen::SetGeneratedPath(std::string_view path) {
  const std::string cleaned = cleanPath(path);
  Lock lock(mu_);
  GeneratedPath = cleaned;
  ++MediaRevision;
}

void Screen::SetSlideSeconds(int64_t n) {
  Lock lock(mu_);
  SlideSeconds = ClampSlideSeconds(n);
}

void Screen::SetWeddingColors(std::string_view primary, std::string_view secondary) {
  Lock lock(mu_);
  // Each colour is judged on its own: one that fails the test keeps its stored value while the
  // other is still applied.
  if (IsWeddingColor(primary)) PrimaryColor = toUpperAscii(primary);
  if (IsWeddingColor(secondary)) SecondaryColor = toUpperAscii(secondary);
  ++MediaRevision;
}

void Screen::SetCoupleInfo(std::string_view coupleText, std::string_view weddingDate) {
  const std::string couple = trimSpace(coupleText);
  const std::string date = trimSpace(weddingDate);
  Lock lock(mu_);
  // Blank names keep the stored couple, whereas a blank date is stored and so clears the old one.
  if (!couple.empty()) CoupleText = couple;
  WeddingDate = date;
  ++MediaRevision;
}

// The extension is checked before the disk is touched, and a refusal leaves all fields as they
// were. Success also switches the custom graphic on, so GraphicFilePath returns this file from
// then on.
VoidResult Screen::SetGraphic(std::string_view path) {
  const std::string cleaned = cleanPath(trimSpace(path));
  if (!IsSupportedImage(cleaned)) return fail("unsupported image file " + doubleQuoted(path));
  if (!IsExistingNonFolder(cleaned)) return fail("image file not found: " + cleaned);
  Lock lock(mu_);
  GraphicPath = cleaned;
  UseCustomGraphic = true;
  ++MediaRevision;
  return {};
}

// The list is a picture of the folder at this moment; files added later appear only after another
// scan. A folder without pictures is accepted with a count of 0, and HasSlideshow then answers
// false.
Result<int64_t> Screen::SetSlideshow(std::string_view folder) {
  const std::string trimmed = trimSpace(folder);
  if (trimmed.empty()) return fail("empty slideshow folder");
  const std::string cleaned = cleanPath(trimmed);
  if (!IsExistingFolder(cleaned)) return fail("slideshow folder not found: " + cleaned);
  std::vector<std::string> images = ScanImagesInDir(cleaned);
  // Counted before the list is moved into the field, as the local vector cannot be relied on
  // afterwards.
  const auto count = static_cast<int64_t>(images.size());
  Lock lock(mu_);
  SlideshowDir = cleaned;
  SlideshowImages = std::move(images);
  ++MediaRevision;
  return count;
}

bool Screen::HasGraphicFile() const {
  std::string path;
  {
    Lock lock(mu_);
    // Copied out so that the disk check below runs without the lock.
    path = GraphicPath;
  }
  return IsExistingNonFolder(path);
}

bool Screen::HasSlideshow() const {
  Lock lock(mu_);
  return !SlideshowImages.empty();
}

// The chosen file wins while the custom graphic is on, then the generated one. With the switch off
// and nothing generated, the chosen file still serves as a last resort.
std::string Screen::GraphicFilePath() const {
  Lock lock(mu_);
  if (UseCustomGraphic && !GraphicPath.empty()) return GraphicPath;
  if (!GeneratedPath.empty()) return GeneratedPath;
  return GraphicPath;
}

std::string Screen::SlideFilePath(int64_t i) const {
  Lock lock(mu_);
  // The index is checked under the same lock as the read, because a new slideshow can shorten the
  // list between two calls.
  if (i < 0 || i >= static_cast<int64_t>(SlideshowImages.size())) return "";
  return SlideshowImages[static_cast<size_t>(i)];
}

// Replaces the project's settings under one lock, so no snapshot mixes two projects. The last
// presets, reactivity, brightness, couple text and wedding date are not part of it and stay as
// they are.
void Screen::ResetForProject(const ProjectDisplay& p) {
  Lock lock(mu_);
  Mode = NormalizeMode(p.mode);
  if (Mode.empty()) Mode = "graphic";
  FitMode = p.fitMode == "cover" ? "cover" : "contain";
  GraphicStyle = NormalizeGraphicStyle(p.graphicStyle);
  DancePreset = NormalizeDancePreset(p.dancePreset);
  RomancePreset = NormalizeRomancePreset(p.romancePreset);
  FontStyle = NormalizeFontStyle(p.fontStyle);
  NameLayout = NormalizeNameLayout(p.nameLayout);
  Connector = NormalizeConnector(p.connector);
  DanceAutoCycle = p.danceAutoCycle;
  RomanceAutoCycle = p.romanceAutoCycle;
  RomanceShowNames = p.romanceShowNames;
  VisualSpeed = ClampVisualSpeed(p.visualSpeed);
  ScreenOverride.clear();
  const auto now = clock_.now();
  dancePresetSince = now;
  romancePresetSince = now;
  UseCustomGraphic = p.useCustomGraphic;
  OriginalFlowers = p.originalFlowers;
  ShowWeddingDate = p.showWeddingDate;
  NameSizePercent = ClampNameSizePercent(p.nameSizePercent);
  // Unlike SetSlideSeconds, a stored value out of range is not trusted at all.
  SlideSeconds = (p.slideSeconds < 3 || p.slideSeconds > 20) ? 6 : p.slideSeconds;
  // An unusable colour falls back to the default rather than staying, so the previous project's
  // colour does not carry over.
  PrimaryColor = IsWeddingColor(p.primaryColor) ? toUpperAscii(p.primaryColor) : kDefaultPrimaryColor;
  SecondaryColor = IsWeddingColor(p.secondaryColor) ? toUpperAscii(p.secondaryColor) : kDefaultSecondaryColor;
  GraphicPath.clear();
  // A file that has gone or is of another type leaves the path empty without an error, although
  // UseCustomGraphic may still be on.
  if (!p.graphicPath.empty() && IsExistingNonFolder(p.graphicPath) && IsSupportedImage(p.graphicPath))
    GraphicPath = cleanPath(p.graphicPath);
  SlideshowDir = p.slideshowDir;
  SlideshowImages.clear();
  if (!p.slideshowDir.empty()) SlideshowImages = ScanImagesInDir(p.slideshowDir);
  // The generated graphic belongs to the project that rendered it: the next project renders its own.
  GeneratedPath.clear();
  ++MediaRevision;
}

// Needs mu_ held. Moves at most one preset per call and restarts the clock at now: with a 60
// second interval and 185 seconds elapsed, the preset advances once, not three times. The last
// presets are untouched, so they keep the user's choice and not the cycle's.
void Screen::advanceAutoCycleLocked(Clock::time_point now) {
  const Clock::duration interval =
      autoCycleInterval > Clock::duration::zero() ? autoCycleInterval : std::chrono::seconds(60);
  if (Mode == "dance" && DanceAutoCycle && dancePresetSince && now - *dancePresetSince >= interval) {
    DancePreset = NextPresetID(DancePresets(), DancePreset);
    dancePresetSince = now;
  }
  if (Mode == "romance" && RomanceAutoCycle && romancePresetSince && now - *romancePresetSince >= interval) {
    RomancePreset = NextPresetID(RomancePresets(), RomancePreset);
    romancePresetSince = now;
  }
}

// Advancing and copying share one lock, so the state shows the preset just switched to. The
// auto-cycle has no timer here: it moves on only when a snapshot is taken.
State Screen::Snapshot() {
  Lock lock(mu_);
  advanceAutoCycleLocked(clock_.now());
  return buildStateLocked();
}

// Needs mu_ held; every value is copied, so the result stays valid after the lock is released.
State Screen::buildStateLocked() const {
  State s;
  s.Enabled = Enabled;
  s.Mode = Mode;
  s.FitMode = FitMode;
  s.DancePreset = NormalizeDancePreset(DancePreset);
  s.DanceAutoCycle = DanceAutoCycle;
  s.RomancePreset = NormalizeRomancePreset(RomancePreset);
  s.RomanceAutoCycle = RomanceAutoCycle;
  s.RomanceShowNames = RomanceShowNames;
  s.LastDancePreset = NormalizeDancePreset(LastDancePreset);
  s.LastRomancePreset = NormalizeRomancePreset(LastRomancePreset);
  s.VisualSpeed = ClampVisualSpeed(VisualSpeed);
  s.Reactivity = ClampReactivity(Reactivity);
  s.Brightness = ClampBrightness(Brightness);
  s.DancePresets.assign(DancePresets().begin(), DancePresets().end());
  s.RomancePresets.assign(RomancePresets().begin(), RomancePresets().end());
  s.ScreenOverride = NormalizeScreenOverride(ScreenOverride);
  s.GraphicStyle = NormalizeGraphicStyle(GraphicStyle);
  s.UseCustomGraphic = UseCustomGraphic;
  s.OriginalFlowers = OriginalFlowers;
  s.ShowWeddingDate = ShowWeddingDate;
  s.NameSizePercent = NameSizePercent;
  s.FontStyle = NormalizeFontStyle(FontStyle);
  s.NameLayout = NormalizeNameLayout(NameLayout);
  s.Connector = NormalizeConnector(Connector);
  s.GraphicPath = GraphicPath;
  // The name stays empty while the custom graphic is off, even if a path is remembered.
  if (UseCustomGraphic && !GraphicPath.empty()) s.GraphicName = pathBase(GraphicPath);
  s.GeneratedPath = GeneratedPath;
  s.SlideshowDir = SlideshowDir;
  s.SlideshowCount = static_cast<int64_t>(SlideshowImages.size());
  s.SlideSeconds = SlideSeconds;
  s.CoupleText = CoupleText;
  s.WeddingDate = WeddingDate;
  s.PrimaryColor = PrimaryColor;
  s.SecondaryColor = SecondaryColor;
  // Connected means that a monitor not flagged primary exists, whatever its real socket. The
  // summary then reads like "HDMI Monitor 2 (1920x1080)"; with no such monitor, even with none at
  // all, it is "Single Display".
  const auto secondary = FirstSecondaryMonitor(monitors);
  s.HDMIConnected = secondary.has_value();
  s.MonitorCount = static_cast<int64_t>(monitors.size());
  s.MonitorSummary = secondary ? "HDMI Monitor " + std::to_string(secondary->Index) + " (" +
                                     std::to_string(secondary->Width) + "x" + std::to_string(secondary->Height) + ")"
                               : "Single Display";
  s.MediaRevision = MediaRevision;
  return s;
}

std::unique_ptr<Screen> NewScreen(const Clock& clock, MonitorSource& monitors, TVWindowLauncher* windows) {
  return std::make_unique<Screen>(clock, monitors, windows);
}

uint64_t Screen::windowOpened(std::string kind, CloseWindowFn close) {
  Lock lock(mu_);
  closeWinFn = std::move(close);
  winKind = std::move(kind);
  // Tokens start at 1 and are not reused, which leaves 0 free to mean that no window is
  // registered.
  winToken = ++lastWinToken;
  Enabled = true;
  return winToken;
}

void Screen::windowEnded(uint64_t token) {
  Lock lock(mu_);
  // A window that ends after a newer one opened must leave the newer window's fields alone.
  if (token == 0 || token != winToken || winKind.empty()) return;
  closeWinFn = nullptr;
  winToken = 0;
  winKind.clear();
  Enabled = false;
}

void Screen::CloseWindow() {
  std::lock_guard serial(windowMu_);
  closeWindowNow();
}

// Holding windowMu_ throughout keeps a second open or close from slipping in between closing the
// old window and launching the new one. The new window's thread can still register, as
// windowOpened takes only mu_.
VoidResult Screen::OpenHDMI(const std::string& url) {
  std::lock_guard serial(windowMu_);
  // The monitor is looked up afresh before anything is closed, so a missing second display leaves
  // an open window running.
  const std::optional<MonitorInfo> target = FirstSecondaryMonitor(RefreshMonitors());
  if (!target) return fail(kErrNoSecondaryMonitor);
  // CloseWindow would lock windowMu_ a second time, hence the inner function.
  closeWindowNow();
  if (!windows_) return fail(kErrNoTVWindow);
  return windows_->Launch(*this, url, "hdmi", *target);
}

// Expects windowMu_ to be held. Clearing the token makes the closed window's later windowEnded
// call a no-op, and with no window registered nothing is called.
void Screen::closeWindowNow() {
  CloseWindowFn close;
  {
    Lock lock(mu_);
    close = std::move(closeWinFn);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    closeWinFn = nullptr;
    winToken = 0;
    winKind.clear();
    Enabled = false;
  }
  // Called after mu_ is released, so a close function that leads back into the screen, for example
  // to windowEnded, does not block on it.
  if (close) close();
}

}  // namespace vc::boothtv
