#pragma once
// Strict reading of request bodies and stored files on top of nlohmann::json, with Go's
// encoding/json rules: object keys match case-insensitively (an exact match wins), a missing key
// leaves the target untouched, a null leaves it untouched, and a present value of the wrong type is
// an error (an integer field refuses 2.5 and "3"; a string field refuses 3).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/error.h"

namespace vc::json {

using Json = nlohmann::json;

// Parses the first JSON value of text and ignores what follows it (json.Decoder.Decode).
Result<Json> parseFirstValue(std::string_view text);
// Parses a whole document (json.Unmarshal): trailing non-space text is an error.
Result<Json> parseDocument(std::string_view text);

// The member of obj named key, matched as encoding/json matches field names; nullptr when absent.
const Json* findMember(const Json& obj, std::string_view key);

// Each reads obj's member `key` into out. Absent or null: out unchanged, success.
VoidResult readField(const Json& obj, std::string_view key, std::string& out);
VoidResult readField(const Json& obj, std::string_view key, bool& out);
VoidResult readField(const Json& obj, std::string_view key, int& out);
VoidResult readField(const Json& obj, std::string_view key, int64_t& out);
VoidResult readField(const Json& obj, std::string_view key, double& out);
VoidResult readField(const Json& obj, std::string_view key, std::vector<std::string>& out);

}  // namespace vc::json
