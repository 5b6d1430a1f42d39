// The text-to-speech client against a loopback stand-in of the service: the exact requests, the
// error texts, the reply limits, the time-out, redirects left alone and the certificate check.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/tts_client.h"
#include "app/tts_error.h"
#include "app/tts_standin.h"

namespace vc::app {
namespace {

using testing::CannedReply;
using testing::RecordedRequest;
using testing::TTSStandIn;

constexpr const char* kKey = "sk-test-secret-4711";

// The handler holds its own copy of the reply, so it can answer any number of requests alike after
// the arguments are gone.
TTSStandIn::Handler always(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  CannedReply r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return [r](const RecordedRequest&) { return r; };
}

// The request is still recorded before the stall begins, so a test can count requests that never
// got an answer.
TTSStandIn::Handler stalls() {
  CannedReply r;
  r.stall = true;
  return [r](const RecordedRequest&) { return r; };
}

// Insists on exactly one value. A header that is missing or sent twice comes back as a text such
// as "<0 values>", which fails the comparison and shows the count.
std::string headerOf(const RecordedRequest& r, const std::string& name) {
  auto v = r.header(name);
  return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " values>";
}

TEST(TTSClient, ListVoicesSendsTheKeyAndReadsTheVoicesInOrder) {
  TTSStandIn service(always(200, testing::voiceListJson()));
  // The base URL gets a closing slash here, and the target below must still start with a single
  // one.
  ElevenLabsClient client(service.baseURL() + "/");
  auto voices = client.ListVoices(kKey);
  ASSERT_TRUE(voices) << voices.error().message();
  // The canned list has three entries: the one with an empty voice_id is dropped, and the last
  // one, which has no category, gets an empty string.
  EXPECT_EQ(*voices, (std::vector<ElevenLabsVoice>{{"v-rachel", "Rachel", "premade"}, {"v-own", "My <Voice> & Co", ""}}));

  const auto reqs = service.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/v1/voices");
  EXPECT_EQ(headerOf(reqs[0], "xi-api-key"), kKey);
  EXPECT_EQ(headerOf(reqs[0], "accept"), "application/json");
  EXPECT_EQ(reqs[0].body, "");
}

TEST(TTSClient, SpeakPostsTheModelAndTextToTheEscapedVoice) {
  testing::ScratchDir dir;
  const std::string mp3 = testing::toneMp3Bytes(dir.path(), 0.5);
  // toneMp3Bytes returns an empty string when lame cannot be run, and a clip that short would be
  // refused by Speak, so the test stops here with the reason.
  ASSERT_GT(mp3.size(), kMinSpeechBytes) << "lame is needed";
  TTSStandIn service(always(200, mp3, {{"Content-Type", "audio/mpeg"}}));
  ElevenLabsClient client(service.baseURL());

  struct Case {
    std::string voice, segment;
  };
  // The voice must stay one path segment: "/" becomes %2F, and "?" and "#" are escaped so that
  // they cannot start a query or fragment. "ü" is two bytes in UTF-8 and so gives two escapes,
  // %C3%BC, while "+", "=", ":" and "@" pass unchanged.
  const std::vector<Case> cases = {
      {"v-rachel", "v-rachel"}, {"my voice", "my%20voice"}, {"a/b", "a%2Fb"},   {"..", ".."},
      {"ü?#%", "%C3%BC%3F%23%25"}, {"a+b=c:d@e", "a+b=c:d@e"},
  };
  for (const auto& c : cases) {
    // Key, voice and text are all padded with spaces. The voice has to be trimmed before it is
    // escaped, or " my voice " would keep a %20 at each end.
    auto clip = client.Speak("  " + std::string(kKey) + " ", " " + c.voice + " ", "  Please welcome Anna & Ben!  ");
    ASSERT_TRUE(clip) << c.voice << ": " << clip.error().message();
    EXPECT_EQ(*clip, mp3);
  }
  const auto reqs = service.requests();
  ASSERT_EQ(reqs.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].voice);
    EXPECT_EQ(reqs[i].method, "POST");
    EXPECT_EQ(reqs[i].target, "/v1/text-to-speech/" + cases[i].segment + "?output_format=mp3_44100_128");
    EXPECT_EQ(headerOf(reqs[i], "xi-api-key"), kKey);
    EXPECT_EQ(headerOf(reqs[i], "content-type"), "application/json");
    EXPECT_EQ(headerOf(reqs[i], "accept"), "audio/mpeg");
    EXPECT_TRUE(reqs[i].header("expect").empty());
    EXPECT_EQ(reqs[i].body, R"({"model_id":"eleven_v4","text":"Please welcome Anna \u0026 Ben!"})");
  }
}

TEST(TTSClient, BlankArgumentsAndUnsafeKeysAreRefusedBeforeAnyRequest) {
  // 300 bytes are enough to pass as a clip, so an argument that slipped through would make Speak
  // succeed and the test fail.
  TTSStandIn service(always(200, std::string(300, 'x')));
  ElevenLabsClient client(service.baseURL());
  struct Case {
    std::string key, voice, text, error;
  };
  // Each row spoils one argument and leaves the others usable, so the error text shows which check
  // refused it. The last key contains a line break that would otherwise begin a second header.
  const std::vector<Case> cases = {
      {" ", "v", "hi", "ElevenLabs API key is required"},
      {kKey, "\t", "hi", "select an ElevenLabs voice (or enter a Voice ID)"},
      {kKey, "v", "  ", "spoken script is empty"},
      {"abc\r\nX-Other: 1", "v", "hi", "ElevenLabs request failed: the API key holds characters a request header cannot carry"},
  };
  for (const auto& c : cases) {
    auto r = client.Speak(c.key, c.voice, c.text);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().message(), c.error);
  }
  EXPECT_FALSE(client.ListVoices("k\ny"));
  EXPECT_TRUE(service.requests().empty());
}

TEST(TTSClient, ErrorRepliesAreParsedIntoOneText) {
  struct Case {
    int status;
    std::string body, error;
  };
  const std::string cut = std::string(219, 'a') + "é";  // the 220th byte lies inside the "é"
  // The text is taken from detail.message, then from detail.status if the message is blank, or
  // from detail itself when it is a string. Other shapes fall back to the raw body, and a blank
  // body to a fixed phrase. Long bodies are cut at 220 bytes, but never inside a character: "é"
  // fills bytes 220 and 221, so that cut falls back to 219.
  const std::vector<Case> cases = {
      {401, R"({"detail":{"status":"quota_exceeded","message":"  You have 0 credits left. "}})",
       "HTTP 401: You have 0 credits left."},
      {401, R"({"detail":{"status":"invalid_api_key","message":"  "}})", "HTTP 401: invalid_api_key"},
      {422, R"({"detail":" Voice not found "})", "HTTP 422: Voice not found"},
      {400, R"({"detail":42})", R"(HTTP 400: {"detail":42})"},
      {400, R"({"detail":[{"msg":"bad"}]})", R"(HTTP 400: {"detail":[{"msg":"bad"}]})"},
      {400, R"({"detail":{}})", R"(HTTP 400: {"detail":{}})"},
      {500, "", "HTTP 500: ElevenLabs API error"},
      {503, " \n ", "HTTP 503: ElevenLabs API error"},
      {502, std::string(300, 'x'), "HTTP 502: " + std::string(220, 'x') + "..."},
      {502, cut + "tail", "HTTP 502: " + std::string(219, 'a') + "..."},
      {404, "<html>Not Found</html>", "HTTP 404: <html>Not Found</html>"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseElevenLabsError(c.status, c.body).message(), c.error) << c.body;

  // Both requests turn a refusal into that text, and no text carries the key.
  TTSStandIn service(always(401, cases[0].body));
  ElevenLabsClient client(service.baseURL());
  auto voices = client.ListVoices(kKey);
  auto clip = client.Speak(kKey, "v", "hi");
  ASSERT_FALSE(voices);
  ASSERT_FALSE(clip);
  EXPECT_EQ(voices.error().message(), cases[0].error);
  EXPECT_EQ(clip.error().message(), cases[0].error);
}

// A service that quotes the key back: the key is taken out of every text it sent, before the
// 220-byte cut (which would otherwise leave its first bytes), for both requests.
TEST(TTSClient, TheKeyIsRedactedFromEveryTextTheServiceSends) {
  const std::string key = kKey;
  struct Case {
    int status;
    std::string body, error;
  };
  // The last row shows the order of the steps: 215 bytes of "x" leave room for 5 more, and these
  // are "[reda", the start of the replacement and not of the key.
  const std::vector<Case> cases = {
      {401, R"({"detail":{"message":"bad key )" + key + R"("}})", "HTTP 401: bad key [redacted]"},
      {401, R"({"detail":{"status":")" + key + R"(","message":""}})", "HTTP 401: [redacted]"},
      {401, R"({"detail":" key )" + key + " and again " + key + R"( "})", "HTTP 401: key [redacted] and again [redacted]"},
      {403, "refused: " + key, "HTTP 403: refused: [redacted]"},
      {502, std::string(215, 'x') + key + std::string(100, 'y'), "HTTP 502: " + std::string(215, 'x') + "[reda..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    TTSStandIn service(always(c.status, c.body));
    ElevenLabsClient client(service.baseURL());
    auto voices = client.ListVoices(key);
    // The key is passed with spaces around it while the reply quotes it bare, so the redaction has
    // to look for the trimmed form.
    auto clip = client.Speak(" " + key + " ", "v", "hi");
    ASSERT_FALSE(voices);
    ASSERT_FALSE(clip);
    EXPECT_EQ(voices.error().message(), c.error);
    EXPECT_EQ(clip.error().message(), c.error);
  }
}

TEST(TTSClient, RepliesAreReadUpToTheirLimitsAndNoFurther) {
  struct Case {
    std::string what;
    std::string body;
    std::string error;         // empty: accepted
    size_t clipBytes = 0;      // the accepted clip's length
  };
  // The smallest accepted clip is 256 bytes. A reply past the upper limit is not an error: the
  // clip is cut to exactly kSpeechReplyLimit bytes.
  const std::vector<Case> speak = {
      {"255 bytes", std::string(255, 'm'), "ElevenLabs returned an empty audio clip"},
      {"256 bytes", std::string(256, 'm'), "", 256},
      {"past the limit", std::string(kSpeechReplyLimit + 100000, 'm'), "", kSpeechReplyLimit},
  };
  for (const auto& c : speak) {
    TTSStandIn service(always(200, c.body));
    auto clip = ElevenLabsClient(service.baseURL()).Speak(kKey, "v", "hi");
    if (c.error.empty()) {
      ASSERT_TRUE(clip) << c.what << ": " << clip.error().message();
      EXPECT_EQ(clip->size(), c.clipBytes) << c.what;
    } else {
      ASSERT_FALSE(clip) << c.what;
      EXPECT_EQ(clip.error().message(), c.error);
    }
  }

  // A voice list whose closing brace is the last byte within the limit parses; one byte later the
  // reply is cut before it.
  const std::string open = R"({"voices":[{"voice_id":"v1","name":"One"}])";
  // closeAt is the zero-based position of the closing brace, so kVoicesReplyLimit - 1 is the last
  // byte that is read. The 1000 trailing spaces make the body longer than the limit in both
  // rounds, so the length alone cannot decide the result.
  for (size_t closeAt : {kVoicesReplyLimit - 1, kVoicesReplyLimit}) {
    std::string body = open + std::string(closeAt - open.size(), ' ') + "}" + std::string(1000, ' ');
    TTSStandIn service(always(200, body));
    auto voices = ElevenLabsClient(service.baseURL()).ListVoices(kKey);
    if (closeAt < kVoicesReplyLimit) {
      ASSERT_TRUE(voices) << voices.error().message();
      EXPECT_EQ(voices->size(), 1u);
    } else {
      ASSERT_FALSE(voices);
      EXPECT_TRUE(voices.error().message().starts_with("parse ElevenLabs voices: ")) << voices.error().message();
    }
  }
}

TEST(TTSClient, StallsTimeOutAndDeadPortsFailAsTransport) {
  TTSStandIn service(stalls());
  ElevenLabsClient client(service.baseURL(), TTSTimeouts{std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
  auto voices = client.ListVoices(kKey);
  auto clip = client.Speak(kKey, "v", "hi");
  ASSERT_FALSE(voices);
  ASSERT_FALSE(clip);
  EXPECT_TRUE(voices.error().message().starts_with("connect to ElevenLabs: ")) << voices.error().message();
  EXPECT_NE(voices.error().message().find("timed out"), std::string::npos) << voices.error().message();
  EXPECT_TRUE(clip.error().message().starts_with("ElevenLabs request failed: ")) << clip.error().message();
  EXPECT_NE(clip.error().message().find("timed out"), std::string::npos) << clip.error().message();
  // Two calls gave two recorded requests, so both had been sent in full before they timed out, and
  // neither was tried again.
  EXPECT_EQ(service.requests().size(), 2u);

  std::string deadURL;
  {
    TTSStandIn gone(always(200, ""));
    deadURL = gone.baseURL();
  }
  auto refused = ElevenLabsClient(deadURL).ListVoices(kKey);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("connect to ElevenLabs: ")) << refused.error().message();
}

TEST(TTSClient, RedirectsAreNotFollowed) {
  // This one would answer with a valid list, so a client that followed the redirect would succeed
  // and fail the check on the result as well as the one on the recorded requests.
  TTSStandIn elsewhere(always(200, testing::voiceListJson()));
  TTSStandIn service(always(302, "moved", {{"Location", elsewhere.baseURL() + "/v1/voices"}}));
  auto voices = ElevenLabsClient(service.baseURL()).ListVoices(kKey);
  ASSERT_FALSE(voices);
  EXPECT_EQ(voices.error().message(), "HTTP 302: moved");
  auto clip = ElevenLabsClient(service.baseURL()).Speak(kKey, "v", "hi");
  ASSERT_FALSE(clip);
  EXPECT_EQ(clip.error().message(), "HTTP 302: moved");
  EXPECT_TRUE(elsewhere.requests().empty());  // the key never went there
}

TEST(TTSClient, TheServiceCertificateIsVerified) {
  testing::ScratchDir dir;
  const auto cert = testing::TestCertificate::make(dir.path());
  ASSERT_FALSE(cert.cert.empty()) << "the openssl tool is needed";
  TTSStandIn service(always(200, testing::voiceListJson()), &cert);

  // Not trusted: refused before a request is sent.
  ::unsetenv("SSL_CERT_FILE");
  auto untrusted = ElevenLabsClient(service.baseURL()).ListVoices(kKey);
  ASSERT_FALSE(untrusted);
  EXPECT_TRUE(untrusted.error().message().starts_with("connect to ElevenLabs: ")) << untrusted.error().message();
  EXPECT_TRUE(service.requests().empty());

  // Trusted through OpenSSL's own setting: the exchange goes through.
  ::setenv("SSL_CERT_FILE", cert.cert.c_str(), 1);
  auto trusted = ElevenLabsClient(service.baseURL()).ListVoices(kKey);
  EXPECT_TRUE(trusted) << trusted.error().message();
  EXPECT_EQ(service.requests().size(), 1u);

  // Trusted but issued for another name: refused.
  auto wrongName = ElevenLabsClient(service.baseURL("localhost")).ListVoices(kKey);
  ::unsetenv("SSL_CERT_FILE");
  ASSERT_FALSE(wrongName);
  EXPECT_EQ(service.requests().size(), 1u);
}

}  // namespace
}  // namespace vc::app
