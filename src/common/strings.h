#pragma once
// Text helpers shared by every subsystem: Go-compatible quoting and number formatting, trimming,
// ASCII and Unicode case mapping, cuts at UTF-8 code-point boundaries and percent-decoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// Byte-for-byte the output of Go's strconv.Quote (the "%q" verb): \a \b \f \n \r \t \v \\ \",
// other control and non-printable runes as \x.. / \u.... / \U........, invalid UTF-8 bytes as \x...
std::string doubleQuoted(std::string_view s);

// Go's "%v" of a float64 (strconv.FormatFloat(f, 'g', -1, 64)): shortest round-trip form,
// exponent with at least two digits ("1e+21", "1e-07").
std::string formatShortestFloat(double v);

// Whitespace as Go's strings.TrimSpace sees it (ASCII space, \t \n \v \f \r, U+0085, U+00A0 and
// the other Unicode spaces).
std::string trimSpace(std::string_view s);
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);
bool equalFoldAscii(std::string_view a, std::string_view b);
// A library's or the system's message as the cause after a colon: "Connection refused" ->
// "connection refused"; a leading acronym ("ALSA", "RFS") stays as it is.
std::string lowerFirst(std::string s);

// The longest prefix of s of at most maxBytes bytes that ends on a code-point boundary.
std::string truncateUtf8(std::string_view s, size_t maxBytes);
bool isValidUtf8(std::string_view s);
// Go's strings.ToValidUTF8(s, "\uFFFD"): each run of invalid bytes becomes one U+FFFD.
std::string toValidUtf8(std::string_view s);

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char c);
// "%XX" escapes decoded (and "+" as a space when plusIsSpace, as in a query); nothing when an
// escape is cut short or not hexadecimal.
std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace = false);

// Go's strings.Split with a one-byte separator: n separators give n+1 parts ("" gives {""}).
std::vector<std::string> splitString(std::string_view s, char sep);

// One rune decoded as Go's utf8.DecodeRune does: an invalid or truncated sequence is {U+FFFD, 1},
// an empty input {U+FFFD, 0}. Surrogates and overlong forms are invalid.
struct DecodedRune {
  char32_t rune;
  size_t size;
};
DecodedRune decodeRune(std::string_view s);
// Appends r as UTF-8 (invalid runes as U+FFFD).
void appendUtf8(std::string& out, char32_t r);
// Go's unicode.IsPrint / strconv.IsPrint: letters, marks, numbers, punctuation, symbols, ASCII space.
bool isPrintRune(char32_t r);
// Go's unicode.IsSpace.
bool isSpaceRune(char32_t r);
// Unicode simple case mappings (Go's unicode.ToUpper / unicode.ToLower): "é" <-> "É", "ж" <-> "Ж".
char32_t toUpperRune(char32_t r);
char32_t toLowerRune(char32_t r);

}  // namespace vc
