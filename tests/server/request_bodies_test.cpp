// A command body is the whole record it names. A member the route needs, left out, null or given
// twice, refuses the body before any entry is called; the members a route leaves optional, and
// every body the console page sends, still pass.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "server/request_handler.h"
#include "server/route_table.h"
#include "server_test_support.h"

namespace vc::server {
namespace {

using namespace vc::server::testing;
using nlohmann::json;

// Bodies are posted through a real RequestHandler whose actions write to a CallLog, so a test can
// check the reply and also which entries were called. Each post clears the log first, and the log
// then describes that one request. The refusal tests expect status 400 and an empty log; the
// acceptance tests expect a success status and exactly one logged entry. One table of whole bodies
// feeds brokenBodies, which derives the bad variants, while the other tests list their bodies
// outright. The fixture owns a temporary directory that exists before the handler is built and is
// removed after the handler is gone.
struct Handler {
  CallLog log;
  // The process id keeps test processes that run at the same time out of each other's directory.
  // Two fixtures in one process would share the path, and the first to be destroyed would remove
  // it for both, so each test creates a single one.
  std::filesystem::path temp = std::filesystem::temp_directory_path() / ("vc-bodies-" + std::to_string(::getpid()));
  // A pointer is used because the handler can only be built in the constructor's body, once the
  // directory exists and the options are filled in.
  std::unique_ptr<RequestHandler> handler;

  Handler() {
    std::filesystem::create_directories(temp);
    ServerOptions o;
    o.tempDir = temp;
    // The actions record into log, which is declared before handler and therefore outlives it.
    handler = std::make_unique<RequestHandler>(recordingActions(log), std::move(o), kPort);
  }
  ~Handler() {
    // The handler is destroyed explicitly before the directory is removed. Left to the member
    // destructors, it would go only after remove_all had run.
    handler.reset();
    std::filesystem::remove_all(temp);
  }
  HttpResponse post(std::string_view target, std::string body) {
    // Without this, commands from an earlier post would still be in the log, and a refused body
    // would appear to have called something.
    log.clear();
    auto req = request("POST", std::string(target));
    // The reader lives on this stack frame and the request holds just a pointer to it, so the
    // request must not be used after handle returns.
    StringBodyReader reader(std::move(body));
    req.body = &reader;
    return handler->handle(req);
  }
};

// Finds the POST route whose path is exactly the given text. A query string is not stripped, so
// callers pass the bare path.
const RouteSpec& routeOf(std::string_view path) {
  for (const auto& r : routeTable())
    if (r.method == "POST" && r.path == path) return r;
  // The function returns a reference, so the fallback must outlive the call. ADD_FAILURE marks the
  // test as failed but does not stop it, and the caller goes on with this default route.
  static const RouteSpec none;
  ADD_FAILURE() << "no route " << path;
  return none;
}

// The refusal of a bad body: the route's fixed message, or a bare 400 for the telemetry.
void expectRefused(const HttpResponse& r, std::string_view path, const std::string& what) {
  const RouteSpec& spec = routeOf(path);
  EXPECT_EQ(r.status, 400) << what;
  // The whole reply text is compared, including the newline at its end. A route with the message
  // "bad" must answer {"error":"bad"} and a newline, while a Bare route must send no text at all.
  const std::string expected =
      spec.body == BodyRule::Bare ? "" : json({{"error", std::string(spec.badBody)}}).dump() + "\n";
  EXPECT_EQ(r.bodyText(), expected) << what;
}

// Each route whose record has needed members: a whole body, the entry it calls, the needed members.
struct Needs {
  const char* path;
  const char* body;
  const char* entry;
  // These are top-level keys that must be present in body, because brokenBodies reads the value of
  // each one. Members of body that are not named here are not tested for refusal.
  std::vector<const char*> needed;
};

// A row must be a body that passes as it stands, since the test posts it unchanged before breaking
// it. Some bodies carry more than the needed members: /api/tv/visual sends preset, autoCycle and
// showNames but needs just mode. In the /api/project/setup row both hasFloralOptions and
// hasUseCustomGraphic are true, which is what makes originalFlowers, nameSizePercent,
// useCustomGraphic and the other graphic options needed. A new route with needed members is
// covered by adding a row here.
const Needs kNeeds[] = {
    // state, sections, queue, playback, audio, meter
    {"/api/section", R"({"section":"Dinner"})", "SwitchSection", {"section"}},
    {"/api/transition-set", R"({"section":"Dinner","mode":"Crossfade"})", "SetTransitionMode", {"section", "mode"}},
    {"/api/autopause", R"({"enabled":true})", "SetAutoPause", {"enabled"}},
    {"/api/settings/crossfade", R"({"seconds":8})", "SetCrossfadeSeconds", {"seconds"}},
    {"/api/seek", R"({"seconds":12.5})", "SeekTrack", {"seconds"}},
    {"/api/move", R"({"index":1,"delta":-1})", "MoveTrack", {"index", "delta"}},
    {"/api/reorder", R"({"from":1,"to":0})", "ReorderTrack", {"from", "to"}},
    {"/api/remove", R"({"index":1})", "RemoveTrack", {"index"}},
    {"/api/live-mode", R"({"enabled":true})", "SetLiveMode", {"enabled"}},
    {"/api/queue/auto-remove", R"({"enabled":false})", "SetAutoRemovePlayed", {"enabled"}},
    {"/api/volume", R"({"volume":70})", "SetMasterVolume", {"volume"}},
    {"/api/audio/eq", R"({"bassDb":1,"midDb":0,"trebleDb":-2})", "SetMasterEQ", {"bassDb", "midDb", "trebleDb"}},
    {"/api/audio/talkover", R"({"enabled":true})", "SetTalkOver", {"enabled"}},
    {"/api/audio/mono", R"({"mono":true})", "SetMonoOutput", {"mono"}},
    {"/api/meter/threshold", R"({"threshold":0.5})", "SetMeterThreshold", {"threshold"}},
    {"/api/meter/source", R"({"source":"mic"})", "SetMeterSource", {"source"}},
    {"/api/meter/mic-telemetry", R"({"level":0.1,"peak":0.2,"bass":0.3})", "UpdateMicTelemetry",
     {"level", "peak", "bass"}},
    // projects
    {"/api/project/create", R"({"name":"A & B"})", "CreateWeddingProject", {"name"}},
    {"/api/project/setup",
     R"({"createNew":false,"name":"A & B","weddingDate":"June 6, 2026","primaryColorHex":"#F5C2D1",
         "primaryColorLabel":"PK-01 Blush","secondaryColorHex":"#9AC2EA","secondaryColorLabel":"BL-02 Sky",
         "syncUplightColor":true,"hasFloralOptions":true,"originalFlowers":false,"showWeddingDate":true,
         "nameSizePercent":100,"fontStyle":"classic_script","nameLayout":"stacked","connector":"&",
         "graphicStyle":"petalgrace","hasUseCustomGraphic":true,"useCustomGraphic":false,"slideSeconds":6})",
     "UpdateWeddingSetup",
     {"weddingDate", "primaryColorHex", "secondaryColorHex", "syncUplightColor", "originalFlowers", "showWeddingDate",
      "nameSizePercent", "fontStyle", "nameLayout", "connector", "useCustomGraphic"}},
    {"/api/project/open", R"({"path":"/x.vcq.json"})", "OpenWeddingProject", {"path"}},
    // lighting
    {"/api/dmx/scene", R"({"scene":"Slow Dance"})", "SetLightingScene", {"scene"}},
    {"/api/dmx/brightness", R"({"brightness":55})", "SetLightingBrightness", {"brightness"}},
    {"/api/dmx/speed", R"({"speed":40})", "SetLightingSpeed", {"speed"}},
    {"/api/dmx/wash-color", R"({"hex":"#FF0000"})", "SetLightingWashColor", {"hex"}},
    {"/api/dmx/lasers", R"({"lasersOff":true})", "SetLightingLasersOff", {"lasersOff"}},
    {"/api/dmx/fixture-profile", R"({"profileId":"adj_starbar_wash"})", "SetLightingFixtureProfile", {"profileId"}},
    {"/api/dmx/fixture-profiles", R"({"profileIds":["adj_starbar_wash"]})", "SetLightingFixtureProfiles",
     {"profileIds"}},
    {"/api/dmx/fixture", R"({"id":"gigbar-1","startAddress":10})", "SetLightingFixtureAddress", {"id", "startAddress"}},
    {"/api/dmx/uplights",
     R"({"enabled":true,"colorHex":"#FFF2D9","brightness":60,"mode":"static","fadeSpeed":4,"obeyBlackout":true,
         "startAddress":100,"profile":"6ch_rgbawuv"})",
     "SetLightingUplights",
     {"enabled", "colorHex", "brightness", "mode", "fadeSpeed", "obeyBlackout", "startAddress", "profile"}},
    {"/api/dmx/custom", R"({"parTheme":"fade","laserPattern":7,"strobePalette":"off","movingHeadGobo":"open"})",
     "SetLightingCustomMode", {"parTheme", "laserPattern", "strobePalette", "movingHeadGobo"}},
    {"/api/dmx/uplight", R"({"color":"Emerald"})", "SetUplightColor", {"color"}},
    {"/api/dmx/lock", R"({"locked":true})", "SetUplightColorLock", {"locked"}},
    // Booth TV
    {"/api/tv/mode", R"({"mode":"dance"})", "SetBoothTVMode", {"mode"}},
    {"/api/tv/visual", R"({"mode":"dance","preset":"starfield_warp","autoCycle":true,"showNames":false})",
     "SetBoothTVVisual", {"mode"}},
    {"/api/tv/speed", R"({"speed":1.25})", "SetBoothTVSpeed", {"speed"}},
    {"/api/tv/reactivity", R"({"reactivity":120})", "SetBoothTVReactivity", {"reactivity"}},
    {"/api/tv/brightness", R"({"brightness":80})", "SetBoothTVBrightness", {"brightness"}},
    {"/api/tv/override", R"({"override":"blackout"})", "SetBoothTVOverride", {"override"}},
    {"/api/tv/graphic-style", R"({"style":"petalgrace"})", "SetBoothTVGraphicStyle", {"style"}},
    {"/api/tv/fit", R"({"fit":"cover"})", "SetBoothTVFitMode", {"fit"}},
    // pads and introductions
    {"/api/sfx/trigger", R"({"slot":3})", "TriggerSFX", {"slot"}},
    {"/api/sfx/stop", R"({"slot":3})", "StopSFX", {"slot"}},
    {"/api/sfx/config", R"({"slots":[{"slot":1,"label":"Horn"}]})", "UpdateSFXSlots", {"slots"}},
    {"/api/sfx/browse", R"({"slot":2})", "BrowseSFXFile", {"slot"}},
    {"/api/intros/save", R"({"items":[{"id":"couple","include":true}]})", "UpdateIntros", {"items"}},
    {"/api/intros/voice-config", R"({"apiKey":"k","voiceId":"v1","voiceName":"Ada"})", "UpdateIntroVoiceConfig",
     {"voiceId", "voiceName"}},
    {"/api/intros/cooldown", R"({"seconds":5})", "SetIntroCooldown", {"seconds"}},
    {"/api/intros/boost", R"({"db":3})", "SetIntroBoostDB", {"db"}},
    {"/api/intros/generate", R"({"id":"couple","script":"Hello"})", "GenerateIntroVoice", {"id"}},
    {"/api/intros/attach", R"({"id":"couple"})", "AttachIntroAudio", {"id"}},
    {"/api/intros/clear-audio", R"({"id":"couple"})", "ClearIntroAudio", {"id"}},
    {"/api/intros/test-play", R"({"id":"couple"})", "TestPlayIntro", {"id"}},
    // Spotify and section sources
    {"/api/section/source",
     R"({"section":"Dinner","sourceMode":"spotify","playlistURI":"spotify:playlist:x","label":"L","subPlaylists":[]})",
     "SetSectionSource", {"section", "sourceMode", "playlistURI", "label", "subPlaylists"}},
    {"/api/spotify/dock", R"({"x":1,"y":2,"width":300,"height":300,"client":{"x":1,"y":2,"width":300,"height":300}})",
     "DockSpotifyWindow", {"x", "y", "width", "height"}},
    {"/api/spotify/float", R"({"enabled":true})", "FloatSpotifyWindow", {"enabled"}},
    {"/api/spotify/autolaunch", R"({"enabled":true})", "SetSpotifyAutoLaunch", {"enabled"}},
    {"/api/spotify/vault", R"({"email":"a@b.c","password":"pw"})", "SaveSpotifyVault", {"email", "password"}},
};

// The whole body with `key` left out, set to null, or given a second time (once with its own
// value, once as null, once in other letter case).
std::vector<std::pair<std::string, std::string>> brokenBodies(const char* whole, const std::string& key) {
  // The library's parser is used to take the body apart, so the line breaks and indentation in the
  // longer table entries do not matter. The derived bodies are all compact.
  json j = json::parse(whole);
  // dump gives JSON text and not the bare value, so a string keeps its quotes and a nested list or
  // object can be pasted in as it is. A key that is missing from the body makes at throw.
  const std::string value = j.at(key).dump();
  json without = j;
  without.erase(key);
  json nulled = j;
  nulled[key] = nullptr;
  std::string upper = key;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, and char may be signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A json object holds one value per key, so it cannot express a repeated member. The repeated
  // forms are therefore built by joining text.
  const std::string text = j.dump();
  // Only the closing brace is dropped, which leaves the object open for one more member. From
  // {"index":1} this gives {"index":1 and the null case below becomes {"index":1,"index":null}.
  const std::string open = text.substr(0, text.size() - 1);
  // A null is tried both before and after the good value, so neither a reader that keeps the first
  // of two members nor one that keeps the last can let the body through. For the null placed
  // first, substr(1) drops the opening brace: {"index":1} becomes {"index":null,"index":1}. The
  // last form, {"index":1,"INDEX":1}, counts as a repeat because member names are matched without
  // regard to letter case.
  return {
      {"without " + key, without.dump()},
      {key + " null", nulled.dump()},
      {key + " then null", open + ",\"" + key + "\":null}"},
      {key + " twice", open + ",\"" + key + "\":" + value + "}"},
      {"null before " + key, "{\"" + key + "\":null," + text.substr(1)},
      {key + " and " + upper, open + ",\"" + upper + "\":" + value + "}"},
  };
}

// For each row the good body goes first, then six broken bodies for each needed member, then the
// two bodies that carry nothing. /api/move needs index and delta, so it gets one accepted post and
// fourteen refused ones.
TEST(RequestBodies, ANeededMemberLeftOutNullOrGivenTwiceRefusesTheBodyAndCallsNothing) {
  // One handler serves all rows, so a refused body must also leave it able to accept the next
  // row's good body.
  Handler h;
  for (const Needs& row : kNeeds) {
    // The whole body passes and calls its entry: the table's bodies are good ones.
    auto whole = h.post(row.path, row.body);
    // Any status below 300 will do, because the table does not record which success code a route
    // answers with.
    EXPECT_LT(whole.status, 300) << row.path << " " << whole.bodyText();
    // The whole list is compared, so a second entry or a repeated call fails as well as a wrong
    // name.
    EXPECT_EQ(h.log.commands(), std::vector<std::string>{row.entry}) << row.path;
    for (const char* key : row.needed) {
      for (const auto& [what, body] : brokenBodies(row.body, key)) {
        // The label carries the route, the kind of damage and the body itself, because one loop
        // makes hundreds of posts and a failure could not be traced without them.
        const std::string where = std::string(row.path) + " " + what + ": " + body;
        expectRefused(h.post(row.path, body), row.path, where);
        // A correct 400 is not enough: an entry called before the refusal would already have
        // changed something, and just the log shows that.
        EXPECT_EQ(h.log.commands(), std::vector<std::string>{}) << where;
      }
    }
    // An empty object and a null body carry none of the needed members.
    for (const char* body : {"{}", "null"}) {
      // These two differ for the reader: {} is an object without members, while null is not an
      // object at all. Both must end in the same refusal.
      expectRefused(h.post(row.path, body), row.path, std::string(row.path) + " " + body);
      EXPECT_EQ(h.log.commands(), std::vector<std::string>{}) << row.path << " " << body;
    }
  }
}

// The cases cover an empty object, a null body, a record with some of its needed members, and a
// repeated member in both orders. The last one repeats slot inside an element of the slots list,
// so the search for repeated members has to go into nested records and not stop at the top level.
TEST(RequestBodies, TheWipingBodiesOfTheReportAreRefused) {
  // Each of these once answered 200 and emptied stored data (the introductions, the vault, the
  // wedding date, the pads) or set the volume to 0.
  const std::pair<const char*, const char*> cases[] = {
      {"/api/intros/save", "{}"},           {"/api/intros/save", R"({"items":null})"},
      {"/api/spotify/vault", "{}"},         {"/api/spotify/vault", "null"},
      {"/api/spotify/vault", R"({"email":"a@b.c"})"},
      {"/api/project/setup", "{}"},         {"/api/project/setup", R"({"name":"A & B","createNew":false})"},
      {"/api/sfx/config", "{}"},            {"/api/volume", "{}"},
      {"/api/volume", R"({"volume":null})"}, {"/api/volume", R"({"volume":1,"volume":null})"},
      {"/api/volume", R"({"volume":null,"volume":1})"},
      {"/api/sfx/config", R"({"slots":[{"slot":1,"label":"Horn","slot":2}]})"},  // twice in a nested record
  };
  Handler h;
  for (const auto& [path, body] : cases) {
    // The path is passed on as well, so that the expected message is looked up from the same route
    // the body was sent to.
    expectRefused(h.post(path, body), path, std::string(path) + " " + body);
    EXPECT_EQ(h.log.commands(), std::vector<std::string>{}) << path << " " << body;
  }
}

// These three routes accept {} and fall back to a default, so a missing section is no error for
// them. A repeated one is still refused, because falling back or picking one of the two values
// would act on a section the sender did not clearly name.
TEST(RequestBodies, ARouteThatOverlooksAnUnreadableBodyStillRefusesAMemberGivenTwice) {
  Handler h;
  for (const char* path : {"/api/transition-cycle", "/api/project/open-folder", "/api/project/reset-section"}) {
    auto r = h.post(path, R"({"section":"Dinner","section":"../../etc"})");
    EXPECT_EQ(r.status, 400) << path;
    // This message names the repeated member and is not the route's fixed text, so it is compared
    // directly and expectRefused is not used. With the C++ escapes resolved, the reply reads
    // {"error":"member \"section\" appears more than once"} and a newline.
    EXPECT_EQ(r.bodyText(), "{\"error\":\"member \\\"section\\\" appears more than once\"}\n") << path;
    EXPECT_EQ(h.log.commands(), std::vector<std::string>{}) << path;
  }
}

// Bodies that leave out what their route treats as optional: a default, "the active section", or
// "keep what is stored".
TEST(RequestBodies, MembersARouteLeavesOptionalMayBeLeftOut) {
  // Each case is a path, a body and the entry expected to run. The two setup cases show that a
  // flag left out and a flag set to false mean the same: the graphic options it governs are not
  // needed. Sent as true without those options, the same flag would refuse the body.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/api/play", "{}", "PlayTrack"},  // plays the first row
      {"/api/fadeout", "{}", "FadeOutAndStop"},
      {"/api/fadehold", "null", "FadeAndHold"},
      {"/api/transition-cycle", "{}", "CycleTransitionMode"},
      {"/api/project/open-folder", "{}", "OpenSectionFolder"},
      {"/api/project/link-folder", "{}", "BrowseLinkSectionFolder"},
      {"/api/project/reset-section", "{}", "ResetSectionTracks"},
      {"/api/tv/visual", R"({"mode":"romance"})", "SetBoothTVVisual"},
      {"/api/tv/open-folder", "{}", "OpenBoothTVFolder"},
      {"/api/intros/voice-config", R"({"voiceId":"v1","voiceName":"Ada"})", "UpdateIntroVoiceConfig"},
      {"/api/intros/voices", "{}", "FetchElevenLabsVoices"},
      {"/api/intros/test-voice", "{}", "TestElevenLabsVoice"},
      {"/api/intros/generate", R"({"id":"couple"})", "GenerateIntroVoice"},
      {"/api/spotify/open-playlist", "{}", "OpenSpotifyPlaylist"},
      {"/api/spotify/dock", R"({"x":1,"y":2,"width":300,"height":300})", "DockSpotifyWindow"},
      // Without their flags the two groups of graphic options are not needed.
      {"/api/project/setup",
       R"({"weddingDate":"","primaryColorHex":"#F5C2D1","secondaryColorHex":"#9AC2EA","syncUplightColor":false})",
       "UpdateWeddingSetup"},
      {"/api/project/setup",
       R"({"weddingDate":"","primaryColorHex":"#F5C2D1","secondaryColorHex":"#9AC2EA","syncUplightColor":false,
           "hasFloralOptions":false,"hasUseCustomGraphic":false})",
       "UpdateWeddingSetup"},
  };
  Handler h;
  for (const auto& [path, body, entry] : cases) {
    auto r = h.post(path, body);
    // The status must be exactly 200 here, which is stricter than the check for any success code
    // used with the larger tables. The reply text is added to the failure message because a
    // refusal explains itself there.
    EXPECT_EQ(r.status, 200) << path << " " << body << " " << r.bodyText();
    EXPECT_EQ(h.log.commands(), std::vector<std::string>{entry}) << path << " " << body;
  }
}

// Every body the console page sends (src/web/console/scripts), in the shape it builds it.
TEST(RequestBodies, EveryBodyTheConsolePageSendsStillPasses) {
  // Values are chosen for their shape as much as their content: empty texts such as section "" and
  // apiKey "" must count as present, and the dock's client rectangle has a fractional y. The setup
  // body leaves out hasUseCustomGraphic, so useCustomGraphic may be missing too. The test-play
  // path carries a query, which must not keep it from finding its route.
  const std::pair<const char*, const char*> sent[] = {
      // timeline.js, deck.js, menus.js, wizard.js (section buttons)
      {"/api/section", R"({"section":"Dinner"})"},
      {"/api/transition-cycle", R"({"section":""})"},
      {"/api/transition-cycle", R"({"section":"Dinner"})"},
      {"/api/project/open-folder", R"({"section":""})"},
      {"/api/project/link-folder", R"({"section":"Dinner"})"},
      {"/api/project/reset-section", R"({"section":"Dinner"})"},
      // confirmations.js, crossfade.js, deck.js, keyboard.js, queue_drag.js, queue_panel.js
      {"/api/remove", R"({"index":2})"},
      {"/api/settings/crossfade", R"({"seconds":8})"},
      {"/api/fadeout", R"({"seconds":7})"},
      {"/api/seek", R"({"seconds":42.5})"},
      {"/api/reorder", R"({"from":3,"to":0})"},
      {"/api/fadehold", R"({"seconds":8})"},
      {"/api/queue/auto-remove", R"({"enabled":true})"},
      // master_audio.js
      {"/api/volume", R"({"volume":64})"},
      {"/api/meter/threshold", R"({"threshold":0.78})"},
      {"/api/meter/source", R"({"source":"mic"})"},
      {"/api/audio/talkover", R"({"enabled":false})"},
      {"/api/audio/mono", R"({"mono":true})"},
      {"/api/audio/eq", R"({"bassDb":2.5,"midDb":0,"trebleDb":-1})"},
      {"/api/meter/mic-telemetry", R"({"level":0.2,"peak":0.4,"bass":0.1})"},
      // custom_mode.js, lights_panel.js, light_setup.js, uplights.js, wash_color.js
      {"/api/dmx/custom", R"({"parTheme":"rainbow","laserPattern":1,"strobePalette":"subtle_accent",
                             "movingHeadGobo":"auto"})"},
      {"/api/dmx/scene", R"({"scene":"Custom"})"},
      {"/api/dmx/fixture-profiles", R"({"profileIds":["chauvet_gigbar_move"]})"},
      {"/api/dmx/brightness", R"({"brightness":80})"},
      {"/api/dmx/speed", R"({"speed":55})"},
      {"/api/dmx/lasers", R"({"lasersOff":true})"},
      {"/api/dmx/fixture", R"({"id":"chauvet_gigbar_move","startAddress":17})"},
      {"/api/dmx/uplights", R"({"enabled":true,"colorHex":"#FFF2D9","brightness":60,"mode":"sync_scenes",
                               "fadeSpeed":4,"obeyBlackout":true,"startAddress":100,"profile":"6ch_rgbawuv"})"},
      {"/api/dmx/wash-color", R"({"hex":"#C81D3A"})"},
      // tv_panel.js, wizard.js (Booth TV)
      {"/api/tv/reactivity", R"({"reactivity":120})"},
      {"/api/tv/brightness", R"({"brightness":90})"},
      {"/api/tv/graphic-style", R"({"style":"color_match"})"},
      {"/api/tv/speed", R"({"speed":1.5})"},
      {"/api/tv/mode", R"({"mode":"slideshow"})"},
      {"/api/tv/visual", R"({"mode":"dance","preset":"starfield_warp"})"},
      {"/api/tv/visual", R"({"mode":"dance","autoCycle":true})"},
      {"/api/tv/visual", R"({"mode":"romance","showNames":false})"},
      {"/api/tv/fit", R"({"fit":"contain"})"},
      {"/api/tv/open-folder", R"({"kind":"slideshow"})"},
      // wizard_model.js setupRequest
      {"/api/project/setup",
       R"({"createNew":true,"name":"Ann & Bo","weddingDate":"June 6, 2026","primaryColorHex":"#F5C2D1",
           "primaryColorLabel":"PK-01 Blush","secondaryColorHex":"#9AC2EA","secondaryColorLabel":"BL-02 Sky",
           "syncUplightColor":true,"hasFloralOptions":true,"originalFlowers":false,"showWeddingDate":true,
           "nameSizePercent":100,"fontStyle":"classic_script","nameLayout":"stacked","connector":"&",
           "graphicStyle":"petalgrace","slideSeconds":6})"},
      // shell.js (recent projects)
      {"/api/project/open", R"({"path":"/home/dj/Music/Vowcaster/Ann_Bo/Ann_Bo.vcq.json"})"},
      // sfx_pads.js, sfx_setup.js
      {"/api/sfx/trigger", R"({"slot":2})"},
      {"/api/sfx/stop", R"({"slot":2})"},
      {"/api/sfx/browse", R"({"slot":4})"},
      {"/api/sfx/config", R"({"slots":[{"slot":1,"label":"Air Horn","source":"house","houseId":"air_horn",
                                         "filePath":"","volume":100}]})"},
      // intro_lineup.js, intro_panel.js
      {"/api/intros/save", R"({"items":[{"id":"couple","kind":"couple","role":"Couple","include":true,
                                         "script":"Here they are"}]})"},
      {"/api/intros/generate", R"({"id":"couple","script":"Here they are"})"},
      {"/api/intros/attach", R"({"id":"couple"})"},
      {"/api/intros/clear-audio", R"({"id":"couple"})"},
      {"/api/intros/test-play?t=123", R"({"id":"couple"})"},
      {"/api/intros/voice-config", R"({"apiKey":"","voiceId":"v1","voiceName":"Rachel"})"},
      {"/api/intros/test-voice", R"({"apiKey":"","voiceId":"v1"})"},
      {"/api/intros/voices", R"({"apiKey":""})"},
      {"/api/intros/cooldown", R"({"seconds":5})"},
      {"/api/intros/boost", R"({"db":3})"},
      // spotify_panel.js, spotify_model.js, spotify_sources.js
      {"/api/spotify/open-playlist", R"({"uri":"spotify:playlist:x","label":"Dinner","autoPlay":false})"},
      {"/api/spotify/dock", R"({"x":1010,"y":210,"width":340,"height":500,
                               "client":{"x":900,"y":120.5,"width":340,"height":500}})"},
      {"/api/spotify/float", R"({"enabled":true})"},
      {"/api/spotify/autolaunch", R"({"enabled":false})"},
      {"/api/spotify/vault", R"({"email":"dj@venue.example","password":"pw"})"},
      {"/api/section/source", R"({"section":"Dinner","sourceMode":"local","playlistURI":"","label":"",
                                  "subPlaylists":[]})"},
      {"/api/section/source", R"({"section":"Dinner","sourceMode":"spotify","playlistURI":"spotify:playlist:x",
                                  "label":"Dinner","subPlaylists":[{"label":"Slow","uri":"spotify:playlist:y"}]})"},
      // bodiless commands get "{}" from postJSON
      {"/api/toggle", "{}"},
      {"/api/spotify/park", "{}"},
  };
  Handler h;
  for (const auto& [path, body] : sent) {
    auto r = h.post(path, body);
    EXPECT_LT(r.status, 300) << path << " " << body << " " << r.bodyText();
    // The table does not name the entries, so only their number is checked: one post must lead to
    // exactly one command.
    EXPECT_EQ(h.log.commands().size(), 1u) << path << " " << body;
  }
}

}  // namespace
}  // namespace vc::server
