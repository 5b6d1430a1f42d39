#pragma once
// JSON forms of the server's records: replies written in their fixed key order through JsonWriter,
// request records read with encoding/json's rules (unknown keys ignored, a value of the wrong type
// makes the whole body bad), and a needed member left out or null makes it bad too.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/json_read.h"
#include "common/json_writer.h"
#include "server/records.h"

namespace vc::server {

void writeJson(JsonWriter& w, const Track& v);
void writeJson(JsonWriter& w, const PlayerStatus& v);
void writeJson(JsonWriter& w, const SpotifyStatus& v);
void writeJson(JsonWriter& w, const SubPlaylist& v);
void writeJson(JsonWriter& w, const VaultCredentials& v);
// The Booth TV state through the screen's own writer.
void writeJson(JsonWriter& w, const BoothTVState& v);
void writeJson(JsonWriter& w, const SFXSlotConfig& v);
void writeJson(JsonWriter& w, const HouseSFXItem& v);
void writeJson(JsonWriter& w, const IntroItem& v);
void writeJson(JsonWriter& w, const ElevenLabsVoice& v);
void writeJson(JsonWriter& w, const SectionItem& v);
void writeJson(JsonWriter& w, const MeterStatus& v);
void writeJson(JsonWriter& w, const LightingStatus& v);
void writeJson(JsonWriter& w, const IntroState& v);
void writeJson(JsonWriter& w, const ProjectInfo& v);
void writeJson(JsonWriter& w, const RecentProject& v);
void writeJson(JsonWriter& w, const StateSnapshot& v);
void writeJson(JsonWriter& w, const TVLiveState& v);
void writeJson(JsonWriter& w, const WeddingColor& v);

// Compact JSON text of a record (no trailing newline).
template <class T>
std::string toJson(const T& v) {
  JsonWriter w;
  writeJson(w, v);
  return std::move(w).str();
}

// Request records. Each reads a decoded body (an object, or null for "all zero").
VoidResult readJson(const json::Json& j, SubPlaylist& out);
VoidResult readJson(const json::Json& j, DockRect& out);
VoidResult readJson(const json::Json& j, DockRequest& out);
VoidResult readJson(const json::Json& j, VaultCredentials& out);
VoidResult readJson(const json::Json& j, SFXSlotConfig& out);
VoidResult readJson(const json::Json& j, IntroItem& out);
VoidResult readJson(const json::Json& j, WeddingSetupUpdate& out);
VoidResult readJson(const json::Json& j, SectionSourceUpdate& out);

// Request members. A command body is the whole record it names: every member a record reads is
// needed (absent or null makes the body bad, so nothing is changed by halves) unless the record
// marks it optional, as it does where its route reads absence as "leave as it is", "the active
// section" or a default.
using json::expectObject;
using json::readFields;
template <class T>
json::Member<T> member(std::string_view key, T& out) {
  return json::requiredMember(key, out);
}
template <class T>
json::Member<T> optionalMember(std::string_view key, T& out) {
  return json::member(key, out);
}

// The needed members of records that an engine's own reader reads (those readers read stored
// files too, where members may be left out); the records the server reads itself mark their own.
std::span<const std::string_view> neededMembers(const UplightSettings&);
std::span<const std::string_view> neededMembers(const CustomModeSettings&);
std::span<const std::string_view> neededMembers(const VaultCredentials&);
std::span<const std::string_view> neededMembers(const DockRequest&);
template <class T>
std::span<const std::string_view> neededMembers(const T&) {
  return {};
}

// A request body into a record. Null is the empty object: a record with needed members refuses it.
template <class T>
VoidResult readRequest(const json::Json& j, T& out) {
  static const json::Json kEmpty = json::Json::object();
  const json::Json& body = j.is_null() ? kEmpty : j;
  if (auto r = readJson(body, out); !r) return r;
  for (std::string_view key : neededMembers(out))
    if (auto r = json::expectMember(body, key); !r) return r;
  return {};
}

// obj[key] read as a needed list of records: absent or null is an error, as is a non-array or an
// element that is neither an object nor null.
template <class T>
VoidResult readRecordList(const json::Json& obj, std::string_view key, std::vector<T>& out) {
  if (auto r = json::expectMember(obj, key); !r) return r;
  return json::readRecords(obj, key, out, [](const json::Json& e, T& item) { return readJson(e, item); });
}

// obj[key] read as an optional flag: absent or null stays nullopt.
inline VoidResult readOptionalFlag(const json::Json& obj, std::string_view key, std::optional<bool>& out) {
  return json::readField(obj, key, out);
}

}  // namespace vc::server
