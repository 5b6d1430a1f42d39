/*
 * Checks the number and string encoders on their own, then JsonWriter, which builds nested output
 * from chained calls. One sample document is written in both the indented and the compact layout,
 * so the two expected texts differ in white space alone. The last test covers integer limits and
 * values written without an enclosing object or array.
 */
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/strings.h"

namespace vc {
namespace {

// Plain digits are used from 1e-6 up to but not including 1e21, and an exponent outside that
// range: 1e20 is written out in full, 1e21 becomes 1e+21. Negative zero keeps its sign. NaN and
// infinity have no JSON form and are written as 0, so the output stays parseable.
TEST(JsonNumber, MatchesEncodingJsonFloat64) {
  const struct {
    double in;
    const char* want;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {-1, "-1"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.2345e25, "1.2345e+25"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {2.5e-8, "2.5e-8"},
      {1.5e-10, "1.5e-10"},
      {1e-100, "1e-100"},
      {123456789.125, "123456789.125"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-0.000123, "-0.000123"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsonNumber(out, c.in);
    EXPECT_EQ(out, c.want) << c.want;
  }
}

TEST(JsonString, EscapesAsEncodingJson) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"<a href=\"x\">&", R"("\u003ca href=\"x\"\u003e\u0026")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x00\x01\b\f\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"a\xff" "b", R"("a\ufffdb")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xe2\x82", R"("\ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsonString(out, c.in);
    EXPECT_EQ(out, c.want) << doubleQuoted(c.in);
  }
}

// The raw piece has uneven spacing and a bare "<", so the writer must lay it out again and escape
// it, while compactRaw gets text that is already compact and escaped. An empty vector is written
// as [], but stringArray with true as its second argument writes an empty list as null.
void writeSample(JsonWriter& w) {
  w.beginObject()
      .field("name", "A<B>")
      .key("nested")
      .beginObject()
      .field("n", 1)
      .key("empty")
      .beginObject()
      .endObject()
      .key("list")
      .beginArray()
      .endArray()
      .key("items")
      .beginArray()
      .value(1.5)
      .value("x")
      .beginObject()
      .field("k", true)
      .endObject()
      .endArray()
      .endObject()
      .key("raw")
      .raw(" { \"a\" : [1, 2], \"b\" : { }, \"s\": \"<, \\\"\" } ")
      .key("kept")
      .compactRaw(R"({"k":[1,{}],"s":"\u003c"})")
      .field("tags", std::vector<std::string>{})
      .key("none")
      .stringArray({}, true)
      .key("z")
      .null()
      .endObject();
}

// Empty objects and arrays stay on one line, and raw pieces take the indentation of the place
// where they are inserted.
TEST(JsonWriter, IndentMatchesMarshalIndent) {
  JsonWriter w(true);
  writeSample(w);
  EXPECT_EQ(w.str(), R"({
  "name": "A\u003cB\u003e",
  "nested": {
    "n": 1,
    "empty": {},
    "list": [],
    "items": [
      1.5,
      "x",
      {
        "k": true
      }
    ]
  },
  "raw": {
    "a": [
      1,
      2
    ],
    "b": {},
    "s": "\u003c, \""
  },
  "kept": {
    "k": [
      1,
      {}
    ],
    "s": "\u003c"
  },
  "tags": [],
  "none": null,
  "z": null
})");
}

TEST(JsonWriter, CompactMatchesMarshal) {
  JsonWriter w;
  writeSample(w);
  EXPECT_EQ(w.str(),
            R"({"name":"A\u003cB\u003e","nested":{"n":1,"empty":{},"list":[],"items":[1.5,"x",{"k":true}]},)"
            R"("raw":{"a":[1,2],"b":{},"s":"\u003c, \""},"kept":{"k":[1,{}],"s":"\u003c"},"tags":[],"none":null,"z":null})");
}

// Both 64-bit limits need more digits than a double holds, so they must be written as integers.
// The uint8_t must come out as 200, not as a character.
TEST(JsonWriter, IntegersAndTopLevelValues) {
  JsonWriter w;
  w.beginArray()
      .value(std::numeric_limits<int64_t>::min())
      .value(std::numeric_limits<uint64_t>::max())
      .value(static_cast<uint8_t>(200))
      .value(-7)
      .value(false)
      .endArray();
  EXPECT_EQ(w.str(), "[-9223372036854775808,18446744073709551615,200,-7,false]");

  JsonWriter scalar(true);
  scalar.value("only");
  EXPECT_EQ(scalar.str(), R"("only")");

  JsonWriter list(true);
  list.stringArray({"a", "b"});
  EXPECT_EQ(list.str(), "[\n  \"a\",\n  \"b\"\n]");
}

}  // namespace
}  // namespace vc
