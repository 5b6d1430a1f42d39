#pragma once
// An ordered JSON writer: keys in the order written, integers plain, floats in shortest round-trip
// form (1 not 1.0; exponent form below 1e-6 and from 1e21 on, as "1e-7" / "1e+21", a negative
// exponent without a leading zero), strings with <, >, & escaped as \u003c \u003e \u0026, U+2028
// and U+2029 escaped, \n \r \t as short escapes and other control characters as \u00XX, invalid
// UTF-8 bytes replaced by U+FFFD. Indented output puts each member and element on its own line,
// two spaces a level, "key": value, and empty containers as {} and [].
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vc {

class JsonWriter {
 public:
  // indent: two-space indentation (MarshalIndent(v, "", "  ")); otherwise compact.
  explicit JsonWriter(bool indent = false);

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view k);

  JsonWriter& value(std::string_view s);
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(bool b);
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  JsonWriter& value(T v) {
    if constexpr (std::is_signed_v<T>)
      return integer(static_cast<int64_t>(v));
    else
      return unsignedInteger(static_cast<uint64_t>(v));
  }
  JsonWriter& value(double v);  // NaN and infinities, which JSON cannot hold, are written as 0
  JsonWriter& null();
  // Always an array, [] when empty (stringArray can write null instead).
  JsonWriter& value(const std::vector<std::string>& items) { return stringArray(items); }
  // Inserts already-encoded JSON as the next value (re-indented when indenting).
  JsonWriter& raw(std::string_view json);
  // Inserts JSON that a compact JsonWriter wrote: copied as it is when this writer is compact too
  // (it is already in this writer's form), re-indented otherwise.
  JsonWriter& compactRaw(std::string_view json);

  // Shorthands: key then value.
  template <class T>
  JsonWriter& field(std::string_view k, const T& v) {
    key(k);
    return value(v);
  }
  // A list of strings; `nullWhenEmpty` writes an empty list as null, not [].
  JsonWriter& stringArray(const std::vector<std::string>& items, bool nullWhenEmpty = false);

  // Room for n bytes of output, for writers that know roughly how much they write.
  void reserve(size_t n) { out_.reserve(n); }
  const std::string& str() const& { return out_; }
  std::string str() && { return std::move(out_); }

 private:
  JsonWriter& integer(int64_t v);
  JsonWriter& unsignedInteger(uint64_t v);
  void beforeValue();
  void newline();

  std::string out_;
  bool indent_;
  struct Level {
    bool array;
    bool empty;
  };
  std::vector<Level> stack_;
  bool afterKey_ = false;
};

// Appends s as a JSON string literal with the escapes above.
void appendJsonString(std::string& out, std::string_view s);
// Appends a number in the float form above.
void appendJsonNumber(std::string& out, double v);

}  // namespace vc
