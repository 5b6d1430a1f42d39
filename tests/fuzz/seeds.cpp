// Writes the seed corpus of every harness: small valid inputs of each kind, made by our own code
// (the golden project and settings files, generated WAVs, silent MP3 frames, a sealed vault, a
// small PNG, typical requests). Run at build time: vc_fuzz_seeds <folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/golden_project.h"
#include "app/golden_settings.h"
#include "audio/audio_fixtures.h"
#include "boothtv/floral.h"
#include "common/secret_store.h"
#include "fuzz_support.h"
#include "spotify/vault.h"

namespace fs = std::filesystem;

namespace {

// Empty until main sets it from the argument. seed builds every path on it, so that assignment
// must come before the first generator runs.
fs::path g_root;

// Puts one input at <root>/<harness>/<name>. A second call with the same harness and name replaces
// the earlier file, so names must be unique within a harness.
void seed(const std::string& harness, const std::string& name, const std::string& bytes) {
  const fs::path dir = g_root / harness;
  fs::create_directories(dir);
  // The string is written by its length, so NUL bytes inside it reach the file, and binary mode
  // keeps line endings as given. The temporary stream closes at the end of the statement.
  std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string str(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

void wavSeeds() {
  using vc::audio::testing::WavLayout;
  const auto frames = vc::audio::testing::musicLike(600);
  // Starts from the default layout and applies one change, so each variant differs from the plain
  // file in a single field.
  auto with = [](auto change) {
    WavLayout l;
    change(l);
    return l;
  };
  // The same samples go under every layout. The last entry declares 0x7fffffff data bytes over a
  // far shorter body, the kind of input that the read limit in drivePcm is there for.
  const struct {
    const char* name;
    WavLayout layout;
  } layouts[] = {
      {"stereo16.wav", {}},
      {"mono16.wav", with([](WavLayout& l) { l.channels = 1; })},
      {"stereo24.wav", with([](WavLayout& l) { l.bits = 24; })},
      {"extensible.wav", with([](WavLayout& l) { l.extensible = true; })},
      {"list_before_fmt.wav", with([](WavLayout& l) { l.listBeforeFmt = "INFOISFT"; })},
      {"junk_before_data.wav", with([](WavLayout& l) { l.junkBeforeData = "odd"; })},
      {"fmt_after_data.wav", with([](WavLayout& l) { l.fmtAfterData = true; })},
      {"rate22050.wav", with([](WavLayout& l) { l.rate = 22050; })},
      {"data_size_lies.wav", with([](WavLayout& l) { l.dataSizeField = 0x7fffffff; })},
  };
  for (const auto& l : layouts) seed("wav", l.name, str(vc::audio::testing::makeWavBytes(frames, l.layout)));
}

// One silent MPEG-1 Layer III frame (128 kbit/s, 44.1 kHz): all-zero side information decodes to
// silence, so no encoder is needed.
std::string silentFrame(bool mono) {
  // The frame length follows from the header: 144 * 128000 / 44100 = 417.96, rounded down to 417
  // as the padding bit is clear. A different rate in the header would need a different length, or
  // the next frame would not start where a decoder looks for it.
  std::string f(417, '\0');
  f[0] = '\xFF';
  f[1] = '\xFB';
  f[2] = '\x90';
  // The top two bits are the channel mode: 11 is mono, 00 is stereo.
  f[3] = mono ? '\xC0' : '\x00';
  return f;
}

std::string frames(int n, bool mono = false) {
  std::string s;
  for (int i = 0; i < n; ++i) s += silentFrame(mono);
  return s;
}

void mp3Seeds() {
  seed("mp3", "silent.mp3", frames(24));
  seed("mp3", "mono.mp3", frames(12, true));
  // An "Info" frame first: the frame count gives the length without decoding.
  std::string info = silentFrame(false);
  // The tag sits after the 4-byte header and the 32 bytes of stereo side information, hence offset
  // 36; a mono frame has only 17 such bytes, so this must start from a stereo one. The final flag
  // bit says that a frame count follows. The explicit length keeps the NULs, which would otherwise
  // end the literal.
  info.replace(36, 8, std::string("Info\0\0\0\x01", 8));
  // Big-endian 0x18 is 24, the number of audio frames appended below; change both together.
  info.replace(44, 4, std::string("\0\0\0\x18", 4));
  seed("mp3", "info_header.mp3", info + frames(24));
  // An ID3v2 tag in front (10-byte header, 20 bytes of tag).
  std::string id3("ID3\x03\x00\x00\x00\x00\x00\x14", 10);
  id3 += "TIT2" + std::string("\0\0\0\x06\0\0\x03song!", 13) + std::string(4, '\0');
  seed("mp3", "id3v2.mp3", id3 + frames(8));
}

void textSeeds() {
  const std::string project(vc::app::testing::kGoldenProject);
  const std::string settings(vc::app::testing::kGoldenSettings);
  seed("project", "golden.vcq.json", project);
  seed("project", "minimal.vcq.json", R"({"name":"A"})");
  // Covers untidy field values: a source mode with spaces and capitals, and a web share address
  // where a playlist URI is expected.
  seed("project", "older_sections.vcq.json",
       R"({"name":"C","sections":{"Open Dancing":{"folderPath":"/m/open","transitionMode":"1s Gap"},)"
       R"("Dinner":{"sourceMode":" SPOTIFY ","spotifyURI":"https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=x",)"
       R"("spotifySubPlaylists":[{"label":"1","uri":"u1"}]}},"introductions":[{"id":"i1","role":"Bride"}]})");
  seed("settings", "golden.json", settings);
  seed("settings", "minimal.json", R"({"crossfadeSeconds": 9})");
  // Cut off inside an object, so the settings reader takes its failure path.
  seed("settings", "damaged.json", R"({"crossfadeSeconds": 9, "dmxFixtures": [{"id": )");
  seed("json", "project.json", project);
  seed("json", "settings.json", settings);
  seed("json", "values.json", R"([0, -1.5e300, 9223372036854775807, "\u00e9\ud83d\ude00", true, null, {"a": [{}]}])");
  // The text after the object means this is not a whole document, so only the first-value read can
  // reach the typed field reads.
  seed("json", "command.json", R"({"index": 3, "path": "/m/a.mp3", "enabled": true} trailing)");
  // This and the next three spell the same playlist ID in different ways.
  seed("playlist", "share.txt", "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=x");
  seed("playlist", "uri.txt", "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M");
  seed("playlist", "user_uri.txt", "spotify:user:someone:playlist:37i9dQZF1DXcBWIGoYBM5M");
  seed("playlist", "bare.txt", " 37i9dQZF1DXcBWIGoYBM5M ");
  // Text-to-speech error replies: two bytes of status, then the body.
  seed("tts_error", "detail_object.txt", std::string("\x91\x01", 2) + R"({"detail":{"status":"quota_exceeded","message":"Quota exceeded."}})");
  seed("tts_error", "detail_text.txt", std::string("\x90\x01", 2) + R"({"detail":"Unauthorized"})");
  const std::string key(vc::fuzz::kTextToSpeechKey);
  seed("tts_error", "quoted_key.txt", std::string("\x91\x01", 2) + R"({"detail":{"message":"invalid key )" + key + R"("}})");
  // The filler puts the 16-byte key at body bytes 214 to 229, so an excerpt ending in that range
  // would split it.
  seed("tts_error", "key_at_cut.txt", std::string("\xf6\x01", 2) + std::string(214, 'x') + key + std::string(40, 'y'));
  // The two-byte character tests that valid UTF-8 stays valid in a body long enough to be
  // shortened.
  seed("tts_error", "html.txt", std::string("\xf4\x01", 2) + "<html><body>Bad gateway \xc3\xa9" + std::string(300, 'x') + "</body></html>");
  seed("upload_name", "plain.txt", "Song.mp3");
  seed("upload_name", "windows.txt", "C:\\Music\\First Dance.WAV");
  // Each %2F decodes to a slash, giving ../../etc/x.mp3, so the name must be reduced after
  // decoding.
  seed("upload_name", "escaped.txt", "..%2F..%2Fetc%2Fx.mp3");
  seed("upload_name", "unicode.txt", "%E2%9C%93%20Song.mp3");
}

// Seals with the harness's own secret and host, so the sealed seed opens there and mutations start
// from a working vault. The vault is saved to the file the harness also uses, then copied into the
// corpus.
void vaultSeeds() {
  const fs::path file = fs::path(vc::fuzz::vaultFolder()) / std::string(vc::spotify::kVaultFileName);
  fs::create_directories(file.parent_path());
  vc::MemorySecretStore secrets;
  (void)secrets.set(vc::spotify::kVaultSecretName, vc::fuzz::kVaultSecretHex);
  vc::spotify::Vault vault(secrets, std::string(vc::fuzz::kVaultHost), file);
  if (!vault.SaveVault(file, {"dj@example.com", "secret \"pass\""})) return;
  std::ifstream in(file, std::ios::binary);
  seed("vault", "sealed.dat", std::string(std::istreambuf_iterator<char>(in), {}));
  seed("vault", "credentials.json", R"({"email":"dj@example.com","password":"p"})");
}

void pngSeeds() {
  vc::boothtv::RGBAImage image{4, 3, std::vector<uint8_t>(4 * 3 * 4, 200)};
  auto png = vc::boothtv::encodePNGFast(image);
  if (!png) return;
  seed("png", "small.png", *png);
  // A PNG ends with a 12-byte IEND chunk: length, type and checksum, with no data. Dropping it
  // leaves a valid signature without an end, which the harness expects to be refused with 400.
  seed("png", "cut.png", png->substr(0, png->size() - 12));
}

void httpSeeds() {
  const std::string host = "Host: 127.0.0.1:4242\r\n";
  seed("http", "state.txt", "GET /api/state HTTP/1.1\r\n" + host + "\r\n");
  // Content-Length must match the body exactly: {"index":0} is 11 bytes.
  seed("http", "command.txt",
       "POST /api/play HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"index\":0}");
  // The chunk size is hexadecimal: c is 12, the length of {"volume":5}. The zero chunk ends the
  // body.
  seed("http", "chunked.txt",
       "POST /api/volume HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nc\r\n{\"volume\":5}\r\n0\r\n\r\n");
  // Two requests on one connection: bytes 2 to 9 are eight bytes, and -4 asks for the last four.
  seed("http", "range.txt",
       "GET /api/tv/graphic HTTP/1.1\r\n" + host + "Range: bytes=2-9\r\n\r\nHEAD /api/tv/graphic HTTP/1.1\r\n" +
           host + "Range: bytes=-4\r\nIf-Modified-Since: Mon, 02 Jan 2006 15:04:05 GMT\r\n\r\n");
  seed("http", "conditional.txt",
       "GET /api/intros/audio?id=a&t=1 HTTP/1.1\r\n" + host +
           "If-None-Match: *\r\nIf-Range: Mon, 02 Jan 2006 15:04:05 GMT\r\nRange: bytes=0-0,4-\r\n\r\n");
  seed("http", "upload.txt",
       "POST /api/upload-track HTTP/1.1\r\n" + host +
           "X-Filename: %E2%9C%93.wav\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\nRIFF");
  // The third request starts right after the two-byte body {}, so a reader that miscounts the body
  // loses its request line.
  seed("http", "pipelined.txt",
       "GET /api/colors HTTP/1.1\r\n" + host + "\r\nPOST /api/pause HTTP/1.1\r\n" + host +
           "Content-Length: 2\r\n\r\n{}GET /assets/fonts/x.ttf HTTP/1.0\r\n" + host + "\r\n");
  // Carries two Host headers that disagree.
  seed("http", "refused.txt",
       "POST /api/exit HTTP/1.1\r\n" + host + "Host: evil.example\r\nOrigin: http://127.0.0.1:4242\r\n\r\n");
  seed("http", "stream.txt", "GET /api/events HTTP/1.1\r\n" + host + "\r\n");
  seed("http", "slide.txt", "GET /api/tv/slide?i=%2B3 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vc_fuzz_seeds <folder>\n");
    return 2;
  }
  g_root = argv[1];
  wavSeeds();
  mp3Seeds();
  textSeeds();
  vaultSeeds();
  pngSeeds();
  httpSeeds();
  return 0;
}
