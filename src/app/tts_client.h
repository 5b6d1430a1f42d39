#pragma once
// The small HTTPS client of the ElevenLabs text-to-speech service: list the account's voices and
// speak one text into an MP3 clip. The peer's certificate is verified, redirects are never
// followed (the key header must not reach another host), every reply is read up to a fixed limit
// and no further, and the key appears in no log, error text or reply to the console, even when
// the service quotes it back.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace vc::app {

inline constexpr std::string_view kElevenLabsBaseURL = "https://api.elevenlabs.io";
inline constexpr std::string_view kElevenLabsModelID = "eleven_v4";
inline constexpr size_t kVoicesReplyLimit = 4 * 1024 * 1024;
inline constexpr size_t kSpeechReplyLimit = 16 * 1024 * 1024;
// A clip shorter than this is no clip.
inline constexpr size_t kMinSpeechBytes = 256;

struct ElevenLabsVoice {
  std::string voiceId;
  std::string name;
  std::string category;  // omitted when empty
  bool operator==(const ElevenLabsVoice&) const = default;
};

struct TTSTimeouts {
  std::chrono::milliseconds voices{15000};  // the whole list exchange
  std::chrono::milliseconds speak{35000};   // the whole speak exchange
};

// One reply as read: the status and the body up to the request's limit.
struct TTSReply {
  long status = 0;
  std::string body;
};

class ElevenLabsClient {
 public:
  // Start-up thread. baseURL: scheme, host and port ("https://api.elevenlabs.io"); plain "http"
  // only for loopback stand-ins in tests.
  explicit ElevenLabsClient(std::string baseURL = std::string(kElevenLabsBaseURL), TTSTimeouts timeouts = {});

  // Any thread; blocks up to the list time-out. Errors: "connect to ElevenLabs: ..." for a failed
  // exchange, the service's error text for a status other than 200, "parse ElevenLabs voices: ...".
  Result<std::vector<ElevenLabsVoice>> ListVoices(const std::string& key);
  // Any thread; blocks up to the speak time-out. The MP3 bytes of text in the voice.
  Result<std::string> Speak(const std::string& key, const std::string& voiceId, const std::string& text);

  const std::string& baseURL() const { return base_; }

 private:
  Result<std::vector<ElevenLabsVoice>> listVoices(const std::string& key);
  Result<std::string> speak(const std::string& key, const std::string& voiceId, const std::string& text);

  std::string base_;
  TTSTimeouts timeouts_;
};

// The voice id as one URL path segment ("/" and blanks escaped).
std::string escapePathSegment(std::string_view s);
// The speak request's body: {"model_id":...,"text":...}, compact, in this order.
std::string speakRequestBody(std::string_view text);
// The voices of a 200 reply, in the service's order; entries without a voice id are skipped.
Result<std::vector<ElevenLabsVoice>> parseVoicesReply(std::string_view body);

}  // namespace vc::app
