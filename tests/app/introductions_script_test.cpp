/*
 * Covers the spoken text of introductions and the rules around it. A row's kind, names and include
 * flags decide the automatic script and the display names. The effective script prefers the row's
 * own text, and the modified test compares that with the text a clip was generated from. Further
 * tests check the default line-up, whose rows carry automatic scripts, and the limits and status
 * texts of the cooldown and boost settings. Apart from the rows that each test builds, no state is
 * shared.
 */
#include <gtest/gtest.h>

#include "app/introductions.h"

namespace vc::app {
namespace {

// Both include flags are off unless given, so a parents or moh_bm case has to switch on each
// person whose name it wants to hear.
IntroItem row(std::string kind, std::string n1 = "", std::string n2 = "", bool inc1 = false, bool inc2 = false,
              std::string role = "") {
  IntroItem r;
  r.Kind = std::move(kind);
  r.Name1 = std::move(n1);
  r.Name2 = std::move(n2);
  r.Include1 = inc1;
  r.Include2 = inc2;
  r.Role = std::move(role);
  return r;
}

// Script and names are checked on the same row because they can differ: a blank grand entrance is
// spoken as "the newlyweds" but has no display name.
struct ScriptCase {
  IntroItem row;
  std::string script;
  std::string names;  // IntroDisplayNames
};

// For parents the flags choose the title and the names only add to it. One flag gives the mother
// or the father, and both or neither give the parents. Names are read only for people whose flag
// is on: with Mary, John and just the second flag, the text is "the father of the bride, John".
// With both flags and only Sue filled in, the title stays "the parents of the groom" and Sue
// follows alone.
TEST(IntroScripts, EveryKindAndCase) {
  // The moh_bm kind differs from parents: with both flags on and only Liz given, the title narrows
  // to the maid of honor, since naming both roles would leave one without a person. Couples ignore
  // the flags and go by which names are filled in. Kinds without a template of their own, such as
  // "officiant", use role and name, then whichever of the two is present, and finally "our special
  // guests". Outer blanks are trimmed, and a name of blanks only counts as empty.
  const std::vector<ScriptCase> cases = {
      // couple: include flags ignored
      {row("couple", " Ann ", "Bo", false, false), "Please welcome bridesmaid Ann and groomsman Bo!", "Ann and Bo"},
      {row("couple", "Ann", ""), "Please welcome bridesmaid Ann!", "Ann"},
      {row("couple", "", "Bo"), "Please welcome groomsman Bo!", "Bo"},
      {row("couple", "", "", false, false, "Couple 3"), "Please welcome Couple 3!", ""},
      // parents of the bride
      {row("parents_bride", "Mary", "John", true, true), "Please welcome the parents of the bride, Mary and John!",
       "Mary and John"},
      {row("parents_bride", "", "John", true, true), "Please welcome the parents of the bride, John!", "John"},
      {row("parents_bride", "", "", true, true), "Please welcome the parents of the bride!", ""},
      {row("parents_bride", "Mary", "John", false, false), "Please welcome the parents of the bride!", ""},
      {row("parents_bride", "Mary", "John", true, false), "Please welcome the mother of the bride, Mary!", "Mary"},
      {row("parents_bride", "", "John", true, false), "Please welcome the mother of the bride!", ""},
      {row("parents_bride", "Mary", "John", false, true), "Please welcome the father of the bride, John!", "John"},
      {row("parents_bride", "Mary", "", false, true), "Please welcome the father of the bride!", ""},
      // parents of the groom
      {row("parents_groom", "Sue", "Tom", true, true), "Please welcome the parents of the groom, Sue and Tom!",
       "Sue and Tom"},
      {row("parents_groom", "Sue", "", true, true), "Please welcome the parents of the groom, Sue!", "Sue"},
      {row("parents_groom", "", "", false, false), "Please welcome the parents of the groom!", ""},
      {row("parents_groom", "Sue", "", true, false), "Please welcome the mother of the groom, Sue!", "Sue"},
      {row("parents_groom", "", "", true, false), "Please welcome the mother of the groom!", ""},
      {row("parents_groom", "", "Tom", false, true), "Please welcome the father of the groom, Tom!", "Tom"},
      {row("parents_groom", "", "", false, true), "Please welcome the father of the groom!", ""},
      // maid of honor and best man
      {row("moh_bm", "Liz", "Max", true, true), "Please welcome the maid of honor, Liz, and the best man, Max!",
       "Liz and Max"},
      {row("moh_bm", "Liz", "", true, true), "Please welcome the maid of honor, Liz!", "Liz"},
      {row("moh_bm", "", "Max", true, true), "Please welcome the best man, Max!", "Max"},
      {row("moh_bm", "", "", true, true), "Please welcome the maid of honor and the best man!", ""},
      {row("moh_bm", "Liz", "Max", false, false), "Please welcome the maid of honor and the best man!", ""},
      {row("moh_bm", "Liz", "Max", true, false), "Please welcome the maid of honor, Liz!", "Liz"},
      {row("moh_bm", "", "Max", true, false), "Please welcome the maid of honor!", ""},
      {row("moh_bm", "Liz", "Max", false, true), "Please welcome the best man, Max!", "Max"},
      {row("moh_bm", "Liz", "", false, true), "Please welcome the best man!", ""},
      // single-person kinds use name1 only
      {row("grandparents", "Rose", "Ignored"), "Please welcome the grandparents, Rose!", "Rose"},
      {row("grandparents", ""), "Please welcome the grandparents!", ""},
      {row("grandparents_bride", "Rose"), "Please welcome the grandparents of the bride, Rose!", "Rose"},
      {row("grandparents_bride", ""), "Please welcome the grandparents of the bride!", ""},
      {row("grandparents_groom", "Al"), "Please welcome the grandparents of the groom, Al!", "Al"},
      {row("grandparents_groom", ""), "Please welcome the grandparents of the groom!", ""},
      {row("flower_girl", "Lily"), "Please welcome our flower girl, Lily!", "Lily"},
      {row("flower_girl", ""), "Please welcome our flower girl!", ""},
      {row("ring_bearer", "Sam"), "Please welcome our ring bearer, Sam!", "Sam"},
      {row("ring_bearer", ""), "Please welcome our ring bearer!", ""},
      {row("grand_entrance", "Ann & Bo"), "For the very first time as husband and wife, please welcome Ann & Bo!",
       "Ann & Bo"},
      {row("grand_entrance", "  "), "For the very first time as husband and wife, please welcome the newlyweds!", ""},
      // general template: "custom" and any unknown kind
      {row("custom", "Dana", "X", true, true, " DJ "), "Please welcome DJ, Dana!", "Dana"},
      {row("custom", "Dana"), "Please welcome Dana!", "Dana"},
      {row("custom", "", "", false, false, "Ushers"), "Please welcome Ushers!", ""},
      {row("custom"), "Please welcome our special guests!", ""},
      {row("officiant", "Rev. Lee", "", false, false, "Officiant"), "Please welcome Officiant, Rev. Lee!", "Rev. Lee"},
  };
  for (const auto& c : cases) {
    // The rows have no labels, so kind and names are printed to show which case failed.
    EXPECT_EQ(BuildAutoIntroScript(c.row), c.script) << c.row.Kind << " " << c.row.Name1 << "/" << c.row.Name2;
    EXPECT_EQ(IntroDisplayNames(c.row), c.names) << c.row.Kind << " " << c.row.Name1 << "/" << c.row.Name2;
  }
}

TEST(IntroScripts, EffectiveScriptAndModifiedTest) {
  IntroItem r = row("flower_girl", "Lily");
  r.Script = "   ";
  // Even with ScriptEdited set, a script of blanks is not spoken; the automatic text takes its
  // place.
  r.ScriptEdited = true;
  EXPECT_EQ(EffectiveIntroScript(r), "Please welcome our flower girl, Lily!");
  r.Script = "  Here comes Lily! ";
  EXPECT_EQ(EffectiveIntroScript(r), "Here comes Lily!");

  r.AudioReady = true;
  r.AudioSource = "ai";
  // Script and generated text differ here only in outer blanks, which the comparison ignores.
  r.GeneratedScript = " Here comes Lily!";
  EXPECT_FALSE(IsIntroModified(r));
  r.Script = "Here comes little Lily!";
  EXPECT_TRUE(IsIntroModified(r));
  r.Script = "Here comes Lily!";  // restoring the text clears it
  EXPECT_FALSE(IsIntroModified(r));

  // From here the text really differs, so each false result below is due to the one condition just
  // changed: a source other than "ai", a clip that is not ready, or a blank generated text.
  r.Script = "Changed";
  r.AudioSource = "manual";
  EXPECT_FALSE(IsIntroModified(r));
  r.AudioSource = "ai";
  r.AudioReady = false;
  EXPECT_FALSE(IsIntroModified(r));
  r.AudioReady = true;
  // Without a usable record of the generated text there is nothing to compare with, so the row is
  // not reported as modified.
  r.GeneratedScript = "  ";
  EXPECT_FALSE(IsIntroModified(r));
}

TEST(IntroList, DefaultLineup) {
  // The outer blanks in the couple's names must be gone by the time they reach the last row.
  const auto rows = DefaultWeddingIntros("  Corwin & Liesel ");
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[0].ID, "parents_bride");
  EXPECT_TRUE(rows[0].Include1);
  EXPECT_EQ(rows[0].Label2, "Father of the Bride");
  EXPECT_EQ(rows[0].Script, "Please welcome the parents of the bride!");
  // The grandparents row takes a single name, so its second label stays empty.
  EXPECT_EQ(rows[2].Label1, "Grandparents");
  EXPECT_EQ(rows[2].Label2, "");
  // The twelve couples fill indexes 3 to 14, so couple n sits at index n + 2: index 5 is Couple 3
  // and index 14 is couple_12.
  EXPECT_EQ(rows[3].ID, "couple_1");
  EXPECT_EQ(rows[5].Role, "Couple 3");
  EXPECT_EQ(rows[5].Script, "Please welcome Couple 3!");
  EXPECT_EQ(rows[14].ID, "couple_12");
  EXPECT_EQ(rows[14].Label2, "Groomsman");
  EXPECT_EQ(rows[17].Role, "Maid of Honor & Best Man");
  const IntroItem& last = rows[18];
  EXPECT_EQ(last.ID, "grand_entrance");
  EXPECT_EQ(last.Role, "Bride & Groom (Grand Entrance)");
  EXPECT_EQ(last.Name1, "Corwin & Liesel");
  EXPECT_EQ(last.Script, "For the very first time as husband and wife, please welcome Corwin & Liesel!");
  for (size_t i = 0; i < rows.size(); ++i) {
    // Only the grand entrance, at index 18, starts out included; the other rows have to be
    // switched on.
    EXPECT_EQ(rows[i].Include, i == 18) << i;
    // Names are still blank in the other rows, so their automatic scripts announce the role alone.
    EXPECT_EQ(rows[i].ID == "grand_entrance" || rows[i].Name1.empty(), true) << i;
  }
  // With no couple name the fallback is stored in Name1 itself, not merely used in the script.
  EXPECT_EQ(DefaultWeddingIntros("").back().Name1, "the newlyweds");
}

TEST(IntroSettings, CooldownAndBoost) {
  // The cooldown is held between 0 and 60 seconds, both ends included.
  EXPECT_EQ(ClampIntroSpacebarCooldown(90), 60);
  EXPECT_EQ(ClampIntroSpacebarCooldown(-5), 0);
  EXPECT_EQ(ClampIntroSpacebarCooldown(7), 7);
  // An unset cooldown means 5 seconds, but a stored 0 is a real choice that turns it off. Treating
  // 0 as unset would make it impossible to disable.
  EXPECT_EQ(EffectiveIntroSpacebarCooldown(std::nullopt), 5);
  EXPECT_EQ(EffectiveIntroSpacebarCooldown(0), 0);
  EXPECT_EQ(IntroCooldownStatus(0), "Post-Intro Cooldown disabled (0s)");
  EXPECT_EQ(IntroCooldownStatus(12), "Post-Intro Cooldown set to 12s");
  // The boost range is lopsided, from -6 to +12 dB, so the two ends are checked separately.
  EXPECT_EQ(ClampIntroBoostDB(20), 12);
  EXPECT_EQ(ClampIntroBoostDB(-9), -6);
  // Only positive values get an explicit plus sign; zero has none, and negative values bring their
  // own minus.
  EXPECT_EQ(IntroBoostStatus(3), "Intro Boost: +3 dB");
  EXPECT_EQ(IntroBoostStatus(0), "Intro Boost: 0 dB");
  EXPECT_EQ(IntroBoostStatus(-4), "Intro Boost: -4 dB");
}

}  // namespace
}  // namespace vc::app
