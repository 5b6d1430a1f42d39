/*
 * Follows the introduction list from stored data to a usable state. JSON is read into rows,
 * missing fields are filled in, clip facts are checked against the disk, and edits sent by the
 * console are merged over the live rows. A missing list and an empty list are kept apart on the
 * whole way, because only the missing one is replaced by the default line-up. The folder test
 * covers where clips are stored and the fallbacks when no project or configuration folder is
 * given. Tests that touch the disk work below a scratch directory of their own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/introductions.h"
#include "common/json_writer.h"

namespace fs = std::filesystem;

namespace vc::app {
namespace {

// Owns a fresh directory for one test and removes it with its contents when the test ends, also
// when an ASSERT returns early.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "vc-intros-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own writable
    // buffer.
    path = mkdtemp(tmpl.data());
  }
  ~ScratchDir() { fs::remove_all(path); }
  fs::path path;
};

// No list at all means the defaults are wanted. A present but empty list is a valid choice and
// must not be refilled with the 19 default rows.
TEST(IntroNormalise, MissingListGivesDefaultsEmptyListStaysEmpty) {
  EXPECT_EQ(normalizeIntroItems(std::nullopt, "Ann & Bo").size(), 19u);
  EXPECT_EQ(normalizeIntroItems(std::nullopt, "Ann & Bo").back().Name1, "Ann & Bo");
  EXPECT_TRUE(normalizeIntroItems(std::vector<IntroItem>{}, "Ann & Bo").empty());
}

TEST(IntroNormalise, FillsDefaultsAndChecksClips) {
  ScratchDir dir;
  const fs::path clip = dir.path / "01_Introduction_Flower_Girl_Lily.mp3";
  std::ofstream(clip) << "mp3";
  // Gives the clip a known modification time, the second entry: 1700000000 s plus 123000000 ns is
  // 1700000000123 ms, the value expected in AudioUpdatedAt below.
  struct timespec times[2] = {{1700000000, 123000000}, {1700000000, 123000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, clip.c_str(), times, 0), 0);

  IntroItem blank;  // no id, kind, role or script
  blank.Name1 = "Dana";
  // ScriptEdited with an empty Script means the blank was entered on purpose, unlike the blank row
  // above, whose script gets filled.
  IntroItem edited;
  edited.ID = "x";
  edited.Kind = "flower_girl";
  edited.ScriptEdited = true;
  // Has a real clip but no stored name, time or generated text, so these must be derived. The
  // "//./" in its path checks that the path is normalised.
  IntroItem voiced;
  voiced.ID = "fg";
  voiced.Kind = "flower_girl";
  voiced.Name1 = "Lily";
  voiced.AudioPath = dir.path.string() + "//./01_Introduction_Flower_Girl_Lily.mp3";
  voiced.AudioSource = "ai";
  // Same row with a path to a file that does not exist, plus stored facts that have to survive.
  IntroItem gone = voiced;
  gone.ID = "gone";
  gone.AudioPath = (dir.path / "missing.mp3").string();
  gone.AudioUpdatedAt = 42;
  gone.GeneratedScript = "old";
  gone.AudioReady = true;
  // Has no clip path at all, so the leftover clip facts are stale and must be cleared.
  IntroItem none;
  none.ID = "none";
  none.AudioName = "stale.mp3";
  none.AudioReady = true;
  none.AudioUpdatedAt = 5;

  const auto rows = normalizeIntroItems(std::vector<IntroItem>{blank, edited, voiced, gone, none}, "");
  ASSERT_EQ(rows.size(), 5u);
  // The id comes from the row's place in the list, counted from 1.
  EXPECT_EQ(rows[0].ID, "intro_1");
  EXPECT_EQ(rows[0].Kind, "custom");
  EXPECT_EQ(rows[0].Role, "Custom Intro");
  // The role is filled in before the script is built, which is why the default role appears in the
  // text.
  EXPECT_EQ(rows[0].Script, "Please welcome Custom Intro, Dana!");
  EXPECT_EQ(rows[1].Script, "");  // the operator's blank script stays blank
  EXPECT_EQ(EffectiveIntroScript(rows[1]), "Please welcome our flower girl!");

  EXPECT_EQ(rows[2].AudioPath, clip.string());
  EXPECT_EQ(rows[2].AudioName, clip.filename().string());
  EXPECT_TRUE(rows[2].AudioReady);
  EXPECT_EQ(rows[2].AudioUpdatedAt, 1700000000123);
  // With no record of what was spoken, the current script is taken as the generated one, so the
  // row does not count as modified.
  EXPECT_EQ(rows[2].GeneratedScript, "Please welcome our flower girl, Lily!");
  EXPECT_FALSE(rows[2].Modified);

  // A missing file only clears the ready flag. The time, text and name remain, so the row still
  // shows which clip it had.
  EXPECT_FALSE(rows[3].AudioReady);
  EXPECT_EQ(rows[3].AudioUpdatedAt, 42);
  EXPECT_EQ(rows[3].GeneratedScript, "old");
  EXPECT_EQ(rows[3].AudioName, "missing.mp3");
  EXPECT_FALSE(rows[3].Modified);

  // Without a path there is nothing the name, flag or time could refer to, so all three are reset.
  EXPECT_EQ(rows[4].AudioName, "");
  EXPECT_FALSE(rows[4].AudioReady);
  EXPECT_EQ(rows[4].AudioUpdatedAt, 0);
}

// Clip path and source are taken from the live row with the same id, whatever the console sends.
// Rows that match no live row, or repeat an id already used, end up with neither.
TEST(IntroEdits, ConsoleCannotSetClipsButKeepsFacts) {
  IntroItem live;
  live.ID = "fg";
  live.AudioPath = "/p/introductions/01_Introduction_Flower_Girl.mp3";
  live.AudioSource = "ai";
  live.GeneratedScript = "Please welcome our flower girl!";
  live.AudioUpdatedAt = 99;

  IntroItem sent = live;
  sent.AudioPath = "/etc/passwd";  // the page may not point a row anywhere
  sent.AudioSource = "manual";
  sent.GeneratedScript = "";
  sent.AudioUpdatedAt = 0;
  sent.Script = "New words";
  IntroItem duplicate = sent;  // a second row with the same id gets no clip
  IntroItem fresh;
  fresh.ID = "new";
  fresh.AudioPath = "/home/dj/song.mp3";
  fresh.AudioSource = "ai";

  // The live rows come first and the sent rows second. The result has the order and number of the
  // sent rows, and ordinary fields such as Script come from them.
  const auto merged = mergeIntroEdits({live}, {sent, duplicate, fresh});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].AudioPath, live.AudioPath);
  EXPECT_EQ(merged[0].AudioSource, "ai");
  // The empty text and zero time that were sent count as absent, so the live values are kept.
  EXPECT_EQ(merged[0].GeneratedScript, live.GeneratedScript);
  EXPECT_EQ(merged[0].AudioUpdatedAt, 99);
  EXPECT_EQ(merged[0].Script, "New words");
  EXPECT_EQ(merged[1].AudioPath, "");
  EXPECT_EQ(merged[1].AudioSource, "");
  EXPECT_EQ(merged[2].AudioPath, "");
  EXPECT_EQ(merged[2].AudioSource, "");

  // Sent facts that are present win.
  IntroItem withFacts = live;
  withFacts.GeneratedScript = "Edited generated";
  withFacts.AudioUpdatedAt = 7;
  const auto kept = mergeIntroEdits({live}, {withFacts});
  EXPECT_EQ(kept[0].GeneratedScript, "Edited generated");
  EXPECT_EQ(kept[0].AudioUpdatedAt, 7);
}

TEST(IntroJson, KeysOrderAndOmissions) {
  IntroItem r;
  r.ID = "grand_entrance";
  r.Kind = "grand_entrance";
  r.Role = "Bride & Groom";
  r.Include = true;
  r.Name1 = "Ann";
  r.Script = "Hi <there>";
  JsonWriter w;
  writeIntroItemJson(w, r);
  EXPECT_EQ(w.str(),
            R"({"id":"grand_entrance","kind":"grand_entrance","role":"Bride \u0026 Groom","include":true,"name1":"Ann","script":"Hi \u003cthere\u003e","audioReady":false,"modified":false})");

  IntroItem full = r;
  full.Include1 = full.Include2 = full.ScriptEdited = full.AudioReady = full.Modified = true;
  full.Label1 = "L1";
  full.Label2 = "L2";
  full.Name2 = "N2";
  full.GeneratedScript = "G";
  full.AudioPath = "/a.mp3";
  full.AudioName = "a.mp3";
  full.AudioSource = "ai";
  full.AudioUpdatedAt = 1700000000000;
  full.AudioURL = "/api/intros/audio?id=x";
  JsonWriter fw;
  writeIntroItemJson(fw, full);
  const auto parsed = json::Json::parse(fw.str());
  std::vector<std::string> keys;
  // ordered_json keeps keys in document order, whereas the default nlohmann object sorts them, so
  // the order check needs this second parse.
  const auto ordered = nlohmann::ordered_json::parse(fw.str());
  for (const auto& [k, v] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "role", "include", "include1", "label1", "name1",
                                            "include2", "label2", "name2", "script", "scriptEdited",
                                            "generatedScript", "audioPath", "audioName", "audioSource",
                                            "audioUpdatedAt", "audioUrl", "audioReady", "modified"}));
  // Reading back what was written must give an equal row, so a field handled by only the writer or
  // only the reader shows up here.
  const auto back = readIntroItem(parsed);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, full);

  // Wrong types are errors and are not converted: a string is no boolean, and 1.5 is no whole
  // number of milliseconds.
  EXPECT_FALSE(readIntroItem(json::Json::parse(R"({"include":"yes"})")));
  EXPECT_FALSE(readIntroItem(json::Json::parse(R"({"audioUpdatedAt":1.5})")));

  // The result has two levels: the outer one reports a read error, the inner one whether a list
  // was there. An absent key and null both give success without a list, while [] gives a list of
  // no rows.
  const auto absent = readIntroItems(json::Json::parse(R"({"name":"x"})"), "introductions");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  const auto null = readIntroItems(json::Json::parse(R"({"introductions":null})"), "introductions");
  ASSERT_TRUE(null);
  EXPECT_FALSE(null->has_value());
  const auto empty = readIntroItems(json::Json::parse(R"({"introductions":[]})"), "introductions");
  ASSERT_TRUE(empty && empty->has_value());
  EXPECT_TRUE((*empty)->empty());
  JsonWriter ew;
  writeIntroItemsJson(ew, {});
  EXPECT_EQ(ew.str(), "[]");
}

TEST(IntroFolder, ProjectThenConfigThenTemp) {
  ScratchDir dir;
  Paths paths = Paths::under(dir.path);
  // The "proj" directory does not exist yet, so the call has to create it together with its
  // subfolder.
  auto inProject = introductionsDirFor((dir.path / "proj").string(), paths);
  ASSERT_TRUE(inProject) << inProject.error().message();
  EXPECT_EQ(*inProject, dir.path / "proj" / "introductions");
  EXPECT_TRUE(fs::is_directory(*inProject));

  // A project path of blanks counts as no project, and the configuration folder is used.
  auto noProject = introductionsDirFor("  ", paths);
  ASSERT_TRUE(noProject);
  EXPECT_EQ(*noProject, paths.configDir / "Vowcaster" / "introductions");
  EXPECT_TRUE(fs::is_directory(*noProject));

  paths.configDir.clear();
  auto temp = introductionsDirFor("", paths);
  ASSERT_TRUE(temp);
  EXPECT_EQ(*temp, paths.tempDir / "Vowcaster" / "introductions");

  // A regular file stands where the project directory should be, so no folder can be created below
  // it and an error comes back.
  std::ofstream(dir.path / "file") << "x";
  EXPECT_FALSE(introductionsDirFor((dir.path / "file").string(), paths));
}

}  // namespace
}  // namespace vc::app
