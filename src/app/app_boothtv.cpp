// The Booth TV commands: each turns a console request into calls on the Booth TV screen (which
// guards itself; every call is made with the application lock released), writes back what belongs
// to the wedding (the project) or to the operator (the settings), and sets the status line.
#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "app/project_folders.h"
#include "boothtv/normalize.h"
#include "boothtv/presets.h"
#include "common/file_writer.h"

namespace vc::app {

namespace {

constexpr const char* kErrNoBoothTV = "Booth TV unavailable";
constexpr const char* kSlideshowPickerTitle = "Select Slideshow Photo Folder — Vowcaster";

// The preset command also says whether the mode's auto-cycle is on; a mode change names the
// preset only.
std::string visualStatus(const std::string& mode, const vc::boothtv::State& st, bool withAutoCycle) {
  // Any mode but "romance" is read as Dance here, so callers pass only a normalised "dance" or
  // "romance".
  const bool romance = mode == "romance";
  std::string text = romance ? "Booth TV Romance: " : "Booth TV Dance: ";
  text += vc::boothtv::PresetDisplayName(mode, romance ? st.RomancePreset : st.DancePreset);
  if (withAutoCycle && (romance ? st.RomanceAutoCycle : st.DanceAutoCycle)) text += " (Auto-Cycle 60s ON)";
  return text;
}

// The text after the last slash: "/photos/arch.png" gives "arch.png". A path with no slash comes
// back whole, and one ending in a slash gives an empty name.
std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Graphic and slideshow go to their own commands, because both rescan the Booth TV folders first
// and the slideshow may have to ask for a folder. Dance and Romance need no files and are switched
// here. Any other mode is refused before the screen is touched.
VoidResult AppState::SetBoothTVMode(const std::string& mode) {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  const std::string m = vc::boothtv::NormalizeMode(mode);
  if (m == "graphic") return ActivateBoothGraphic();
  if (m == "slideshow") return ActivateBoothSlideshow();
  if (m != "dance" && m != "romance") return fail("unknown Booth TV mode");
  boothTV_->SetMode(m);
  autoSaveProjectQuiet();
  // The snapshot is taken after the switch, so the status names the preset the screen now holds
  // for that mode.
  setStatus(visualStatus(m, boothTV_->Snapshot(), false));
  return {};
}

// The folders are rescanned before the switch, and the state is read only after both, so the
// status describes the graphic in effect after the rescan.
VoidResult AppState::ActivateBoothGraphic() {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  RescanBoothTVFolders();
  boothTV_->SetMode("graphic");
  autoSaveProjectQuiet();
  const auto st = boothTV_->Snapshot();
  // The custom graphic is named only when it is both switched on and has a path. With the switch
  // on but an empty path, the status falls through to the built-in style.
  if (st.UseCustomGraphic && !st.GraphicPath.empty()) {
    setStatus("Booth TV: Custom Wedding Graphic");
  } else if (st.GraphicStyle == "wedding_color_match") {
    setStatus("Booth TV: Wedding Color Match Graphic");
  } else {
    setStatus("Booth TV: Petalgrace Graphic");
  }
  return {};
}

VoidResult AppState::ActivateBoothSlideshow() {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  RescanBoothTVFolders();
  // With no slideshow even after the rescan, the command becomes a folder choice and returns that
  // command's result. The mode has not been changed yet, so cancelling the picker leaves the
  // screen as it was.
  if (!boothTV_->HasSlideshow()) return ChangeBoothSlideshow();
  boothTV_->SetMode("slideshow");
  autoSaveProjectQuiet();
  setStatus("Booth TV: Slideshow (" + std::to_string(boothTV_->Snapshot().SlideshowCount) + " photos)");
  return {};
}

// The steps run from picker to graphic to mode, and the first failure ends the command. A failed
// pick or a refused image therefore leaves the mode unchanged and saves nothing.
VoidResult AppState::ChangeBoothGraphic() {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  // A missing dialog object is turned into a failed result, so it takes the same error path,
  // status line included, as a picker that fails.
  Result<std::string> picked = dialogs_ ? dialogs_->PickImageFile() : Result<std::string>(fail("image picker unavailable"));
  if (!picked) {
    setStatus("Image picker error: " + picked.error().message());
    return std::unexpected(picked.error());
  }
  // An empty path means nothing was picked. That counts as success and leaves the mode, the
  // project and the status line alone.
  if (picked->empty()) return {};
  if (auto r = boothTV_->SetGraphic(*picked); !r) {
    setStatus("Graphic error: " + r.error().message());
    return r;
  }
  boothTV_->SetMode("graphic");
  autoSaveProjectQuiet();
  setStatus("Booth TV Graphic loaded: " + fileNameOf(boothTV_->Snapshot().GraphicPath));
  return {};
}

VoidResult AppState::ChangeBoothSlideshow() {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  Result<std::string> picked = dialogs_ ? dialogs_->PickFolder(kSlideshowPickerTitle) : Result<std::string>(fail("folder picker unavailable"));
  if (!picked) {
    setStatus("Folder picker error: " + picked.error().message());
    return std::unexpected(picked.error());
  }
  if (picked->empty()) return {};
  // Success carries the number of photos found, which decides below whether there is anything to
  // show.
  auto count = boothTV_->SetSlideshow(*picked);
  if (!count) {
    setStatus("Slideshow error: " + count.error().message());
    return std::unexpected(count.error());
  }
  // A folder without images is not an error of the call above, so it is refused here, before the
  // mode switch and the save.
  if (*count == 0) {
    setStatus("No supported images (.png/.jpg/.webp/.gif) found in selected folder");
    return fail("no images found in selected folder");
  }
  boothTV_->SetMode("slideshow");
  autoSaveProjectQuiet();
  setStatus("Booth TV Slideshow loaded (" + std::to_string(*count) + " photos)");
  return {};
}

VoidResult AppState::SetBoothTVGraphicStyle(const std::string& style) {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  const std::string s = vc::boothtv::NormalizeGraphicStyle(style);
  boothTV_->SetGraphicStyle(s);
  // The custom graphic is switched off because it would otherwise take precedence over the style
  // just chosen, as the status choice in ActivateBoothGraphic shows.
  boothTV_->SetUseCustomGraphic(false);
  boothTV_->SetMode("graphic");
  autoSaveProjectQuiet();
  setStatus(s == "wedding_color_match" ? "Booth TV: Wedding Color Match Graphic" : "Booth TV: Petalgrace Wedding Graphic");
  return {};
}

// Has the effect of SetBoothTVGraphicStyle with "petalgrace", but returns nothing: during shutdown
// or without a screen it does nothing and sets no status.
void AppState::UsePetalgraceGraphic() {
  if (refused() || !boothTV_) return;
  boothTV_->SetGraphicStyle("petalgrace");
  boothTV_->SetUseCustomGraphic(false);
  boothTV_->SetMode("graphic");
  autoSaveProjectQuiet();
  setStatus("Booth TV: Petalgrace Wedding Graphic");
}

// Stores the image and tells the screen its path, without changing the mode or the status line.
// Data under 16 bytes is refused as empty. The file is written even when there is no Booth TV
// screen; only the last step is skipped then.
VoidResult AppState::SaveGeneratedFloralPNG(const std::string& png) {
  if (refused()) return fail(kErrShuttingDown);
  if (png.size() < 16) return fail("empty png data");
  std::string root;
  {
    // Only the project's root is copied under the lock; the folder and file work below runs with
    // it released, so a slow disk does not hold up other commands.
    std::lock_guard lk(mu_);
    if (data_.Project) root = data_.Project->RootDir;
  }
  std::filesystem::path file;
  if (!root.empty()) {
    const std::string folder = tvGraphicFolder(root);
    if (auto r = makeFolders(folder); !r) return r;
    file = std::filesystem::path(folder) / "wedding_graphic.png";
  } else {
    // Without a project: a fixed name, so in this user's private folder only.
    auto dir = paths_.privateDir();
    if (!dir) return std::unexpected(dir.error());
    file = *dir / "vowcaster_wedding_graphic.png";
  }
  // The screen learns the path only after this write succeeds, so a failed write leaves its
  // previous generated path in place.
  if (auto r = writeFileAtomic(file, png, 0644); !r) return r;
  if (boothTV_) boothTV_->SetGeneratedPath(file.string());
  return {};
}

// The names option reaches only Romance; for Dance it is ignored. The visual is set before the
// mode, so the screen does not enter the mode with the old preset first.
VoidResult AppState::SetBoothTVVisual(const std::string& mode, const std::string& preset, std::optional<bool> autoCycle,
                                      std::optional<bool> showNames) {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  const std::string m = vc::boothtv::NormalizeMode(mode);
  if (m != "dance" && m != "romance") return fail("visual presets apply only to Dance or Romance mode");
  if (m == "dance") {
    boothTV_->SetDanceVisual(preset, autoCycle);
  } else {
    boothTV_->SetRomanceVisual(preset, autoCycle, showNames);
  }
  boothTV_->SetMode(m);
  autoSaveProjectQuiet();
  const auto st = boothTV_->Snapshot();
  // A blank preset means the request concerned only auto-cycle or names, so the remembered preset
  // stays. Otherwise the value saved comes from the snapshot, which holds what the screen stored
  // and not the raw request.
  if (!trimSpace(preset).empty()) {
    changeSettings([&] {
      if (m == "dance") {
        data_.Settings.LastDancePreset = st.DancePreset;
      } else {
        data_.Settings.LastRomancePreset = st.RomancePreset;
      }
    });
  }
  setStatus(visualStatus(m, st, true));
  return {};
}

// When refused, the clamped request is returned and nothing is stored, so the caller still gets a
// value in range. Speed is saved with the project, unlike reactivity and brightness, which go to
// the settings.
double AppState::SetBoothTVSpeed(double speed) {
  if (refused() || !boothTV_) return vc::boothtv::ClampVisualSpeed(speed);
  const double stored = boothTV_->SetVisualSpeed(speed);
  autoSaveProjectQuiet();
  char buf[64];
  // Two significant digits without trailing zeros: 1.0 shows as "1x" and 0.75 as "0.75x".
  std::snprintf(buf, sizeof buf, "Booth TV visual speed: %.2gx", stored);
  setStatus(buf);
  return stored;
}

int64_t AppState::SetBoothTVReactivity(int64_t percent) {
  if (refused() || !boothTV_) return vc::boothtv::ClampReactivity(percent);
  const int64_t stored = boothTV_->SetReactivity(percent);
  // The setting takes the value the screen returned, so the saved figure and the one in use agree
  // even when the request was adjusted.
  changeSettings([&] { data_.Settings.TVReactivity = static_cast<int>(stored); });
  setStatus("Booth TV Dance reactivity: " + std::to_string(stored) + "%");
  return stored;
}

int64_t AppState::SetBoothTVBrightness(int64_t percent) {
  if (refused() || !boothTV_) return vc::boothtv::ClampBrightness(percent);
  const int64_t stored = boothTV_->SetBrightness(percent);
  changeSettings([&] { data_.Settings.TVBrightness = static_cast<int>(stored); });
  setStatus("Booth TV brightness: " + std::to_string(stored) + "%");
  return stored;
}

// The override is written to neither the project nor the settings. The status follows the value
// the screen stored, and anything but "blackout" or "whiteout" is reported as cleared.
VoidResult AppState::SetBoothTVOverride(const std::string& value) {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  const std::string stored = boothTV_->SetScreenOverride(value);
  if (stored == "blackout") {
    setStatus("Booth TV Override: BLACKOUT");
  } else if (stored == "whiteout") {
    setStatus("Booth TV Override: WHITEOUT");
  } else {
    setStatus("Booth TV Override cleared");
  }
  return {};
}

void AppState::SetBoothTVFitMode(const std::string& fit) {
  if (refused() || !boothTV_) return;
  boothTV_->SetFitMode(fit);
  autoSaveProjectQuiet();
  setStatus(fit == "cover" ? "Booth TV Graphic scaling: Fill (cover)" : "Booth TV Graphic scaling: Fit (contain)");
}

VoidResult AppState::ToggleBoothTVHDMI() {
  if (refused()) return fail(kErrShuttingDown);
  if (!boothTV_) return fail(kErrNoBoothTV);
  // An open output is closed before the server address is looked at, so stopping works even when
  // the UI server is not running.
  if (boothTV_->Snapshot().Enabled) {
    boothTV_->CloseWindow();
    setStatus("Booth TV HDMI output stopped");
    return {};
  }
  std::string url;
  {
    std::lock_guard lk(mu_);
    url = data_.ServerURL;
  }
  if (url.empty()) return fail("UI server not running");
  while (!url.empty() && url.back() == '/') url.pop_back();
  // Trailing slashes were dropped above, so an address ending in "/" still gets a single slash
  // before "tv". A failure's own message becomes the status line.
  if (auto r = boothTV_->OpenHDMI(url + "/tv"); !r) {
    setStatus(r.error().message());
    return r;
  }
  setStatus("Booth TV live on HDMI Monitor 2");
  return {};
}

// Needs an open project but no Booth TV screen. Any kind other than "slideshow" opens the graphic
// folder.
VoidResult AppState::OpenBoothTVFolder(const std::string& kind) {
  if (refused()) return fail(kErrShuttingDown);
  std::string root;
  {
    std::lock_guard lk(mu_);
    if (data_.Project) root = data_.Project->RootDir;
  }
  if (root.empty()) return fail("create or open a Wedding Project first");
  const std::string folder = kind == "slideshow" ? tvSlideshowFolder(root) : tvGraphicFolder(root);
  // The folder is created first, so a new project has something to open.
  if (auto r = makeFolders(folder); !r) return r;
  return OpenFolderInOS(launcher_, folder);
}

VoidResult AppState::OpenColorChartInBrowser() {
  if (refused()) return fail(kErrShuttingDown);
  std::string url;
  {
    std::lock_guard lk(mu_);
    url = data_.ServerURL;
  }
  if (url.empty()) return fail("UI server not running");
  while (!url.empty() && url.back() == '/') url.pop_back();
  return OpenURLInBrowser(launcher_, url + "/colors");
}

}  // namespace vc::app
