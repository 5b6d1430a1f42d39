#include "app/tts_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <csignal>
#include <memory>
#include <mutex>

#include "app/tts_error.h"
#include "common/json_read.h"
#include "common/json_writer.h"
#include "common/strings.h"

namespace vc::app {

namespace {

// libcurl runs with NOSIGNAL on request threads, so it does not shield writes itself: a peer that
// drops a TLS connection would otherwise raise SIGPIPE and end the program. (Started programs get
// the default disposition back from the launcher.)
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::signal(SIGPIPE, SIG_IGN);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The body up to its limit; the rest is not read (the transfer is cut there).
struct BoundedBody {
  std::string data;
  size_t limit = 0;
  bool full = false;
};

size_t writeBounded(char* ptr, size_t size, size_t nmemb, void* user) {
  auto* b = static_cast<BoundedBody*>(user);
  const size_t n = size * nmemb;
  const size_t room = b->limit - b->data.size();
  if (n > room) {
    b->data.append(ptr, room);
    b->full = true;
    return 0;  // stops the transfer
  }
  b->data.append(ptr, n);
  return n;
}

// Besides the bundle libcurl was built with, trust what OpenSSL's own configuration names
// (SSL_CERT_FILE, SSL_CERT_DIR), as the system's other OpenSSL programs do.
CURLcode addDefaultVerifyPaths(CURL*, void* sslctx, void*) {
  SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(sslctx));
  return CURLE_OK;
}

// A header value may not carry control characters: a line break would start another header.
bool headerSafe(std::string_view v) {
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

enum class Failure { None, Transport, Read };

struct Exchange {
  Failure failure = Failure::None;
  std::string detail;  // libcurl's description of the failure
  TTSReply reply;
};

Exchange perform(const std::string& url, const std::vector<std::string>& headers, const std::string* postBody,
                 size_t limit, std::chrono::milliseconds timeout) {
  initCurlOnce();
  Exchange ex;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    ex.failure = Failure::Transport;
    ex.detail = "curl_easy_init failed";
    return ex;
  }
  CURL* c = curl.get();
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  std::unique_ptr<curl_slist, HeaderListDeleter> headerList(list);
  BoundedBody body;
  body.limit = limit;
  char errbuf[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, url.starts_with("http://") ? "http" : "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the voice id's segment goes as escaped
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, addDefaultVerifyPaths);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBounded);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  if (postBody) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
  }

  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  ex.reply.status = status;
  ex.reply.body = std::move(body.data);
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && body.full)) return ex;
  ex.detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
  // A status line already read means the reply started: what broke was reading its body.
  ex.failure = status > 0 ? Failure::Read : Failure::Transport;
  return ex;
}

std::string trimBase(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

std::string escapePathSegment(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~' || c == '$' || c == '&' || c == '+' || c == ',' || c == ';' ||
                      c == '=' || c == ':' || c == '@';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string speakRequestBody(std::string_view text) {
  JsonWriter w;
  w.beginObject().field("model_id", kElevenLabsModelID).field("text", text).endObject();
  return std::move(w).str();
}

Result<std::vector<ElevenLabsVoice>> parseVoicesReply(std::string_view body) {
  auto doc = json::parseDocument(body);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return fail("json: cannot unmarshal reply into an object");
  std::vector<ElevenLabsVoice> voices;
  const json::Json* list = json::findMember(*doc, "voices");
  if (!list || list->is_null()) return voices;
  if (!list->is_array()) return fail("json: cannot unmarshal \"voices\" into a list");
  for (const json::Json& entry : *list) {
    if (entry.is_null()) continue;
    if (!entry.is_object()) return fail("json: cannot unmarshal a voice into an object");
    ElevenLabsVoice v;
    if (auto r = json::readFields(entry, json::member("voice_id", v.voiceId), json::member("name", v.name),
                                  json::member("category", v.category));
        !r)
      return std::unexpected(r.error());
    if (trimSpace(v.voiceId).empty()) continue;
    voices.push_back(std::move(v));
  }
  return voices;
}

ElevenLabsClient::ElevenLabsClient(std::string baseURL, TTSTimeouts timeouts)
    : base_(trimBase(std::move(baseURL))), timeouts_(timeouts) {
  initCurlOnce();
}

namespace {

// The service may quote the key back in any text it sends, and libcurl may repeat what it sent:
// every error leaves here with the key taken out.
template <class T>
Result<T> withoutKey(Result<T> r, std::string_view key) {
  if (!r) return fail(redactKey(r.error().message(), key));
  return r;
}

}  // namespace

Result<std::vector<ElevenLabsVoice>> ElevenLabsClient::ListVoices(const std::string& key) {
  return withoutKey(listVoices(key), key);
}

Result<std::string> ElevenLabsClient::Speak(const std::string& key, const std::string& voiceId, const std::string& text) {
  return withoutKey(speak(key, voiceId, text), key);
}

Result<std::vector<ElevenLabsVoice>> ElevenLabsClient::listVoices(const std::string& key) {
  if (!headerSafe(key)) return fail("connect to ElevenLabs: the API key holds characters a request header cannot carry");
  const Exchange ex = perform(base_ + "/v1/voices", {"xi-api-key: " + key, "Accept: application/json"}, nullptr,
                              kVoicesReplyLimit, timeouts_.voices);
  if (ex.failure == Failure::Transport) return fail("connect to ElevenLabs: " + ex.detail);
  if (ex.failure == Failure::Read) return fail("read ElevenLabs voices: " + ex.detail);
  if (ex.reply.status != 200)
    return std::unexpected(parseElevenLabsError(static_cast<int>(ex.reply.status), ex.reply.body, key));
  auto voices = parseVoicesReply(ex.reply.body);
  if (!voices) return wrapError("parse ElevenLabs voices", voices.error());
  return voices;
}

Result<std::string> ElevenLabsClient::speak(const std::string& rawKey, const std::string& rawVoice,
                                            const std::string& rawText) {
  const std::string key = trimSpace(rawKey), voice = trimSpace(rawVoice), text = trimSpace(rawText);
  if (key.empty()) return fail("ElevenLabs API key is required");
  if (voice.empty()) return fail("select an ElevenLabs voice (or enter a Voice ID)");
  if (text.empty()) return fail("spoken script is empty");
  if (!headerSafe(key)) return fail("ElevenLabs request failed: the API key holds characters a request header cannot carry");
  const std::string body = speakRequestBody(text);
  const std::string url = base_ + "/v1/text-to-speech/" + escapePathSegment(voice) + "?output_format=mp3_44100_128";
  // "Expect:" off: curl would otherwise wait for a 100 Continue before sending a long script.
  const Exchange ex = perform(url, {"xi-api-key: " + key, "Content-Type: application/json", "Accept: audio/mpeg", "Expect:"},
                              &body, kSpeechReplyLimit, timeouts_.speak);
  if (ex.failure == Failure::Transport) return fail("ElevenLabs request failed: " + ex.detail);
  if (ex.failure == Failure::Read) return fail("read ElevenLabs audio: " + ex.detail);
  if (ex.reply.status != 200)
    return std::unexpected(parseElevenLabsError(static_cast<int>(ex.reply.status), ex.reply.body, key));
  if (ex.reply.body.size() < kMinSpeechBytes) return fail("ElevenLabs returned an empty audio clip");
  return ex.reply.body;
}

}  // namespace vc::app
