// Every route of the server, listed apart from its own route table: method and path, how a body
// that is not JSON is answered, the Actions entry it calls, and what it answers when that entry is
// empty.
#include <gtest/gtest.h>

#include <set>

#include "server/route_table.h"
#include "server/server.h"
#include "server_test_support.h"

namespace vc::server {
namespace {

using namespace vc::server::testing;

// Reply forms: "state" (200 with the snapshot), "204", "json:STATUS:BODY" (exact JSON),
// "prefix:STATUS:TEXT" (body starts with TEXT), "text:STATUS:BODY" (plain-text error form).
// Bad body: nullptr = the body is not read; "ignored"; "bare" (400 without body); else the 400 message.
// Empty entry: "skip", "required", or a reply form.
struct Row {
  const char* method;
  // This may carry a query string, as in "/api/tv/slide?i=2". It is sent as it stands, and the
  // route comparison cuts it at the question mark.
  const char* target;
  const char* body;  // a well-formed body
  // An empty string means the route calls no entry. The log must then stay empty after a
  // well-formed request, and the run with a cleared entry is left out. Otherwise the name must
  // match what the call log and clearEntry use.
  const char* entry;
  const char* bad;
  // The answer to a well-formed request. It is also the answer expected for a broken body when bad
  // is nullptr or "ignored", since such a body must change nothing.
  const char* reply;
  // "required" means the record without this entry is reported as incomplete, and "skip" means the
  // route still answers with the snapshot. Rows with an empty entry leave this blank, and it is
  // then never parsed as a reply form.
  const char* empty;
};

// Rows are recognised by this pointer and not by the text, so a row that needs the PNG must name
// kPng itself instead of repeating the literal.
const char* const kPng = "PNG";  // placeholder; replaced by a whole PNG below

// A new route needs a row here and a change to both counts of 129 below. As an example, the
// "/api/play" row says that {"index":1} calls PlayTrack once and returns the snapshot, that a
// broken body gives 400 with "invalid play request" and calls nothing, and that a record without
// PlayTrack is reported as incomplete. Rows do not depend on each other's order, because each
// request gets a new handler and a cleared log.
const Row kRows[] = {
    // pages, presence, exit
    {"GET", "/", "", "", nullptr, "prefix:200:<html>index", ""},
    {"GET", "/api/events", "", "", nullptr, "text:500:streaming unsupported", ""},
    {"POST", "/api/closing", "", "", nullptr, "204", ""},
    {"POST", "/api/exit", "", "RequestExit", nullptr, R"(json:200:{"ok":true})", R"(json:200:{"ok":true})"},
    // state, sections, transitions
    {"GET", "/api/state", "", "Snapshot", nullptr, "state", "required"},
    {"POST", "/api/section", R"({"section":"Dinner"})", "SwitchSection", "invalid section request", "state", "required"},
    {"POST", "/api/transition-cycle", R"({"section":"Dinner"})", "CycleTransitionMode", "ignored", "state", "skip"},
    {"POST", "/api/transition-set", R"({"section":"Dinner","mode":"Crossfade"})", "SetTransitionMode",
     "invalid transition mode request", "state", "skip"},
    {"POST", "/api/autopause", R"({"enabled":true})", "SetAutoPause", "invalid autopause request", "state", "required"},
    {"POST", "/api/settings/crossfade", R"({"seconds":8})", "SetCrossfadeSeconds",
     "invalid crossfade duration request", "state", "skip"},
    // queue and playback
    {"POST", "/api/add-tracks", "", "BrowseAndLoadTracks", nullptr, "state", "required"},
    {"POST", "/api/clear-queue", "", "ClearQueue", nullptr, "state", "required"},
    {"POST", "/api/play", R"({"index":1})", "PlayTrack", "invalid play request", "state", "required"},
    {"POST", "/api/start-queue", "", "StartQueue", nullptr, "state", R"(json:500:{"error":"start queue unavailable"})"},
    {"POST", "/api/next", "", "SkipNextTrack", nullptr, "state", R"(json:500:{"error":"skip track unavailable"})"},
    {"POST", "/api/toggle", "", "TogglePlayPause", nullptr, "state", "required"},
    {"POST", "/api/pause", "", "PauseTrack", nullptr, "state", "required"},
    {"POST", "/api/stop", "", "StopTrack", nullptr, "state", "required"},
    {"POST", "/api/fadeout", R"({"seconds":3})", "FadeOutAndStop", "ignored", "state", "required"},
    {"POST", "/api/fadehold", R"({"seconds":3})", "FadeAndHold", "ignored", "state", "skip"},
    {"POST", "/api/seek", R"({"seconds":12.5})", "SeekTrack", "invalid seek request", "state", "required"},
    {"POST", "/api/move", R"({"index":1,"delta":-1})", "MoveTrack", "invalid move request", "state", "required"},
    {"POST", "/api/reorder", R"({"from":1,"to":0})", "ReorderTrack", "invalid reorder request", "state", "skip"},
    {"POST", "/api/remove", R"({"index":1})", "RemoveTrack", "invalid remove request", "state", "required"},
    {"POST", "/api/live-mode", R"({"enabled":true})", "SetLiveMode", "invalid live mode request", "state", "skip"},
    {"POST", "/api/queue/auto-remove", R"({"enabled":true})", "SetAutoRemovePlayed", "invalid auto-remove request",
     "state", "state"},
    {"POST", "/api/queue/reset-current", "", "ResetCurrentQueue", nullptr, "state",
     R"(json:500:{"error":"reset current queue unavailable"})"},
    {"POST", "/api/queue/reset-all", "", "ResetAllQueues", nullptr, "state",
     R"(json:500:{"error":"reset all queues unavailable"})"},
    // audio and meter
    {"POST", "/api/volume", R"({"volume":70})", "SetMasterVolume", "invalid volume request", "state", "required"},
    {"POST", "/api/audio/eq", R"({"bassDb":1,"midDb":0,"trebleDb":-2})", "SetMasterEQ", "invalid eq request", "state",
     "skip"},
    {"POST", "/api/audio/talkover", R"({"enabled":true})", "SetTalkOver", "invalid talk-over request", "state", "skip"},
    {"POST", "/api/audio/mono", R"({"mono":true})", "SetMonoOutput", "invalid mono request", "state", "skip"},
    {"POST", "/api/meter/threshold", R"({"threshold":0.5})", "SetMeterThreshold", "invalid meter threshold request",
     "state", "skip"},
    {"POST", "/api/meter/source", R"({"source":"mic"})", "SetMeterSource", "invalid meter source request", "state",
     "skip"},
    {"POST", "/api/meter/mic-telemetry", R"({"level":0.1,"peak":0.2,"bass":0.3})", "UpdateMicTelemetry", "bare",
     "204", "204"},
    // projects
    {"POST", "/api/project/create", R"({"name":"A & B"})", "CreateWeddingProject", "invalid project name request",
     "state", "required"},
    {"POST", "/api/project/setup",
     R"({"name":"A & B","createNew":true,"weddingDate":"","primaryColorHex":"#F5C2D1","secondaryColorHex":"#9AC2EA",)"
     R"("syncUplightColor":true})",
     "UpdateWeddingSetup",
     "invalid wedding setup payload", "state", "skip"},
    {"POST", "/api/project/open", R"({"path":"/x.vcq.json"})", "OpenWeddingProject", "invalid open project request",
     "state", "required"},
    {"POST", "/api/project/browse-open", "", "BrowseOpenWedding", nullptr, "state", "required"},
    {"POST", "/api/project/save", "", "SaveProject", nullptr, "state", "required"},
    {"POST", "/api/project/rescan", "", "RescanWeddingFolders", nullptr, "state", "skip"},
    {"POST", "/api/project/open-folder", R"({"section":"Dinner"})", "OpenSectionFolder", "ignored", "state",
     "required"},
    {"POST", "/api/project/link-folder", R"({"section":"Dinner"})", "BrowseLinkSectionFolder", "ignored", "state",
     "required"},
    {"POST", "/api/project/reset-section", R"({"section":"Dinner"})", "ResetSectionTracks", "ignored", "state",
     R"(json:500:{"error":"reset section tracks unavailable"})"},
    // uploads, media, assets, lighting preview, links
    {"POST", "/api/upload-track", "RIFF", "LoadTracks", nullptr, "state", "required"},
    {"POST", "/api/tv/save-generated-graphic", kPng, "SaveGeneratedFloralPNG", nullptr, "state", "state"},
    {"GET", "/api/tv/graphic", "", "TVGraphicPath", nullptr, "text:404:404 page not found",
     "text:404:404 page not found"},
    {"GET", "/api/tv/slide?i=2", "", "TVSlidePath", nullptr, "text:404:404 page not found",
     "text:404:404 page not found"},
    {"GET", "/api/intros/audio?id=couple_1", "", "IntroAudioFilePath", nullptr, "text:404:404 page not found",
     "text:404:404 page not found"},
    {"GET", "/api/tv/floral-bg.png", "", "TVSnapshot", nullptr, "prefix:200:FLORAL", "prefix:200:FLORAL"},
    {"GET", "/tv", "", "", nullptr, "prefix:200:<html>tv", ""},
    {"GET", "/assets/tv_visuals.js", "", "", nullptr, "prefix:200:visuals()", ""},
    {"GET", "/assets/petalgrace.js", "", "", nullptr, "prefix:200:petalgrace()", ""},
    {"GET", "/assets/petalgrace_blank.png", "", "", nullptr, "prefix:200:blank", ""},
    {"GET", "/assets/fonts/GreatVibes-Regular.ttf", "", "", nullptr, "prefix:200:font", ""},
    {"GET", "/api/dmx/live", "", "LightingLivePreview", nullptr, R"(prefix:200:{"driverName":"")",
     R"(json:501:{"error":"DMX live preview unavailable"})"},
    {"GET", "/api/dmx/stream", "", "LightingLivePreview", nullptr, "text:500:streaming unsupported",
     "text:501:DMX stream unavailable"},
    {"POST", "/api/open-url", R"({"url":"https://elevenlabs.io/docs"})", "", "invalid URL request",
     R"(json:200:{"ok":true})", ""},
    // colours
    {"GET", "/colors", "", "ColorChartHTML", nullptr, "prefix:200:<html>guide", "text:404:color chart not available"},
    {"GET", "/api/colors", "", "", nullptr, R"(prefix:200:{"colors":[{"code":"PK-01")", ""},
    {"POST", "/api/tools/open-colors", "", "OpenColorChart", nullptr, "state", "skip"},
    // lighting
    {"POST", "/api/dmx/scene", R"({"scene":"Slow Dance"})", "SetLightingScene", "invalid scene request", "state", "skip"},
    {"POST", "/api/dmx/whiteout", "", "ToggleLightingWhiteout", nullptr, "state", "skip"},
    {"POST", "/api/dmx/blackout", "", "ToggleLightingBlackout", nullptr, "state", "skip"},
    {"POST", "/api/dmx/freeze", "", "ToggleLightingFreeze", nullptr, "state", "skip"},
    {"POST", "/api/dmx/brightness", R"({"brightness":55})", "SetLightingBrightness", "invalid brightness request",
     "state", "skip"},
    {"POST", "/api/dmx/speed", R"({"speed":40})", "SetLightingSpeed", "invalid speed request", "state", "skip"},
    {"POST", "/api/dmx/wash-color", R"({"hex":"#FF0000"})", "SetLightingWashColor", "invalid wash color request",
     "state", "skip"},
    {"POST", "/api/dmx/wash-color/reset", "", "ResetLightingWashColor", nullptr, "state", "skip"},
    {"POST", "/api/dmx/lasers", R"({"lasersOff":true})", "SetLightingLasersOff", "invalid lasers request", "state",
     "skip"},
    {"POST", "/api/dmx/fixture-profile", R"({"profileId":"adj_starbar_wash"})", "SetLightingFixtureProfile",
     "invalid fixture profile request", "state", "skip"},
    {"POST", "/api/dmx/fixture-profiles", R"({"profileIds":["adj_starbar_wash"]})", "SetLightingFixtureProfiles",
     "invalid fixture profiles request", "state", "skip"},
    {"POST", "/api/dmx/fixture", R"({"id":"gigbar-1","startAddress":10})", "SetLightingFixtureAddress",
     "invalid fixture request", "state", "skip"},
    {"POST", "/api/dmx/uplights",
     R"({"enabled":true,"colorHex":"#FFF2D9","brightness":60,"mode":"static","fadeSpeed":4,"obeyBlackout":true,)"
     R"("startAddress":100,"profile":"6ch_rgbawuv"})",
     "SetLightingUplights", "invalid uplights request", "state", "skip"},
    {"POST", "/api/dmx/custom", R"({"parTheme":"fade","laserPattern":1,"strobePalette":"off","movingHeadGobo":"auto"})",
     "SetLightingCustomMode", "invalid custom mode request", "state", "skip"},
    {"POST", "/api/dmx/custom/reset", "", "ResetLightingCustomMode", nullptr, "state", "skip"},
    {"POST", "/api/dmx/uplight", R"({"color":"Emerald"})", "SetUplightColor", "invalid uplight color request",
     "state", "required"},
    {"POST", "/api/dmx/lock", R"({"locked":true})", "SetUplightColorLock", "invalid uplight lock request", "state",
     "required"},
    // Booth TV
    {"GET", "/api/tv/state", "", "TVSnapshot", nullptr, R"(prefix:200:{"tv":{"enabled":false,"mode":"")",
     R"(prefix:200:{"tv":{"enabled":false,"mode":"")"},
    {"POST", "/api/tv/mode", R"({"mode":"dance"})", "SetBoothTVMode", "invalid TV mode request", "state", "skip"},
    {"POST", "/api/tv/visual", R"({"mode":"dance","preset":"starfield_warp"})", "SetBoothTVVisual",
     "invalid TV visual preset request", "state", "skip"},
    {"POST", "/api/tv/speed", R"({"speed":1.25})", "SetBoothTVSpeed", "invalid TV speed request", "state", "skip"},
    {"POST", "/api/tv/reactivity", R"({"reactivity":120})", "SetBoothTVReactivity", "invalid TV reactivity request",
     "state", "skip"},
    {"POST", "/api/tv/brightness", R"({"brightness":80})", "SetBoothTVBrightness", "invalid TV brightness request",
     "state", "skip"},
    {"POST", "/api/tv/override", R"({"override":"blackout"})", "SetBoothTVOverride", "invalid TV override request",
     "state", "skip"},
    {"POST", "/api/tv/change-graphic", "", "ChangeBoothGraphic", nullptr, "state", "skip"},
    {"POST", "/api/tv/graphic-style", R"({"style":"petalgrace"})", "SetBoothTVGraphicStyle",
     "invalid graphic style request", "state", "skip"},
    {"POST", "/api/tv/use-floral", "", "UsePetalgrace", nullptr, "state", "skip"},
    {"POST", "/api/tv/change-slideshow", "", "ChangeBoothSlideshow", nullptr, "state", "skip"},
    {"POST", "/api/tv/fit", R"({"fit":"cover"})", "SetBoothTVFitMode", "invalid TV fit request", "state", "skip"},
    {"POST", "/api/tv/hdmi", "", "ToggleBoothTVHDMI", nullptr, "state", "skip"},
    {"POST", "/api/tv/refresh-monitors", "", "RefreshBoothTVMonitors", nullptr, "state", "skip"},
    {"POST", "/api/tv/open-folder", R"({"kind":"graphic"})", "OpenBoothTVFolder", "ignored", "state", "skip"},
    // pads and introductions
    {"POST", "/api/sfx/trigger", R"({"slot":3})", "TriggerSFX", "invalid sfx trigger request",
     R"(json:200:{"durationMs":0,"ok":true,"slot":3})", R"(json:200:{"durationMs":0,"ok":true,"slot":3})"},
    {"POST", "/api/sfx/stop", R"({"slot":9})", "StopSFX", "invalid sfx stop request", R"(json:200:{"ok":true,"slot":9})",
     R"(json:200:{"ok":true,"slot":9})"},
    {"POST", "/api/sfx/config", R"({"slots":[{"slot":1,"label":"Horn"}]})", "UpdateSFXSlots",
     "invalid sfx config request", "state", "skip"},
    {"POST", "/api/sfx/browse", R"({"slot":2})", "BrowseSFXFile", "invalid sfx browse request", "state", "skip"},
    {"POST", "/api/sfx/reset", "", "ResetSFXDefaults", nullptr, "state", "skip"},
    {"POST", "/api/intros/save", R"({"items":[{"id":"couple","include":true}]})", "UpdateIntros",
     "invalid introductions payload", "state", "skip"},
    {"POST", "/api/intros/voice-config", R"({"apiKey":"","voiceId":"v1","voiceName":"Ada"})",
     "UpdateIntroVoiceConfig", "invalid voice config request", "state", "skip"},
    {"POST", "/api/intros/cooldown", R"({"seconds":5})", "SetIntroCooldown", "invalid cooldown request", "state",
     "skip"},
    {"POST", "/api/intros/boost", R"({"db":3})", "SetIntroBoostDB", "invalid intro boost request", "state", "skip"},
    {"POST", "/api/intros/voices", R"({"apiKey":""})", "FetchElevenLabsVoices", "ignored", R"(json:200:{"voices":[]})",
     R"(json:500:{"error":"voice fetch unavailable"})"},
    {"POST", "/api/intros/test-voice", R"({"apiKey":"","voiceId":"v1"})", "TestElevenLabsVoice", "ignored", "state",
     "skip"},
    {"POST", "/api/intros/generate", R"({"id":"couple","script":"Hello"})", "GenerateIntroVoice",
     "invalid generate request", "state", "skip"},
    {"POST", "/api/intros/generate-all", "", "GenerateAllIntroVoices", nullptr, "state", "skip"},
    {"POST", "/api/intros/attach", R"({"id":"couple"})", "AttachIntroAudio", "invalid attach request", "state", "skip"},
    {"POST", "/api/intros/clear-audio", R"({"id":"couple"})", "ClearIntroAudio", "invalid clear audio request",
     "state", "skip"},
    {"POST", "/api/intros/test-play", R"({"id":"couple"})", "TestPlayIntro", "invalid test play request", "state",
     "skip"},
    {"POST", "/api/intros/mc/play", "", "MCIntroPlay", nullptr, "state", "skip"},
    {"POST", "/api/intros/mc/trigger", "", "MCIntroTriggerNext", nullptr, R"(prefix:200:{"state":{"windowTitle")",
     R"(prefix:200:{"state":{"windowTitle")"},
    {"POST", "/api/intros/mc/stop", "", "MCIntroStop", nullptr, "state", "skip"},
    {"POST", "/api/intros/mc/prev", "", "MCIntroPrev", nullptr, "state", "skip"},
    {"POST", "/api/intros/mc/next", "", "MCIntroNext", nullptr, "state", "skip"},
    {"POST", "/api/intros/mc/reset", "", "MCIntroReset", nullptr, "state", "skip"},
    // Spotify and section sources
    {"POST", "/api/section/source",
     R"({"section":"Dinner","sourceMode":"spotify","playlistURI":"","label":"","subPlaylists":[]})", "SetSectionSource",
     "invalid section source request", "state", "skip"},
    {"POST", "/api/spotify/open-playlist", R"({"uri":"spotify:playlist:x","label":"L","autoPlay":true})",
     "OpenSpotifyPlaylist", "ignored", "state", "skip"},
    {"POST", "/api/spotify/dock", R"({"x":1,"y":2,"width":300,"height":300})", "DockSpotifyWindow",
     "invalid dock coordinates", "state", "skip"},
    {"POST", "/api/spotify/undock", "", "UndockSpotifyWindow", nullptr, "state", "skip"},
    {"POST", "/api/spotify/park", "", "ParkSpotifyWindow", nullptr, "state", "skip"},
    {"POST", "/api/spotify/float", R"({"enabled":true})", "FloatSpotifyWindow", "invalid float spotify request",
     "state", "skip"},
    {"POST", "/api/spotify/next", "", "SpotifyNext", nullptr, "state", "skip"},
    {"POST", "/api/spotify/prev", "", "SpotifyPrevious", nullptr, "state", "skip"},
    {"POST", "/api/spotify/duck", "", "SpotifyToggleDuck", nullptr, "state", "skip"},
    {"POST", "/api/spotify/launch-compact", "", "LaunchSpotifyCompact", nullptr, "state", "skip"},
    {"POST", "/api/spotify/refresh", "", "RefreshSpotifyStatus", nullptr, "state", "skip"},
    {"POST", "/api/spotify/autolaunch", R"({"enabled":true})", "SetSpotifyAutoLaunch", "invalid autolaunch request",
     "state", "skip"},
    {"GET", "/api/spotify/vault", "", "LoadSpotifyVault", nullptr, R"(json:200:{"email":"","password":""})",
     R"(json:200:{"email":"","password":""})"},
    {"POST", "/api/spotify/vault", R"({"email":"a@b.c","password":"pw"})", "SaveSpotifyVault",
     "invalid vault credentials", R"(json:200:{"ok":true})", R"(json:200:{"ok":true})"},
};

// Builds the smallest body used for the graphic upload: the 8-byte PNG signature followed directly
// by an IEND chunk, 20 bytes in all.
std::string wholePng() {
  // The lengths are given explicitly because the second literal begins with zero bytes. Without
  // the 12, the string would end at the first zero and the IEND chunk would be lost. A change to
  // either literal needs its count changed too.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return png;
}

// Stands in for process launching, so that a route which opens something can succeed without
// starting a program on the test machine.
class RecordingLauncher : public Launcher {
 public:
  // Keeps the argument list and reports success, since a default VoidResult is returned. Nothing
  // is executed.
  VoidResult start(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return {};
  }
  // Drops its arguments and reports exit code 0 without recording the call, so started holds only
  // what came through start.
  Result<int> run(const std::vector<std::string>&) override { return 0; }
  std::vector<std::vector<std::string>> started;
};

// Owns everything a handler borrows: the log, the launcher, the file bytes and the temporary
// directory. It must therefore outlive the handlers built from it, which the tests ensure by
// declaring it first.
struct Fixture {
  // Shared by all handlers of one test, so each request has to be preceded by a clear, or commands
  // of the previous row would be counted against the next one.
  CallLog log;
  RecordingLauncher launcher;
  // These strings are the backing storage of the embedded files. Their texts are repeated in the
  // "prefix:200:" replies of the table, so changing one here means changing the matching row.
  std::string fontData = "font", html = "<html>index</html>", tv = "<html>tv</html>", visuals = "visuals()",
              petal = "petalgrace()", blank = "blank";
  // The process id keeps test processes that run side by side out of each other's directory.
  // Fixtures within one process share the same path.
  std::filesystem::path temp = std::filesystem::temp_directory_path() /
                               ("vc-routes-" + std::to_string(::getpid()));

  // Makes a new set of options for each handler. It can be called repeatedly on one fixture, since
  // creating a directory that already exists is not an error.
  ServerOptions options() {
    // Returns a view and copies nothing, so its argument must be a member of the fixture. A
    // temporary string would leave the span dangling as soon as the options were built.
    auto bytes = [](const std::string& s) {
      return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    ServerOptions o;
    o.files = EmbeddedFiles({{"web/index.html", bytes(html)},
                             {"web/tv.html", bytes(tv)},
                             {"web/tv_visuals.js", bytes(visuals)},
                             {"web/petalgrace.js", bytes(petal)},
                             {"assets/petalgrace_blank.png", bytes(blank)},
                             {"assets/fonts/GreatVibes-Regular.ttf", bytes(fontData)}});
    o.launcher = &launcher;
    std::filesystem::create_directories(temp);
    o.tempDir = temp;
    // The exit request runs on a task that send waits for, so a delay above zero would only hold
    // up the test.
    o.exitDelay = std::chrono::milliseconds(0);
    // Ignores its three arguments and returns fixed text instead of drawing an image, which lets
    // the floral background row check its reply by the word FLORAL.
    o.floralBackground = [](const std::string&, const std::string&, bool) -> Result<std::string> {
      return std::string("FLORAL");
    };
    return o;
  }
  // Runs after the handlers are gone, because they are declared later than the fixture and so
  // destroyed earlier. Anything they wrote below the directory goes with it.
  ~Fixture() { std::filesystem::remove_all(temp); }
};

// Sends one request through the handler without a socket. Only the method and target come from the
// row; the body is passed separately so that the same row can be sent well-formed, broken or with
// the real PNG.
HttpResponse send(RequestHandler& h, const Row& row, std::string body) {
  auto req = request(row.method, row.target);
  // The upload carries raw bytes as its body, so the file name travels in a header. The other
  // routes are sent without it.
  if (std::string_view(row.target) == "/api/upload-track") req.headers.emplace_back("X-Filename", "a.mp3");
  StringBodyReader reader(std::move(body));
  // The request holds only a pointer to the reader, which must stay alive until handle has
  // returned. Both are locals of this function, so the request must not be kept beyond it.
  req.body = &reader;
  auto resp = h.handle(req);
  // Without this wait the caller could read the log before the task has written RequestExit to it,
  // and the exit row would fail now and then.
  h.joinTasks();  // the exit request calls its entry on a task
  return resp;
}

// Gives the text of a reply whichever way it is delivered: from the body string, or from the byte
// range of an open file when the reply names one.
std::string bodyOf(const HttpResponse& r) {
  std::string b = r.body;
  if (r.file) {
    // The buffer is sized to the range first, because pread writes into existing storage. Reading
    // at an explicit offset leaves the descriptor's own position unchanged, so reading here does
    // not disturb the reply.
    b.resize(r.file->length);
    (void)!::pread(r.file->fd, b.data(), b.size(), static_cast<off_t>(r.file->offset));
  }
  return b;
}

// Checks a reply against one of the forms listed at the top. Failures are reported with EXPECT, so
// the caller carries on with further rows, and the trace names the route and the form.
void expectReply(const HttpResponse& r, std::string_view form, const std::string& where) {
  SCOPED_TRACE(where + " expecting " + std::string(form));
  std::string body = bodyOf(r);
  // This form and "204" contain no colon and have to be handled before the split below; "state"
  // would otherwise reach stoi as a word and throw.
  if (form == "state") {
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
    EXPECT_EQ(header(r, "Cache-Control"), "no-store");
    // The snapshot is recognised by its status message alone, so the table need not spell out the
    // whole JSON. The failure text is cut to 200 characters because the snapshot may be long.
    EXPECT_NE(body.find(R"("statusMessage":"snap")"), std::string::npos) << body.substr(0, 200);
    return;
  }
  if (form == "204") {
    EXPECT_EQ(r.status, 204);
    EXPECT_TRUE(body.empty());
    return;
  }
  // Only the first two colons separate the parts, so the text may contain more of them. In
  // json:400:{"error":"x"} they stand at 4 and 8: the kind is "json", the status is the three
  // characters from 5, and the text starts at 9 with its own colon intact.
  auto c1 = form.find(':'), c2 = form.find(':', c1 + 1);
  std::string_view kind = form.substr(0, c1);
  int status = std::stoi(std::string(form.substr(c1 + 1, c2 - c1 - 1)));
  std::string_view text = form.substr(c2 + 1);
  EXPECT_EQ(r.status, status);
  if (kind == "json") {
    // JSON and plain-text replies are compared whole and must end in a single newline, which the
    // table leaves out.
    EXPECT_EQ(body, std::string(text) + "\n");
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
    EXPECT_EQ(header(r, "Cache-Control"), "no-store");
  } else if (kind == "text") {
    EXPECT_EQ(body, std::string(text) + "\n");
    EXPECT_EQ(header(r, "Content-Type"), "text/plain; charset=utf-8");
  } else {
    // Any other kind is treated as a prefix. Only the status and the start of the body are checked
    // here, not the headers. A body shorter than the text fails, because substr then returns fewer
    // characters.
    EXPECT_EQ(body.substr(0, text.size()), text);
  }
}

// Sends each row up to three times: with its good body, with a broken one, and with its entry
// cleared. Each run has a new handler, so state left behind by one request cannot affect the next.
TEST(Routes, EveryRouteDecodesCallsAndAnswersAsTheTableSays) {
  Fixture fx;
  const std::string png = wholePng();
  for (const Row& row : kRows) {
    const std::string where = std::string(row.method) + " " + row.target;
    // Compares addresses, not characters. The one row built with kPng gets the generated PNG, and
    // all the others send their own text.
    std::string body = row.body == kPng ? png : row.body;

    // A well-formed request calls exactly its entry.
    {
      RequestHandler h(recordingActions(fx.log), fx.options(), kPort);
      fx.log.clear();
      auto r = send(h, row, body);
      expectReply(r, row.reply, where + " (well-formed)");
      auto commands = fx.log.commands();
      // Streams need a connection that can stream; without one they stop before calling anything.
      const bool callsEntry = *row.entry && std::string_view(row.entry) != "Snapshot" &&
                              std::string_view(row.entry) != "ColorChartHTML" &&
                              std::string_view(row.reply) != "text:500:streaming unsupported";
      // Snapshot and ColorChartHTML are expected to leave no command in the log even when the
      // route uses them. For the rest, comparing with a one-element list proves that the entry was
      // called once and that no other command was.
      if (callsEntry) {
        EXPECT_EQ(commands, std::vector<std::string>{row.entry}) << where;
      } else {
        EXPECT_TRUE(commands.empty()) << where;
      }
    }
    // A body that is not JSON.
    {
      RequestHandler h(recordingActions(fx.log), fx.options(), kPort);
      fx.log.clear();
      // The row does not read its body, so the same broken text must give the normal reply. GET
      // rows are left out, as are the upload and the graphic save, which take their body as raw
      // bytes and not as JSON.
      if (row.bad == nullptr) {
        if (std::string_view(row.method) == "POST" && !std::string_view(row.target).starts_with("/api/upload") &&
            !std::string_view(row.target).starts_with("/api/tv/save")) {
          expectReply(send(h, row, "{oops"), row.reply, where + " (body not read)");
        }
      } else if (std::string_view(row.bad) == "ignored") {
        expectReply(send(h, row, "{oops"), row.reply, where + " (bad body ignored)");
        // Ignoring the body still means acting on the request: the entry must be called once
        // although nothing could be decoded.
        EXPECT_EQ(fx.log.commands(), std::vector<std::string>{row.entry}) << where;
      } else if (std::string_view(row.bad) == "bare") {
        auto r = send(h, row, "{oops");
        EXPECT_EQ(r.status, 400) << where;
        // Looks at the body directly, because this form promises a status with no error JSON at
        // all.
        EXPECT_TRUE(r.body.empty()) << where;
        EXPECT_TRUE(fx.log.commands().empty()) << where;
      } else {
        // Wraps the row's message in the error object, so "invalid seek request" becomes
        // json:400:{"error":"invalid seek request"}. The empty log checked next shows that
        // decoding fails before the entry is reached.
        expectReply(send(h, row, "{oops"), std::string("json:400:{\"error\":\"") + row.bad + "\"}",
                    where + " (bad body)");
        EXPECT_TRUE(fx.log.commands().empty()) << where;
      }
    }
    // The entry left empty.
    if (*row.entry) {
      Actions a = recordingActions(fx.log);
      clearEntry(a, row.entry);
      if (std::string_view(row.empty) == "required") {
        // With one entry cleared, the list must hold that name and nothing else. This also proves
        // that recordingActions fills all the other required entries.
        auto missing = missingRequiredEntries(a);
        EXPECT_EQ(missing, std::vector<std::string>{row.entry}) << where;
        // Goes on to the next row without sending anything. What a handler answers in this case is
        // checked by the next test.
        continue;
      }
      RequestHandler h(std::move(a), fx.options(), kPort);
      fx.log.clear();
      auto r = send(h, row, body);
      // "skip" means that the missing call is passed over and the snapshot is still returned.
      // Other values are reply forms already, such as the 500 of "/api/next".
      std::string_view form = std::string_view(row.empty) == "skip" ? "state" : row.empty;
      expectReply(r, form, where + " (entry empty)");
      // Other commands may appear in the log here, so only the cleared entry is ruled out.
      for (const auto& c : fx.log.commands()) EXPECT_NE(c, row.entry) << where;
    }
  }
}

TEST(Routes, AHandlerWithoutARequiredEntryAnswersWithTheEntrysName) {
  // StartServer refuses such a record, but a handler built on one answers each command route whose
  // required entry is empty with 500 and the name of that entry.
  Fixture fx;
  for (const Row& row : kRows) {
    // The upload row is left out because this test expects the error named after the entry, and it
    // covers the other required rows only.
    if (std::string_view(row.empty) != "required" || std::string_view(row.target) == "/api/upload-track") continue;
    const std::string where = std::string(row.method) + " " + row.target;
    Actions a = recordingActions(fx.log);
    clearEntry(a, row.entry);
    RequestHandler h(std::move(a), fx.options(), kPort);
    fx.log.clear();
    // The entry's own name goes into the message, so a record without PlayTrack answers
    // {"error":"PlayTrack unavailable"}. The row's body can be sent directly, since the row that
    // needs the real PNG is not a required one.
    expectReply(send(h, row, row.body), std::string(R"(json:500:{"error":")") + row.entry + R"( unavailable"})", where);
    EXPECT_TRUE(fx.log.commands().empty()) << where;
  }
}

// Compares the table above with the server's own in both directions, so a route added, removed or
// renamed on one side only makes it fail.
TEST(Routes, TheTableHoldsExactlyTheRoutesOfTheParts) {
  std::set<std::string> expected, actual;
  for (const Row& row : kRows) {
    std::string path(row.target);
    // A target without a question mark is kept whole, because find then returns npos and substr
    // takes everything.
    path = path.substr(0, path.find('?'));
    // The server lists the font directory as one path ending in a slash, while the row requests a
    // real file below it.
    if (path.starts_with("/assets/fonts/")) path = "/assets/fonts/";
    expected.insert(std::string(row.method) + " " + path);
  }
  // The method is part of the key because a path can serve two of them: "/api/spotify/vault"
  // answers both GET and POST.
  for (const auto& r : routeTable()) actual.insert(std::string(r.method) + " " + std::string(r.path));
  EXPECT_EQ(expected.size(), 129u);
  // The set would hide a route listed twice, so the size of the server's table is checked as well.
  // The count on the row side catches a duplicate row in the same way.
  EXPECT_EQ(routeTable().size(), 129u);
  EXPECT_EQ(expected, actual);
}

// Names are gathered in a set, so two entries sharing one name would give 115 instead of 116. A
// new entry in Actions needs this count raised.
TEST(Routes, EveryActionsEntryHasItsName) {
  Actions a;
  std::set<std::string> names;
  visitActions(a, [&](const char* name, auto&) { names.insert(name); });
  EXPECT_EQ(names.size(), 116u);
}

TEST(Routes, ThePageBytesHoldTheirPlaceInTheRecord) {
  // Members are laid out in declaration order: the colour-guide bytes come right after the entry
  // that opens the page and before the project opener, and the exit request stays last.
  Actions a;
  // Turns the address of a member of any type into a char pointer, so that members of different
  // types within the same record can be compared by position.
  auto at = [&](const auto& member) { return reinterpret_cast<const char*>(&member); };
  EXPECT_LT(at(a.OpenColorChart), at(a.ColorChartHTML));
  EXPECT_LT(at(a.ColorChartHTML), at(a.OpenWeddingProject));
  EXPECT_LT(at(a.SaveSpotifyVault), at(a.RequestExit));
}

// Credentials too long for the vault are the operator's input refused (400, naming the field), not
// a failure of the program (the route's 500 stays for a vault that cannot be written); the entry
// is not called.
TEST(Routes, VaultCredentialsTooLongAreRefusedAsInput) {
  Fixture fx;
  struct Case {
    std::string email, password, reply;
  };
  // Only one field is too long in each of the first two cases, so the reply shows which one was
  // refused. The short pair proves that the same request is otherwise accepted and reaches the
  // entry.
  const std::vector<Case> cases = {
      {"dj@example.com", std::string(800'000, 'p'), R"(json:400:{"error":"password too long for the vault"})"},
      {std::string(800'000, 'e'), "pw", R"(json:400:{"error":"e-mail too long for the vault"})"},
      {"dj@example.com", "pw", R"(json:200:{"ok":true})"},
  };
  // Only the method and target matter here, since send takes the body as an argument and the
  // expected reply comes from the case.
  const Row row{"POST", "/api/spotify/vault", "", "SaveSpotifyVault", "", "", ""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    RequestHandler h(recordingActions(fx.log), fx.options(), kPort);
    fx.log.clear();
    // The fields are pasted into the JSON without escaping, so a case must not contain quotes or
    // backslashes.
    auto r = send(h, row, R"({"email":")" + c.email + R"(","password":")" + c.password + R"("})");
    expectReply(r, c.reply, "vault");
    // The expected call follows from the expected reply: a refusal must leave the log empty, and
    // success must show exactly one save.
    const bool called = c.reply.starts_with("json:200");
    EXPECT_EQ(fx.log.commands(), called ? std::vector<std::string>{"SaveSpotifyVault"} : std::vector<std::string>{});
  }
}

// Clears two entries at once to show that the refusal names all that are missing, not just the
// first one found.
TEST(Routes, StartServerRefusesAnIncompleteRecord) {
  CallLog log;
  Actions a = recordingActions(log);
  a.PlayTrack = nullptr;
  a.Snapshot = nullptr;
  auto s = StartServer(a);
  // ASSERT ends the test here if a server was returned after all, so error() is read only from a
  // failed result.
  ASSERT_FALSE(s);
  // PlayTrack is cleared first but named second, so the order in the message does not follow the
  // order of clearing.
  EXPECT_EQ(s.error().message(), "incomplete actions: missing Snapshot, PlayTrack");
}

}  // namespace
}  // namespace vc::server
