#pragma once
// Text helpers shared by every subsystem: quoting and number formatting for messages, trimming,
// ASCII and Unicode case mapping, cuts at UTF-8 code-point boundaries and percent-decoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// s in double quotes for a message: printable runes (isPrintRune) as they are; " and \ after a
// backslash; \a \b \f \n \r \t \v as such; other runes below U+0020 and U+007F as \x with two hex
// digits, other non-printable runes as \u with four or \U with eight; each invalid UTF-8 byte as
// \x with two. Hex digits are lower-case: "a\tb\x7f\u00ad\xff".
std::string doubleQuoted(std::string_view s);

// The shortest digits that read back as v: plain while their decimal exponent is -4 to 5
// ("0.0001", "123456"), otherwise in exponent form with at least two exponent digits ("1e-05",
// "1e+06", "1.234567e+06"); "NaN", "+Inf", "-Inf"; negative zero as "-0".
std::string formatShortestFloat(double v);

// s without leading and trailing white space (isSpaceRune): ASCII space, \t \n \v \f \r, U+0085,
// U+00A0 and the other Unicode spaces. An invalid byte ends the trimming.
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
// Each run of invalid UTF-8 bytes replaced by one U+FFFD; valid text unchanged.
std::string toValidUtf8(std::string_view s);

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char c);
// "%XX" escapes decoded (and "+" as a space when plusIsSpace, as in a query); nothing when an
// escape is cut short or not hexadecimal.
std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace = false);

// The parts between separators: n separators give n+1 parts, empty ones kept ("" gives {""}).
std::vector<std::string> splitString(std::string_view s, char sep);

// The first rune of s and its length in bytes: an invalid or truncated sequence is {U+FFFD, 1},
// an empty input {U+FFFD, 0}. Surrogates, overlong forms and runes past U+10FFFF are invalid.
struct DecodedRune {
  char32_t rune;
  size_t size;
};
DecodedRune decodeRune(std::string_view s);
// Appends r as UTF-8 (invalid runes as U+FFFD).
void appendUtf8(std::string& out, char32_t r);
// Letters, marks, numbers, punctuation and symbols (Unicode 15.0), and the ASCII space; no other
// space, no control or format character.
bool isPrintRune(char32_t r);
// \t \n \v \f \r, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000.
bool isSpaceRune(char32_t r);
// Unicode simple (one rune to one rune) case mappings: "é" <-> "É", "ж" <-> "Ж".
char32_t toUpperRune(char32_t r);
char32_t toLowerRune(char32_t r);

}  // namespace vc
