/*
 * Pins down the names that introduction clips get on disk. Free text is cleaned into a name part,
 * a position and a row are turned into a full name, and a recogniser tells such names from other
 * files. The build test passes each result back to the recogniser, so the two have to agree on the
 * format. The last two tests decide which clip paths may be deleted and how a path already held by
 * another row is avoided. They work on path strings alone, and no test here creates a file.
 */
#include <gtest/gtest.h>

#include "app/introductions.h"

namespace vc::app {
namespace {

TEST(IntroFileNames, SanitizeTable) {
  // These two lengths sit at the 72-byte limit. "é" takes two bytes in UTF-8, so a71 plus "é" is
  // 73 bytes and only half of the character would fit. In the last case 35 + 2 + 40 = 77 bytes, so
  // the cut leaves 35 of the 40 y's: 35 + 2 + 35 = 72.
  const std::string a71(71, 'a');
  const std::string a72(72, 'a');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Mary & John ", "Mary_and_John"},
      {"Tom+Jerry", "Tom_and_Jerry"},
      {"Anne-Marie O'Neil", "Anne_Marie_O_Neil"},
      {"...Rev. Dr. Lee!!!", "Rev_Dr_Lee"},
      {"José  Müller", "José_Müller"},
      {"Ζωή και 李娜", "Ζωή_και_李娜"},
      {"Table ٣ and ४", "Table_٣_and_४"},  // decimal digits of other scripts are kept
      {"☺☺☺", ""},
      {"", ""},
      {"a\xff" "b", "a_b"},  // an invalid byte is a separator, not copied
      {a72, a72},
      {a72 + "b", a72},
      // The 72-byte cut never splits a character: the partial "é" is dropped.
      {a71 + "é", a71},
      // A cut that ends on a separator is trimmed again.
      {a71 + " b", a71},
      {std::string(35, 'x') + "é" + std::string(40, 'y'), std::string(35, 'x') + "é" + std::string(35, 'y')},
  };
  for (const auto& [in, want] : cases) {
    const std::string got = sanitizeIntroFilenamePart(in);
    EXPECT_EQ(got, want) << in;
    // size() counts bytes, not characters, so the limit also holds for names in other scripts.
    EXPECT_LE(got.size(), 72u) << in;
  }
}

struct NameCase {
  int64_t position;
  IntroItem row;
  std::string want;
};

// Leaves ID and AudioPath unset; tests about who holds a clip set them afterwards.
IntroItem named(std::string kind, std::string role, std::string n1, std::string n2 = "", bool inc1 = true,
                bool inc2 = true) {
  IntroItem r;
  r.Kind = std::move(kind);
  r.Role = std::move(role);
  r.Name1 = std::move(n1);
  r.Name2 = std::move(n2);
  r.Include1 = inc1;
  r.Include2 = inc2;
  return r;
}

TEST(IntroFileNames, ClipNameTable) {
  // Positions below 1 become 1 and are padded to two digits, while 123 keeps all three. The grand
  // entrance ignores its Role, and a Role that cleans to nothing, such as "!!!", becomes "Guest".
  // Include flags filter the names for parents and moh_bm rows, but a couple keeps both names even
  // with both flags off.
  const std::vector<NameCase> cases = {
      {3, named("parents_bride", "Parents of the Bride", "Mary", "John"),
       "03_Introduction_Parents_of_the_Bride_Mary_and_John.mp3"},
      {3, named("parents_bride", "Parents of the Bride", "Mary", "John", false, true),
       "03_Introduction_Parents_of_the_Bride_John.mp3"},
      {0, named("flower_girl", "Flower Girl", "Lily"), "01_Introduction_Flower_Girl_Lily.mp3"},
      {-4, named("flower_girl", "Flower Girl", ""), "01_Introduction_Flower_Girl.mp3"},
      {12, named("grand_entrance", "Whatever the role says", "Corwin & Liesel"),
       "12_Introduction_Bride_and_Groom_Corwin_and_Liesel.mp3"},
      {7, named("custom", "!!!", "Dana"), "07_Introduction_Guest_Dana.mp3"},
      {123, named("couple", "Couple 2", "Ann", "Bo", false, false), "123_Introduction_Couple_2_Ann_and_Bo.mp3"},
      {5, named("moh_bm", "Maid of Honor & Best Man", "Liz", "Max", false, false),
       "05_Introduction_Maid_of_Honor_and_Best_Man.mp3"},
  };
  for (const auto& c : cases) {
    const std::string got = BuildIntroMP3Filename(c.position, c.row);
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(isIntroClipFileName(got)) << got;
  }
}

TEST(IntroFileNames, ClipPatternRecognition) {
  for (const char* good : {"01_Introduction_Guest.mp3", "104_Introduction_Flower_Girl_Lily_2.mp3",
                           "02_Introduction_José_Müller.mp3"})
    EXPECT_TRUE(isIntroClipFileName(good)) << good;
  // Each entry breaks one rule: a single digit, nothing after the prefix, another extension,
  // another prefix, no pattern at all, a space, and a path separator.
  for (const char* bad : {"1_Introduction_Guest.mp3", "01_Introduction_.mp3", "01_Introduction_Guest.wav",
                          "01_Intro_Guest.mp3", "my song.mp3", "01_Introduction_a b.mp3", "01_Introduction_../x.mp3"})
    EXPECT_FALSE(isIntroClipFileName(bad)) << bad;
}

TEST(IntroClipFiles, DeletionOnlyForUnreferencedClipsInTheFolder) {
  const std::string dir = "/p/introductions";
  IntroItem other;
  other.ID = "b";
  other.AudioPath = "/p/introductions/02_Introduction_Shared.mp3";
  const std::vector<IntroItem> rows = {other};
  EXPECT_TRUE(introClipDeletable("/p/introductions/01_Introduction_Old.mp3", dir, rows));
  // Path and folder are compared in normalised form, so "/./", a doubled slash or a trailing slash
  // makes no difference.
  EXPECT_TRUE(introClipDeletable("/p/./introductions//01_Introduction_Old.mp3", dir + "/", rows));
  EXPECT_FALSE(introClipDeletable("/p/introductions/02_Introduction_Shared.mp3", dir, rows));  // still in use
  EXPECT_FALSE(introClipDeletable("/home/dj/Music/01_Introduction_Old.mp3", dir, rows));     // outside the folder
  // The clip must lie directly in the folder; a subfolder does not count. In the next line ".."
  // resolves to /p, which is outside it although the text starts with the folder's path.
  EXPECT_FALSE(introClipDeletable("/p/introductions/sub/01_Introduction_Old.mp3", dir, rows));
  EXPECT_FALSE(introClipDeletable("/p/introductions/../01_Introduction_Old.mp3", dir, rows));
  EXPECT_FALSE(introClipDeletable("/p/introductions/entrance.mp3", dir, rows));  // not a clip name
  EXPECT_FALSE(introClipDeletable("", dir, rows));
}

TEST(IntroClipFiles, TwoRowsNeverShareAFile) {
  IntroItem a = named("custom", "Ushers", "");
  a.ID = "intro_3";
  IntroItem b = a;
  b.ID = "intro_9";
  b.AudioPath = "/p/introductions/02_Introduction_Ushers.mp3";
  IntroItem c = a;
  c.ID = "intro_10";
  c.AudioPath = "/p/introductions/02_Introduction_Ushers_2.mp3";
  // b holds the plain name and c holds the one ending in _2, so a gets the first free number, 3.
  EXPECT_EQ(uniqueIntroClipPath("/p/introductions", 2, a, {a, b, c}), "/p/introductions/02_Introduction_Ushers_3.mp3");
  // Its own earlier clip of the same name is replaced in place.
  EXPECT_EQ(uniqueIntroClipPath("/p/introductions", 2, b, {a, b}), "/p/introductions/02_Introduction_Ushers.mp3");
  // The position is part of the name, so at 4 nothing collides and no suffix is needed. The
  // trailing slash on the folder is not doubled.
  EXPECT_EQ(uniqueIntroClipPath("/p/introductions/", 4, a, {a, b}), "/p/introductions/04_Introduction_Ushers.mp3");
}

}  // namespace
}  // namespace vc::app
