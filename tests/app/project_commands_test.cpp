// Wedding project commands end to end: creation, opening with migrations, saving, the set-up form,
// and a project edited by commands that comes back identical after a restart.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app/project_folders.h"
#include "app/section_table.h"
#include "project_world.h"
#include "wav_fixture.h"

namespace vc::app {
namespace {

using testing::ProjectWorld;
using testing::readFileText;
using testing::writeFileText;

// Cuts from the key up to the end of its line and leaves the newline, so two saves of one project
// can be compared as text although their time stamps differ. Text without the key comes back
// unchanged. If no newline follows, the count is larger than what is left and erase stops at the
// end of the string.
std::string dropUpdatedAt(std::string text) {
  const size_t at = text.find("\"updatedAt\"");
  if (at == std::string::npos) return text;
  return text.erase(at, text.find('\n', at) - at);
}

// The name goes in with stray blanks and is stored trimmed, while the slug Anna_Ben names both the
// folder and the file in it. The checks then follow the new project to disk, to the Booth TV
// screen and to the settings.
TEST(ProjectCommands, CreateMakesTheFolderTreeAndFile) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  auto created = w.state->CreateWeddingProject("  Anna & Ben ");
  ASSERT_TRUE(created) << created.error().message();
  const std::string root = w.base() + "/Anna_Ben";
  for (const auto& s : kSections) EXPECT_TRUE(isExistingDirectory(root + "/" + std::string(s.folder))) << s.folder;
  EXPECT_TRUE(isExistingDirectory(root + "/09_TV_Display/Graphic"));
  EXPECT_TRUE(isExistingDirectory(root + "/09_TV_Display/Slideshow"));
  EXPECT_EQ(w.status(), "Created wedding project \"Anna & Ben\" with music & Booth TV folders");

  // Read back from disk rather than from the live state, so these checks cover what the writer
  // stored.
  auto onDisk = readWeddingProjectFile(root + "/Anna_Ben.vcq.json");
  ASSERT_TRUE(onDisk) << onDisk.error().message();
  EXPECT_EQ(onDisk->Name, "Anna & Ben");
  EXPECT_EQ(onDisk->Slug, "Anna_Ben");
  EXPECT_EQ(onDisk->WeddingDate, "");
  EXPECT_EQ(onDisk->Sections.at("Dance Party").TransitionMode, "Crossfade");
  EXPECT_EQ(onDisk->Sections.at("Dance Party").FolderPath, root + "/07_Dance_Party");
  EXPECT_EQ(onDisk->Lighting.ActiveScene, "Dinner / Warm");
  EXPECT_EQ(onDisk->BoothTV.FontStyle, "classic_script");
  EXPECT_EQ(onDisk->BoothTV.SlideshowDir, root + "/09_TV_Display/Slideshow");
  ASSERT_TRUE(onDisk->Introductions.has_value());
  EXPECT_EQ(onDisk->Introductions->size(), DefaultWeddingIntros("Anna & Ben").size());
  EXPECT_EQ(w.screen.Snapshot().CoupleText, "Anna & Ben");

  auto settings = loadAppSettings(w.settingsPath(), nullptr).settings;
  EXPECT_EQ(settings.ActiveProjectFile, root + "/Anna_Ben.vcq.json");
  ASSERT_EQ(settings.RecentProjects.size(), 1u);
  EXPECT_EQ(settings.RecentProjects[0].Name, "Anna & Ben");

  // The same names again never replace the prepared project.
  const std::string before = readFileText(root + "/Anna_Ben.vcq.json");
  // The doubled blanks make a different text but the same slug, Anna_Ben. The clash is found by
  // the file path, not by comparing names.
  auto again = w.state->CreateWeddingProject("Anna  &  Ben");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "wedding project already exists: " + root + "/Anna_Ben.vcq.json");
  // Equal down to the byte, so the refused command did not even renew the time stamp.
  EXPECT_EQ(readFileText(root + "/Anna_Ben.vcq.json"), before);

  auto blank = w.state->CreateWeddingProject("   ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message(), "please enter a wedding or couple name");
  // "&&&" is not blank and passes the name check, but it holds nothing a slug can keep, so the
  // folder and the file get the fallback name Wedding_Project.
  ASSERT_TRUE(w.state->CreateWeddingProject("&&&"));
  EXPECT_TRUE(std::filesystem::exists(w.base() + "/Wedding_Project/Wedding_Project.vcq.json"));
}

// A failing creation names the step it stopped at in front of the system's reason, and leaves no
// project installed even when part of the tree was already made.
TEST(ProjectCommands, CreateFailuresAreWrapped) {
  ProjectWorld w;
  const std::string base = w.dir.str() + "/base";
  ASSERT_TRUE(makeFolders(base + "/Anna"));
  // A plain file sits where a section folder must go. The project folder itself exists already, so
  // that step passes and the failure comes from the section step.
  writeFileText(base + "/Anna/02_Cocktail_Hour", "not a folder");
  auto r = w.state->CreateWeddingProjectInDir("Anna", base);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "create section folder Cocktail Hour: mkdir " + base + "/Anna/02_Cocktail_Hour: not a directory");
  EXPECT_FALSE(w.project());

  // A name too long for one folder name is an error of the folder step, not an exception.
  const std::string longName(300, 'A');
  // 300 letters exceed the 255 bytes that common file systems allow for one name, so the first
  // mkdir fails before any section folder is tried.
  r = w.state->CreateWeddingProjectInDir(longName, base);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "create project folder: mkdir " + base + "/" + longName + ": file name too long");
  EXPECT_FALSE(w.project());
}

// Opening can fail on the path, on the kind of file or on its content. In the three cases here the
// error is returned and Anna stays the open project.
TEST(ProjectCommands, OpenRefusalsKeepThePreviousProject) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  ASSERT_TRUE(w.state->CreateWeddingProject("Anna"));
  // A marker text: if it is still there afterwards, the command did not touch the status line.
  w.state->setStatus("before");

  auto r = w.state->OpenWeddingProject("  ");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "empty project path");
  // The empty path is turned down without a status text. The two refusals below do write one, with
  // the prefix "Open project failed: ".
  EXPECT_EQ(w.status(), "before");

  // Any other JSON file (here the settings file itself) is refused, not taken and overwritten.
  const std::string settingsText = readFileText(w.settingsPath());
  r = w.state->OpenWeddingProject(w.settingsPath());
  ASSERT_FALSE(r);
  EXPECT_EQ(w.status(), "Open project failed: not a wedding project file: " + w.settingsPath());
  // A successful open writes the file again in project form, so taking the settings file for a
  // project would have destroyed the settings. The text must be unchanged.
  EXPECT_EQ(readFileText(w.settingsPath()), settingsText);
  EXPECT_EQ(w.project()->Name, "Anna");

  const std::string broken = w.dir.str() + "/broken.vcq.json";
  // Valid JSON with a wrong type. Decoding fails before anything is installed.
  writeFileText(broken, R"({"name": 5})");
  r = w.state->OpenWeddingProject(broken);
  ASSERT_FALSE(r);
  EXPECT_EQ(w.status(), "Open project failed: json: cannot unmarshal number into field \"name\" of type string");
  EXPECT_EQ(w.project()->Name, "Anna");
}

// An older file is migrated on opening and stored at once. The checks below read the file again
// without any save command in between.
TEST(ProjectCommands, OpeningRewritesTheFileInTheCurrentForm) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  const std::string root = w.dir.str() + "/old";
  ASSERT_TRUE(makeFolders(root + "/07_Open_Dancing"));
  // Two real tracks, of which the file lists only b.wav. The listed track keeps its place and the
  // one found in the folder follows, giving b, a. Sorting by name would give a, b and fail the
  // check below.
  testing::writeToneWav(root + "/07_Open_Dancing/b.wav", 0.2);
  testing::writeToneWav(root + "/07_Open_Dancing/a.wav", 0.2);
  const std::string file = root + "/old.vcq.json";
  // The member "Name" is capitalised on purpose, since the reader accepts other letter cases. The
  // writer puts it back as "name", which the text search further down relies on.
  writeFileText(file, R"({"Name":"Old & Wise","sections":{"Open Dancing":{"folderPath":")" + root +
                          R"(/07_Open_Dancing","transitionMode":"Crossfade","trackOrder":["b.wav"]}}})");
  ASSERT_TRUE(w.state->OpenWeddingProject(file));
  EXPECT_EQ(w.status(), "Opened wedding project: Old & Wise");
  // Playback from before must not run on into the newly opened project.
  EXPECT_TRUE(w.player.called("Stop"));

  auto back = readWeddingProjectFile(file);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->Sections.contains("Open Dancing"));
  EXPECT_EQ(back->Sections.at("Dance Party").TrackOrder, (std::vector<std::string>{"b.wav", "a.wav"}));
  EXPECT_FALSE(back->UpdatedAt.empty());
  // The old file has no colours, so the reader's default was filled in and then written out.
  EXPECT_EQ(back->PrimaryColorHex, "#F5C2D1");
  const std::string text = readFileText(file);
  EXPECT_NE(text.find("\"name\": \"Old \\u0026 Wise\""), std::string::npos);
  EXPECT_EQ(loadAppSettings(w.settingsPath(), nullptr).settings.ActiveProjectFile, file);
}

// Saving with no project open counts as success: it explains itself in the status line and writes
// nothing. A save that fails on disk returns the error and shows it too.
TEST(ProjectCommands, SaveWithoutAndWithProject) {
  ProjectWorld w;
  ASSERT_TRUE(w.state->SaveProject());
  EXPECT_EQ(w.status(), "No active wedding project — use File → Create Wedding Project");
  EXPECT_EQ(w.projectWrites.load(), 0);
  ASSERT_TRUE(w.state->CreateWeddingProject("Anna"));
  ASSERT_TRUE(w.state->SaveProject());
  EXPECT_EQ(w.status(), "Saved project: Anna");
  // A file that can no longer be written is reported.
  const std::string root = w.base() + "/Anna";
  // With the project folder replaced by a plain file of the same name, the writer can neither find
  // nor create the folder for its file.
  std::filesystem::remove_all(root);
  writeFileText(root, "blocks the folder");
  auto r = w.state->SaveProject();
  ASSERT_FALSE(r);
  EXPECT_EQ(w.status(), "Save project error: " + r.error().message());
}

// The form's values are trimmed, checked and clamped, then have to reach the project, the Booth TV
// screen, the lighting and the file alike.
TEST(ProjectCommands, SetupFormColoursAndNames) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  WeddingSetupUpdate u;
  // The flag stays set for the second call below, which therefore creates the project once a name
  // is given.
  u.createNew = true;
  auto r = w.state->UpdateWeddingSetup(u);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "please enter a couple or wedding name");

  u.name = " Cara & Dev ";
  u.weddingDate = " May 5 ";
  u.primaryColorHex = "aabbcc";     // no "#": default
  u.secondaryColorHex = " #a1b2c3 ";  // lower case: stored upper case
  u.secondaryColorLabel = "Custom";
  u.syncUplightColor = true;
  u.hasFloralOptions = true;
  u.showWeddingDate = false;
  // Above the upper limit, so the screen shows 250 and not 300.
  u.nameSizePercent = 300;
  u.connector = "and";
  u.slideSeconds = 9;
  ASSERT_TRUE(w.state->UpdateWeddingSetup(u));
  EXPECT_EQ(w.status(), "Wedding setup updated");
  auto p = w.project();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Name, "Cara & Dev");
  EXPECT_EQ(p->WeddingDate, "May 5");
  EXPECT_EQ(p->PrimaryColorHex, "#F5C2D1");
  EXPECT_EQ(p->SecondaryColorHex, "#A1B2C3");
  EXPECT_EQ(p->SecondaryColorLabel, "Custom");
  // No label was sent for the primary colour. The default label belongs to the default colour that
  // replaced the malformed one.
  EXPECT_EQ(p->PrimaryColorLabel, "PK-04 Blush Pink");
  auto tv = w.screen.Snapshot();
  EXPECT_EQ(tv.WeddingDate, "May 5");
  EXPECT_EQ(tv.SecondaryColor, "#A1B2C3");
  EXPECT_FALSE(tv.ShowWeddingDate);
  EXPECT_EQ(tv.NameSizePercent, 250);
  EXPECT_EQ(tv.Connector, "and");
  EXPECT_EQ(tv.SlideSeconds, 9);
  // With syncUplightColor set, the lighting gets the corrected colour, not the text that was
  // typed.
  EXPECT_EQ(w.controller.SettingsSnapshot().WeddingColorHex, "#F5C2D1");
  auto onDisk = readWeddingProjectFile(p->ProjectFile);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->WeddingDate, "May 5");
  // A stored false must stay distinct from a missing value, because the reader turns a missing one
  // into true.
  EXPECT_EQ(onDisk->BoothTV.ShowWeddingDate, std::optional<bool>(false));
}

TEST(ProjectCommands, BrowseOpenUsesThePicker) {
  ProjectWorld w;
  w.state->setStatus("before");
  auto r = w.state->BrowseOpenWeddingProject();  // no picker in this world
  ASSERT_FALSE(r);
  EXPECT_EQ(w.status(), "Open project dialog error: file picker unavailable");

  const std::string file = w.dir.str() + "/p.vcq.json";
  writeFileText(file, R"({"name": "Picked"})");
  // An empty answer from the picker is a success that opens nothing; a path is opened like any
  // other.
  for (auto [answer, opened] : {std::pair{std::string(), false}, std::pair{file, true}}) {
    testing::FakeDialogs picker;
    picker.project = answer;
    // The world has no picker, so each round builds a second state on the same engines. The picker
    // is declared before the state and so is destroyed after it.
    AppDeps deps{w.player, w.lights, nullptr, w.clock, w.launcher, &picker, w.tasks, w.paths, {}, {}, {}};
    deps.boothTV = &w.screen;
    AppState state(std::move(deps));
    ASSERT_TRUE(state.BrowseOpenWeddingProject());
    auto project = state.withLock([](AppData& d) { return d.Project; });
    EXPECT_EQ(project != nullptr, opened);
    if (opened) {
      EXPECT_EQ(project->Name, "Picked");
    }
  }
}

TEST(ProjectCommands, BoothTVFoldersAreFoundByRescans) {
  ProjectWorld w;
  auto created = w.state->CreateWeddingProject("Anna");
  ASSERT_TRUE(created);
  const std::string root = (*created)->RootDir;
  // In plain byte order the capital W sorts before the small c, so taking the first name would
  // pick this file. The rescan must prefer custom.jpg.
  writeFileText(root + "/09_TV_Display/Graphic/WEDDING_GRAPHIC.PNG", "generated");
  writeFileText(root + "/09_TV_Display/Graphic/custom.jpg", "custom");
  writeFileText(root + "/09_TV_Display/Slideshow/1.jpg", "photo");
  writeFileText(root + "/09_TV_Display/Slideshow/2.png", "photo");
  w.state->RescanWeddingFolders();
  auto tv = w.screen.Snapshot();
  EXPECT_EQ(tv.GraphicPath, root + "/09_TV_Display/Graphic/custom.jpg");
  EXPECT_EQ(tv.SlideshowDir, root + "/09_TV_Display/Slideshow");
  // Both pictures hold plain text, so they are counted by name and not by decoding them.
  EXPECT_EQ(tv.SlideshowCount, 2);
  // The saved project carries them.
  auto onDisk = readWeddingProjectFile((*created)->ProjectFile);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->BoothTV.GraphicPath, root + "/09_TV_Display/Graphic/custom.jpg");
}

// Six threads with 15 commands each mix lock changes, scene changes and saves. Since 15 is a
// multiple of 3, each thread runs every kind five times.
TEST(ProjectCommands, RacingCommandSavesLeaveTheNewestState) {
  ProjectWorld w;
  w.state->LoadSavedSession();
  auto created = w.state->CreateWeddingProject("Race");
  ASSERT_TRUE(created);
  const char* scenes[] = {"uv", "dinner", "slow dance", "dance party"};
  {
    // The vector lives in its own block: leaving it joins the threads, so the file is read after
    // the last command has returned.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 6; ++t) {
      // t is captured by value because the loop goes on changing it while the thread runs.
      threads.emplace_back([&, t] {
        for (int i = 0; i < 15; ++i) {
          switch ((t + i) % 3) {
            case 0: w.state->SetUplightColorLock((t + i) % 2 == 0); break;
            case 1: w.state->SetLightingScene(scenes[(t * 7 + i) % 4]); break;
            default: (void)w.state->SaveProject();
          }
        }
      });
    }
  }
  // No final save: the copy taken last was taken after the last change, and older copies that
  // land later are dropped.
  auto onDisk = readWeddingProjectFile((*created)->ProjectFile);
  ASSERT_TRUE(onDisk) << onDisk.error().message();
  // Which scene wins depends on the timing, so the file is compared with the live lighting instead
  // of a fixed value.
  const auto live = w.controller.SettingsSnapshot();
  EXPECT_EQ(onDisk->Lighting.ActiveScene, live.ActiveScene);
  EXPECT_EQ(onDisk->Lighting.UplightColorLock, live.UplightColorLock);
  EXPECT_EQ(onDisk->Lighting.MasterBrightness, live.MasterBrightness);
}

TEST(ProjectCommands, EditedProjectComesBackIdenticalAfterARestart) {
  // Declared outside the block so the folders outlive the first world and the second one finds
  // them.
  testing::WorldDir shared;
  std::string file, savedText;
  WeddingProject saved;
  {
    ProjectWorld w(shared.str());
    w.state->LoadSavedSession();
    auto created = w.state->CreateWeddingProject("Anna & Ben");
    ASSERT_TRUE(created);
    file = (*created)->ProjectFile;
    const std::string root = (*created)->RootDir;
    for (const char* name : {"c.wav", "a.wav", "b.wav"}) testing::writeToneWav(root + "/06_Dinner/" + name, 0.2);
    testing::writeToneWav(root + "/09_TV_Display/Slideshow/p.png", 0.01);  // any bytes: found by name
    w.state->RescanWeddingFolders();
    w.state->SwitchSection("Dinner");
    ASSERT_TRUE(w.state->ReorderTrack(2, 0));  // c, a, b  ->  b, c, a ... whatever the rules give
    // Three tracks less one leaves two in the order and one in the removed list, whichever track
    // it was.
    ASSERT_TRUE(w.state->RemoveTrack(1));
    w.state->SetTransitionMode("Ceremony", "Crossfade");
    w.state->SetLightingScene("uv");
    w.state->SetUplightColor("Emerald");
    w.state->SetUplightColorLock(false);
    // These two changes go straight to the screen, not through a command of the state, so a later
    // save has to collect them from the screen.
    w.screen.SetMode("romance");
    w.screen.SetRomanceVisual("moonlit_water", true, false);
    WeddingSetupUpdate u;
    u.name = "Anna & Ben";
    u.weddingDate = "June 1, 2027";
    u.primaryColorHex = "#112233";
    u.primaryColorLabel = "Midnight";
    u.secondaryColorHex = "#445566";
    ASSERT_TRUE(w.state->UpdateWeddingSetup(u));
    ASSERT_TRUE(w.state->SaveProject());
    savedText = readFileText(file);
    auto back = readWeddingProjectFile(file);
    ASSERT_TRUE(back);
    saved = *back;
    EXPECT_EQ(saved.Sections.at("Dinner").TrackOrder.size(), 2u);
    EXPECT_EQ(saved.Sections.at("Dinner").RemovedTracks.size(), 1u);
    EXPECT_EQ(saved.Lighting.ActiveScene, "UV Glow");
    EXPECT_EQ(saved.BoothTV.RomancePreset, "moonlit_water");
    w.state->Shutdown();
  }
  // A new process: new engines, the same home and configuration folders.
  ProjectWorld again(shared.str());
  again.state->LoadSavedSession();
  auto p = again.project();
  ASSERT_TRUE(p) << again.status();
  EXPECT_EQ(again.status(), "Opened wedding project: Anna & Ben");
  // Saving right after opening shows that loading changed nothing: a default or migration altering
  // a value would appear as a difference in the text.
  ASSERT_TRUE(again.state->SaveProject());
  EXPECT_EQ(dropUpdatedAt(readFileText(file)), dropUpdatedAt(savedText));
  auto reread = readWeddingProjectFile(file);
  ASSERT_TRUE(reread);
  // The second save has a newer stamp. Taking it over lets the whole records be compared, with no
  // other field left out.
  saved.UpdatedAt = reread->UpdatedAt;
  EXPECT_EQ(*reread, saved);
  EXPECT_EQ(again.controller.SettingsSnapshot().ActiveScene, "UV Glow");
  EXPECT_EQ(again.screen.Snapshot().RomancePreset, "moonlit_water");
  // The track removed before the restart must not return: two entries, not the three files written
  // at the start.
  auto queue = again.state->withLock([](AppData& d) { return d.SectionQueues["Dinner"]; });
  EXPECT_EQ(queue.size(), 2u);
}

// Eight commands take a section name, and each must turn an unknown one down before using it as a
// map key or as part of a path.
TEST(SectionCommands, ANameThatIsNoneOfTheNineIsRefusedAndNeverStored) {
  ProjectWorld w;
  auto created = w.state->CreateWeddingProject("Anna & Ben");
  ASSERT_TRUE(created);
  const std::string file = (*created)->ProjectFile;
  // The folder exists and the playlist address below is well formed, so the name is the one thing
  // left to refuse.
  const std::string folder = (*created)->RootDir + "/06_Dinner";
  const std::string name = "../../etc";
  SectionSourceUpdate source{name, "spotify", "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M", "Stored", {}};
  const std::pair<const char*, std::function<VoidResult()>> commands[] = {
      {"switch", [&] { return w.state->SwitchSection(name); }},
      {"cycle", [&]() -> VoidResult {
         // This command returns a value on success, so its result is reduced to success or error
         // to fit the table.
         auto r = w.state->CycleTransitionMode(name);
         return r ? VoidResult() : std::unexpected(r.error());
       }},
      {"set", [&] { return w.state->SetTransitionMode(name, "Crossfade"); }},
      {"reset", [&] { return w.state->ResetSectionTracks(name); }},
      {"open folder", [&] { return w.state->OpenSectionFolder(name); }},
      {"link folder", [&] { return w.state->LinkSectionFolder(name, folder); }},
      {"browse link folder", [&] { return w.state->BrowseLinkSectionFolder(name); }},
      {"source", [&] { return w.state->SetSectionSource(source); }},
  };
  for (const auto& [what, command] : commands) {
    auto r = command();
    ASSERT_FALSE(r) << what;
    EXPECT_EQ(r.error().message(), "unknown wedding section \"../../etc\"") << what;
  }
  // The error text alone would not show a stored key: indexing a map with an unknown name quietly
  // inserts it, even on a mere lookup.
  w.state->withLock([&](AppData& d) {
    EXPECT_EQ(d.ActiveSection, "Cocktail Hour");
    // These two maps have the same type and share one loop through pointers; the others hold
    // different values and need their own.
    for (const auto* keys : {&d.SectionModes, &d.SectionFolders})
      for (const auto& [key, value] : *keys) EXPECT_TRUE(isSectionName(key)) << key;
    for (const auto& [key, value] : d.SectionSpotify) EXPECT_TRUE(isSectionName(key)) << key;
    for (const auto& [key, value] : d.SectionRemoved) EXPECT_TRUE(isSectionName(key)) << key;
    for (const auto& [key, value] : d.Project->Sections) EXPECT_TRUE(isSectionName(key)) << key;
  });
  EXPECT_TRUE(w.launcher.started.empty());  // no folder was opened
  ASSERT_TRUE(w.state->SaveProject());
  EXPECT_EQ(readFileText(file).find("../../etc"), std::string::npos);
}

}  // namespace
}  // namespace vc::app
