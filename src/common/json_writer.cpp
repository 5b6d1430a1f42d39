/*
 * Builds JSON text by appending to one string, either compact or indented by two spaces a level.
 * Whatever adds a key or a value first passes through beforeValue, which uses the stack of open
 * containers and the after-key flag to decide on a comma and a new line. The caller keeps the
 * calls in order, a key before each object member and ends matching begins, as the writer does not
 * report a wrong order. Strings and numbers are encoded by two free functions that keep no state.
 */
#include "common/json_writer.h"

#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/float_digits.h"
#include "common/strings.h"

namespace vc {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendIndent(std::string& out, size_t depth) {
  out += '\n';
  out.append(depth * 2, ' ');
}

// Already-encoded JSON laid out as this writer lays it out: whitespace outside strings goes,
// strings get the HTML-safe escapes, containers are laid out at the given depth.
void appendReformatted(std::string& out, std::string_view json, bool indent, size_t depth) {
  const size_t n = json.size();
  size_t i = 0;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < n) {
    const char c = json[i];
    if (isSpace(c)) {
      ++i;
      continue;
    }
    if (c == '"') {
      out += c;
      ++i;
      while (i < n) {
        const char d = json[i];
        // An escape is copied as a pair, so the quote in \" does not end the string and an escaped
        // backslash does not shield the quote after it.
        if (d == '\\' && i + 1 < n) {
          out += d;
          out += json[i + 1];
          i += 2;
          continue;
        }
        if (d == '<' || d == '>' || d == '&') {
          out += "\\u00";
          out += kHex[static_cast<unsigned char>(d) >> 4];
          out += kHex[d & 0xF];
        } else if (d == '\xe2' && i + 2 < n && json[i + 1] == '\x80' && (json[i + 2] == '\xa8' || json[i + 2] == '\xa9')) {
          out += json[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
          i += 3;
          continue;
        } else {
          out += d;
        }
        ++i;
        if (d == '"') break;
      }
      continue;
    }
    if (!indent) {
      out += c;
      ++i;
      continue;
    }
    switch (c) {
      case '{':
      case '[': {
        // Looks past whitespace for the matching close, so "[ ]" comes out as "[]" on one line and
        // depth stays as it is.
        size_t j = i + 1;
        while (j < n && isSpace(json[j])) ++j;
        const char close = c == '{' ? '}' : ']';
        if (j < n && json[j] == close) {
          out += c;
          out += close;
          i = j + 1;
          continue;
        }
        out += c;
        appendIndent(out, ++depth);
        break;
      }
      case '}':
      case ']':
        // Stepping out before the indent lines the bracket up with the line that opened it; the
        // test keeps an unmatched close from wrapping depth, which is unsigned.
        appendIndent(out, depth > 0 ? --depth : 0);
        out += c;
        break;
      case ',':
        out += c;
        appendIndent(out, depth);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
    ++i;
  }
}

// Bytes written as they are: ASCII from the space up but the quote, the backslash and the
// HTML-unsafe characters. Runs of them are copied in one go.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  return t;
}();

// The length of the plain run at the start of p (at most n): sixteen bytes a step where the
// processor has SSE2, then byte by byte.
size_t plainRun(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&');
  // Whole blocks alone are loaded, so nothing past p + n is read; the tail goes to the table
  // below, which must refuse the same bytes as these comparisons.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed: bytes of 0x80 and above compare below the space as well.
    __m128i bad = _mm_cmplt_epi8(v, space);
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, amp))));
    // Bit k of the mask stands for byte k, so the lowest set bit is the first byte to stop at:
    // with i = 16 and mask 0b1000 the run is 19.
    if (const int mask = _mm_movemask_epi8(bad)) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < n && kPlainByte[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  // Bytes from run up to i are checked but not yet copied. They are flushed before an escape and
  // at the end: in a"b the a goes out, then \", and run moves on to b.
  size_t i = 0, run = 0;
  const size_t n = s.size();
  while (i < n) {
    i += plainRun(s.data() + i, n - i);
    if (i >= n) break;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      const DecodedRune d = decodeRune(s.substr(i));
      const bool invalid = d.rune == 0xFFFD && d.size == 1;
      if (!invalid && d.rune != 0x2028 && d.rune != 0x2029) {  // copied whole
        i += d.size;
        continue;
      }
      out.append(s.data() + run, i - run);
      out += invalid ? "\\ufffd" : d.rune == 0x2028 ? "\\u2028" : "\\u2029";
      i += d.size;
      run = i;
      continue;
    }
    out.append(s.data() + run, i - run);
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:  // the HTML-unsafe characters and the other control characters
        out += "\\u00";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    run = ++i;
  }
  out.append(s.data() + run, n - run);
  out += '"';
}

void appendJsonNumber(std::string& out, double v) {
  // JSON has no notation for infinity or NaN, so they come out as 0 and the text stays parseable.
  if (!std::isfinite(v)) {
    out += '0';
    return;
  }
  if (v == 0) {
    out += std::signbit(v) ? "-0" : "0";
    return;
  }
  if (v < 0) out += '-';
  std::string digits;
  int point = 0;
  detail::shortestDigits(v, digits, point);
  const double abs = std::fabs(v);
  // 1e20 is written as 100000000000000000000 and 1e21 as 1e+21; 0.000001 is written in full and
  // 0.0000001 as 1e-7.
  if (abs < 1e-6 || abs >= 1e21) {
    const size_t start = out.size();
    detail::appendExponent(out, digits, point);
    // A negative exponent loses its leading zero, "e-07" -> "e-7"; a positive one keeps two digits.
    const size_t len = out.size() - start;
    if (len >= 4 && out[out.size() - 4] == 'e' && out[out.size() - 3] == '-' && out[out.size() - 2] == '0')
      out.erase(out.size() - 2, 1);
  } else {
    detail::appendFixed(out, digits, point);
  }
}

JsonWriter::JsonWriter(bool indent) : indent_(indent) {}

void JsonWriter::newline() {
  if (indent_) appendIndent(out_, stack_.size());
}

void JsonWriter::beforeValue() {
  // The key has already written the comma and the new line for this member.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  newline();
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  out_ += '{';
  // Pushed after beforeValue, so that the comma and the indent are worked out for the parent.
  stack_.push_back({false, true});
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  if (stack_.empty()) return *this;
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  // The level is popped first, so the closing brace is indented like the line that opened it; an
  // empty object stays "{}".
  if (!empty) newline();
  out_ += '}';
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_ += '[';
  stack_.push_back({true, true});
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  if (stack_.empty()) return *this;
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (!empty) newline();
  out_ += ']';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
  afterKey_ = false;
  beforeValue();
  appendJsonString(out_, k);
  out_ += indent_ ? ": " : ":";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  beforeValue();
  appendJsonString(out_, s);
  return *this;
}

JsonWriter& JsonWriter::value(bool b) {
  beforeValue();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::value(double v) {
  beforeValue();
  appendJsonNumber(out_, v);
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  beforeValue();
  appendReformatted(out_, json, indent_, stack_.size());
  return *this;
}

JsonWriter& JsonWriter::compactRaw(std::string_view json) {
  // raw calls beforeValue itself, so this test comes first; a second call would add a stray comma.
  // Without indentation the caller's bytes go in unchanged, whitespace and HTML characters
  // included.
  if (indent_) return raw(json);
  beforeValue();
  out_.append(json);
  return *this;
}

JsonWriter& JsonWriter::integer(int64_t v) {
  beforeValue();
  // Written from the integer itself, since a double would lose digits above 2^53.
  out_ += std::to_string(v);
  return *this;
}

JsonWriter& JsonWriter::unsignedInteger(uint64_t v) {
  beforeValue();
  out_ += std::to_string(v);
  return *this;
}

JsonWriter& JsonWriter::stringArray(const std::vector<std::string>& items, bool nullWhenEmpty) {
  if (items.empty() && nullWhenEmpty) return null();
  beginArray();
  for (const auto& item : items) value(item);
  return endArray();
}

}  // namespace vc
