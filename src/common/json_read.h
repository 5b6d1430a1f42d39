#pragma once
// Strict reading of request bodies and stored files on top of nlohmann::json, with Go's
// encoding/json rules: object keys match case-insensitively (an exact match wins), a missing key
// leaves the target untouched, a null leaves it untouched, and a present value of the wrong type is
// an error (an integer field refuses 2.5 and "3"; a string field refuses 3). FieldReader reads the
// members of one object in turn, stopping at the first bad value or, for a file that should keep
// whatever it can (the settings), going on past it; the project, settings, request and engine
// records are all read through it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/error.h"

namespace vc::json {

using Json = nlohmann::json;

// Parses the first JSON value of text and ignores what follows it (json.Decoder.Decode).
Result<Json> parseFirstValue(std::string_view text);
// The same, and `repeated` names a member that one object of the value holds twice (letter case
// aside, as findMember matches names): the parsed value keeps only one of them.
Result<Json> parseFirstValue(std::string_view text, std::optional<std::string>& repeated);
// Parses a whole document (json.Unmarshal): trailing non-space text is an error.
Result<Json> parseDocument(std::string_view text);

// The member of obj named key, matched as encoding/json matches field names; nullptr when absent.
const Json* findMember(const Json& obj, std::string_view key);
// The same, and nullptr for a null member too: the member to read, if any.
const Json* memberValue(const Json& obj, std::string_view key);

// Each reads obj's member `key` into out. Absent or null: out unchanged, success.
VoidResult readField(const Json& obj, std::string_view key, std::string& out);
VoidResult readField(const Json& obj, std::string_view key, bool& out);
VoidResult readField(const Json& obj, std::string_view key, int& out);
VoidResult readField(const Json& obj, std::string_view key, int64_t& out);
VoidResult readField(const Json& obj, std::string_view key, double& out);
VoidResult readField(const Json& obj, std::string_view key, std::vector<std::string>& out);

// A value that must be an object (or null). `field` names the member it came from in the error.
VoidResult expectObject(const Json& value, std::string_view field = {});
// obj (an object, or null for an empty one) must hold member `key` with a value: absent or null is
// an error.
VoidResult expectMember(const Json& obj, std::string_view key);

// The error for obj's member `key` holding value where a `type` belongs.
std::unexpected<Error> typeMismatch(const Json& value, std::string_view key, std::string_view type);

// A flag or number that may be unset: absent or null leaves out as it was (unset stays unset).
template <class T>
VoidResult readField(const Json& obj, std::string_view key, std::optional<T>& out) {
  const Json* v = memberValue(obj, key);
  if (!v) return {};
  T value{};
  if (auto r = readField(obj, key, value); !r) return r;
  out = std::move(value);
  return {};
}

// obj[key] as one record, read by readOne(value, record) over a zero record. Absent or null: out
// as it was; a record readOne refuses leaves out as it was too.
template <class T, class ReadOne>
VoidResult readRecord(const Json& obj, std::string_view key, std::optional<T>& out, ReadOne readOne) {
  const Json* v = memberValue(obj, key);
  if (!v) return {};
  T record{};
  if (auto r = readOne(*v, record); !r) return r;
  out = std::move(record);
  return {};
}

// obj[key] as a list of records, each read by readOne over a zero record; a null item is a zero
// record. Absent or null: out as it was; a non-list or one refused item leaves out as it was.
template <class T, class ReadOne>
VoidResult readRecords(const Json& obj, std::string_view key, std::vector<T>& out, ReadOne readOne) {
  const Json* v = memberValue(obj, key);
  if (!v) return {};
  if (!v->is_array()) return typeMismatch(*v, key, "list");
  std::vector<T> items;
  items.reserve(v->size());
  for (const Json& item : *v) {
    T record{};
    if (!item.is_null())
      if (auto r = readOne(item, record); !r) return r;
    items.push_back(std::move(record));
  }
  out = std::move(items);
  return {};
}

// Reads the members of one object in turn into their targets, each by the rules above. A bad
// value leaves its own target as it was; with Stop it ends the reading (later targets stay unread),
// with Skip reading goes on past it. result() is the first bad value either way.
class FieldReader {
 public:
  enum class OnBadValue { Stop, Skip };

  explicit FieldReader(const Json& obj, OnBadValue onBad = OnBadValue::Stop) : obj_(obj), onBad_(onBad) {}

  template <class T>
  FieldReader& read(std::string_view key, T& out) {
    return step([&] { return readField(obj_, key, out); });
  }
  template <class T, class ReadOne>
  FieldReader& record(std::string_view key, std::optional<T>& out, ReadOne readOne) {
    return step([&] { return readRecord(obj_, key, out, readOne); });
  }
  template <class T, class ReadOne>
  FieldReader& records(std::string_view key, std::vector<T>& out, ReadOne readOne) {
    return step([&] { return readRecords(obj_, key, out, readOne); });
  }
  // Refuses the object unless it holds `key` with a value.
  FieldReader& require(std::string_view key) {
    return step([&] { return expectMember(obj_, key); });
  }

  const VoidResult& result() const { return first_; }

 private:
  template <class Read>
  FieldReader& step(Read read) {
    if (!first_ && onBad_ == OnBadValue::Stop) return *this;
    if (auto r = read(); !r && first_) first_ = std::move(r);
    return *this;
  }

  const Json& obj_;
  OnBadValue onBad_;
  VoidResult first_;
};

// One (key, target) pair for readFields. A required member that is absent or null is a bad value.
template <class T>
struct Member {
  std::string_view key;
  T& out;
  bool required = false;
  const bool* requiredIf = nullptr;  // required while this target, read before, is true

  // The member, required only when `flag` (the target of a member read before it) is true.
  Member requiredWhen(const bool& flag) const { return {key, out, false, &flag}; }
  bool isRequired() const { return required || (requiredIf && *requiredIf); }
};
template <class T>
Member<T> member(std::string_view key, T& out) {
  return {key, out};
}
template <class T>
Member<T> requiredMember(std::string_view key, T& out) {
  return {key, out, true};
}

// Reads each member in turn and stops at the first bad value, which is the result.
template <class... T>
VoidResult readFields(const Json& obj, Member<T>... members) {
  FieldReader reader(obj);
  ((members.isRequired() ? reader.require(members.key) : reader).read(members.key, members.out), ...);
  return reader.result();
}

}  // namespace vc::json
