/*
 * Turns a failed reply into one error line. The body is tried as a JSON object with a detail
 * member, either an object or a string; whatever is unusable there falls through to the raw body,
 * and an empty body to a fixed text. Text taken from the reply passes through redactKey before
 * httpError puts the status in front of it.
 */
#include "app/tts_error.h"

#include <string>

#include "common/json_read.h"
#include "common/strings.h"

namespace vc::app {

namespace {

constexpr size_t kErrorExcerptBytes = 220;

Error httpError(int status, std::string_view text) {
  return Error("HTTP " + std::to_string(status) + ": " + std::string(text));
}

// A non-blank text member, trimmed; empty otherwise.
std::string textMember(const json::Json& obj, std::string_view key) {
  const json::Json* v = json::findMember(obj, key);
  // A member of another type counts as absent, so a numeric message falls through to status.
  if (!v || !v->is_string()) return {};
  return trimSpace(v->get_ref<const std::string&>());
}

}  // namespace

std::string redactKey(std::string_view text, std::string_view key) {
  const std::string k = trimSpace(key);
  std::string out(text);
  if (k.empty()) return out;
  // The search resumes behind the inserted marker, so the loop ends even when the key is itself a
  // piece of the marker, such as "act".
  for (size_t at = out.find(k); at != std::string::npos; at = out.find(k, at + kRedactedKey.size()))
    out.replace(at, k.size(), kRedactedKey);
  return out;
}

Error parseElevenLabsError(int status, std::string_view body, std::string_view key) {
  if (auto doc = json::parseDocument(body); doc && doc->is_object()) {
    if (const json::Json* detail = json::findMember(*doc, "detail")) {
      if (detail->is_object()) {
        if (std::string m = textMember(*detail, "message"); !m.empty()) return httpError(status, redactKey(m, key));
        if (std::string s = textMember(*detail, "status"); !s.empty()) return httpError(status, redactKey(s, key));
      } else if (detail->is_string()) {
        if (std::string d = trimSpace(detail->get_ref<const std::string&>()); !d.empty())
          return httpError(status, redactKey(d, key));
      }
    }
  }
  // Redacted before the cut, which could otherwise leave the key's first bytes standing.
  std::string text = redactKey(trimSpace(body), key);
  if (text.size() > kErrorExcerptBytes) text = truncateUtf8(text, kErrorExcerptBytes) + "...";
  if (text.empty()) return httpError(status, "ElevenLabs API error");
  return httpError(status, text);
}

}  // namespace vc::app
