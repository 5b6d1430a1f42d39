// Automatic saves never fail in silence: an edit whose save would write a project or settings file
// too large to read back is refused before it changes anything, and a save that fails for another
// reason is named on the status line. The state runs with a 1 MiB file limit so that the files
// stay small.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/project_file.h"
#include "common/file_writer.h"
#include "project_world.h"

namespace vc::app {
namespace {

using testing::ProjectWorld;
using testing::readFileText;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr uint64_t kLimit = 1 << 20;
const std::string kLimitText = "file too large (over 1 MiB)";

// Every "<" is written as a six-byte escape: 200,000 of them make a file over the limit.
const std::string kHuge(200'000, '<');

struct SavedWorld {
  std::unique_ptr<ProjectWorld> w = std::make_unique<ProjectWorld>("", kLimit);
  std::string projectFile;

  SavedWorld() {
    w->state->LoadSavedSession();
    auto created = w->state->CreateWeddingProject("Anna & Ben");
    EXPECT_TRUE(created) << created.error().message();
    projectFile = w->base() + "/Anna_Ben/Anna_Ben.vcq.json";
  }
  // A new process over the same folders, with the last project reopened.
  std::unique_ptr<ProjectWorld> restart() {
    w->state->Shutdown();
    auto again = std::make_unique<ProjectWorld>(w->dir.str(), kLimit);
    again->state->LoadSavedSession();
    return again;
  }
};

SectionSourceUpdate spotifySource(const std::string& section, const std::string& label) {
  return SectionSourceUpdate{section, "spotify", "", label, {}};
}

// One edit of each automatically saved record: `store` puts the text into the record through the
// console's command, `live` reads it back from the state.
struct RecordEdit {
  const char* record;
  bool settings;  // the settings file, else the project file
  std::function<VoidResult(AppState&, const std::string&)> store;
  std::function<std::string(AppData&)> live;
};

std::vector<RecordEdit> recordEdits() {
  return {
      {"section source", false,
       [](AppState& s, const std::string& text) { return s.SetSectionSource(spotifySource("Last Dance", text)); },
       [](AppData& d) { return d.SectionSpotify["Last Dance"].SourceMode + " " + d.SectionSpotify["Last Dance"].PlaylistLabel; }},
      {"wedding setup", false,
       [](AppState& s, const std::string& text) {
         WeddingSetupUpdate u;
         u.name = "Anna & Ben";
         u.weddingDate = "June 1, 2027";
         u.primaryColorHex = "#112233";
         u.primaryColorLabel = text;
         return s.UpdateWeddingSetup(u);
       },
       [](AppData& d) { return d.Project->WeddingDate + " " + d.Project->PrimaryColorLabel; }},
      {"introductions", false,
       [](AppState& s, const std::string& text) {
         std::vector<IntroItem> rows = s.withLock([](AppData& d) { return d.Intros; });
         rows.front().Name1 = text;
         return s.UpdateIntros(rows);
       },
       [](AppData& d) { return d.Intros.front().Name1; }},
      {"pads", true,
       [](AppState& s, const std::string& text) {
         std::vector<SFXSlotConfig> pads = s.withLock([](AppData& d) { return d.Settings.SFXSlots; });
         pads.resize(1);
         pads[0].Slot = 1;
         pads[0].Source = "custom";
         pads[0].CustomPath = "/music/" + text + ".wav";
         return s.UpdateSFXSlots(pads);
       },
       [](AppData& d) { return d.Settings.SFXSlots.empty() ? std::string() : d.Settings.SFXSlots[0].CustomPath; }},
      {"settings (voice)", true,
       [](AppState& s, const std::string& text) { return s.UpdateIntroVoiceConfig("", "voice-1", text); },
       [](AppData& d) { return d.Settings.ElevenLabsVoiceName; }},
  };
}

TEST(AutomaticSave, AnEditTooLargeForTheFileIsRefusedAndChangesNothing) {
  for (const RecordEdit& e : recordEdits()) {
    SCOPED_TRACE(e.record);
    SavedWorld sw;
    ProjectWorld& w = *sw.w;
    ASSERT_TRUE(e.store(*w.state, "Evening Mix"));
    const std::string kept = w.state->withLock(e.live);
    ASSERT_THAT(kept, HasSubstr("Evening Mix"));
    const std::string projectBefore = readFileText(sw.projectFile);
    const std::string settingsBefore = readFileText(w.settingsPath());
    const std::string file = e.settings ? w.settingsPath() : sw.projectFile;

    auto r = e.store(*w.state, kHuge);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "write " + file + ": " + kLimitText);
    EXPECT_EQ(w.status(), "Change refused: " + r.error().message());
    EXPECT_EQ(w.state->withLock(e.live), kept);
    EXPECT_EQ(readFileText(sw.projectFile), projectBefore);
    EXPECT_EQ(readFileText(w.settingsPath()), settingsBefore);

    auto again = sw.restart();
    EXPECT_EQ(again->state->withLock(e.live), kept);
  }
}

// The evening of the fault: the file fills up, the edit that would pass the limit is refused with
// the writer's text, and a small edit after it is still saved and found after a restart.
TEST(AutomaticSave, AtTheLimitTheGrowingEditIsRefusedAndLaterEditsAreStillSaved) {
  SavedWorld sw;
  ProjectWorld& w = *sw.w;
  std::vector<IntroItem> rows = w.state->withLock([](AppData& d) { return d.Intros; });
  rows.front().Name1 = std::string(50'000, '<');
  ASSERT_TRUE(w.state->UpdateIntros(rows));
  ASSERT_TRUE(w.state->SetSectionSource(spotifySource("Dance Party", std::string(20'000, '<'))));
  const uint64_t size = std::filesystem::file_size(sw.projectFile);
  ASSERT_LT(size, kLimit - (128 << 10)) << "room left for the steps below";

  // A label that alone would carry the file past the limit.
  const std::string tooMuch((kLimit - size) / 6 + 1000, '<');
  auto refused = w.state->SetSectionSource(spotifySource("Last Dance", tooMuch));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "write " + sw.projectFile + ": " + kLimitText);
  EXPECT_EQ(w.state->withLock([](AppData& d) { return d.SectionSpotify["Last Dance"].SourceMode; }), "local");

  WeddingSetupUpdate u;
  u.name = "Anna & Ben";
  u.weddingDate = "June 1, 2027";
  ASSERT_TRUE(w.state->UpdateWeddingSetup(u));
  EXPECT_EQ(w.status(), "Wedding setup updated");

  auto again = sw.restart();
  auto p = again->project();
  ASSERT_TRUE(p) << again->status();
  EXPECT_EQ(p->WeddingDate, "June 1, 2027");
  EXPECT_EQ(p->Sections.at("Last Dance").SourceMode, "local");
  EXPECT_EQ(p->Sections.at("Dance Party").SpotifyLabel.size(), 20'000u);
  EXPECT_EQ(again->state->withLock([](AppData& d) { return d.Intros.front().Name1.size(); }), 50'000u);
}

// A file read back near the limit (written by an earlier run) still takes the edits that do not
// make it larger; one that would grow it past the room the limit leaves is refused.
TEST(AutomaticSave, NearTheLimitEditsThatDoNotGrowTheFileAreTaken) {
  SavedWorld sw;
  {
    auto p = readWeddingProjectFile(sw.projectFile);
    ASSERT_TRUE(p);
    p->Sections["Dinner"].SourceMode = "spotify";
    p->Sections["Dinner"].SpotifyLabel = std::string(170'000, '<');
    ASSERT_TRUE(writeWeddingProjectFile(*p, nextWriteSequence(), sw.w->clock));
  }
  ASSERT_GT(std::filesystem::file_size(sw.projectFile), kLimit - (32 << 10)) << "the file is close to the limit";
  auto again = sw.restart();
  ASSERT_TRUE(again->project()) << again->status();

  WeddingSetupUpdate u;
  u.name = "Anna & Ben";
  u.weddingDate = "June 1, 2027";
  auto grown = again->state->UpdateWeddingSetup(u);
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().message(), "write " + sw.projectFile + ": " + kLimitText);

  ASSERT_TRUE(again->state->SetSectionSource(spotifySource("Dinner", "short")));
  auto back = readWeddingProjectFile(sw.projectFile);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Sections.at("Dinner").SpotifyLabel, "short");
  EXPECT_EQ(back->WeddingDate, "");
}

// A save that fails for another reason (here the file's place is taken by a folder) leaves the
// edit standing and names the failure on the status line, after the command's own text, until the
// file is written again.
TEST(AutomaticSave, AFailedWriteIsNamedOnTheStatusLineUntilAWriteSucceeds) {
  struct Case {
    const char* record;
    bool settings;
    std::function<VoidResult(AppState&)> edit;
    std::string status;  // the command's own text
    std::string named;   // what the status line adds
  };
  const std::vector<Case> cases = {
      {"project", false, [](AppState& s) { return s.SetSectionSource(spotifySource("Dinner", "Mix")); },
       "Dinner set to Spotify Companion", "project not saved: "},
      {"project, status set after the save", false,
       [](AppState& s) {
         WeddingSetupUpdate u;
         u.name = "Anna & Ben";
         u.weddingDate = "June 1, 2027";
         return s.UpdateWeddingSetup(u);
       },
       "Wedding setup updated", "project not saved: "},
      {"settings", true, [](AppState& s) { return s.UpdateSFXSlots({}); }, "Saved SFX button configuration",
       "settings not saved: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    SavedWorld sw;
    ProjectWorld& w = *sw.w;
    const std::string file = c.settings ? w.settingsPath() : sw.projectFile;
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);

    ASSERT_TRUE(c.edit(*w.state));
    EXPECT_THAT(w.status(), StartsWith(c.status + " — " + c.named));
    EXPECT_THAT(w.status(), HasSubstr(file));
    // Other commands meanwhile still say so.
    w.state->SetAutoRemovePlayed(false);
    w.state->setStatus("Booth TV brightness: 80%");
    EXPECT_THAT(w.status(), StartsWith("Booth TV brightness: 80% — " + c.named));

    std::filesystem::remove(file);
    ASSERT_TRUE(c.edit(*w.state));
    EXPECT_EQ(w.status(), c.status);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
  }
}

// The sizer's sum is the encoded file's size, through records that change part by part.
TEST(ProjectFileSizer, MeasuresWhatTheEncoderWrites) {
  WeddingProject p;
  p.Name = "Anna & Ben";
  p.ProjectFile = "/p/a.vcq.json";
  ProjectFileSizer sizer;
  auto measure = [&] {
    EXPECT_EQ(sizer.measure(std::make_shared<WeddingProject>(p)), encodeWeddingProject(p).size());
  };
  measure();  // no sections, no introductions
  p.Sections["Dinner"].TrackOrder = OrderEntries{"a.wav", "b <c>.wav"};
  p.Sections["Dinner"].SpotifySubPlaylists = {SubPlaylist{"Sub & One", "spotify:playlist:1"}};
  p.Sections["Ceremony"].TransitionMode = "Auto-Pause";
  measure();
  p.Introductions = std::vector<IntroItem>{};
  measure();
  p.Introductions = DefaultWeddingIntros("Anna & Ben");
  measure();
  p.Sections["Dinner"].SpotifyLabel = "Evening";  // one section changed, the rest remembered
  p.WeddingDate = "June 1, 2027";
  measure();
  p.Introductions->front().Name1 = "Eve\nAdam";
  measure();
  p.Sections.erase("Ceremony");
  measure();
}

}  // namespace
}  // namespace vc::app
