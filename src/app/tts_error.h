#pragma once
// The text of a failed text-to-speech reply. A pure function of the reply's status and body, kept
// apart so it can be checked on any bytes.
#include <string_view>

#include "common/error.h"

namespace vc::app {

// Any thread. "HTTP <status>: <text>" from the service's "detail" object or text, else the body
// (trimmed, cut to 220 bytes at a character boundary plus "..."), else "ElevenLabs API error".
Error parseElevenLabsError(int status, std::string_view body);

}  // namespace vc::app
