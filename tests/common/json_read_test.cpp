#include "common/json_read.h"

#include <gtest/gtest.h>

namespace vc::json {
namespace {

Json parsed(std::string_view text) {
  auto r = parseDocument(text);
  EXPECT_TRUE(r.has_value()) << text;
  return r ? *r : Json();
}

TEST(FindMember, MatchesCaseInsensitivelyPreferringExact) {
  const Json obj = parsed(R"({"Name": "a", "name": "b", "TITLE": "c"})");
  ASSERT_NE(findMember(obj, "name"), nullptr);
  EXPECT_EQ(*findMember(obj, "name"), "b");
  EXPECT_EQ(*findMember(obj, "Name"), "a");
  EXPECT_EQ(*findMember(obj, "title"), "c");
  EXPECT_EQ(findMember(obj, "missing"), nullptr);
  EXPECT_EQ(findMember(Json::array(), "name"), nullptr);
}

TEST(ReadField, IntegerRules) {
  const struct {
    const char* body;
    bool ok;
    int want;
  } cases[] = {
      {R"({"x": 7})", true, 7},
      {R"({"X": -7})", true, -7},
      {R"({"x": null})", true, 42},
      {R"({})", true, 42},
      {R"({"x": 2.5})", false, 42},
      {R"({"x": 3.0})", false, 42},
      {R"({"x": "3"})", false, 42},
      {R"({"x": true})", false, 42},
      {R"({"x": 2147483648})", false, 42},
      {R"({"x": -2147483649})", false, 42},
      {R"({"x": 2147483647})", true, 2147483647},
  };
  for (const auto& c : cases) {
    int v = 42;
    auto r = readField(parsed(c.body), "x", v);
    EXPECT_EQ(r.has_value(), c.ok) << c.body;
    EXPECT_EQ(v, c.want) << c.body;
  }
  int v = 0;
  auto r = readField(parsed(R"({"x": 2.5})"), "x", v);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "json: cannot unmarshal number into field \"x\" of type int");
  r = readField(parsed(R"({"x": "3"})"), "x", v);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "json: cannot unmarshal string into field \"x\" of type int");
}

TEST(ReadField, OtherTypes) {
  const Json obj = parsed(R"({"s": "hi", "b": true, "d": 2, "f": 0.5, "big": 9007199254740993,
                              "list": ["a", null, "c"], "n": 3, "bad": [1]})");
  std::string s = "old";
  EXPECT_TRUE(readField(obj, "S", s));
  EXPECT_EQ(s, "hi");
  EXPECT_FALSE(readField(obj, "n", s));
  EXPECT_EQ(s, "hi");

  bool b = false;
  EXPECT_TRUE(readField(obj, "b", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(readField(obj, "s", b));

  double d = 0;
  EXPECT_TRUE(readField(obj, "d", d));
  EXPECT_EQ(d, 2.0);
  EXPECT_TRUE(readField(obj, "f", d));
  EXPECT_EQ(d, 0.5);
  EXPECT_FALSE(readField(obj, "s", d));

  int64_t i = 0;
  EXPECT_TRUE(readField(obj, "big", i));
  EXPECT_EQ(i, 9007199254740993LL);

  std::vector<std::string> list{"keep"};
  EXPECT_TRUE(readField(obj, "list", list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "c"}));
  list = {"keep"};
  EXPECT_FALSE(readField(obj, "bad", list));
  EXPECT_FALSE(readField(obj, "s", list));
  EXPECT_EQ(list, (std::vector<std::string>{"keep"}));
  EXPECT_TRUE(readField(obj, "absent", list));
  EXPECT_EQ(list, (std::vector<std::string>{"keep"}));

  // A body that is not an object is refused rather than read as all-absent; null is empty.
  EXPECT_FALSE(readField(parsed("[1]"), "s", s));
  EXPECT_TRUE(readField(Json(), "s", s));
}

TEST(ParseFirstValue, IgnoresWhatFollows) {
  const struct {
    const char* text;
    const char* wantDump;
  } cases[] = {
      {R"({"a":1} trailing garbage)", R"({"a":1})"},
      {R"(  {"a":"}"}{"b":2})", R"({"a":"}"})"},
      {"[1,[2]]]]", "[1,[2]]"},
      {"\"x\\\"y\" rest", R"("x\"y")"},
      {"123abc", "123"},
      {"1-2", "1"},
      {"truex", "true"},
      {"null,", "null"},
  };
  for (const auto& c : cases) {
    auto r = parseFirstValue(c.text);
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->dump(), c.wantDump) << c.text;
  }
  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"", "EOF"},
      {"   ", "EOF"},
      {R"({"a":)", "unexpected EOF"},
      {"[1, 2", "unexpected EOF"},
      {"x", "invalid character 'x' in JSON value"},
      {"{\"a\" 1}", "invalid character '1' in JSON value"},
  };
  for (const auto& e : errors) {
    auto r = parseFirstValue(e.text);
    ASSERT_FALSE(r.has_value()) << e.text;
    EXPECT_EQ(r.error().message(), e.message) << e.text;
  }
}

TEST(ParseDocument, RefusesTrailingText) {
  EXPECT_TRUE(parseDocument(" {\"a\": [1, 2]}\n "));
  auto r = parseDocument(R"({"a":1} x)");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "invalid character 'x' after top-level value");
  r = parseDocument("");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "unexpected end of JSON input");
  r = parseDocument("[1,");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "unexpected end of JSON input");
  // Invalid UTF-8 inside a string reads as U+FFFD, as Go's decoder does.
  r = parseDocument("\"a\xff\"");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get<std::string>(), "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace vc::json
