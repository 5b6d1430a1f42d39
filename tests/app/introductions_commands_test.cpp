// The introduction commands of the application state: editing the list, the spacebar cooldown, the
// announcement boost and the clip folder, with what each stores, says and writes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/project_folders.h"
#include "project_world.h"

namespace vc::app {
namespace {

using testing::ProjectWorld;
using testing::readFileText;

// Each test starts from a loaded session without a project, so the live list holds the default
// rows until the test creates one.
class IntroCommands : public ::testing::Test {
 protected:
  void SetUp() override { w.state->LoadSavedSession(); }
  std::vector<IntroItem> liveRows() {
    return w.state->withLock([](AppData& d) { return d.Intros; });
  }
  ProjectWorld w;
};

// Sends one edited list through UpdateIntros and checks the result in three places: the live rows,
// the project in memory and the project file. All three must hold the normalised rows, not the
// ones passed in.
TEST_F(IntroCommands, EditsAreNormalisedKeepClipsAndReachTheProjectFile) {
  ASSERT_TRUE(w.state->CreateWeddingProject("Anna & Ben"));
  std::vector<IntroItem> rows = liveRows();
  rows[0].Name1 = "Mary";
  rows[0].Name2 = "John";
  rows[0].Script = "";  // not edited: rewritten from the names
  rows[1].AudioPath = "/etc/passwd";  // the page cannot attach a clip
  rows[1].AudioSource = "manual";
  IntroItem custom;  // blank id, kind and role
  rows.push_back(custom);

  // Taken after the project was created, so that a higher count can only come from the edit.
  const int before = w.projectWrites.load();
  ASSERT_TRUE(w.state->UpdateIntros(rows));
  EXPECT_GT(w.projectWrites.load(), before);

  const std::vector<IntroItem> live = liveRows();
  // Nineteen default rows and the added one. The new row stands at index 19 and gets its id from
  // its place counted from one, intro_20.
  ASSERT_EQ(live.size(), 20u);
  EXPECT_EQ(live[0].Script, "Please welcome the parents of the bride, Mary and John!");
  // Path and source are both dropped: the row had no clip before, and the edit must not give it
  // one.
  EXPECT_EQ(live[1].AudioPath, "");
  EXPECT_EQ(live[1].AudioSource, "");
  EXPECT_EQ(live[19].ID, "intro_20");
  EXPECT_EQ(live[19].Kind, "custom");
  EXPECT_EQ(live[19].Role, "Custom Intro");
  EXPECT_EQ(live[19].Script, "Please welcome Custom Intro!");
  ASSERT_TRUE(w.project()->Introductions);
  EXPECT_EQ(*w.project()->Introductions, live);

  auto onDisk = readWeddingProjectFile(w.project()->ProjectFile);
  ASSERT_TRUE(onDisk) << onDisk.error().message();
  ASSERT_TRUE(onDisk->Introductions);
  EXPECT_EQ(*onDisk->Introductions, live);

  // An empty list stays empty, also in the file.
  ASSERT_TRUE(w.state->UpdateIntros({}));
  EXPECT_TRUE(liveRows().empty());
  // The empty list has to be written as such. A missing key could not be told from a project that
  // never had a list.
  EXPECT_NE(readFileText(w.project()->ProjectFile).find("\"introductions\": []"), std::string::npos);
}

// The list may take 16 MiB of the project file, as much as the console may post. A list that
// would make the file too large to open again ("<" is written as \u003c: 11.2 million of them
// pass 64 MiB) is refused, and the live list and the file stay as they were.
TEST_F(IntroCommands, AListTooLongForTheProjectFileIsRefusedAndNothingChanges) {
  ASSERT_TRUE(w.state->CreateWeddingProject("Anna & Ben"));
  struct Case {
    size_t scriptBytes;
    bool kept;
  };
  // Each "<" takes six bytes in the file. 2,700,000 of them make 16,200,000 bytes, just under 16
  // MiB (16,777,216), with room for the other rows; 11,200,000 make 67,200,000, just over 64 MiB
  // (67,108,864).
  const std::vector<Case> cases = {{2'700'000, true}, {11'200'000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scriptBytes);
    // Taken anew for each case: in the second one it is the long list kept by the first, so the
    // refusal is checked against a list already close to the limit.
    const std::vector<IntroItem> before = liveRows();
    std::vector<IntroItem> rows = before;
    rows[0].Script = std::string(c.scriptBytes, '<');
    rows[0].ScriptEdited = true;
    const auto r = w.state->UpdateIntros(rows);
    // Read back whatever the outcome, because the file must still open after a refused edit as
    // well as after a kept one.
    auto onDisk = readWeddingProjectFile(w.project()->ProjectFile);
    ASSERT_TRUE(onDisk) << onDisk.error().message();
    ASSERT_TRUE(onDisk->Introductions);
    if (c.kept) {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(liveRows()[0].Script, rows[0].Script);
      EXPECT_EQ((*onDisk->Introductions)[0].Script, rows[0].Script);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message(), "introductions list too large to save (over 16 MiB)");
      EXPECT_EQ(liveRows(), before);
      EXPECT_EQ(*onDisk->Introductions, before);
    }
  }
}

// With no project there is no file to write, so the write count must not move, yet the edit
// succeeds and is normalised as usual: the blank script comes back rewritten from the new name.
TEST_F(IntroCommands, WithoutAProjectEditsLiveInMemoryOnly) {
  std::vector<IntroItem> rows = liveRows();
  ASSERT_FALSE(rows.empty());
  rows.back().Name1 = "Corwin & Liesel";
  rows.back().Script = "";
  const int before = w.projectWrites.load();
  ASSERT_TRUE(w.state->UpdateIntros(rows));
  EXPECT_EQ(w.projectWrites.load(), before);
  EXPECT_EQ(liveRows().back().Script, "For the very first time as husband and wife, please welcome Corwin & Liesel!");
}

TEST_F(IntroCommands, CooldownAndBoostAreClampedStoredAndSaid) {
  // One setter call: run returns the value the command reports as stored, which must be the
  // clamped one, and inSettings looks for that value in a settings record.
  struct Case {
    const char* what;
    std::function<int64_t(AppState&)> run;
    int64_t stored;
    std::string status;
    std::function<bool(const AppSettings&)> inSettings;
  };
  // The cooldown runs from 0 to 60, the boost from -6 to 12, so 90 is stored as 60 and -9 as -6.
  // Zero has its own wording in both: the cooldown is called disabled, and the boost has no plus
  // sign.
  const std::vector<Case> cases = {
      {"cooldown above the range", [](AppState& s) { return s.SetIntroSpacebarCooldown(90); }, 60,
       "Post-Intro Cooldown set to 60s",
       [](const AppSettings& st) { return st.IntroSpacebarCooldown == std::optional<int64_t>(60); }},
      {"cooldown below the range", [](AppState& s) { return s.SetIntroSpacebarCooldown(-5); }, 0,
       "Post-Intro Cooldown disabled (0s)",
       [](const AppSettings& st) { return st.IntroSpacebarCooldown == std::optional<int64_t>(0); }},
      {"cooldown inside", [](AppState& s) { return s.SetIntroSpacebarCooldown(12); }, 12,
       "Post-Intro Cooldown set to 12s",
       [](const AppSettings& st) { return st.IntroSpacebarCooldown == std::optional<int64_t>(12); }},
      {"boost up", [](AppState& s) { return s.SetIntroBoostDB(4); }, 4, "Intro Boost: +4 dB",
       [](const AppSettings& st) { return st.IntroBoostDB == 4; }},
      {"boost above the range", [](AppState& s) { return s.SetIntroBoostDB(40); }, 12, "Intro Boost: +12 dB",
       [](const AppSettings& st) { return st.IntroBoostDB == 12; }},
      {"boost zero", [](AppState& s) { return s.SetIntroBoostDB(0); }, 0, "Intro Boost: 0 dB",
       [](const AppSettings& st) { return st.IntroBoostDB == 0; }},
      {"boost below the range", [](AppState& s) { return s.SetIntroBoostDB(-9); }, -6, "Intro Boost: -6 dB",
       [](const AppSettings& st) { return st.IntroBoostDB == -6; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted per case, so that each call has to cause a write of its own.
    const int before = w.settingsWrites.load();
    EXPECT_EQ(c.run(*w.state), c.stored);
    EXPECT_EQ(w.status(), c.status);
    EXPECT_GT(w.settingsWrites.load(), before);
    EXPECT_TRUE(c.inSettings(w.settings()));
    // The same test on the file read back, so a value that changed only in memory fails here.
    EXPECT_TRUE(c.inSettings(loadAppSettings(w.settingsPath(), nullptr).settings));
  }
}

// Asks for the clip folder before and after a project exists: first it lies under the
// configuration folder, then inside the project's. Each time it must already exist when the call
// returns, so a caller can write into it at once.
TEST_F(IntroCommands, ClipFolderFollowsTheProject) {
  auto dir = w.state->introductionsDir();
  ASSERT_TRUE(dir) << dir.error().message();
  EXPECT_EQ(dir->string(), w.paths.configDir.string() + "/Vowcaster/introductions");
  EXPECT_TRUE(isExistingDirectory(dir->string()));

  ASSERT_TRUE(w.state->CreateWeddingProject("Anna & Ben"));
  // Asked for again because the earlier result is a plain path that does not follow the new
  // project.
  dir = w.state->introductionsDir();
  ASSERT_TRUE(dir) << dir.error().message();
  // The project folder's name drops the "&" of "Anna & Ben", unlike clip file names, which turn it
  // into "and".
  EXPECT_EQ(dir->string(), w.base() + "/Anna_Ben/introductions");
  EXPECT_TRUE(isExistingDirectory(dir->string()));
}

}  // namespace
}  // namespace vc::app
