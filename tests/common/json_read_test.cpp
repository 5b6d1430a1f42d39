/*
 * Pins how JSON text is parsed and how its members are moved into C++ variables. Most reader cases
 * go through parsed() to get a Json value, then a reader looks members up by name, fills the
 * targets and reports a bad value as an error whose text is often compared exactly. The
 * FieldReader table adds a record with a target of each supported kind, filled in a fixed order
 * and flattened to a string, so that a row shows what was set around a bad value. Two parsers are
 * covered: parseFirstValue ignores text after the first value, parseDocument refuses it.
 */
#include "common/json_read.h"

#include <gtest/gtest.h>

namespace vc::json {
namespace {

// A text that does not parse records a failure but does not end the test. The caller then gets a
// null Json, which the field readers treat as an object with no members.
Json parsed(std::string_view text) {
  auto r = parseDocument(text);
  EXPECT_TRUE(r.has_value()) << text;
  return r ? *r : Json();
}

// An exact spelling wins over one that differs in case, wherever it stands: "name" finds "b"
// although "Name" comes earlier in the text. Without an exact match the case is ignored, so
// "title" finds "TITLE". A value that is not an object gives a null pointer instead of an error.
TEST(FindMember, MatchesCaseInsensitivelyPreferringExact) {
  const Json obj = parsed(R"({"Name": "a", "name": "b", "TITLE": "c"})");
  ASSERT_NE(findMember(obj, "name"), nullptr);
  EXPECT_EQ(*findMember(obj, "name"), "b");
  EXPECT_EQ(*findMember(obj, "Name"), "a");
  EXPECT_EQ(*findMember(obj, "title"), "c");
  EXPECT_EQ(findMember(obj, "missing"), nullptr);
  EXPECT_EQ(findMember(Json::array(), "name"), nullptr);
}

// Absent and null members succeed and leave the target as it was. A number written with a fraction
// is refused even when it is whole, as 3.0 is, and so is one just outside the int range:
// 2147483647 is read, 2147483648 is not.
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
    // 42 appears in none of the bodies, so finding it afterwards proves the target was not
    // written, both for members that are skipped and for those that are refused.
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
  // The target starts with a value so that a successful read shows as a change. The refused number
  // read after it must then leave "hi" in place.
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
  // This is 2^53 + 1, which a double cannot hold. A reader that went through double would return
  // 9007199254740992.
  EXPECT_EQ(i, 9007199254740993LL);

  std::vector<std::string> list{"keep"};
  EXPECT_TRUE(readField(obj, "list", list));
  // A null element keeps its place as an empty string, so the positions of the other elements do
  // not shift.
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "c"}));
  // Reset because the read above replaced the list. A wrong element or a wrong kind of value must
  // leave the old list whole, neither cleared nor partly filled.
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

// The value ends where its own syntax ends: a brace inside a string does not close the object, and
// "1-2" yields 1 because a minus sign cannot continue that number.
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
    // The dump is compared because it shows how far the parser read. In "[1,[2]]]]" the surplus
    // brackets must not appear.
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
  // Blank input gives "EOF" while a value cut off midway gives "unexpected EOF", so a caller can
  // tell nothing sent from something incomplete.
  for (const auto& e : errors) {
    auto r = parseFirstValue(e.text);
    ASSERT_FALSE(r.has_value()) << e.text;
    EXPECT_EQ(r.error().message(), e.message) << e.text;
  }
}

// White space after the value is accepted, any other text is an error that names its first
// character. Unlike parseFirstValue, empty and truncated input share one message here.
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


// A record kept in lists and on its own, read by its own reader as the files' records are.
struct Pad {
  int64_t slot = 0;
  std::string label;
};

// Refuses anything but an object, null included. The FieldReader table still expects a null list
// element to become a default Pad, printed as "0,", so such an element must be handled before this
// reader is called.
VoidResult readPad(const Json& j, Pad& p) {
  if (!j.is_object()) return fail("not a pad");
  return readFields(j, member("slot", p.slot), member("label", p.label));
}

// One target of every kind FieldReader takes, with the values a default record holds.
struct Targets {
  // The defaults differ from what the table's bodies supply, so a member that was left alone can
  // be told from one that was read. A new member also has to be added to describe() and
  // readTargets(), or the table will not notice it.
  std::string name = "keep";
  int count = 7;
  double level = 0.5;
  bool on = false;
  std::optional<bool> shown;
  std::vector<std::string> tags{"t"};
  std::optional<Pad> pad;
  std::vector<Pad> pads{Pad{9, "old"}};

  // std::to_string prints a double with six decimals, so 0.5 appears as 0.500000 in the expected
  // texts. An unset optional prints "unset" or "nopad", which keeps it apart from false or from a
  // default Pad.
  std::string describe() const {
    std::string d = name + " " + std::to_string(count) + " " + std::to_string(level) + " " + (on ? "on" : "off") + " ";
    d += shown ? (*shown ? "shown" : "hidden") : "unset";
    d += " [";
    for (const auto& t : tags) d += t + ",";
    d += "] ";
    d += pad ? std::to_string(pad->slot) + pad->label : "nopad";
    d += " [";
    for (const auto& p : pads) d += std::to_string(p.slot) + p.label + ",";
    return d + "]";
  }
};

// The order of this chain is part of what the table checks: in Stop mode the members listed after
// the first bad one keep their defaults, whatever their order in the JSON text.
VoidResult readTargets(const Json& obj, FieldReader::OnBadValue onBad, Targets& t) {
  FieldReader r(obj, onBad);
  r.read("name", t.name)
      .read("count", t.count)
      .read("level", t.level)
      .read("on", t.on)
      .read("shown", t.shown)
      .read("tags", t.tags)
      .record("pad", t.pad, readPad)
      .records("pads", t.pads, readPad);
  return r.result();
}

// Takes {"name":"A","count":2.5,"level":1} as an example: both modes set name and keep count at 7,
// then Stop leaves level at 0.5 while Skip sets it to 1. A list with one bad element is refused
// whole, so [{"slot":1},3] leaves the old "9old" entry.
TEST(FieldReader, StopsAtOrSkipsTheFirstBadValue) {
  const std::string kDefaults = Targets{}.describe();
  const struct {
    const char* body;
    std::string stopped;  // the targets after a reading that stops at the first bad value
    std::string skipped;  // ... and after one that goes on past it
    const char* error;    // the first bad value's message; "" when every value was good
  } cases[] = {
      {R"({})", kDefaults, kDefaults, ""},
      {"null", kDefaults, kDefaults, ""},
      {R"({"name":null,"count":null,"level":null,"on":null,"shown":null,"tags":null,"pad":null,"pads":null})",
       kDefaults, kDefaults, ""},
      {R"({"NAME":"A","count":-3,"level":2,"on":true,"shown":false,"tags":["a",null],"pad":{"slot":2,"label":"x"},
           "pads":[null,{"Slot":4}]})",
       "A -3 2.000000 on hidden [a,,] 2x [0,4,]", "A -3 2.000000 on hidden [a,,] 2x [0,4,]", ""},
      {R"({"name":"A","count":2.5,"level":1})", "A 7 0.500000 off unset [t,] nopad [9old,]",
       "A 7 1.000000 off unset [t,] nopad [9old,]", R"(json: cannot unmarshal number into field "count" of type int)"},
      {R"({"count":"3","level":"1","on":1,"shown":true})", kDefaults,
       "keep 7 0.500000 off shown [t,] nopad [9old,]", R"(json: cannot unmarshal string into field "count" of type int)"},
      {R"({"level":3,"shown":"yes","tags":["b"]})", "keep 7 3.000000 off unset [t,] nopad [9old,]",
       "keep 7 3.000000 off unset [b,] nopad [9old,]", R"(json: cannot unmarshal string into field "shown" of type bool)"},
      {R"({"tags":"a","pads":[]})", kDefaults, "keep 7 0.500000 off unset [t,] nopad []",
       R"(json: cannot unmarshal string into field "tags" of type []string)"},
      {R"({"tags":["a",1]})", kDefaults, kDefaults, R"(json: cannot unmarshal number into field "tags" of type string)"},
      {R"({"pad":{"slot":2.5},"pads":[{"slot":1},3]})", kDefaults, kDefaults,
       R"(json: cannot unmarshal number into field "slot" of type int64)"},
      {R"({"pads":[{"slot":1},3]})", kDefaults, kDefaults, "not a pad"},
      {R"({"pad":[],"pads":{}})", kDefaults, kDefaults, "not a pad"},
      {R"({"pads":{}})", kDefaults, kDefaults, R"(json: cannot unmarshal object into field "pads" of type list)"},
      {"[1]", kDefaults, kDefaults, "json: cannot unmarshal array into an object"},
      {R"("text")", kDefaults, kDefaults, "json: cannot unmarshal string into an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const Json obj = parsed(c.body);
    for (auto onBad : {FieldReader::OnBadValue::Stop, FieldReader::OnBadValue::Skip}) {
      // A fresh record for each mode, since values set by the Stop run would otherwise show up in
      // the Skip run.
      Targets t;
      auto r = readTargets(obj, onBad, t);
      EXPECT_EQ(t.describe(), onBad == FieldReader::OnBadValue::Stop ? c.stopped : c.skipped);
      // The same message is expected in both modes: skipping goes on reading but still reports the
      // first bad value, not the last.
      EXPECT_EQ(r ? std::string() : r.error().message(), c.error);
    }
  }
}

// The good level after the bad count stays at 0.5, which shows that readFields stops as the Stop
// mode does.
TEST(FieldReader, ReadFieldsIsTheStoppingReader) {
  Targets t;
  auto r = readFields(parsed(R"({"name":"A","count":true,"level":4})"), member("name", t.name),
                      member("count", t.count), member("level", t.level));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), R"(json: cannot unmarshal bool into field "count" of type int)");
  EXPECT_EQ(t.describe(), "A 7 0.500000 off unset [t,] nopad [9old,]");
}

// Null passes because the readers treat it as an empty object. An empty field name selects the
// wording for a top-level value, and a given name is quoted in the message.
TEST(ExpectObject, ObjectsAndNullPassOthersNameTheirKind) {
  const struct {
    const char* body;
    const char* field;
    const char* error;
  } cases[] = {
      {"{}", "", ""},
      {"null", "lighting", ""},
      {"[]", "", "json: cannot unmarshal array into an object"},
      {"3", "lighting", R"(json: cannot unmarshal number into field "lighting" of type object)"},
      {"true", "boothTV", R"(json: cannot unmarshal bool into field "boothTV" of type object)"},
      {R"("x")", "Dinner", R"(json: cannot unmarshal string into field "Dinner" of type object)"},
  };
  for (const auto& c : cases) {
    auto r = expectObject(parsed(c.body), c.field);
    EXPECT_EQ(r ? std::string() : r.error().message(), c.error) << c.body;
  }
}

TEST(RequiredMembers, AbsentOrNullIsABadValueAndAFlagCanMakeAMemberRequired) {
  const struct {
    const char* body;
    const char* error;  // "" when read
  } cases[] = {
      {R"({"volume":70})", ""},
      {R"({"Volume":70})", ""},  // matched as any member is
      {"{}", R"(missing member "volume")"},
      {"null", R"(missing member "volume")"},
      {R"({"volume":null})", R"(member "volume" is null)"},
      {R"({"volume":"70"})", R"(json: cannot unmarshal string into field "volume" of type int64)"},
      {"[70]", "json: cannot unmarshal array into an object"},
      // "detail" is needed only while "withDetail", read before it, is true.
      {R"({"volume":1,"withDetail":false})", ""},
      {R"({"volume":1,"withDetail":true})", R"(missing member "detail")"},
      {R"({"volume":1,"withDetail":true,"detail":null})", R"(member "detail" is null)"},
      {R"({"volume":1,"withDetail":true,"detail":"d"})", ""},
  };
  for (const auto& c : cases) {
    int64_t volume = -1;
    bool withDetail = false;
    std::string detail;
    // withDetail is still false when these arguments are built, so requiredWhen has to look at the
    // variable itself once the member before it has been read. Moving "detail" ahead of
    // "withDetail" would test the flag too early, and a missing detail would pass.
    auto r = readFields(parsed(c.body), requiredMember("volume", volume), member("withDetail", withDetail),
                        member("detail", detail).requiredWhen(withDetail));
    EXPECT_EQ(r ? std::string() : r.error().message(), c.error) << c.body;
  }
}

// A repeat is reported through the second argument and is not a parse error. Names are compared
// without regard to case within one object, and the later spelling is the one reported: "volume"
// then "Volume" gives "Volume".
TEST(ParseFirstValue, NamesAMemberThatOneObjectHoldsTwice) {
  const struct {
    const char* text;
    const char* repeated;  // "" for none
  } cases[] = {
      {R"({"volume":1})", ""},
      {R"({"volume":1,"volume":null})", "volume"},
      {R"({"volume":null,"Volume":1})", "Volume"},  // the same member to the readers
      {R"({"a":{"slot":1},"b":{"slot":2}})", ""},   // one name in two objects
      {R"({"slots":[{"slot":1,"label":"x","slot":2}]})", "slot"},
      {R"([{"id":1},{"id":2}])", ""},
      {R"({"a":1} {"a":1,"a":2})", ""},  // what follows the first value is not read
  };
  for (const auto& c : cases) {
    // Starts with a value so that the cases without a repeat prove that the parser clears it.
    std::optional<std::string> repeated = "stale";
    ASSERT_TRUE(parseFirstValue(c.text, repeated)) << c.text;
    EXPECT_EQ(repeated.value_or(""), c.repeated) << c.text;
  }
  // The plain parser keeps the last of two values; the request readers must not read either.
  EXPECT_EQ(parseFirstValue(R"({"volume":1,"volume":null})")->at("volume"), nullptr);
}

}  // namespace
}  // namespace vc::json
