/*
 * Text helpers built around one UTF-8 decoder: decodeRune reads the front of a view, and quoting,
 * trimming, cutting, validation and repair move on by the size it returns. For non-empty input
 * that size is at least 1, so those loops end even on garbage. The ASCII helpers work byte by byte
 * and leave bytes from 0x80 up alone. Number formatting has two stages: shortestDigits splits a
 * value into digits and a point position, then appendFixed or appendExponent lays them out. The
 * only lasting state is the locale handle behind the Unicode case mappings.
 */
#include "common/strings.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/float_digits.h"

namespace vc {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char32_t kRuneError = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Writes exactly the given number of digits, highest first, with leading zeros: 0xAD with digits =
// 4 is shifted by 12, 8, 4 and 0 and gives "00ad".
void appendHex(std::string& out, uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kLowerHex[(v >> shift) & 0xF];
}

}  // namespace

DecodedRune decodeRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  // Reading past the end yields 0, which no second-byte range and no continuation test accepts, so
  // a truncated sequence fails the ordinary checks below.
  const auto at = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
  // The valid range of the second byte depends on the first (no overlong forms, no surrogates,
  // nothing above U+10FFFF).
  unsigned char lo = 0x80, hi = 0xBF;
  size_t size;
  char32_t r;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII; they end in the
  // error case with stray continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    r = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    r = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kRuneError, 1};
  }
  const unsigned char b1 = at(1);
  // A failure has size 1 however many bytes matched, so the caller resumes at the very next byte
  // and does not skip a valid rune there.
  if (b1 < lo || b1 > hi) return {kRuneError, 1};
  // Each continuation byte adds six bits: for "é" (C3 A9) r is 3, and 3 << 6 | 0x29 gives 0xE9.
  r = (r << 6) | (b1 & 0x3F);
  for (size_t i = 2; i < size; ++i) {
    const unsigned char b = at(i);
    if (!isContinuation(b)) return {kRuneError, 1};
    r = (r << 6) | (b & 0x3F);
  }
  return {r, size};
}

void appendUtf8(std::string& out, char32_t r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

bool isSpaceRune(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

std::string doubleQuoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    // The size tells a bad byte from a real U+FFFD in the text, which decodes with size 3.
    if (d.rune == kRuneError && d.size == 1) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[0]), 2);
      s.remove_prefix(1);
      continue;
    }
    const char32_t r = d.rune;
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (isPrintRune(r)) {
      out.append(s.substr(0, d.size));
    } else {
      switch (r) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          // This \x cannot be confused with the one for invalid bytes: runes here are below 0x80,
          // invalid bytes are 0x80 or above.
          if (r < ' ' || r == 0x7F) {
            out += "\\x";
            appendHex(out, r, 2);
          } else if (r < 0x10000) {
            out += "\\u";
            appendHex(out, r, 4);
          } else {
            out += "\\U";
            appendHex(out, r, 8);
          }
      }
    }
    s.remove_prefix(d.size);
  }
  out += '"';
  return out;
}

namespace detail {

// Leaves |v| as 0.DIGITS times ten to the power of point. 150 prints as "1.5e+02", so digits is
// "15" and point is 3. v must be finite, because the code relies on finding an 'e';
// formatShortestFloat answers NaN and infinities before calling.
void shortestDigits(double v, std::string& digits, int& point) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = sci.find('e');
  digits.clear();
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  point = exp10 + 1;
}

// point is the number of digits before the decimal point, and zeros fill the places digits does
// not cover. "15" with point 3 gives "150"; "1" with point -3 gives "0.0001", as frac is 4 and j
// runs from -3 to 0.
void appendFixed(std::string& out, const std::string& digits, int point) {
  const int nd = static_cast<int>(digits.size());
  if (point > 0) {
    for (int i = 0; i < point; ++i) out += i < nd ? digits[i] : '0';
  } else {
    out += '0';
  }
  const int frac = std::max(nd - point, 0);
  if (frac > 0) {
    out += '.';
    for (int i = 0; i < frac; ++i) {
      const int j = point + i;
      out += (j >= 0 && j < nd) ? digits[j] : '0';
    }
  }
}

// Needs at least one digit. One digit stands before the point, hence point - 1: "15" with point -5
// gives "1.5e-06".
void appendExponent(std::string& out, const std::string& digits, int point) {
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  int exp = point - 1;
  out += 'e';
  out += exp < 0 ? '-' : '+';
  if (exp < 0) exp = -exp;
  if (exp < 10) out += '0';
  out += std::to_string(exp);
}

}  // namespace detail

std::string formatShortestFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  std::string out;
  // signbit also sees the sign of negative zero, which v < 0 would miss.
  if (std::signbit(v)) out += '-';
  if (v == 0) {
    out += '0';
    return out;
  }
  std::string digits;
  int point = 0;
  detail::shortestDigits(v, digits, point);
  // Exponent form outside 1e-4 <= |v| < 1e6, judged on the shortest digits.
  const int exp = point - 1;
  if (exp < -4 || exp >= 6)
    detail::appendExponent(out, digits, point);
  else
    detail::appendFixed(out, digits, point);
  return out;
}

}  // namespace vc

namespace vc {

std::string trimSpace(std::string_view s) {
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    if (!isSpaceRune(d.rune)) break;
    s.remove_prefix(d.size);
  }
  while (!s.empty()) {
    // Step back to the start of the last rune: at most 4 bytes, continuation bytes skipped.
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && isContinuation(static_cast<unsigned char>(s[start]))) --start;
    DecodedRune d = decodeRune(s.substr(start));
    // The step back can reach a rune that ends too early, as when a stray continuation byte
    // follows a complete "é". The last byte is then decoded alone, comes out invalid and stops the
    // trimming.
    if (start + d.size != s.size()) {
      start = s.size() - 1;
      d = decodeRune(s.substr(start));
    }
    if (!isSpaceRune(d.rune)) break;
    s.remove_suffix(d.size);
  }
  return std::string(s);
}

namespace {

// The C library's UTF-8 locale carries the Unicode case tables whatever locale the process runs
// in; without it (a stripped system) only ASCII letters change case.
locale_t unicodeCaseLocale() {
  // Created once on first use, even with several threads calling, and kept for the life of the
  // process. On failure it stays null, which both case mappings check.
  static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

char32_t toUpperRune(char32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z' ? r - 'a' + 'A' : r;
  const locale_t loc = unicodeCaseLocale();
  return loc ? static_cast<char32_t>(::towupper_l(static_cast<wint_t>(r), loc)) : r;
}

char32_t toLowerRune(char32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z' ? r - 'A' + 'a' : r;
  const locale_t loc = unicodeCaseLocale();
  return loc ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(r), loc)) : r;
}

std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string toUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// ASCII folding never changes a length, so unequal sizes settle it at once, and b[i] stays in
// range afterwards. "É" and "é" count as different.
bool equalFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string lowerFirst(std::string s) {
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (!s.empty() && upper(s[0]) && !(s.size() > 1 && upper(s[1]))) s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// Adds whole runes while they fit: "aé" with maxBytes 2 gives "a", because "é" would end at byte
// 3. Invalid bytes count as runes of one byte and can remain in the result.
std::string truncateUtf8(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return std::string(s);
  size_t end = 0;
  while (end < s.size()) {
    const size_t n = decodeRune(s.substr(end)).size;
    if (end + n > maxBytes) break;
    end += n;
  }
  return std::string(s.substr(0, end));
}

bool isValidUtf8(std::string_view s) {
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    if (d.rune == kRuneError && d.size == 1) return false;
    s.remove_prefix(d.size);
  }
  return true;
}

std::string toValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inInvalidRun = false;
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    if (d.rune == kRuneError && d.size == 1) {
      // Only the first bad byte of a run writes the replacement, and a valid rune ends the run:
      // the bytes 61 FF FE 62 FF become a, U+FFFD, b, U+FFFD.
      if (!inInvalidRun) out += "\xEF\xBF\xBD";
      inInvalidRun = true;
    } else {
      out.append(s.substr(0, d.size));
      inInvalidRun = false;
    }
    s.remove_prefix(d.size);
  }
  return out;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      // Both digits must lie inside s: for "%4" i + 2 equals the size 2 and is refused, while
      // "%41" passes and gives "A".
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = hexDigitValue(s[i + 1]), lo = hexDigitValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c == '+' && plusIsSpace ? ' ' : c);
    }
  }
  return out;
}

std::vector<std::string> splitString(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) break;
    parts.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
  // The rest is added even when empty, so the result has at least one part: "a,,b," gives "a", "",
  // "b" and "".
  parts.emplace_back(s.substr(start));
  return parts;
}

}  // namespace vc
