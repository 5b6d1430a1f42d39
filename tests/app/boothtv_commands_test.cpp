// The Booth TV commands on the real core and the real Booth TV screen, with fake pickers, launcher,
// monitors and window layer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "app/lighting_adapter.h"
#include "app/project_file.h"
#include "app/settings_file.h"
#include "boothtv/monitors.h"
#include "boothtv/screen.h"
#include "dmx/controller.h"
#include "fakes.h"
#include "project_world.h"

namespace vc::app::testing {
namespace {

namespace fs = std::filesystem;
using vc::boothtv::MonitorInfo;

// Each test builds a TVWorld, sends commands to its AppState and compares the returned error, the
// status line and the screen's snapshot. The screen finds displays through SwitchableMonitors and
// opens output through FakeWindows, whose windows register with the screen and hand it a callback
// that closes them. Project and settings writers are the real ones, working under a temporary
// directory, so some tests also read files back. The fakes' lists are guarded by mutexes because
// some tests call in from several threads.
class SwitchableMonitors final : public vc::boothtv::MonitorSource {
 public:
  std::vector<MonitorInfo> DetectMonitors() override {
    std::lock_guard lk(mu);
    return list;
  }
  void set(std::vector<MonitorInfo> l) {
    std::lock_guard lk(mu);
    list = std::move(l);
  }
  std::mutex mu;
  std::vector<MonitorInfo> list;
};

// Displays differ only in horizontal position: monitor(2, false, 1920, 1280, 720) begins where a
// primary 1920 wide ends.
MonitorInfo monitor(int64_t index, bool primary, int32_t left, int32_t w, int32_t h) {
  return {index, primary, left, 0, w, h, vc::boothtv::MonitorDisplayName(index, primary, w, h)};
}

// Windows that exist until closed; each registers with the screen like the real window does. The
// delay between creating a window and registering it widens the window of a racing second open.
class FakeWindows final : public vc::boothtv::TVWindowLauncher {
 public:
  VoidResult Launch(vc::boothtv::Screen& screen, const std::string& url, const std::string& kind,
                    const MonitorInfo& m) override {
    int id;
    {
      std::lock_guard lk(mu);
      // Checked before anything is recorded, so a refused launch leaves no id, URL or open window
      // behind.
      if (failWith) return fail(*failWith);
      id = ++created;
      open.insert(id);
      urls.push_back(url);
      monitors.push_back(m);
      (void)kind;
    }
    // Slept through without holding mu, so that other launches can overlap this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The closing callback needs the token that windowOpened returns, but has to be passed into
    // that same call. Both sides therefore share this cell, which holds 0 until the assignment.
    auto token = std::make_shared<uint64_t>(0);
    *token = screen.windowOpened("hdmi", [this, id, &screen, token] {
      {
        // mu is held only for the erase and is free again when the screen is told, so the callback
        // never calls into the screen with this lock taken.
        std::lock_guard lk(mu);
        open.erase(id);
      }
      screen.windowEnded(*token);
    });
    return {};
  }
  std::set<int> openWindows() {
    std::lock_guard lk(mu);
    return open;
  }
  std::mutex mu;
  std::set<int> open;
  int created = 0;
  std::vector<std::string> urls;
  std::vector<MonitorInfo> monitors;
  std::optional<std::string> failWith;
};

// Member order matters: members are destroyed in reverse, so the state goes first, while the
// screen, lights, player and task group it was given still exist, and the screen goes before the
// windows it points to.
struct TVWorld {
  WorldDir dir;
  Paths paths = Paths::under(dir.str());
  FakePlayer player;
  ManualClock clock;
  vc::dmx::Controller controller{clock};
  LightingAdapter lights{controller};
  SwitchableMonitors monitors;
  FakeWindows windows;
  vc::boothtv::Screen screen{clock, monitors, &windows};
  FakeLauncher launcher;
  FakeDialogs dialogs;
  TaskGroup tasks;
  std::unique_ptr<AppState> state;

  TVWorld() {
    AppDeps deps{player, lights, nullptr, clock, launcher, &dialogs, tasks, paths, {}, {}, {}};
    // The lambda keeps this world's address, so a TVWorld has to stay where it was built.
    deps.writeProject = [this](const WeddingProject& p, uint64_t seq) { return writeWeddingProjectFile(p, seq, clock); };
    deps.writeSettings = [](const std::string& path, const AppSettings& s, uint64_t seq) {
      return saveAppSettings(path, s, seq);
    };
    deps.boothTV = &screen;
    state = std::make_unique<AppState>(std::move(deps));
    // Directs settings to the temporary directory before a test issues its first command.
    state->withLock([this](AppData& d) { d.SettingsPath = settingsPath(); });
  }
  // The body runs before members are destroyed, so background tasks end while the state is still
  // there.
  ~TVWorld() { tasks.join(); }

  std::string settingsPath() const { return paths.productConfigDir().string() + "/settings.json"; }
  std::string status() {
    return state->withLock([](AppData& d) { return d.StatusMessage; });
  }
  AppSettings settings() {
    return state->withLock([](AppData& d) { return d.Settings; });
  }
  // Until this is called, commands that need the server's address fail with "UI server not
  // running".
  void setServerURL(const std::string& url) {
    state->withLock([&](AppData& d) { d.ServerURL = url; });
  }
  // Returns the new project's root folder, or an empty string after recording a failure. ASSERT
  // cannot be used here because it needs a function returning void.
  std::string project(const std::string& name) {
    auto p = state->CreateWeddingProjectInDir(name, dir.str() + "/weddings");
    EXPECT_TRUE(p) << (p ? "" : p.error().message());
    return p ? (*p)->RootDir : "";
  }
  // The text written is no real image, so tests using these files depend on the name's extension
  // and not on the content.
  std::string touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    writeFileText(path, "image");
    return path;
  }
  std::vector<std::vector<std::string>> launched() {
    std::lock_guard lk(launcher.mu);
    return launcher.started;
  }
};

// Turns success into an empty string, so that a failed comparison prints the actual error. An
// error with an empty message would look like success.
std::string errorOf(const VoidResult& r) { return r ? "" : r.error().message(); }

TEST(BoothTVCommands, ModesSetTheScreenAndSayWhatShows) {
  TVWorld w;
  struct Case {
    const char* mode;
    const char* wantMode;
    const char* status;
  } cases[] = {
      {" Dance ", "dance", "Booth TV Dance: Neon Spectrum Bars"},
      {"romance", "romance", "Booth TV Romance: Drifting Rose Petals"},
      {"GRAPHIC", "graphic", "Booth TV: Petalgrace Graphic"},
  };
  // The inputs show that surrounding blanks and letter case are ignored: " Dance " is stored as
  // "dance".
  for (const auto& c : cases) {
    ASSERT_EQ(errorOf(w.state->SetBoothTVMode(c.mode)), "") << c.mode;
    EXPECT_EQ(w.screen.Snapshot().Mode, c.wantMode);
    EXPECT_EQ(w.status(), c.status);
  }
  EXPECT_EQ(errorOf(w.state->SetBoothTVMode("floral")), "unknown Booth TV mode");
  // A refused mode leaves the last accepted one, "graphic" from the loop's final case, on the
  // screen.
  EXPECT_EQ(w.screen.Snapshot().Mode, "graphic");

  // The short name is accepted, but the snapshot holds the full "wedding_color_match"; compare
  // against that form.
  ASSERT_EQ(errorOf(w.state->SetBoothTVGraphicStyle("color_match")), "");
  EXPECT_EQ(w.status(), "Booth TV: Wedding Color Match Graphic");
  EXPECT_EQ(w.screen.Snapshot().GraphicStyle, "wedding_color_match");
  // Choosing graphic mode again keeps the chosen style and names it, instead of going back to the
  // default.
  ASSERT_EQ(errorOf(w.state->SetBoothTVMode("graphic")), "");
  EXPECT_EQ(w.status(), "Booth TV: Wedding Color Match Graphic");
  w.state->UsePetalgraceGraphic();
  EXPECT_EQ(w.screen.Snapshot().GraphicStyle, "petalgrace");
  // This command has its own wording: "Petalgrace Wedding Graphic", where the mode switch says
  // "Petalgrace Graphic".
  EXPECT_EQ(w.status(), "Booth TV: Petalgrace Wedding Graphic");
}

TEST(BoothTVCommands, GraphicPickerCancelRefusalAndSuccess) {
  TVWorld w;
  // Starting in dance mode makes an unwanted switch to graphic visible after the cancel and the
  // refusal below.
  ASSERT_EQ(errorOf(w.state->SetBoothTVMode("dance")), "");
  ASSERT_EQ(errorOf(w.state->ChangeBoothGraphic()), "") << "a cancelled picker is no error";
  EXPECT_EQ(w.screen.Snapshot().Mode, "dance");

  w.dialogs.image = fail("GTK image dialog unavailable: no display");
  EXPECT_EQ(errorOf(w.state->ChangeBoothGraphic()), "GTK image dialog unavailable: no display");
  // A picker that fails is reported as "Image picker error", while a file that was picked and then
  // refused is a "Graphic error". The returned error carries neither prefix.
  EXPECT_EQ(w.status(), "Image picker error: GTK image dialog unavailable: no display");

  const std::string bmp = w.touch(w.dir.str() + "/pics/card.bmp");
  w.dialogs.image = bmp;
  EXPECT_EQ(errorOf(w.state->ChangeBoothGraphic()), "unsupported image file \"" + bmp + "\"");
  EXPECT_EQ(w.status(), "Graphic error: unsupported image file \"" + bmp + "\"");
  EXPECT_EQ(w.screen.Snapshot().Mode, "dance");

  const std::string png = w.touch(w.dir.str() + "/pics/Our Card.png");
  w.dialogs.image = png;
  ASSERT_EQ(errorOf(w.state->ChangeBoothGraphic()), "");
  const auto st = w.screen.Snapshot();
  // Only a successful load changes the mode, here from dance to graphic.
  EXPECT_EQ(st.Mode, "graphic");
  EXPECT_TRUE(st.UseCustomGraphic);
  EXPECT_EQ(w.status(), "Booth TV Graphic loaded: Our Card.png");
  ASSERT_EQ(errorOf(w.state->ActivateBoothGraphic()), "");
  EXPECT_EQ(w.status(), "Booth TV: Custom Wedding Graphic");
}

TEST(BoothTVCommands, SlideshowFolderPicking) {
  TVWorld w;
  // No slideshow anywhere: "slideshow" opens the picker; a cancel changes nothing and succeeds.
  ASSERT_EQ(errorOf(w.state->SetBoothTVMode("slideshow")), "");
  EXPECT_EQ(w.dialogs.folderPicks, 1);
  EXPECT_EQ(w.dialogs.folderTitle, "Select Slideshow Photo Folder — Vowcaster");
  // Graphic is the mode a fresh screen starts in, so the cancelled picker has changed nothing.
  EXPECT_EQ(w.screen.Snapshot().Mode, "graphic");

  w.dialogs.folder = fail("no display");
  EXPECT_EQ(errorOf(w.state->ChangeBoothSlideshow()), "no display");
  EXPECT_EQ(w.status(), "Folder picker error: no display");

  w.dialogs.folder = w.dir.str() + "/missing";
  EXPECT_EQ(errorOf(w.state->ChangeBoothSlideshow()), "slideshow folder not found: " + w.dir.str() + "/missing");
  EXPECT_EQ(w.status(), "Slideshow error: slideshow folder not found: " + w.dir.str() + "/missing");

  // A folder without photos: refused, mode unchanged, yet the screen points at it.
  const std::string empty = w.dir.str() + "/empty";
  fs::create_directories(empty);
  // The folder is not literally empty: a text file in it must not count as a photo.
  w.touch(empty + "/notes.txt");
  w.dialogs.folder = empty;
  EXPECT_EQ(errorOf(w.state->ChangeBoothSlideshow()), "no images found in selected folder");
  EXPECT_EQ(w.status(), "No supported images (.png/.jpg/.webp/.gif) found in selected folder");
  EXPECT_EQ(w.screen.Snapshot().Mode, "graphic");
  EXPECT_EQ(w.screen.Snapshot().SlideshowDir, empty);

  const std::string photos = w.dir.str() + "/photos";
  w.touch(photos + "/a.jpg");
  // The upper-case extension counts too, which is why two photos are reported below.
  w.touch(photos + "/b.PNG");
  w.dialogs.folder = photos;
  ASSERT_EQ(errorOf(w.state->ChangeBoothSlideshow()), "");
  EXPECT_EQ(w.screen.Snapshot().Mode, "slideshow");
  EXPECT_EQ(w.status(), "Booth TV Slideshow loaded (2 photos)");

  // With a slideshow present the mode switches without asking again.
  ASSERT_EQ(errorOf(w.state->SetBoothTVMode("graphic")), "");
  ASSERT_EQ(errorOf(w.state->SetBoothTVMode("slideshow")), "");
  // Five pickers so far: the cancel, the failure, the missing folder, the folder without photos
  // and the good one. The last mode switch added none.
  EXPECT_EQ(w.dialogs.folderPicks, 5);
  EXPECT_EQ(w.status(), "Booth TV: Slideshow (2 photos)");
}

TEST(BoothTVCommands, PressesWhileThePhotoFolderPickerIsOpenAreRefusedAtOnce) {
  TVWorld w;
  auto held = w.dialogs.holdNextOpen();
  // The first press blocks inside the picker, so it needs its own thread; launch::async rules out
  // running it lazily at get().
  std::future<VoidResult> first = std::async(std::launch::async, [&] { return w.state->SetBoothTVMode("slideshow"); });
  // Without this wait the second press could reach the picker first and become the one that is
  // held.
  held.opened.wait();
  const std::string refused = "another file or folder picker is already open";
  // These checks are EXPECTs because an early return would destroy the future first, and its
  // destructor waits for a picker that nobody has closed.
  EXPECT_EQ(errorOf(w.state->SetBoothTVMode("slideshow")), refused);
  EXPECT_EQ(w.status(), "Folder picker error: " + refused);
  EXPECT_EQ(errorOf(w.state->ChangeBoothGraphic()), refused);
  EXPECT_EQ(w.status(), "Image picker error: " + refused);
  // Photo folder and graphic share one guard, and neither refused press got as far as showing a
  // dialog.
  EXPECT_EQ(w.dialogs.shown, 1);
  // Lets the held picker return; it counts as cancelled, so the first press succeeds.
  held.close.set_value();
  EXPECT_EQ(errorOf(first.get()), "");
}

TEST(BoothTVCommands, VisualPresetsFlagsAndRememberedPresets) {
  TVWorld w;
  // The two trailing arguments are optional flags, auto-cycle and then show-names; {} leaves a
  // flag as it is.
  EXPECT_EQ(errorOf(w.state->SetBoothTVVisual("graphic", "neon_spectrum", {}, {})),
            "visual presets apply only to Dance or Romance mode");

  ASSERT_EQ(errorOf(w.state->SetBoothTVVisual("dance", "hyperspace_tunnel", true, {})), "");
  EXPECT_EQ(w.status(), "Booth TV Dance: Hyperspace Tunnel (Auto-Cycle 60s ON)");
  EXPECT_EQ(w.screen.Snapshot().Mode, "dance");
  EXPECT_EQ(w.settings().LastDancePreset, "hyperspace_tunnel");

  // Turning names off is stored on the screen but not mentioned in the status, unlike auto-cycle.
  ASSERT_EQ(errorOf(w.state->SetBoothTVVisual("romance", "moonlit_water", {}, false)), "");
  EXPECT_EQ(w.status(), "Booth TV Romance: Moonlit Water");
  EXPECT_EQ(w.settings().LastRomancePreset, "moonlit_water");
  EXPECT_FALSE(w.screen.Snapshot().RomanceShowNames);

  // A blank preset changes only the flags and leaves the remembered presets alone.
  w.state->withLock([](AppData& d) { d.Settings.LastRomancePreset = "gentle_snowfall"; });
  ASSERT_EQ(errorOf(w.state->SetBoothTVVisual("romance", "  ", true, {})), "");
  EXPECT_EQ(w.settings().LastRomancePreset, "gentle_snowfall");
  // The screen still shows the preset it had, although the remembered one was changed behind its
  // back above.
  EXPECT_EQ(w.screen.Snapshot().RomancePreset, "moonlit_water");
  EXPECT_EQ(w.status(), "Booth TV Romance: Moonlit Water (Auto-Cycle 60s ON)");
  // Memory holds "gentle_snowfall" while the file still has "moonlit_water". Had the blank-preset
  // call saved the settings, the file would now hold the former.
  const AppSettings onDisk = decodeAppSettings(readFileText(w.settingsPath()));
  EXPECT_EQ(onDisk.LastDancePreset, "hyperspace_tunnel");
  EXPECT_EQ(onDisk.LastRomancePreset, "moonlit_water") << "the blank preset wrote nothing";

  // With both auto-cycles on, a mode change names only the preset.
  const struct {
    const char* mode;
    const char* status;
  } modeChanges[] = {{"dance", "Booth TV Dance: Hyperspace Tunnel"}, {"romance", "Booth TV Romance: Moonlit Water"}};
  for (const auto& c : modeChanges) {
    ASSERT_EQ(errorOf(w.state->SetBoothTVMode(c.mode)), "") << c.mode;
    EXPECT_EQ(w.status(), c.status);
  }
}

TEST(BoothTVCommands, SlidersOverridesAndFitReportWhatTheScreenStored) {
  TVWorld w;
  struct Case {
    double speed;
    double stored;
    // Speeds land on quarter steps between 0.25 and 4: 1.13 is nearest to 1.25. The text has two
    // significant digits, and the exact tie 1.25 prints as 1.2, so the status can differ from the
    // stored value.
    const char* status;
  } speeds[] = {{1.13, 1.25, "Booth TV visual speed: 1.2x"},
                {0.1, 0.25, "Booth TV visual speed: 0.25x"},
                {9, 4.0, "Booth TV visual speed: 4x"},
                {2.5, 2.5, "Booth TV visual speed: 2.5x"}};
  for (const auto& c : speeds) {
    EXPECT_EQ(w.state->SetBoothTVSpeed(c.speed), c.stored);
    EXPECT_EQ(w.status(), c.status);
  }
  // The setters return the value after limiting, and the same value goes into the settings: 300
  // becomes 250 here, and a brightness of 5 becomes 20 below.
  EXPECT_EQ(w.state->SetBoothTVReactivity(300), 250);
  EXPECT_EQ(w.status(), "Booth TV Dance reactivity: 250%");
  EXPECT_EQ(w.settings().TVReactivity, 250);
  EXPECT_EQ(w.state->SetBoothTVBrightness(5), 20);
  EXPECT_EQ(w.status(), "Booth TV brightness: 20%");
  EXPECT_EQ(w.settings().TVBrightness, 20);
  EXPECT_EQ(w.screen.Snapshot().Brightness, 20);

  // Blanks and case are ignored, and an unknown word such as "grey" clears the override instead of
  // returning an error.
  const std::pair<const char*, const char*> overrides[] = {{" BlackOut", "Booth TV Override: BLACKOUT"},
                                                           {"whiteout", "Booth TV Override: WHITEOUT"},
                                                           {"grey", "Booth TV Override cleared"}};
  for (const auto& [value, status] : overrides) {
    ASSERT_EQ(errorOf(w.state->SetBoothTVOverride(value)), "");
    EXPECT_EQ(w.status(), status);
  }
  // Fit mode is matched exactly, unlike the overrides: "Cover" with a capital falls back to
  // contain.
  w.state->SetBoothTVFitMode("Cover");
  EXPECT_EQ(w.status(), "Booth TV Graphic scaling: Fit (contain)");
  EXPECT_EQ(w.screen.Snapshot().FitMode, "contain");
  w.state->SetBoothTVFitMode("cover");
  EXPECT_EQ(w.status(), "Booth TV Graphic scaling: Fill (cover)");
  EXPECT_EQ(w.screen.Snapshot().FitMode, "cover");
}

TEST(BoothTVCommands, GeneratedGraphicIsStoredPerProjectAndForgottenByTheNext) {
  TVWorld w;
  // Eight signature bytes and 24 of filling give 32 bytes, which is accepted. The first 15 alone
  // are refused with the "empty" message, although they are not empty.
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(24, 'x');
  EXPECT_EQ(errorOf(w.state->SaveGeneratedFloralPNG(png.substr(0, 15))), "empty png data");

  // No project: this user's private folder.
  ASSERT_EQ(errorOf(w.state->SaveGeneratedFloralPNG(png)), "");
  const std::string privateFile = (w.paths.privateDir().value() / "vowcaster_wedding_graphic.png").string();
  EXPECT_EQ(readFileText(privateFile), png);
  EXPECT_EQ(w.screen.Snapshot().GeneratedPath, privateFile);

  const std::string rootA = w.project("Ann & Bo");
  // The same bytes now go to the project's own folder, and the screen's path moves there from the
  // private file.
  ASSERT_EQ(errorOf(w.state->SaveGeneratedFloralPNG(png)), "");
  const std::string fileA = rootA + "/09_TV_Display/Graphic/wedding_graphic.png";
  EXPECT_EQ(readFileText(fileA), png);
  EXPECT_EQ(w.screen.Snapshot().GeneratedPath, fileA);
  EXPECT_EQ(w.screen.GraphicFilePath(), fileA);

  // Installing another project forgets A's graphic: B renders its own.
  w.project("Cy & Di");
  EXPECT_EQ(w.screen.Snapshot().GeneratedPath, "");
  EXPECT_EQ(w.screen.GraphicFilePath(), "");
}

TEST(BoothTVCommands, HDMIToggleOpensOnTheSecondMonitorAndCloses) {
  TVWorld w;
  // The missing server is reported before monitors are considered; none have been set at this
  // point.
  EXPECT_EQ(errorOf(w.state->ToggleBoothTVHDMI()), "UI server not running");
  w.setServerURL("http://127.0.0.1:4321/");

  w.monitors.set({monitor(1, true, 0, 1920, 1080)});
  // A lone primary display is not used for output: the command fails and the screen stays
  // disabled.
  EXPECT_EQ(errorOf(w.state->ToggleBoothTVHDMI()), vc::boothtv::kErrNoSecondaryMonitor);
  EXPECT_EQ(w.status(), vc::boothtv::kErrNoSecondaryMonitor);
  EXPECT_FALSE(w.screen.Snapshot().Enabled);

  w.monitors.set({monitor(1, true, 0, 1920, 1080), monitor(2, false, 1920, 1280, 720)});
  ASSERT_EQ(errorOf(w.state->ToggleBoothTVHDMI()), "");
  EXPECT_EQ(w.status(), "Booth TV live on HDMI Monitor 2");
  EXPECT_TRUE(w.screen.Snapshot().Enabled);
  EXPECT_TRUE(w.screen.Snapshot().HDMIConnected);
  // The server address ends in a slash, and the window's address must still have just one before
  // "tv".
  ASSERT_EQ(w.windows.urls, std::vector<std::string>{"http://127.0.0.1:4321/tv"});
  // The left edge of 1920 shows that the window was given the second display, not the primary at
  // 0.
  EXPECT_EQ(w.windows.monitors[0].Left, 1920);
  EXPECT_EQ(w.windows.openWindows().size(), 1u);

  // The same command closes the output when it is on, so the order of these calls decides what
  // each one does.
  ASSERT_EQ(errorOf(w.state->ToggleBoothTVHDMI()), "");
  EXPECT_EQ(w.status(), "Booth TV HDMI output stopped");
  EXPECT_FALSE(w.screen.Snapshot().Enabled);
  EXPECT_TRUE(w.windows.openWindows().empty());

  // The output is off again, so this toggle tries to open. The failed launch must leave it
  // disabled, or the next press would try to close a window that does not exist.
  w.windows.failWith = "GTK display unavailable for Booth TV window";
  EXPECT_EQ(errorOf(w.state->ToggleBoothTVHDMI()), "GTK display unavailable for Booth TV window");
  EXPECT_EQ(w.status(), "GTK display unavailable for Booth TV window");
  EXPECT_FALSE(w.screen.Snapshot().Enabled);
}

TEST(BoothTVCommands, RacingOpensLeaveExactlyOneWindow) {
  TVWorld w;
  w.monitors.set({monitor(1, true, 0, 1920, 1080), monitor(2, false, 1920, 1920, 1080)});
  std::vector<std::jthread> openers;
  for (int i = 0; i < 6; ++i)
    openers.emplace_back([&] { EXPECT_EQ(errorOf(w.screen.OpenHDMI("http://127.0.0.1:1/tv")), ""); });
  // Destroying a jthread joins it, so all six opens have finished before the counts are read.
  openers.clear();
  // Each open really launched a window; the single one left means that the other five were closed
  // through their callbacks.
  EXPECT_EQ(w.windows.created, 6);
  EXPECT_EQ(w.windows.openWindows().size(), 1u) << "every replaced window was closed";
  EXPECT_TRUE(w.screen.Snapshot().Enabled);
  w.screen.CloseWindow();
  EXPECT_TRUE(w.windows.openWindows().empty());
  EXPECT_FALSE(w.screen.Snapshot().Enabled);
  w.screen.CloseWindow();  // twice is harmless
}

TEST(BoothTVCommands, FoldersAndTheColourGuideOpenOutside) {
  TVWorld w;
  // Without a project there is no folder to open, and without a server there is no colour page;
  // both are refused before the setup below supplies them.
  EXPECT_EQ(errorOf(w.state->OpenBoothTVFolder("graphic")), "create or open a Wedding Project first");
  EXPECT_EQ(errorOf(w.state->OpenColorChartInBrowser()), "UI server not running");
  const std::string root = w.project("Ann & Bo");
  w.setServerURL("http://127.0.0.1:4321/");
  // Only the exact lower-case "slideshow" selects the Slideshow folder; a capital letter or an
  // empty kind gives Graphic.
  for (const auto& [kind, sub] : {std::pair{"slideshow", "Slideshow"}, {"graphic", "Graphic"}, {"Slideshow", "Graphic"}, {"", "Graphic"}}) {
    // Removing the display folder on each pass proves that the command creates it again before
    // opening it.
    fs::remove_all(root + "/09_TV_Display");
    ASSERT_EQ(errorOf(w.state->OpenBoothTVFolder(kind)), "") << kind;
    const std::string folder = root + "/09_TV_Display/" + sub;
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    // The launcher's list grows across passes, so just the newest entry belongs to this one.
    EXPECT_EQ(w.launched().back(), (std::vector<std::string>{"xdg-open", folder}));
  }
  ASSERT_EQ(errorOf(w.state->OpenColorChartInBrowser()), "");
  EXPECT_EQ(w.launched().back(), (std::vector<std::string>{"xdg-open", "http://127.0.0.1:4321/colors"}));
}

}  // namespace
}  // namespace vc::app::testing
