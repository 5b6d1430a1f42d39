#pragma once
// JSON forms of the server's records: replies written in their fixed key order through JsonWriter,
// request records read by the rules of common/json_read.h (unknown keys ignored, missing keys left
// at zero, a value of the wrong type makes the whole body bad).
#include <optional>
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

// A request body into a record: null decodes to the all-zero record (the engines' own readers,
// used for UplightSettings and CustomModeSettings, want an object).
// Keys left out of a request reach the core as zero values, so a record whose engine type carries
// defaults starts cleared.
inline void clearRequestRecord(CustomModeSettings& s) { s = CustomModeSettings{"", 0, "", ""}; }
template <class T>
void clearRequestRecord(T&) {}

template <class T>
VoidResult readRequest(const json::Json& j, T& out) {
  clearRequestRecord(out);
  if (j.is_null()) return {};
  return readJson(j, out);
}

// Request bodies are read by the shared field reader: a value of the wrong type makes the body bad.
using json::expectObject;
using json::member;
using json::readFields;

// obj[key] read as a list of records: absent or null leaves out unchanged; a non-array, or an
// element that is neither an object nor null, is an error.
template <class T>
VoidResult readRecordList(const json::Json& obj, std::string_view key, std::vector<T>& out) {
  return json::readRecords(obj, key, out, [](const json::Json& e, T& item) { return readJson(e, item); });
}

// obj[key] read as an optional flag: absent or null stays nullopt.
inline VoidResult readOptionalFlag(const json::Json& obj, std::string_view key, std::optional<bool>& out) {
  return json::readField(obj, key, out);
}

}  // namespace vc::server
