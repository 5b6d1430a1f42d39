/*
 * Drives a wedding display's state object through its public calls: a test builds a Screen from a
 * hand-moved clock and a settable monitor list, calls setters, then compares a Snapshot. Snapshot
 * is more than a read, since a due auto-cycle step happens there, so when and how often a test
 * takes one affects the preset tests. Monitors are detected while the Screen is built, so the list
 * has to be filled before makeScreen unless the test calls RefreshMonitors. Paths are checked
 * against real files in a scratch directory, and other tests cover the normalisers, the JSON form
 * and window ownership.
 */
#include "boothtv/screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "boothtv/images.h"
#include "boothtv/normalize.h"
#include "boothtv/presets.h"
#include "common/clock.h"
#include "common/json_writer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace vc::boothtv {
namespace {

// Returns a copy of the list, so changing it later does not touch what an existing Screen has
// stored until RefreshMonitors asks again.
class FixedMonitors final : public MonitorSource {
 public:
  std::vector<MonitorInfo> list;
  // Counts detections, which lets a test prove that building a Screen asks exactly once.
  int calls = 0;
  std::vector<MonitorInfo> DetectMonitors() override {
    ++calls;
    return list;
  }
};

// The name comes from MonitorDisplayName, so expected summaries follow from these arguments: index
// 1, not primary, 1280 by 1024 gives "HDMI Monitor 1 (1280x1024)".
MonitorInfo mon(int64_t index, bool primary, int32_t left, int32_t top, int32_t w, int32_t h) {
  return {index, primary, left, top, w, h, MonitorDisplayName(index, primary, w, h)};
}

// Owns a new temporary directory for the length of one test. It must not be copied, because each
// copy's destructor would remove the same directory.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "vc-boothtv-XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, so it needs the writable buffer of a
    // non-const string.
    path = mkdtemp(tmpl.data());
  }
  ~ScratchDir() { fs::remove_all(path); }
  // The content is one letter, not image data: the tests depend on names and file types only. The
  // temporary stream closes at the end of its statement, so the file is complete on return. A
  // subfolder in the name must already exist, so dir("slides") comes before file("slides/b.JPG").
  std::string file(const std::string& name) const {
    const fs::path p = path / name;
    std::ofstream(p) << "x";
    return p.string();
  }
  // Creates missing parents too, and returns the path without a trailing slash, which the exact
  // path comparisons count on.
  std::string dir(const std::string& name) const {
    fs::create_directories(path / name);
    return (path / name).string();
  }
  fs::path path;
};

// Each test gets a new fixture, so time and monitors start afresh. Both members outlive the
// screens, which are locals of the test bodies and keep using them.
struct ScreenFixture : ::testing::Test {
  ManualClock clock;
  FixedMonitors monitors;
  std::unique_ptr<Screen> makeScreen() { return NewScreen(clock, monitors); }
};

TEST_F(ScreenFixture, NewScreenHasTheDefaults) {
  monitors.list = {mon(1, true, 0, 0, 1920, 1080)};
  auto screen = makeScreen();
  // Checked before the first Snapshot, so the single call can only have come from construction.
  EXPECT_EQ(monitors.calls, 1);
  const State s = screen->Snapshot();
  EXPECT_FALSE(s.Enabled);
  EXPECT_EQ(s.Mode, "graphic");
  EXPECT_EQ(s.FitMode, "contain");
  EXPECT_EQ(s.DancePreset, "neon_spectrum");
  EXPECT_EQ(s.LastRomancePreset, "drifting_rose_petals");
  EXPECT_TRUE(s.RomanceShowNames);
  EXPECT_EQ(s.VisualSpeed, 1.0);
  EXPECT_EQ(s.Reactivity, 100);
  EXPECT_EQ(s.Brightness, 100);
  EXPECT_EQ(s.GraphicStyle, "petalgrace");
  EXPECT_TRUE(s.ShowWeddingDate);
  EXPECT_EQ(s.FontStyle, "classic_script");
  EXPECT_EQ(s.Connector, "&");
  EXPECT_EQ(s.SlideSeconds, 6);
  EXPECT_EQ(s.CoupleText, "Corwin & Liesel");
  EXPECT_EQ(s.WeddingDate, "December 31, 2025");
  EXPECT_EQ(s.PrimaryColor, "#F5C2D1");
  EXPECT_EQ(s.SecondaryColor, "#9AC2EA");
  EXPECT_EQ(s.DancePresets.size(), 10u);
  EXPECT_EQ(s.RomancePresets.size(), 6u);
  // The one monitor is the primary, which leaves no second monitor to name.
  EXPECT_EQ(s.MonitorSummary, "Single Display");
}

// One row per setter call: what is stored, read back through the snapshot.
struct ClampCase {
  // Printed on failure, since the rows share one EXPECT_EQ and its line number would not tell them
  // apart.
  const char* what;
  std::function<void(Screen&)> apply;
  // Everything is read as double so that integer and floating-point settings fit one table. The
  // integers here are small enough to convert exactly.
  std::function<double(const State&)> read;
  double expected;
};

// Two rules meet here. For reactivity, brightness, speed and name size, zero or negative input
// gives the default, while a positive value outside the range moves to the nearest bound. So
// reactivity 0 becomes 100, but 10 becomes 25 and 300 becomes 250.
TEST_F(ScreenFixture, SettersClampAndNormalise) {
  // NaN compares false with every bound, so a plain range check would not catch it. Infinity also
  // has to give 1.0, not the upper bound of 4.0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto reactivity = [](const State& s) { return double(s.Reactivity); };
  auto brightness = [](const State& s) { return double(s.Brightness); };
  auto speed = [](const State& s) { return s.VisualSpeed; };
  auto slide = [](const State& s) { return double(s.SlideSeconds); };
  auto nameSize = [](const State& s) { return double(s.NameSizePercent); };
  // Sends the value through ResetForProject, which treats a bad duration differently: 25 falls
  // back to 6 there, while SetSlideSeconds(25) stops at 20. The record is captured by value
  // because the returned function outlives this local.
  auto projectSlide = [](int64_t seconds) {
    ProjectDisplay d;
    d.slideSeconds = seconds;
    return [d](Screen& s) { s.ResetForProject(d); };
  };
  // Speeds snap to quarter steps. 1.13 is 4.52 quarters, which rounds to 5 and gives 1.25; 0.375
  // is exactly 1.5 quarters and goes up to 2, giving 0.5. The limits are 0.25 and 4.0.
  const std::vector<ClampCase> cases = {
      {"reactivity 0", [](Screen& s) { s.SetReactivity(0); }, reactivity, 100},
      {"reactivity 10", [](Screen& s) { s.SetReactivity(10); }, reactivity, 25},
      {"reactivity 300", [](Screen& s) { s.SetReactivity(300); }, reactivity, 250},
      {"reactivity 180", [](Screen& s) { s.SetReactivity(180); }, reactivity, 180},
      {"brightness -5", [](Screen& s) { s.SetBrightness(-5); }, brightness, 100},
      {"brightness 5", [](Screen& s) { s.SetBrightness(5); }, brightness, 20},
      {"brightness 150", [](Screen& s) { s.SetBrightness(150); }, brightness, 100},
      {"brightness 55", [](Screen& s) { s.SetBrightness(55); }, brightness, 55},
      {"speed NaN", [nan](Screen& s) { s.SetVisualSpeed(nan); }, speed, 1.0},
      {"speed inf", [inf](Screen& s) { s.SetVisualSpeed(inf); }, speed, 1.0},
      {"speed -2", [](Screen& s) { s.SetVisualSpeed(-2); }, speed, 1.0},
      {"speed 0.1", [](Screen& s) { s.SetVisualSpeed(0.1); }, speed, 0.25},
      {"speed 1.13", [](Screen& s) { s.SetVisualSpeed(1.13); }, speed, 1.25},
      {"speed 0.375", [](Screen& s) { s.SetVisualSpeed(0.375); }, speed, 0.5},
      {"speed 9", [](Screen& s) { s.SetVisualSpeed(9); }, speed, 4.0},
      {"slide 1", [](Screen& s) { s.SetSlideSeconds(1); }, slide, 3},
      {"slide 25", [](Screen& s) { s.SetSlideSeconds(25); }, slide, 20},
      {"slide 9", [](Screen& s) { s.SetSlideSeconds(9); }, slide, 9},
      {"name size 0", [](Screen& s) { s.SetFloralOptions(false, true, 0, "", "", ""); }, nameSize, 100},
      {"name size 10", [](Screen& s) { s.SetFloralOptions(false, true, 10, "", "", ""); }, nameSize, 50},
      {"name size 999", [](Screen& s) { s.SetFloralOptions(false, true, 999, "", "", ""); }, nameSize, 250},
      {"project slide 25", projectSlide(25), slide, 6},
      {"project slide 2", projectSlide(2), slide, 6},
      {"project slide 12", projectSlide(12), slide, 12},
  };
  for (const auto& c : cases) {
    // A new screen for each row keeps one row's value from passing as the next row's result.
    auto screen = makeScreen();
    c.apply(*screen);
    EXPECT_EQ(c.read(screen->Snapshot()), c.expected) << c.what;
  }
}

// Callers can show the returned value without taking a Snapshot, as it is the adjusted one and not
// the argument.
TEST_F(ScreenFixture, SettersReturnTheStoredValue) {
  auto screen = makeScreen();
  EXPECT_EQ(screen->SetReactivity(10), 25);
  EXPECT_EQ(screen->SetBrightness(150), 100);
  // 2.6 is 10.4 quarters, which rounds to 10 and gives 2.5.
  EXPECT_EQ(screen->SetVisualSpeed(2.6), 2.5);
  EXPECT_EQ(screen->SetScreenOverride("  WhiteOut "), "whiteout");
  // An unknown word clears the override set just before; it does not leave "whiteout" in force.
  EXPECT_EQ(screen->SetScreenOverride("dim"), "");
}

struct NormCase {
  // Returning std::string makes the comparison with the expected C string one of contents, not of
  // pointers.
  std::function<std::string(std::string_view)> fn;
  const char* in;
  const char* out;
};

// All of these trim and ignore case but differ on unknown input. Mode and screen override return
// an empty string, which lets SetMode refuse the word, while fonts, layouts, connectors, graphic
// styles and presets fall back to their default.
TEST(BoothTVNormalise, Table) {
  // Some rows are aliases: "dancing_script" is stored as "dancing", and both "color_match" and
  // "wedding_color" as "wedding_color_match". "gentle_snowfall" is a romance preset, so the dance
  // normaliser rejects it.
  const std::vector<NormCase> cases = {
      {NormalizeMode, " Dance ", "dance"},
      {NormalizeMode, "SLIDESHOW", "slideshow"},
      {NormalizeMode, "floral", ""},
      {NormalizeFontStyle, "Dancing_Script", "dancing"},
      {NormalizeFontStyle, " alex_brush", "alex_brush"},
      {NormalizeFontStyle, "comic", "classic_script"},
      {NormalizeNameLayout, "Slanted", "slanted"},
      {NormalizeNameLayout, "", "stacked"},
      {NormalizeConnector, " AND ", "and"},
      {NormalizeConnector, "plus", "&"},
      {NormalizeGraphicStyle, "Color_Match", "wedding_color_match"},
      {NormalizeGraphicStyle, "wedding_color", "wedding_color_match"},
      {NormalizeGraphicStyle, "", "petalgrace"},
      {NormalizeScreenOverride, " BLACKOUT", "blackout"},
      {NormalizeScreenOverride, "off", ""},
      {NormalizeDancePreset, " Starfield_Warp ", "starfield_warp"},
      {NormalizeDancePreset, "gentle_snowfall", "neon_spectrum"},
      {NormalizeRomancePreset, "MOONLIT_WATER", "moonlit_water"},
      {NormalizeRomancePreset, "", "drifting_rose_petals"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;

  // The mode picks the table to search and is itself trimmed and lower-cased. "graphic" searches
  // the dance table, where "summer_fireflies" is unknown, so the name of the default dance preset
  // comes back.
  EXPECT_EQ(PresetDisplayName(" Romance", "summer_fireflies"), "Summer Fireflies");
  EXPECT_EQ(PresetDisplayName("graphic", "summer_fireflies"), "Neon Spectrum Bars");
  EXPECT_EQ(PresetDisplayName("dance", "party_fireworks"), "Party Fireworks");

  EXPECT_TRUE(IsSupportedImage("/a/b/Photo.JPEG"));
  EXPECT_TRUE(IsSupportedImage("c:\\x.y\\pic.webp"));
  // The dot belongs to the folder, so the file has no extension. Only the part after the last
  // separator counts.
  EXPECT_FALSE(IsSupportedImage("/a/b.png/photo"));
  EXPECT_FALSE(IsSupportedImage("/a/b/photo.bmp"));
  EXPECT_FALSE(IsSupportedImage("png"));
}

// A refused mode returns false and leaves the earlier one showing.
TEST_F(ScreenFixture, SetModeNormalisesAndRefusesUnknownModes) {
  auto screen = makeScreen();
  EXPECT_TRUE(screen->SetMode("  Dance "));
  EXPECT_EQ(screen->Snapshot().Mode, "dance");
  EXPECT_FALSE(screen->SetMode("floral"));
  EXPECT_EQ(screen->Snapshot().Mode, "dance");
}

// Unlike the mode, this word is neither lower-cased nor matched loosely, so "Cover" does not
// select cover.
TEST_F(ScreenFixture, FitModeNeedsTheExactWord) {
  auto screen = makeScreen();
  screen->SetFitMode("Cover");
  EXPECT_EQ(screen->Snapshot().FitMode, "contain");
  screen->SetFitMode("cover");
  EXPECT_EQ(screen->Snapshot().FitMode, "cover");
}

TEST_F(ScreenFixture, WeddingColoursNeedHashAndSevenCharactersButAlwaysBumpTheRevision) {
  auto screen = makeScreen();
  const int64_t before = screen->Snapshot().MediaRevision;
  // The first colour has four characters and is dropped, keeping the default. The second has a
  // hash and seven characters, and is stored in upper case without its digits being checked as
  // hexadecimal. The revision goes up once for the call, not once per colour.
  screen->SetWeddingColors("#abc", "#12345z");
  const State s = screen->Snapshot();
  EXPECT_EQ(s.PrimaryColor, "#F5C2D1");
  EXPECT_EQ(s.SecondaryColor, "#12345Z");
  EXPECT_EQ(s.MediaRevision, before + 1);
}

TEST_F(ScreenFixture, CoupleTextKeepsOldNamesWhenBlankButDateMayBecomeEmpty) {
  auto screen = makeScreen();
  // Both arguments trim to nothing. For the names that means no change; for the date, empty is a
  // real value that is stored.
  screen->SetCoupleInfo("   ", "  ");
  State s = screen->Snapshot();
  EXPECT_EQ(s.CoupleText, "Corwin & Liesel");
  EXPECT_EQ(s.WeddingDate, "");
  screen->SetCoupleInfo(" Ann & Bo ", " June 1 ");
  s = screen->Snapshot();
  EXPECT_EQ(s.CoupleText, "Ann & Bo");
  EXPECT_EQ(s.WeddingDate, "June 1");
}

// The interval is 60 seconds and its end counts: nothing moves at 59.9 s, and the step comes at
// exactly 60.0 s. Automatic steps change the current preset but not the last one chosen by hand.
TEST_F(ScreenFixture, DanceAutoCycleAdvancesOncePerIntervalAndKeepsTheLastChoice) {
  auto screen = makeScreen();
  // Starts on the last row so that the first step has to wrap.
  screen->SetDanceVisual("virtual_club_beams", true);
  ASSERT_TRUE(screen->SetMode("dance"));

  clock.advance(59900ms);
  EXPECT_EQ(screen->Snapshot().DancePreset, "virtual_club_beams");
  clock.advance(100ms);
  State s = screen->Snapshot();
  EXPECT_EQ(s.DancePreset, "neon_spectrum");  // wraps after the last row
  EXPECT_EQ(s.LastDancePreset, "virtual_club_beams");

  // Nobody asked for ten minutes: still one step, and the clock restarts at that snapshot.
  clock.advance(10min);
  EXPECT_EQ(screen->Snapshot().DancePreset, "hyperspace_tunnel");
  // 59 seconds after the late snapshot is still short of an interval. Had the missed minutes been
  // carried over, another preset would show here.
  clock.advance(59s);
  EXPECT_EQ(screen->Snapshot().DancePreset, "hyperspace_tunnel");
}

TEST_F(ScreenFixture, AutoCycleOnlyRunsWhileItsModeShows) {
  auto screen = makeScreen();
  // An empty id means no new choice, so this only switches cycling on and the default preset
  // stays.
  screen->SetDanceVisual("", true);
  screen->SetRomanceVisual("gentle_snowfall", true, std::nullopt);
  ASSERT_TRUE(screen->SetMode("romance"));
  clock.advance(61s);
  const State s = screen->Snapshot();
  EXPECT_EQ(s.DancePreset, "neon_spectrum");
  // The romance preset moved on from gentle_snowfall while the dance preset stood still, though
  // both have cycling on.
  EXPECT_EQ(s.RomancePreset, "drifting_rose_petals");
  EXPECT_EQ(s.LastRomancePreset, "gentle_snowfall");
}

// A choice must be shown for a full interval. After 50 s, a new preset and 50 s more, 100 s have
// passed since the mode was set but only 50 s since the choice, so nothing moves.
TEST_F(ScreenFixture, ChoosingAPresetOrModeRestartsTheClock) {
  auto screen = makeScreen();
  screen->SetDanceVisual("", true);
  ASSERT_TRUE(screen->SetMode("dance"));
  clock.advance(50s);
  // nullopt leaves cycling as it was, which is on; the step at the end depends on it.
  screen->SetDanceVisual("bass_shockwave", std::nullopt);
  clock.advance(50s);
  EXPECT_EQ(screen->Snapshot().DancePreset, "bass_shockwave");
  // Setting the mode that is already showing restarts the interval too, so the step comes 60 s
  // after this call.
  ASSERT_TRUE(screen->SetMode("dance"));
  clock.advance(59s);
  EXPECT_EQ(screen->Snapshot().DancePreset, "bass_shockwave");
  clock.advance(1s);
  EXPECT_EQ(screen->Snapshot().DancePreset, "synthwave_grid");
}

TEST_F(ScreenFixture, ShowNamesDoesNotRestartTheRomanceClock) {
  auto screen = makeScreen();
  screen->SetRomanceVisual("", true, std::nullopt);
  ASSERT_TRUE(screen->SetMode("romance"));
  clock.advance(40s);
  // A blank id is no choice, so the interval keeps running: 40 s before and 20 s after make the
  // full 60 s. A restart here would leave only 20 s and no step.
  screen->SetRomanceVisual("  ", std::nullopt, false);
  clock.advance(20s);
  const State s = screen->Snapshot();
  EXPECT_EQ(s.RomancePreset, "floating_sky_lanterns");
  EXPECT_FALSE(s.RomanceShowNames);
}

struct MonitorCase {
  const char* what;
  std::vector<MonitorInfo> monitors;
  // True when some monitor other than the primary is listed. The records made by mon say nothing
  // about the kind of cable.
  bool hdmi;
  const char* summary;
};

TEST_F(ScreenFixture, MonitorChoiceAndSummary) {
  // A secondary monitor may come first in the list or sit at a negative position. The number in
  // its summary is its own index, not its rank among the secondary ones.
  const std::vector<MonitorCase> cases = {
      {"none", {}, false, "Single Display"},
      {"only the primary", {mon(1, true, 0, 0, 2560, 1440)}, false, "Single Display"},
      {"second monitor", {mon(1, true, 0, 0, 2560, 1440), mon(2, false, 2560, 0, 1920, 1080)}, true,
       "HDMI Monitor 2 (1920x1080)"},
      {"primary enumerated second", {mon(1, false, -1280, 0, 1280, 720), mon(2, true, 0, 0, 1920, 1080)}, true,
       "HDMI Monitor 1 (1280x720)"},
      {"no primary flag: (0,0) counts as primary",
       {mon(1, false, 1920, 0, 1366, 768), mon(2, false, 0, 0, 1920, 1080)}, true, "HDMI Monitor 1 (1366x768)"},
      {"no primary flag, single monitor at (0,0)", {mon(1, false, 0, 0, 1920, 1080)}, false, "Single Display"},
  };
  for (const auto& c : cases) {
    // Has to come before makeScreen, which takes the list during construction.
    monitors.list = c.monitors;
    auto screen = makeScreen();
    const State s = screen->Snapshot();
    EXPECT_EQ(s.HDMIConnected, c.hdmi) << c.what;
    EXPECT_EQ(s.MonitorSummary, c.summary) << c.what;
    // The count includes the primary, so it can be 1 while HDMIConnected is false.
    EXPECT_EQ(s.MonitorCount, static_cast<int64_t>(c.monitors.size())) << c.what;
  }
}

TEST_F(ScreenFixture, PrimaryFallbackRenamesTheMonitorAtOrigin) {
  monitors.list = {mon(1, false, 1920, 0, 1280, 1024), mon(2, false, 0, 0, 1920, 1080)};
  auto screen = makeScreen();
  const auto list = screen->Monitors();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].Primary);
  EXPECT_TRUE(list[1].Primary);
  // The name states the role, so it has to be rebuilt when the fallback marks a monitor as
  // primary.
  EXPECT_EQ(list[1].Name, "Primary Monitor (1920x1080)");
  // Index is the monitor's own number: this one is at list position 0 but has index 1.
  EXPECT_EQ(FirstSecondaryMonitor(list)->Index, 1);
  JsonWriter w;
  writeMonitorInfoJson(w, list[0]);
  EXPECT_EQ(w.str(), R"json({"index":1,"primary":false,"left":1920,"top":0,"width":1280,"height":1024,"name":"HDMI Monitor 1 (1280x1024)"})json");

  // A monitor flagged primary elsewhere wins over the origin rule.
  std::vector<MonitorInfo> flagged = {mon(1, false, 0, 0, 800, 600), mon(2, true, 800, 0, 800, 600)};
  ApplyPrimaryFallback(flagged);
  EXPECT_FALSE(flagged[0].Primary);
}

TEST_F(ScreenFixture, RefreshMonitorsStoresTheNewList) {
  auto screen = makeScreen();
  EXPECT_FALSE(screen->Snapshot().HDMIConnected);
  // Changed after construction, so the screen sees the second monitor only once RefreshMonitors
  // runs.
  monitors.list = {mon(1, true, 0, 0, 1920, 1080), mon(2, false, 1920, 0, 1920, 1080)};
  EXPECT_EQ(screen->RefreshMonitors().size(), 2u);
  EXPECT_TRUE(screen->Snapshot().HDMIConnected);
}

TEST_F(ScreenFixture, GraphicFileChoice) {
  ScratchDir dir;
  auto screen = makeScreen();
  // The file exists, so only its extension can be the reason for the refusal. The message quotes
  // the argument as given, with its leading space.
  const std::string bmp = dir.file("pic.bmp");
  auto r = screen->SetGraphic(" " + bmp);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "unsupported image file \" " + bmp + "\"");

  // A folder with an image extension passes the extension check and then fails because it is not a
  // file. This message shows the cleaned path, without the trailing slash.
  const std::string folder = dir.dir("folder.png");
  r = screen->SetGraphic(folder + "/");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "image file not found: " + folder);
  EXPECT_FALSE(screen->SetGraphic(""));

  const std::string png = dir.file("logo.png");
  const int64_t rev = screen->Snapshot().MediaRevision;
  // Doubled slashes and "." parts are removed before storing, so the path equals the one from
  // dir.file.
  ASSERT_TRUE(screen->SetGraphic(dir.path.string() + "//./logo.png"));
  State s = screen->Snapshot();
  EXPECT_EQ(s.GraphicPath, png);
  EXPECT_TRUE(s.UseCustomGraphic);
  EXPECT_EQ(s.GraphicName, "logo.png");
  EXPECT_EQ(s.MediaRevision, rev + 1);
  EXPECT_TRUE(screen->HasGraphicFile());
  EXPECT_EQ(screen->GraphicFilePath(), png);

  // "graphicName" follows the flag even while a path is stored.
  screen->SetUseCustomGraphic(false);
  s = screen->Snapshot();
  EXPECT_EQ(s.GraphicName, "");
  EXPECT_EQ(s.GraphicPath, png);
  // With the custom flag off, the generated graphic would be served; as none is set, the stored
  // custom path is used instead.
  EXPECT_EQ(screen->GraphicFilePath(), png);  // no generated graphic yet
  // "gen/.." is collapsed as text, since no such folder exists. The file is not there either, so
  // neither this setter nor GraphicFilePath requires it to exist.
  screen->SetGeneratedPath(dir.path.string() + "/gen/../wedding_graphic.png");
  EXPECT_EQ(screen->GraphicFilePath(), (dir.path / "wedding_graphic.png").string());
}

TEST_F(ScreenFixture, SlideshowFolderChoice) {
  ScratchDir dir;
  auto screen = makeScreen();
  auto r = screen->SetSlideshow("  ");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "empty slideshow folder");
  r = screen->SetSlideshow(dir.path.string() + "/missing/");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "slideshow folder not found: " + dir.path.string() + "/missing");

  const std::string slides = dir.dir("slides");
  dir.file("slides/b.JPG");
  dir.file("slides/a.png");
  dir.file("slides/notes.txt");
  // Of the four entries two count as slides: notes.txt has the wrong extension, and sub.png is a
  // folder in spite of its name.
  dir.dir("slides/sub.png");
  r = screen->SetSlideshow(slides);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 2);
  EXPECT_TRUE(screen->HasSlideshow());
  // Slides are ordered by name, so a.png comes first although it was created second.
  EXPECT_EQ(screen->SlideFilePath(0), slides + "/a.png");
  EXPECT_EQ(screen->SlideFilePath(1), slides + "/b.JPG");
  // An index outside 0 to count minus 1 gives an empty path, not an error.
  EXPECT_EQ(screen->SlideFilePath(-1), "");
  EXPECT_EQ(screen->SlideFilePath(2), "");

  // A folder without images is accepted and stored with count 0. HasSlideshow looks at the slides,
  // not at whether a folder is set.
  const std::string empty = dir.dir("empty");
  r = screen->SetSlideshow(empty);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0);
  EXPECT_EQ(screen->Snapshot().SlideshowDir, empty);
  EXPECT_FALSE(screen->HasSlideshow());
}

TEST(BoothTVImages, FirstImageSkipsTheGeneratedGraphic) {
  ScratchDir dir;
  dir.file("WEDDING_GRAPHIC.PNG");
  const std::string photo = dir.file("zz.jpeg");
  // The generated file's name is matched without regard to case. Otherwise WEDDING_GRAPHIC.PNG,
  // which sorts before zz.jpeg, would be returned.
  EXPECT_EQ(FirstImageInDir(dir.path.string()), photo);
  EXPECT_EQ(FirstImageInDir((dir.path / "nope").string()), "");
}

TEST_F(ScreenFixture, ResetForProjectLoadsEverythingAndKeepsTheRest) {
  ScratchDir dir;
  const std::string png = dir.file("g.png");
  const std::string slides = dir.dir("s");
  dir.file("s/1.gif");
  auto screen = makeScreen();
  // These three calls set up what the reset treats differently: the override is cleared, while the
  // couple's text and the last hand-picked dance preset survive.
  screen->SetScreenOverride("blackout");
  screen->SetCoupleInfo("Ann & Bo", "May 2");
  screen->SetDanceVisual("party_fireworks", std::nullopt);
  // Fields left unset below keep the record's own defaults, such as the name layout, which ends up
  // "stacked".
  ProjectDisplay p;
  p.mode = "Romance";
  // The exact-word rule for the fit mode holds for projects too, so this loads as "contain", while
  // the mode above it is lower-cased.
  p.fitMode = "Cover";
  p.graphicStyle = "color_match";
  p.visualSpeed = 0;
  p.nameSizePercent = 400;
  p.fontStyle = "tangerine";
  p.connector = "and";
  p.graphicPath = png;
  p.slideshowDir = slides + "/";
  p.primaryColor = "#aabbcc";
  // Without the leading hash the colour is not accepted, so the default secondary colour is
  // stored.
  p.secondaryColor = "aabbcc";
  p.dancePreset = "nope";
  p.romancePreset = "moonlit_water";
  p.romanceShowNames = false;
  screen->ResetForProject(p);
  const State s = screen->Snapshot();
  EXPECT_EQ(s.Mode, "romance");
  EXPECT_EQ(s.FitMode, "contain");
  EXPECT_EQ(s.GraphicStyle, "wedding_color_match");
  EXPECT_EQ(s.VisualSpeed, 1.0);
  EXPECT_EQ(s.NameSizePercent, 250);
  EXPECT_EQ(s.FontStyle, "tangerine");
  EXPECT_EQ(s.Connector, "and");
  EXPECT_EQ(s.NameLayout, "stacked");
  EXPECT_EQ(s.ScreenOverride, "");
  EXPECT_EQ(s.GraphicPath, png);
  EXPECT_EQ(s.SlideshowDir, slides + "/");  // stored as given
  EXPECT_EQ(s.SlideshowCount, 1);
  EXPECT_EQ(s.PrimaryColor, "#AABBCC");
  EXPECT_EQ(s.SecondaryColor, "#9AC2EA");
  EXPECT_EQ(s.DancePreset, "neon_spectrum");
  EXPECT_EQ(s.RomancePreset, "moonlit_water");
  EXPECT_FALSE(s.RomanceShowNames);
  EXPECT_EQ(s.LastDancePreset, "party_fireworks");
  EXPECT_EQ(s.CoupleText, "Ann & Bo");

  // A missing graphic does not stop a project from loading. Its path is stored as empty, and the
  // earlier reset's path is not kept.
  p.graphicPath = (dir.path / "missing.png").string();
  screen->ResetForProject(p);
  EXPECT_EQ(screen->Snapshot().GraphicPath, "");
}

TEST_F(ScreenFixture, StateJsonKeysInOrder) {
  monitors.list = {mon(1, true, 0, 0, 1920, 1080), mon(2, false, 1920, 0, 1920, 1080)};
  auto screen = makeScreen();
  screen->SetVisualSpeed(1.5);
  // ordered_json keeps keys as written; the plain json type sorts them, which would hide a change
  // of order.
  const auto j = nlohmann::ordered_json::parse(stateToJson(screen->Snapshot()));
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  const std::vector<std::string> expected = {
      "enabled", "mode", "fitMode", "dancePreset", "danceAutoCycle", "romancePreset", "romanceAutoCycle",
      "romanceShowNames", "lastDancePreset", "lastRomancePreset", "visualSpeed", "reactivity", "brightness",
      "dancePresets", "romancePresets", "screenOverride", "graphicStyle", "useCustomGraphic", "originalFlowers",
      "showWeddingDate", "nameSizePercent", "fontStyle", "nameLayout", "connector", "graphicPath", "graphicName",
      "generatedPath", "slideshowDir", "slideshowCount", "slideSeconds", "coupleText", "weddingDate",
      "primaryColor", "secondaryColor", "hdmiConnected", "monitorCount", "monitorSummary", "mediaRevision"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(j["visualSpeed"], 1.5);
  EXPECT_EQ(j["monitorSummary"], "HDMI Monitor 2 (1920x1080)");
  EXPECT_EQ(j["dancePresets"][5].dump(),
            R"({"id":"synthwave_grid","name":"80s Synthwave Grid","description":"Retro glowing sunset + scrolling neon perspective grid","accent":"#fb7185"})");
  EXPECT_EQ(j["romancePresets"][3]["accent"], "#eab308");
  // The writer escapes "&" the way the page's other replies do.
  EXPECT_NE(stateToJson(screen->Snapshot()).find("Corwin \\u0026 Liesel"), std::string::npos);
}

TEST(BoothTVState, ZeroRecordWritesNullPresetLists) {
  const std::string json = stateToJson(State{});
  // Lists that were never filled are written as null, not as empty arrays.
  EXPECT_NE(json.find("\"dancePresets\":null,\"romancePresets\":null"), std::string::npos) << json;
  // A whole number is written without a decimal part. The comma in the searched text keeps a value
  // such as 0.5 from matching.
  EXPECT_NE(json.find("\"visualSpeed\":0,"), std::string::npos) << json;
}

TEST_F(ScreenFixture, WindowSeamOwnershipAndClose) {
  auto screen = makeScreen();
  int firstClosed = 0, secondClosed = 0;
  // The returned number identifies this opening and has to be handed back to windowEnded.
  const uint64_t first = screen->windowOpened("hdmi", [&] { ++firstClosed; });
  EXPECT_TRUE(screen->Snapshot().Enabled);

  // Closing calls the function with the lock released: it may read the screen itself.
  bool enabledSeenByClose = true;
  // Opening again takes over ownership without calling the first close function, so firstClosed is
  // still 0 at the end. The flag starts true, so reading false proves that the fields were cleared
  // before the function ran.
  const uint64_t second = screen->windowOpened("hdmi", [&] {
    ++secondClosed;
    enabledSeenByClose = screen->Snapshot().Enabled;
  });
  // The first window ending late leaves the second window's fields alone.
  screen->windowEnded(first);
  EXPECT_TRUE(screen->Snapshot().Enabled);
  screen->CloseWindow();
  EXPECT_EQ(secondClosed, 1);
  EXPECT_FALSE(enabledSeenByClose);
  EXPECT_FALSE(screen->Snapshot().Enabled);
  // The late end of a window that CloseWindow has already dealt with changes nothing.
  screen->windowEnded(second);
  screen->CloseWindow();  // twice is harmless
  EXPECT_EQ(secondClosed, 1);
  EXPECT_EQ(firstClosed, 0);

  // A window closed by other means clears its own fields.
  const uint64_t third = screen->windowOpened("hdmi", [] {});
  screen->windowEnded(third);
  EXPECT_FALSE(screen->Snapshot().Enabled);
}

}  // namespace
}  // namespace vc::boothtv
