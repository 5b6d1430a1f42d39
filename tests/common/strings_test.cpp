/*
 * Tables of inputs and exact outputs for the text helpers: quoting, number formatting, trimming,
 * UTF-8 repair and cutting, case mapping, splitting and percent decoding. The helpers are called
 * independently of each other, except that doubleQuoted() also labels failures in several tables,
 * so its own table stands first. Many rows are malformed UTF-8, for which each helper has its own
 * rule.
 */
#include "common/strings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "common/error.h"

namespace vc {
namespace {

// Both are std::string and not const char*, so that a row can hold NUL bytes when built with an
// explicit length.
struct TextCase {
  std::string in;
  std::string want;
};

TEST(DoubleQuoted, EscapesControlNonPrintableAndInvalidBytes) {
  const TextCase cases[] = {
      {"", R"("")"},
      {"hello, world", R"("hello, world")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1f", 3), R"("\x00\x01\x1f")"},
      {"\x7f", R"("\x7f")"},
      {"\xc2\xa0", R"("\u00a0")"},              // no-break space is not printable
      {"\xc2\xad", R"("\u00ad")"},              // soft hyphen (format character)
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xee\x80\x80", R"("\ue000")"},          // private use
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},  // private use beyond the BMP
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"\xcc\x80", "\"\xcc\x80\""},             // a lone combining mark is printable
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},     // a real U+FFFD is kept
      {"\xff", R"("\xff")"},
      {"a\x80z", R"("a\x80z")"},                // lone continuation byte
      {"\xe2\x82", R"("\xe2\x82")"},            // truncated sequence
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},    // encoded surrogate
      {"\xc0\xaf", R"("\xc0\xaf")"},            // overlong '/'
  };
  for (const auto& c : cases) EXPECT_EQ(doubleQuoted(c.in), c.want) << c.want;
}

// The digits are the fewest that read back as the same double, so 0.1 stays "0.1" and a third
// needs sixteen digits. Plain notation holds for 123456 and 0.0001, whereas 1e6 and 1e-5 switch to
// an exponent of at least two digits. Results are compared as text, which is what tells -0 from 0
// and makes NaN comparable.
TEST(FormatShortestFloat, ShortestRoundTripWithTwoDigitExponent) {
  const struct {
    double in;
    const char* want;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {100, "100"},
      {123456, "123456"},
      {1e6, "1e+06"},
      {1234567, "1.234567e+06"},
      {123456789.125, "1.23456789125e+08"},
      {0.0001, "0.0001"},
      {0.000123, "0.000123"},
      {1e-5, "1e-05"},
      {1e-7, "1e-07"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {1.0 / 3, "0.3333333333333333"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatShortestFloat(c.in), c.want) << c.want;
}

// Trimming works on code points and not on bytes: U+00A0 is removed when encoded as C2 A0, but the
// lone byte A0 stays. An invalid byte stops the trimming without preventing it further out, so "
// x\xff " loses both of its spaces.
TEST(TrimSpace, TrimsAsciiAndUnicodeSpaces) {
  const TextCase cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {" \t a b \r\n", "a b"},
      {"\xc2\xa0x\xe3\x80\x80", "x"},          // U+00A0, U+3000
      {"\xc2\x85x\xe2\x80\xa8", "x"},          // U+0085, U+2028
      {"\xe2\x80\x8ax\xe2\x80\xaf", "x"},      // U+200A, U+202F
      {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},      // zero-width space is not a space
      {" x\xff ", "x\xff"},
      {"\xa0x\xa0", "\xa0x\xa0"},              // bare 0xA0 byte is invalid, not a space
  };
  for (const auto& c : cases) EXPECT_EQ(trimSpace(c.in), c.want) << doubleQuoted(c.in);
}

// The limit counts bytes, and the result is the longest prefix that splits no code point. In
// "h\xc3\xa9llo" the second letter takes bytes 2 and 3, so a limit of 2 gives "h" and 3 gives both
// letters. A four-byte character under a limit of 3 leaves nothing. An invalid byte counts as a
// unit of its own.
TEST(TruncateUtf8, CutsOnlyAtCodePointBoundaries) {
  // Literals such as "a\xff" "b" are split because a hex escape takes every hex digit after it,
  // and both a and b are hex digits.
  const struct {
    std::string in;
    size_t max;
    std::string want;
  } cases[] = {
      {"abc", 10, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"h\xc3\xa9llo", 2, "h"},
      {"h\xc3\xa9llo", 3, "h\xc3\xa9"},
      {"\xf0\x9f\x98\x80" "a", 3, ""},
      {"\xf0\x9f\x98\x80" "a", 4, "\xf0\x9f\x98\x80"},
      {"a\xff" "b", 2, "a\xff"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(truncateUtf8(c.in, c.max), c.want) << doubleQuoted(c.in) << " " << c.max;
}

TEST(Utf8Validity, ValidatesAndRepairs) {
  EXPECT_TRUE(isValidUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80"));
  EXPECT_FALSE(isValidUtf8("a\xff"));
  EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));
  EXPECT_FALSE(isValidUtf8("\xe2\x82"));
  // Separate runs are replaced separately: in the last row the valid "a" between two bad bytes
  // leads to two replacement characters.
  const TextCase cases[] = {
      {"ok \xc3\xa9", "ok \xc3\xa9"},
      {"a\xff\xfe" "b", "a\xef\xbf\xbd" "b"},  // a run of bad bytes becomes one U+FFFD
      {"\x80" "a\x80", "\xef\xbf\xbd" "a\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.want) << doubleQuoted(c.in);
}

// Bytes of multi-byte characters must pass through untouched, or the result would no longer be the
// same UTF-8 text. Different lengths are never equal, even where one text starts with the other.
TEST(AsciiCase, FoldsOnlyAscii) {
  EXPECT_EQ(toLowerAscii("AbC-\xc3\x89"), "abc-\xc3\x89");
  EXPECT_EQ(toUpperAscii("aBc-\xc3\xa9"), "ABC-\xc3\xa9");
  EXPECT_TRUE(equalFoldAscii("Content-Type", "content-TYPE"));
  EXPECT_FALSE(equalFoldAscii("abc", "abd"));
  EXPECT_FALSE(equalFoldAscii("abc", "abcd"));
}

// A cause after a colon starts lower-case unless it starts with an acronym; errno texts read the
// same way, "RFS specific error" (EDOTDOT) being the one system text that starts with one.
TEST(LowerFirst, LowersTheFirstLetterButNotAnAcronym) {
  // The second letter decides: "ALSA" keeps its capital because another follows, "Connection" does
  // not. A single "A" has nothing after it and is lowered. A first letter outside ASCII is left
  // alone.
  const std::vector<TextCase> cases = {
      {"Connection refused", "connection refused"},
      {"ALSA device busy", "ALSA device busy"},
      {"A", "a"},
      {"", ""},
      {"already lower", "already lower"},
      {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(lowerFirst(c.in), c.want) << c.in;
  // These are the C library's English texts on Linux, passed through the same lowering of the
  // first letter.
  EXPECT_EQ(errnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(errnoText(EIO), "input/output error");
  EXPECT_EQ(errnoText(EDOTDOT), "RFS specific error");
}

// Each pair is checked in both directions, one code point to one code point. The last pair lies
// beyond U+FFFF, so a table limited to 16 bits would miss it.
TEST(RuneCase, MapsEveryScriptsLetters) {
  const struct {
    char32_t lower, upper;
  } pairs[] = {{U'a', U'A'}, {U'é', U'É'}, {U'ø', U'Ø'}, {U'ж', U'Ж'}, {U'α', U'Α'}, {U'𐐨', U'𐐀'}};
  for (const auto& p : pairs) {
    EXPECT_EQ(toUpperRune(p.lower), p.upper) << static_cast<uint32_t>(p.lower);
    EXPECT_EQ(toLowerRune(p.upper), p.lower) << static_cast<uint32_t>(p.upper);
  }
  // These have no single-code-point counterpart: the capital of U'ß' is normally written with two
  // letters, which this mapping cannot return.
  for (char32_t same : {U'1', U'-', U'ß', U'中', char32_t{0xFFFD}}) {
    EXPECT_EQ(toUpperRune(same), same) << static_cast<uint32_t>(same);
    EXPECT_EQ(toLowerRune(same), same) << static_cast<uint32_t>(same);
  }
}

// The number of parts is the number of separators plus one, so "a,b,,c" gives four and empty text
// gives one empty part, not an empty list.
TEST(SplitString, KeepsEmptyParts) {
  EXPECT_EQ(splitString("a,b,,c", ','), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(splitString("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(splitString(",", ','), (std::vector<std::string>{"", ""}));
}

// The result is empty-handed (nullopt) for a broken escape anywhere, which keeps it apart from a
// valid empty string. A plus sign becomes a space only when it is written as such and the flag is
// set: "%2B" decodes to a real plus even then.
TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
  struct Case {
    std::string in;
    bool plusIsSpace;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", false, ""},
      {"a%20b", false, "a b"},
      {"%2f%2F", false, "//"},
      {"%C3%A9t%C3%A9", false, "\xC3\xA9t\xC3\xA9"},
      {"a+b", false, "a+b"},
      {"a+b", true, "a b"},
      {"%2B", true, "+"},
      {"%00", false, std::string(1, '\0')},
      {"%", false, std::nullopt},
      {"ab%2", false, std::nullopt},
      {"%g0", false, std::nullopt},
      {"%0x", true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(percentDecode(c.in, c.plusIsSpace), c.want) << c.in;
  EXPECT_EQ(hexDigitValue('7'), 7);
  EXPECT_EQ(hexDigitValue('b'), 11);
  EXPECT_EQ(hexDigitValue('F'), 15);
  // -1 and not 0 marks a non-digit, since 0 is the value of '0'.
  EXPECT_EQ(hexDigitValue('G'), -1);
}

}  // namespace
}  // namespace vc
