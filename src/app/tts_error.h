#pragma once
// The text of a failed text-to-speech reply. A pure function of the reply's status and body, kept
// apart so it can be checked on any bytes. The service may quote the key it was sent; no text made
// here carries it.
#include <string>
#include <string_view>

#include "common/error.h"

namespace vc::app {

// Shown in place of the key wherever an outside text quotes it.
inline constexpr std::string_view kRedactedKey = "[redacted]";

// Any thread. "HTTP <status>: <text>" from the service's "detail" object or text, else the body
// (trimmed, cut to 220 bytes at a character boundary plus "..."), else "ElevenLabs API error".
// The key (trimmed; nothing when blank) is redacted before anything is cut.
Error parseElevenLabsError(int status, std::string_view body, std::string_view key = {});

// Any thread. text with every occurrence of the trimmed key replaced by kRedactedKey.
std::string redactKey(std::string_view text, std::string_view key);

}  // namespace vc::app
