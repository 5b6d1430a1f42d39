// The project file: exact writer output, reader defaults and migrations, refusals, racing saves,
// slugs and the folder tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/project_file.h"
#include "app/project_folders.h"
#include "app/settings_file.h"
#include "common/clock.h"
#include "common/file_writer.h"
#include "golden_project.h"
#include "golden_settings.h"
#include "temp_files.h"

namespace vc::app {
namespace {

namespace fs = std::filesystem;

using testing::goldenProject;
using testing::goldenSettings;
using testing::kGoldenProject;
using testing::readText;
using testing::TempDir;
using testing::writeText;

// Any change in member order, spacing or escaping fails here, even one the reader would accept.
TEST(ProjectFileWriter, GoldenFileByteForByte) { EXPECT_EQ(encodeWeddingProject(goldenProject()), kGoldenProject); }

TEST(ProjectFileWriter, EmptyIntroductionListIsWrittenAsEmptyArray) {
  WeddingProject p = goldenProject();
  p.Introductions = std::vector<IntroItem>{};
  const std::string text = encodeWeddingProject(p);
  // The closing brace in the pattern also fixes introductions as the last member. Leaving the
  // empty list out would lose information, because the reader takes a missing list to mean that
  // none was stored.
  EXPECT_NE(text.find("\"introductions\": []\n}"), std::string::npos) << text;
}

// The reverse of the byte test above: with both passing, the golden record survives writing and
// reading without loss. The path is handed in because the reader sets ProjectFile from it.
TEST(ProjectFileWriter, GoldenTextReadsBackToTheSameRecord) {
  auto back = decodeWeddingProject(kGoldenProject, "/w/Anna_Ben/Anna_Ben.vcq.json");
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, goldenProject());
}

// ---- reader ----

struct ReaderCase {
  // Names the case in the failure trace, since all rows run in one test.
  const char* what;
  std::string json;
  // A std::function rather than a plain pointer, because some checks capture the temporary root
  // folder.
  std::function<void(const WeddingProject&)> check;
};

// Writes a case's JSON to a real file so that values derived from the file's location, such as the
// root folder, are covered as well.
class ProjectReaderTable : public ::testing::Test {
 protected:
  // The file name is fixed, so a case replaces the one before it and the expected paths stay the
  // same throughout the table.
  std::string write(const std::string& json) {
    const std::string path = dir.str() + "/p.vcq.json";
    writeText(path, json);
    return path;
  }
  TempDir dir;
};

// A row gives a small JSON text and checks what the reader makes of it. What the text leaves out
// is filled from defaults, and the root folder comes from the place of the file unless a usable
// one is stored.
TEST_F(ProjectReaderTable, DefaultsAndMigrations) {
  const std::string root = dir.str();
  const std::vector<ReaderCase> cases = {
      {"no sections: nine defaults", R"({"name":"A"})",
       [&](const WeddingProject& p) {
         // The count is asserted first. The lookups below use at(), which throws for a missing
         // section instead of adding one.
         ASSERT_EQ(p.Sections.size(), 9u);
         EXPECT_EQ(p.Sections.at("Pre-Ceremony").FolderPath, root + "/00_Pre_Ceremony");
         EXPECT_EQ(p.Sections.at("Pre-Ceremony").TransitionMode, "1s Gap");
         EXPECT_EQ(p.Sections.at("Dance Party").TransitionMode, "Crossfade");
         EXPECT_EQ(p.Sections.at("Introductions").TransitionMode, "Intro Loop");
         EXPECT_EQ(p.Sections.at("Last Dance").TransitionMode, "Auto-Pause");
         EXPECT_EQ(p.Sections.at("Ceremony").SourceMode, "local");
         // No rootDir is stored, so the folder holding the file becomes the root and the section
         // folders above are built from it.
         EXPECT_EQ(p.RootDir, root);
         EXPECT_EQ(p.ProjectFile, root + "/p.vcq.json");
       }},
      {"member names in any letter case", R"({"NAME":"Cara","WeddingDATE":"May","SECTIONS":{"Dinner":{"FOLDERPATH":"/m/d","TRANSITIONMODE":"Crossfade 8s"}}})",
       [](const WeddingProject& p) {
         EXPECT_EQ(p.Name, "Cara");
         EXPECT_EQ(p.WeddingDate, "May");
         EXPECT_EQ(p.Sections.at("Dinner").FolderPath, "/m/d");
         // A mode with a time behind it is reduced to the plain mode "Crossfade" rather than
         // counted as unknown, which would have given Dinner's default, "1s Gap".
         EXPECT_EQ(p.Sections.at("Dinner").TransitionMode, "Crossfade");
       }},
      {"unknown mode gives the section default", R"({"sections":{"Dinner":{"transitionMode":"Teleport"}}})",
       [](const WeddingProject& p) { EXPECT_EQ(p.Sections.at("Dinner").TransitionMode, "1s Gap"); }},
      {"Open Dancing moves to Dance Party", R"({"sections":{"Open Dancing":{"folderPath":"/m/open","transitionMode":"1s Gap"}}})",
       [](const WeddingProject& p) {
         EXPECT_FALSE(p.Sections.contains("Open Dancing"));
         EXPECT_EQ(p.Sections.at("Dance Party").FolderPath, "/m/open");
         // The default of Dance Party is "Crossfade", so finding "1s Gap" proves that the old
         // section's own values moved along with the name.
         EXPECT_EQ(p.Sections.at("Dance Party").TransitionMode, "1s Gap");
       }},
      {"Open Dancing dropped beside Dance Party", R"({"sections":{"Open Dancing":{"folderPath":"/m/open"},"Dance Party":{"folderPath":"/m/dp"}}})",
       [](const WeddingProject& p) {
         EXPECT_FALSE(p.Sections.contains("Open Dancing"));
         // With both sections present the newer name wins and the older entry is discarded, not
         // merged.
         EXPECT_EQ(p.Sections.at("Dance Party").FolderPath, "/m/dp");
       }},
      {"other section names stay untouched", R"({"sections":{"Encore":{"folderPath":"/m/e","transitionMode":"odd"}}})",
       [](const WeddingProject& p) { EXPECT_EQ(p.Sections.at("Encore").TransitionMode, "odd"); }},
      {"four sub-playlists open as three, address made canonical",
       R"({"sections":{"Dinner":{"sourceMode":" SPOTIFY ","spotifyURI":"https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=x","spotifySubPlaylists":[{"label":"1","uri":"u1"},{"label":"2","uri":"u2"},{"label":"3","uri":"u3"},{"label":"4","uri":"u4"}]}}})",
       [](const WeddingProject& p) {
         const auto& d = p.Sections.at("Dinner");
         EXPECT_EQ(d.SourceMode, "spotify");
         // The web link becomes the short address form, and the query after the playlist id is
         // dropped.
         EXPECT_EQ(d.SpotifyURI, "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M");
         // The cut keeps the first three in their order, so the last one left is labelled "3" and
         // "4" is gone.
         ASSERT_EQ(d.SpotifySubPlaylists.size(), 3u);
         EXPECT_EQ(d.SpotifySubPlaylists[2].Label, "3");
       }},
      {"an address that does not parse is kept", R"({"sections":{"Dinner":{"spotifyURI":"not a playlist","sourceMode":"web"}}})",
       [](const WeddingProject& p) {
         // Text that cannot be read as an address stays as it is, so opening a file does not lose
         // what was typed. The unknown source mode next to it does fall back, to "local".
         EXPECT_EQ(p.Sections.at("Dinner").SpotifyURI, "not a playlist");
         EXPECT_EQ(p.Sections.at("Dinner").SourceMode, "local");
       }},
      {"missing colours and lighting", R"({"name":"A","syncUplightColor":false,"lighting":{"syncUplightToWedding":true}})",
       [](const WeddingProject& p) {
         EXPECT_EQ(p.PrimaryColorHex, "#F5C2D1");
         EXPECT_EQ(p.PrimaryColorLabel, "PK-04 Blush Pink");
         EXPECT_EQ(p.SecondaryColorHex, "#9AC2EA");
         EXPECT_EQ(p.SecondaryColorLabel, "BL-06 Hydrangea Blue");
         // The stored lighting has no scene, so the record is filled with the default look: warm
         // dinner scene, full brightness and the project's primary colour, which is itself a
         // default here.
         EXPECT_EQ(p.Lighting, (ProjectLighting{"Dinner / Warm", 100, "Warm Amber", "#F5C2D1", true, true}));
       }},
      {"lighting default takes the project's own primary", R"({"primaryColorHex":"#112233","primaryColorLabel":"X"})",
       [](const WeddingProject& p) {
         EXPECT_EQ(p.PrimaryColorLabel, "X");
         // The order matters: the project's colours are settled first and the lighting default
         // then takes the result, here #112233 instead of the standard pink.
         EXPECT_EQ(p.Lighting.WeddingColorHex, "#112233");
       }},
      {"a lighting record with a scene is kept as read", R"({"lighting":{"activeScene":"UV Glow","masterBrightness":0}})",
       [](const WeddingProject& p) {
         // A scene marks the record as real. Brightness 0 is then a valid value and is not raised
         // to 100, and missing texts stay empty instead of getting defaults.
         EXPECT_EQ(p.Lighting, (ProjectLighting{"UV Glow", 0, "", "", false, false}));
       }},
      {"Booth TV defaults", R"({"boothTV":{"mode":"hologram","fitMode":"Cover","nameSizePercent":0,"slideSeconds":0}})",
       [&](const WeddingProject& p) {
         const auto& b = p.BoothTV;
         // An unknown mode falls back to "graphic". In the same way the stored fit mode "Cover"
         // ends as "contain".
         EXPECT_EQ(b.Mode, "graphic");
         EXPECT_EQ(b.FitMode, "contain");
         EXPECT_EQ(b.DancePreset, "neon_spectrum");
         EXPECT_EQ(b.RomancePreset, "drifting_rose_petals");
         EXPECT_EQ(b.RomanceShowNames, std::optional<bool>(true));
         EXPECT_EQ(b.ShowWeddingDate, std::optional<bool>(true));
         EXPECT_EQ(b.VisualSpeed, 1.0);
         EXPECT_EQ(b.GraphicStyle, "petalgrace");
         // Zero counts as not set and gives the normal 100, rather than being clamped to the lower
         // limit. The slide time below works alike: 0 gives 6.
         EXPECT_EQ(b.NameSizePercent, 100);
         EXPECT_EQ(b.FontStyle, "classic_script");
         EXPECT_EQ(b.NameLayout, "stacked");
         EXPECT_EQ(b.Connector, "&");
         EXPECT_EQ(b.SlideshowDir, root + "/09_TV_Display/Slideshow");
         EXPECT_EQ(b.SlideSeconds, 6);
       }},
      {"Booth TV values normalised and clamped", R"({"boothTV":{"mode":" Dance ","romanceShowNames":false,"showWeddingDate":false,"nameSizePercent":900,"visualSpeed":1.13,"dancePreset":"STARFIELD_WARP","connector":"AND","slideSeconds":3}})",
       [](const WeddingProject& p) {
         const auto& b = p.BoothTV;
         EXPECT_EQ(b.Mode, "dance");
         EXPECT_EQ(b.RomanceShowNames, std::optional<bool>(false));
         EXPECT_EQ(b.ShowWeddingDate, std::optional<bool>(false));
         // Too large is clamped, unlike zero: 900 becomes 250.
         EXPECT_EQ(b.NameSizePercent, 250);
         // Snapped to the nearer step: 1.13 is 0.12 away from 1.25 but 0.13 away from 1.0.
         EXPECT_EQ(b.VisualSpeed, 1.25);
         EXPECT_EQ(b.DancePreset, "starfield_warp");
         EXPECT_EQ(b.Connector, "and");
         EXPECT_EQ(b.SlideSeconds, 3);
       }},
      {"introductions absent or null: none (default lineup on install)", R"({"name":"A","introductions":null})",
       [](const WeddingProject& p) { EXPECT_FALSE(p.Introductions.has_value()); }},
      {"empty introductions stay empty", R"({"name":"A","introductions":[]})",
       [](const WeddingProject& p) {
         // A list that was emptied on purpose must not be mistaken for a missing one, or the
         // default lineup would come back on install.
         ASSERT_TRUE(p.Introductions.has_value());
         EXPECT_TRUE(p.Introductions->empty());
       }},
      {"stored projectFile is replaced; unknown members ignored", R"({"projectFile":"/old/x.vcq.json","shoeSize":44})",
       [&](const WeddingProject& p) { EXPECT_EQ(p.ProjectFile, root + "/p.vcq.json"); }},
      {"a Windows root and section folder count as empty",
       R"({"rootDir":"C:\\Users\\dj\\Music\\A","sections":{"Dinner":{"folderPath":"C:\\Users\\dj\\Music\\A\\06_Dinner"}}})",
       [&](const WeddingProject& p) {
         // The stored root is no absolute path on this system, so the file's own folder is used.
         EXPECT_EQ(p.RootDir, root);
         // Dinner is present in the file, so its unusable folder is merely blanked. Ceremony is
         // missing altogether and therefore gets a full default entry with a folder under the new
         // root.
         EXPECT_EQ(p.Sections.at("Dinner").FolderPath, "");
         EXPECT_EQ(p.Sections.at("Ceremony").FolderPath, root + "/01_Ceremony");
       }},
      {"an absolute stored root is kept when the file moved", R"({"rootDir":"/elsewhere/A"})",
       [](const WeddingProject& p) {
         EXPECT_EQ(p.RootDir, "/elsewhere/A");
         // Default section folders follow the stored root, not the folder in which the file was
         // found.
         EXPECT_EQ(p.Sections.at("Dinner").FolderPath, "/elsewhere/A/06_Dinner");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written and read through the disk for each row. A failed assertion on the next line ends the
    // whole table, while failures inside a check mostly let the later rows run.
    auto p = readWeddingProjectFile(write(c.json));
    ASSERT_TRUE(p) << p.error().message();
    c.check(*p);
  }
}

// The default folder of the dance section depends on what is on disk: the older folder name is
// used while it is the only one there.
TEST_F(ProjectReaderTable, MissingDanceSectionFindsTheOlderFolder) {
  ASSERT_EQ(::mkdir((dir.str() + "/07_Open_Dancing").c_str(), 0755), 0);
  auto p = readWeddingProjectFile(write(R"({"name":"A"})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Sections.at("Dance Party").FolderPath, dir.str() + "/07_Open_Dancing");
  // Once the new folder exists it wins.
  ASSERT_EQ(::mkdir((dir.str() + "/07_Dance_Party").c_str(), 0755), 0);
  // Both folders exist by now, so this read shows which one is preferred, not merely which one is
  // found.
  p = readWeddingProjectFile(write(R"({"name":"A"})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Sections.at("Dance Party").FolderPath, dir.str() + "/07_Dance_Party");
}

// Wrong types, broken JSON and foreign objects have messages of their own. A type error names the
// field and the type it needs; the message for a foreign file names the path, because its JSON is
// valid.
TEST_F(ProjectReaderTable, RefusedFiles) {
  const std::string path = dir.str() + "/p.vcq.json";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"name":3})", "json: cannot unmarshal number into field \"name\" of type string"},
      {R"({"sections":{"Dinner":{"trackOrder":"a.mp3"}}})", "json: cannot unmarshal string into field \"trackOrder\" of type []string"},
      {R"({"boothTV":{"slideSeconds":2.5}})", "json: cannot unmarshal number into field \"slideSeconds\" of type int64"},
      {R"({"lighting":{"uplightColorLock":"yes"}})", "json: cannot unmarshal string into field \"uplightColorLock\" of type bool"},
      {R"({"name":"A",)", "unexpected end of JSON input"},
      // A settings file or any other JSON object must not be taken for a project and overwritten.
      {R"({"crossfadeSeconds":6,"recentProjects":null})", "not a wedding project file: " + path},
      {"{}", "not a wedding project file: " + path},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    auto p = readWeddingProjectFile(write(json));
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().message(), message);
  }
  // A missing file fails at opening, so the message carries the system's reason and no parser
  // text.
  auto missing = readWeddingProjectFile(dir.str() + "/none.vcq.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "open " + dir.str() + "/none.vcq.json: no such file or directory");
}

// ---- writing ----

TEST(ProjectFileWriting, StampsTimeCreatesFolderAndWritesReadableFile) {
  TempDir dir;
  // The clock stands still unless it is moved, so the stamp in the file can be compared exactly
  // with wallNow() afterwards.
  ManualClock clock;
  WeddingProject p = goldenProject();
  // Neither new nor sub exists yet; the writer has to create both.
  p.ProjectFile = dir.str() + "/new/sub/Anna_Ben.vcq.json";
  ASSERT_TRUE(writeWeddingProjectFile(p, nextWriteSequence(), clock));
  struct stat st{};
  ASSERT_EQ(::stat(p.ProjectFile.c_str(), &st), 0);
  // The mode bits are compared exactly: the owner may write, and everyone may read.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  const std::string text = readText(p.ProjectFile);
  // The text ends with the closing brace, without a final newline.
  EXPECT_EQ(text.back(), '}');
  auto back = decodeWeddingProject(text, p.ProjectFile);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->UpdatedAt, formatLocalRFC3339(clock.wallNow()));
  // Shows that the stamp is new and not the golden record's own. It also shows that the writer
  // left the caller's record alone, since p still has the old value.
  EXPECT_NE(back->UpdatedAt, p.UpdatedAt);

  // A record without a path is refused instead of being written to some default place.
  WeddingProject none;
  auto r = writeWeddingProjectFile(none, nextWriteSequence(), clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "no project file path");
}

TEST(ProjectFileReading, OnlyARegularFileIsRead) {
  TempDir dir;
  const std::string fifo = dir.str() + "/pipe.vcq.json";
  // Opening a pipe for reading blocks until someone opens it for writing, so the reader must look
  // at the file type without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Over the size limit: refused before a byte is parsed (a sparse file costs no disk).
  const std::string huge = dir.str() + "/huge.vcq.json";
  writeText(huge, "{\"name\": \"x\"}");
  // 64 MiB is 67,108,864 bytes, and this file is one byte longer. It begins with a valid project
  // text, so its size is the reason for the refusal.
  std::filesystem::resize_file(huge, (64ull << 20) + 1);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {fifo, "open " + fifo + ": not a regular file"},  // would wait for a writer forever
      {dir.str(), "read " + dir.str() + ": is a directory"},
      {huge, "read " + huge + ": file too large (over 64 MiB)"},
      {dir.str() + "/missing.vcq.json", "open " + dir.str() + "/missing.vcq.json: no such file or directory"},
  };
  // The prefixes differ by the step that fails: the pipe and the missing file stop at "open", the
  // directory and the oversized file at "read".
  for (const auto& c : cases) {
    auto r = readWeddingProjectFile(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

// Every copy has a sequence number, and a writer arriving with an older number than the one
// already stored must leave the file alone.
TEST(ProjectFileWriting, RacingSavesLeaveTheNewestParseableCopy) {
  TempDir dir;
  ManualClock clock;
  const std::string file = dir.str() + "/race.vcq.json";
  constexpr int kWriters = 16;
  std::vector<std::pair<WeddingProject, uint64_t>> copies;
  for (int i = 0; i < kWriters; ++i) {
    WeddingProject p = goldenProject();
    p.ProjectFile = file;
    p.Name = "copy " + std::to_string(i);
    // The lengths differ, from 200 entries in copy 0 to 755 in copy 15, so a file mixed from two
    // copies would not parse or would have the wrong count.
    p.Sections["Dinner"].TrackOrder.assign(200 + i * 37, "track.mp3");
    copies.emplace_back(std::move(p), nextWriteSequence());  // taken in copy order, as under the lock
  }
  std::vector<std::jthread> threads;
  // Started from newest to oldest, so that older copies tend to arrive after the newest one.
  // Without the sequence check the last to arrive would win.
  for (int i = kWriters - 1; i >= 0; --i)
    threads.emplace_back([&, i] { (void)writeWeddingProjectFile(copies[i].first, copies[i].second, clock); });
  // Destroying a jthread joins it, so the writers are finished before the file is read.
  threads.clear();
  auto back = readWeddingProjectFile(file);
  ASSERT_TRUE(back) << back.error().message();
  // The highest number belongs to copy 15, whatever order the threads ran in.
  EXPECT_EQ(back->Name, "copy " + std::to_string(kWriters - 1));
  EXPECT_EQ(back->Sections.at("Dinner").TrackOrder.size(), size_t(200 + (kWriters - 1) * 37));
}

// The writers check the readers' limit first: a file that could not be opened again is refused,
// and the one on disk stays. "<" is written as \u003c, so 11.2 million of them pass 64 MiB.
TEST(ProjectFileWriting, FilesTooLargeToReadBackAreRefusedAndTheOldFileStays) {
  TempDir dir;
  ManualClock clock;
  // Escaping turns each character into six bytes, so 11,200,000 become 67,200,000, just over the
  // limit of 67,108,864. The raw text is far below it, so the size has to be checked after
  // encoding.
  const std::string huge(11'200'000, '<');
  struct Case {
    std::string name, path;
    // Hides the two record types behind one call, so the same steps test the project writer and
    // the settings writer.
    std::function<VoidResult(const std::string& path, const std::string& text)> write;
  };
  const std::vector<Case> cases = {
      {"project", dir.str() + "/p/anna.vcq.json",
       [&](const std::string& path, const std::string& name) {
         WeddingProject p = goldenProject();
         p.ProjectFile = path;
         p.Name = name;
         // A fresh number for each call. With a reused one the second write could be dropped as
         // outdated and would not reach the size check.
         return writeWeddingProjectFile(p, nextWriteSequence(), clock);
       }},
      {"settings", dir.str() + "/cfg/settings.json",
       [&](const std::string& path, const std::string& name) {
         AppSettings s = goldenSettings();
         s.RecentProjects = {{name, "/music/anna.vcq.json", "2026-06-01T12:00:00Z"}};
         return saveAppSettings(path, s, nextWriteSequence());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first write is small and must succeed, as it makes the file that the second one must not
    // damage.
    ASSERT_TRUE(c.write(c.path, "Anna & Ben"));
    const std::string before = readText(c.path);
    const auto r = c.write(c.path, huge);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "write " + c.path + ": file too large (over 64 MiB)");
    // The refusal has to come before the old file is truncated or replaced.
    EXPECT_EQ(readText(c.path), before);
  }
}

TEST(ProjectFileWriting, LocalTimeStampFormat) {
  // The test environment's zone may differ; the form is what matters.
  const std::string s = formatLocalRFC3339(std::chrono::system_clock::from_time_t(1'800'000'000));
  // The shortest form, such as 2027-01-15T08:00:00Z, has 20 characters. The assertion also keeps
  // the index checks below inside the string.
  ASSERT_GE(s.size(), 20u);
  EXPECT_EQ(s[4], '-');
  EXPECT_EQ(s[10], 'T');
  EXPECT_EQ(s[13], ':');
  // Either UTC is written as Z, or an offset such as +02:00 puts a colon third from the end.
  EXPECT_TRUE(s.back() == 'Z' || s[s.size() - 3] == ':') << s;
}

// ---- slugs and folders ----

TEST(ProjectFolders, SlugTable) {
  // Letters and digits of any script stay. A run of other characters becomes one underscore, and
  // underscores and hyphens at the ends are cut, while a hyphen inside a name is kept. A stray
  // byte that is not valid UTF-8 separates like a blank. If nothing is left, the fallback name is
  // used.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Anna & Ben", "Anna_Ben"},
      {"  -- Anna --  ", "Anna"},
      {"!!!", "Wedding_Project"},
      {"", "Wedding_Project"},
      {"   ", "Wedding_Project"},
      {"Zoë + Ümit 2027", "Zoë_Ümit_2027"},
      {"Mary-Kate & Jo", "Mary-Kate_Jo"},
      {"李 & 王", "李_王"},
      {"Anna\xff" "Ben", "Anna_Ben"},
      {"a__b", "a_b"},
      {"_-_x-_-", "x"},
      {"٣ & ४", "٣_४"},  // decimal digits of other scripts are kept
  };
  for (const auto& [name, slug] : cases) EXPECT_EQ(SlugifyProjectName(name), slug) << name;
}

TEST(ProjectFolders, PathsAndFolders) {
  TempDir dir;
  EXPECT_EQ(sectionFolderPath("/w/A", "Dance Party"), "/w/A/07_Dance_Party");
  // A section outside the table still gets a folder, a shared one for the rest.
  EXPECT_EQ(sectionFolderPath("/w/A", "Encore"), "/w/A/99_Other");
  // The slash at the end of the root must not be doubled in the result.
  EXPECT_EQ(tvGraphicFolder("/w/A/"), "/w/A/09_TV_Display/Graphic");
  EXPECT_EQ(tvSlideshowFolder("/w/A"), "/w/A/09_TV_Display/Slideshow");
  EXPECT_EQ(projectFilePath("/w/A", "A"), "/w/A/A.vcq.json");
  Paths paths = Paths::under(dir.str());
  EXPECT_EQ(*defaultMusicProjectsBaseDir(paths), paths.home.string() + "/Music/Vowcaster");
  // Without a home folder there is no base to build on, so an error is returned instead of a path
  // relative to the working directory.
  paths.home.clear();
  EXPECT_FALSE(defaultMusicProjectsBaseDir(paths));

  const std::string deep = dir.str() + "/a/b/c";
  ASSERT_TRUE(makeFolders(deep));
  ASSERT_TRUE(makeFolders(deep));  // existing folders are fine
  struct stat st{};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(isExistingDirectory(deep));
  writeText(dir.str() + "/file", "x");
  // A parent in this path is a plain file, so the folder cannot be made and the call reports
  // failure.
  EXPECT_FALSE(makeFolders(dir.str() + "/file/sub"));
  EXPECT_FALSE(isExistingDirectory(dir.str() + "/file"));
}

// A copy of a project handed to a writer shares the order entries; refilling the live list must
// leave the copy's entries as they were, and a list nobody else holds is refilled in place.
TEST(OrderEntries, RefillLeavesSharedCopiesAloneAndReusesAnUnsharedList) {
  using List = std::vector<std::string>;
  WeddingProject live;
  live.Sections["Dinner"].TrackOrder = List{"a.mp3", "b.mp3"};
  {
    const WeddingProject copy = live;
    // The list is shared with the copy at this point, so the refill has to give the live project a
    // list of its own first.
    live.Sections["Dinner"].TrackOrder.refill([](List& out) { out = {"b.mp3", "a.mp3", "c.mp3"}; });
    EXPECT_EQ(copy.Sections.at("Dinner").TrackOrder, (List{"a.mp3", "b.mp3"}));
    EXPECT_EQ(live.Sections.at("Dinner").TrackOrder, (List{"b.mp3", "a.mp3", "c.mp3"}));
    // Records are compared by their entries, so a changed order makes them unequal.
    EXPECT_NE(copy, live);
  }
  auto& order = live.Sections["Dinner"].TrackOrder;
  // The copy went out of scope with the block above, so the live project is now the sole holder.
  // The address is kept to prove that no new list is allocated.
  const List* before = &order.get();
  // The function receives the old entries and not an empty list: cutting the three down to one
  // leaves b.mp3.
  order.refill([](List& out) { out.resize(1); });
  EXPECT_EQ(&order.get(), before);
  EXPECT_EQ(order, (List{"b.mp3"}));
  order.clear();
  EXPECT_TRUE(order.empty());
  // An empty removed list is left out of the written text altogether, unlike the empty
  // introductions, which are written as [].
  EXPECT_EQ(encodeWeddingProject(live).find("\"removedTracks\""), std::string::npos);
}

}  // namespace
}  // namespace vc::app
