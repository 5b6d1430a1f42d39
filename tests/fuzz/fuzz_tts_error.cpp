// The text-to-speech service's error reply: status and body to the text the operator sees. It
// always names the status, an excerpt of a body is short and cut at a character boundary, and the
// key the request carried never shows, wherever the reply quotes it.
#include <string>

#include "app/tts_error.h"
#include "common/strings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int status = data[0] | data[1] << 8;
  const std::string_view body = vc::fuzz::asText(data + 2, size - 2);
  const std::string text = vc::app::parseElevenLabsError(status, body, vc::fuzz::kTextToSpeechKey).message();
  VC_FUZZ_CHECK(text.find(vc::fuzz::kTextToSpeechKey) == std::string::npos);
  const std::string prefix = "HTTP " + std::to_string(status) + ": ";
  VC_FUZZ_CHECK(text.starts_with(prefix));
  VC_FUZZ_CHECK(text.size() > prefix.size());
  // Valid text in, valid text out: a cut never splits a character.
  if (vc::isValidUtf8(body)) VC_FUZZ_CHECK(vc::isValidUtf8(text));
  return 0;
}
