/*
 * Reads JSON text into nlohmann values and copies members into typed targets under Go's decoding
 * rules. Parsing takes two steps: valueEnd marks where the first value ends, then parseValue hands
 * just that span to nlohmann and rewords its errors. Text after the span is ignored by
 * parseFirstValue and refused by parseDocument. The readField overloads look a member up through
 * memberToRead and assign the target once the value has passed its type check, so a failed read
 * leaves it as it was.
 */
#include "common/json_read.h"

#include <limits>
#include <set>

#include "common/strings.h"

namespace vc::json {
namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && isJsonSpace(text[i])) ++i;
  return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the value starting at text[i] ends, the way Go's scanner finds the end of a top-level
// value: a container at its matching close, a string at its closing quote, a literal or number at
// the first byte that cannot continue it. Malformed input yields a span the parser then rejects.
size_t valueEnd(std::string_view text, size_t i) {
  // The caller must pass an i inside text, as text[i] is read unchecked; both callers turn away
  // blank text first.
  const size_t n = text.size();
  const char c = text[i];
  if (c == '"') {
    for (size_t j = i + 1; j < n; ++j) {
      if (text[j] == '\\')
        ++j;
      else if (text[j] == '"')
        return j + 1;
    }
    return n;
  }
  if (c == '{' || c == '[') {
    // One count serves both bracket kinds, so "[1}" ends at the brace and is left for the parser
    // to refuse. Strings are stepped over whole, or the bracket inside ["]"] would end the value
    // too early.
    int depth = 0;
    for (size_t j = i; j < n; ++j) {
      const char d = text[j];
      if (d == '"') {
        for (++j; j < n && text[j] != '"'; ++j)
          if (text[j] == '\\') ++j;
      } else if (d == '{' || d == '[') {
        ++depth;
      } else if (d == '}' || d == ']') {
        if (--depth == 0) return j + 1;
      }
    }
    return n;
  }
  // What follows the word is not looked at: "truex" ends after "true", and the x is ignored or
  // reported as trailing text depending on the caller.
  for (std::string_view word : {"true", "false", "null"})
    if (text.substr(i, word.size()) == word) return i + word.size();
  if (c == '-' || isDigit(c)) {
    size_t j = i;
    if (text[j] == '-') ++j;
    // JSON allows no digit after a leading zero, so "01" ends after the 0 and the 1 counts as what
    // follows the value.
    if (j < n && text[j] == '0') {
      ++j;
    } else {
      while (j < n && isDigit(text[j])) ++j;
    }
    if (j < n && text[j] == '.') {
      ++j;
      while (j < n && isDigit(text[j])) ++j;
    }
    if (j < n && (text[j] == 'e' || text[j] == 'E')) {
      ++j;
      if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
      while (j < n && isDigit(text[j])) ++j;
    }
    return j;
  }
  // Let the parser name the offending byte.
  size_t j = i;
  while (j < n && !isJsonSpace(text[j])) ++j;
  return j;
}

std::string describeByte(char c) {
  std::string out = "invalid character ";
  if (c == '\'')
    out += "'\\''";
  else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
    out += goQuote(std::string_view(&c, 1));
  else
    (out += '\'') += c, out += '\'';
  return out;
}

// Go's decoder reads invalid UTF-8 inside strings as U+FFFD per bad byte; nlohmann refuses it.
std::string repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  while (!text.empty()) {
    const DecodedRune d = decodeRune(text);
    // A bad byte decodes to U+FFFD with size 1; a U+FFFD truly present in the text takes three
    // bytes and is copied as it stands.
    if (d.rune == 0xFFFD && d.size == 1)
      out += "\xef\xbf\xbd";
    else
      out.append(text.substr(0, d.size));
    text.remove_prefix(d.size);
  }
  return out;
}

// Parses exactly text (one value, optional surrounding space); `eofMessage` names a value cut short.
// With `repeated`, also notes the first member that an object of the value names twice.
Result<Json> parseValue(std::string_view text, const char* eofMessage, std::optional<std::string>* repeated = nullptr) {
  std::string repaired;
  // Valid text is parsed where it lies. Otherwise text is pointed at the repaired copy, so the
  // error offsets below must be looked up in text, not in the caller's bytes.
  if (!isValidUtf8(text)) {
    repaired = repairUtf8(text);
    text = repaired;
  }
  try {
    if (!repeated) return Json::parse(text.begin(), text.end());
    // A stack of name sets, so the same name in a nested object is no repeat: {"a":{"a":1}}
    // passes, while {"a":1,"A":2} notes "A".
    std::vector<std::set<std::string>> names;  // of each object being read, innermost last
    auto note = [&](int, Json::parse_event_t event, Json& parsed) {
      if (event == Json::parse_event_t::object_start) {
        names.emplace_back();
      } else if (event == Json::parse_event_t::object_end) {
        names.pop_back();
      } else if (event == Json::parse_event_t::key && !names.empty()) {
        const auto& name = parsed.get_ref<const std::string&>();
        // Names are compared in lower case, and insert reports false for one already in the set.
        // The first repeat found is kept; a later one does not replace it.
        if (!names.back().insert(toLowerAscii(name)).second && !*repeated) *repeated = truncateUtf8(name, 64);
      }
      return true;
    };
    return Json::parse(text.begin(), text.end(), note);
  } catch (const Json::parse_error& e) {
    // e.byte counts from 1 and points at the byte that failed; past the end means cut short.
    const size_t at = e.byte == 0 ? 0 : e.byte - 1;
    // For "[1,]" e.byte is 4, so at is 3 and names the "]". For "[1," the parser also fails at
    // byte 4, but at is then the size of the text, and the value counts as cut short.
    if (at >= text.size() || skipSpace(text, at) >= text.size()) return fail(eofMessage);
    return fail(describeByte(text[at]) + " in JSON value");
  } catch (const Json::exception&) {
    // Reached for other nlohmann errors, such as a number too large for a double (1e999).
    return fail("invalid JSON value");
  }
}

// The first JSON value of text, what follows it ignored.
Result<Json> firstValue(std::string_view text, std::optional<std::string>* repeated) {
  const size_t start = skipSpace(text, 0);
  if (start == text.size()) return fail("EOF");
  const size_t end = valueEnd(text, start);
  return parseValue(text.substr(start, end - start), "unexpected EOF", repeated);
}

const char* kindName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "null";
  }
}

// The member to read, or nullptr for absent/null; fails when obj is not an object at all.
Result<const Json*> memberToRead(const Json& obj, std::string_view key) {
  // A null obj passes this check and then has no members, so reading from it leaves the target
  // unchanged.
  if (auto r = expectObject(obj); !r) return std::unexpected(r.error());
  return memberValue(obj, key);
}

template <class Int>
VoidResult readInteger(const Json& obj, std::string_view key, Int& out, const char* type) {
  auto member = memberToRead(obj, key);
  if (!member) return std::unexpected(member.error());
  const Json* v = *member;
  if (!v) return {};
  // nlohmann stores a whole number without a minus sign as unsigned and one with it as signed, so
  // each form gets its own range check. 2.5, 1.0 and whole numbers beyond 64 bits are stored as
  // floating point and fall through to the mismatch.
  if (v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return typeMismatch(*v, key, type);
    out = static_cast<Int>(u);
    return {};
  }
  if (v->is_number_integer()) {
    const int64_t i = v->get<int64_t>();
    if (i < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
        i > static_cast<int64_t>(std::numeric_limits<Int>::max()))
      return typeMismatch(*v, key, type);
    out = static_cast<Int>(i);
    return {};
  }
  return typeMismatch(*v, key, type);
}

template <class T>
VoidResult readScalar(const Json& obj, std::string_view key, T& out, bool (Json::*accepts)() const noexcept,
                      const char* type) {
  auto member = memberToRead(obj, key);
  if (!member) return std::unexpected(member.error());
  const Json* v = *member;
  if (!v) return {};
  if (!(v->*accepts)()) return typeMismatch(*v, key, type);
  out = v->get<T>();
  return {};
}

}  // namespace

std::unexpected<Error> typeMismatch(const Json& value, std::string_view key, std::string_view type) {
  std::string m = "json: cannot unmarshal ";
  m += kindName(value);
  m += " into field \"";
  m += key;
  m += "\" of type ";
  m += type;
  return fail(std::move(m));
}

VoidResult expectObject(const Json& value, std::string_view field) {
  if (value.is_null() || value.is_object()) return {};
  if (!field.empty()) return typeMismatch(value, field, "object");
  std::string m = "json: cannot unmarshal ";
  m += kindName(value);
  m += " into an object";
  return fail(std::move(m));
}

Result<Json> parseFirstValue(std::string_view text) { return firstValue(text, nullptr); }

Result<Json> parseFirstValue(std::string_view text, std::optional<std::string>& repeated) {
  // Clears what an earlier call left, since parseValue notes a name just when none is set.
  repeated.reset();
  return firstValue(text, &repeated);
}

Result<Json> parseDocument(std::string_view text) {
  const size_t start = skipSpace(text, 0);
  if (start == text.size()) return fail("unexpected end of JSON input");
  const size_t end = valueEnd(text, start);
  auto value = parseValue(text.substr(start, end - start), "unexpected end of JSON input");
  if (!value) return value;
  // end counts in the original text, not in a repaired copy, so the search for trailing text
  // starts in the right place.
  const size_t rest = skipSpace(text, end);
  if (rest != text.size()) return fail(describeByte(text[rest]) + " after top-level value");
  return value;
}

VoidResult expectMember(const Json& obj, std::string_view key) {
  if (auto r = expectObject(obj); !r) return r;
  const Json* v = findMember(obj, key);
  if (!v) return fail("missing member \"" + std::string(key) + "\"");
  if (v->is_null()) return fail("member \"" + std::string(key) + "\" is null");
  return {};
}

const Json* findMember(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto exact = obj.find(key);
  if (exact != obj.end()) return &*exact;
  // Without an exact match, the first name that matches apart from letter case wins. nlohmann's
  // objects iterate in sorted order, so of "NAME" and "Name" a search for "name" finds "NAME".
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (equalFoldAscii(it.key(), key)) return &*it;
  return nullptr;
}

const Json* memberValue(const Json& obj, std::string_view key) {
  const Json* v = findMember(obj, key);
  return v && !v->is_null() ? v : nullptr;
}

VoidResult readField(const Json& obj, std::string_view key, std::string& out) {
  return readScalar(obj, key, out, &Json::is_string, "string");
}

VoidResult readField(const Json& obj, std::string_view key, bool& out) {
  return readScalar(obj, key, out, &Json::is_boolean, "bool");
}

VoidResult readField(const Json& obj, std::string_view key, int& out) { return readInteger(obj, key, out, "int"); }

VoidResult readField(const Json& obj, std::string_view key, int64_t& out) {
  return readInteger(obj, key, out, "int64");
}

VoidResult readField(const Json& obj, std::string_view key, double& out) {
  return readScalar(obj, key, out, &Json::is_number, "float64");
}

VoidResult readField(const Json& obj, std::string_view key, std::vector<std::string>& out) {
  auto member = memberToRead(obj, key);
  if (!member) return std::unexpected(member.error());
  const Json* v = *member;
  if (!v) return {};
  if (!v->is_array()) return typeMismatch(*v, key, "[]string");
  // Built apart and moved into out at the end, so one bad item leaves out untouched; a null item
  // becomes an empty string.
  std::vector<std::string> items;
  items.reserve(v->size());
  for (const Json& item : *v) {
    if (item.is_null()) {
      items.emplace_back();
    } else if (item.is_string()) {
      items.push_back(item.get<std::string>());
    } else {
      return typeMismatch(item, key, "string");
    }
  }
  out = std::move(items);
  return {};
}

}  // namespace vc::json
