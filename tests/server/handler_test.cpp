// Behaviour of the pure request handler: argument passing and defaults, strict decoding, who may
// call, routing, uploads, the graphic upload, fonts, media look-ups, external links, colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "server/color_guide_page.h"
#include "server/colors.h"
#include "server/records_json.h"
#include "server_test_support.h"

namespace vc::server {
namespace {

using namespace vc::server::testing;

// These tests send requests straight to a `RequestHandler` without a socket or a real core.
// `recordingActions` fills the callbacks and logs calls, and a test replaces the entries it wants
// to observe or make fail. The handler is built on the first `post`, `get` or `handler()` call, so
// callbacks and the upload folder are set before that. Refused input is checked twice in many
// tests: by the status and text of the reply, and by the callback not having been reached.
class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name holds the process id and the test name, so tests running side by side in
    // several processes do not share files. Some checks need the folder to start out empty.
    temp_ = std::filesystem::temp_directory_path() /
            ("vc-handler-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(temp_);
    actions_ = recordingActions(log_);
  }
  void TearDown() override {
    // The handler is released before its folder is deleted, since it may still hold drop folders
    // inside.
    handler_.reset();
    std::filesystem::remove_all(temp_);
  }
  // Built once and then reused, so upload numbering runs on across the requests of one test.
  RequestHandler& handler() {
    if (!handler_) {
      ServerOptions o;
      o.tempDir = temp_;
      // The option is set only when a test named a folder. Left unset, it means that no project is
      // open, and uploads go to a temporary drop folder instead.
      if (!uploadFolder_.empty()) o.uploadFolder = [this] { return uploadFolder_.string(); };
      o.exitDelay = std::chrono::milliseconds(0);
      o.files = EmbeddedFiles({{"assets/fonts/GreatVibes-Regular.ttf", bytes(font_)}});
      // Stands in for the picture renderer: it notes the two colours and the flag as one string
      // and returns fixed bytes, so a test can see which values the route settled on.
      o.floralBackground = [this](const std::string& p, const std::string& s, bool orig) -> Result<std::string> {
        floralArgs_ = p + "|" + s + "|" + (orig ? "orig" : "recolour");
        return std::string("PNGDATA");
      };
      handler_ = std::make_unique<RequestHandler>(actions_, std::move(o), kPort);
    }
    return *handler_;
  }
  // `cut` makes the reader end as if the connection had broken off inside the body. The reader is
  // local and the request merely points to it, which holds because the reply is complete before
  // this returns.
  HttpResponse post(std::string target, std::string body, Headers extra = {}, bool cut = false) {
    auto req = request("POST", std::move(target), std::move(extra));
    StringBodyReader reader(std::move(body), cut);
    req.body = &reader;
    return handler().handle(req);
  }
  HttpResponse get(std::string target, Headers extra = {}) {
    return handler().handle(request("GET", std::move(target), std::move(extra)));
  }
  // Gives a view and no copy, so the string must outlive it. `font_` is a member declared before
  // `handler_` and therefore destroyed after it.
  static std::span<const unsigned char> bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
  }

  CallLog log_;
  Actions actions_;
  std::filesystem::path temp_;
  std::string font_ = "ttf-bytes";
  std::string floralArgs_;
  std::filesystem::path uploadFolder_;  // the project's section folder, when set
  std::unique_ptr<RequestHandler> handler_;
};

TEST_F(HandlerTest, IntegerFieldsRefuseFractionsAndText) {
  std::vector<int64_t> played;
  actions_.PlayTrack = [&](int64_t i) -> VoidResult {
    played.push_back(i);
    return {};
  };
  // Refused are fractions, text, booleans, an empty body and an array. Accepted are an empty
  // object and `null`, both giving index 0, a key in other letter case, and text following a
  // complete value.
  struct Case {
    std::string body;
    int status;
  } cases[] = {{R"({"index":2.5})", 400}, {R"({"index":"2"})", 400}, {R"({"index":true})", 400},
               {"", 400},                 {R"({})", 200},           {R"({"index":3} trailing)", 200},
               {R"({"INDEX":4})", 200},   {R"(null)", 200},         {R"([1])", 400}};
  for (const auto& c : cases) {
    auto r = post("/api/play", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    if (c.status == 400) {
      EXPECT_EQ(r.body, "{\"error\":\"invalid play request\"}\n") << c.body;
    }
  }
  // Just the four accepted bodies arrive, in the order of the table: `{}` gives 0, then 3, then 4,
  // and `null` gives 0 again.
  EXPECT_EQ(played, (std::vector<int64_t>{0, 3, 4, 0}));
}

// Three callbacks fail, and each route treats it its own way: the text of the failure is passed
// on, the vault answers 500, and undocking still answers 200.
TEST_F(HandlerTest, CallbackErrorsReachThePageWithTheirStatus) {
  actions_.PlayTrack = [](int64_t) -> VoidResult { return fail("track index out of range"); };
  actions_.LoadSpotifyVault = []() -> Result<VaultCredentials> { return fail("unable to decrypt local vault"); };
  actions_.UndockSpotifyWindow = []() -> VoidResult { return fail("not docked"); };
  EXPECT_EQ(post("/api/play", R"({"index":99})").body, "{\"error\":\"track index out of range\"}\n");
  auto vault = get("/api/spotify/vault");
  EXPECT_EQ(vault.status, 500);
  EXPECT_EQ(vault.body, "{\"error\":\"unable to decrypt local vault\"}\n");
  // A failed undock is not reported as an error, so the page goes on as if the window were free.
  EXPECT_EQ(post("/api/spotify/undock", "").status, 200);
}

TEST_F(HandlerTest, FadeLengthsDefaultWhenNotPositive) {
  std::vector<double> fades, holds;
  actions_.FadeOutAndStop = [&](double s) { fades.push_back(s); };
  actions_.FadeAndHold = [&](double s) { holds.push_back(s); };
  // A body that is empty or cannot be decoded is not refused here, unlike for play. It falls back
  // to the default length, so a fade still happens when the page sends nothing useful.
  for (std::string body : {"", R"({"seconds":-3})", R"({"seconds":2.5})", R"({"seconds":"x"})"})
    EXPECT_EQ(post("/api/fadeout", body).status, 200);
  EXPECT_EQ(post("/api/fadehold", R"({"seconds":0})").status, 200);
  // In the order sent: the empty body gives 7, -3 gives 7, 2.5 is kept, and the text value gives
  // 7. The hold route has a default of its own, 8, which zero also selects.
  EXPECT_EQ(fades, (std::vector<double>{7, 7, 2.5, 7}));
  EXPECT_EQ(holds, (std::vector<double>{8}));
}

TEST_F(HandlerTest, OptionalFlagsTellAbsentFromFalse) {
  std::vector<std::string> seen;
  actions_.SetBoothTVVisual = [&](const std::string& mode, const std::string& preset, std::optional<bool> cycle,
                                  std::optional<bool> names) -> VoidResult {
    // Writes the three possible states as words, since a plain bool could not tell a missing flag
    // from one set to false.
    auto show = [](std::optional<bool> b) { return b ? (*b ? "true" : "false") : "absent"; };
    seen.push_back(mode + "/" + preset + "/" + show(cycle) + "/" + show(names));
    return {};
  };
  post("/api/tv/visual", R"({"mode":"romance"})");
  post("/api/tv/visual", R"({"mode":"romance","autoCycle":false,"showNames":null})");
  post("/api/tv/visual", R"({"mode":"dance","preset":"x","autoCycle":true,"showNames":true})");
  EXPECT_EQ(post("/api/tv/visual", R"({"autoCycle":1})").status, 400);
  // An explicit `null` counts as absent, like a missing member, while false arrives as false. The
  // request with the number 1 was refused and adds no entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"romance//absent/absent", "romance//false/absent", "dance/x/true/true"}));
}

TEST_F(HandlerTest, DockCarriesThePagesEstimateAndTheSlotsAreaInThePage) {
  std::vector<std::string> seen;
  // Turns each request into one line of text, with the `client` part added only when present, so
  // the table below can compare whole requests at once.
  actions_.DockSpotifyWindow = [&](const DockRequest& r) -> VoidResult {
    std::string s = std::to_string(r.rect.X) + "," + std::to_string(r.rect.Y) + " " + std::to_string(r.rect.Width) +
                    "x" + std::to_string(r.rect.Height);
    if (r.client) {
      char area[96];
      // `%g` prints 900 without a decimal point and 120.5 with one. The area inside the page is in
      // fractional units, while the outer rectangle has whole numbers.
      std::snprintf(area, sizeof area, " client %g,%g %gx%g", r.client->X, r.client->Y, r.client->Width,
                    r.client->Height);
      s += area;
    }
    seen.push_back(s);
    return {};
  };
  // The area may be missing or `null`, which both mean that none was sent. When present it must be
  // an object with numeric members: a list or a text coordinate refuses the whole request, and the
  // window is not docked.
  struct Case {
    const char* body;
    int status;
  } cases[] = {
      {R"({"x":1010,"y":210,"width":340,"height":500})", 200},  // a page that sends no area
      {R"({"x":1010,"y":210,"width":340,"height":500,"client":{"x":900,"y":120.5,"width":340,"height":500}})", 200},
      {R"({"x":1,"y":2,"width":300,"height":300,"client":null})", 200},
      {R"({"x":1,"y":2,"width":300,"height":300,"client":[900]})", 400},
      {R"({"x":1,"y":2,"width":300,"height":300,"client":{"x":"900"}})", 400},
  };
  for (const Case& c : cases) EXPECT_EQ(post("/api/spotify/dock", c.body).status, c.status) << c.body;
  EXPECT_EQ(seen, (std::vector<std::string>{"1010,210 340x500", "1010,210 340x500 client 900,120.5 340x500",
                                            "1,2 300x300"}));
}

TEST_F(HandlerTest, AutoRemoveFallsBackToLiveModeAndRecordsPassWhole) {
  // With no entry for auto-remove, the route has to hand its flag to `SetLiveMode`.
  actions_.SetAutoRemovePlayed = nullptr;
  bool live = false;
  actions_.SetLiveMode = [&](bool on) { return live = on; };
  UplightSettings got;
  // A marker no request sends. Once it is replaced, the callback is known to have run with the
  // body's own values.
  got.ColorHex = "unset";
  actions_.SetLightingUplights = [&](const UplightSettings& u) { got = u; };
  CustomModeSettings custom;
  actions_.SetLightingCustomMode = [&](const CustomModeSettings& c) { custom = c; };
  EXPECT_EQ(post("/api/queue/auto-remove", R"({"enabled":true})").status, 200);
  EXPECT_TRUE(live);
  EXPECT_EQ(post("/api/dmx/uplights", R"({"enabled":true,"colorHex":"#123456","brightness":42,"mode":"static",)"
                                      R"("fadeSpeed":3,"obeyBlackout":false,"startAddress":77,"profile":"3ch_rgb"})")
                .status,
            200);
  // Each member is compared, since a field dropped or swapped on the way to the callback would
  // otherwise go unnoticed.
  EXPECT_TRUE(got.Enabled);
  EXPECT_EQ(got.ColorHex, "#123456");
  EXPECT_EQ(got.Brightness, 42);
  EXPECT_EQ(got.Mode, "static");
  EXPECT_EQ(got.FadeSpeed, 3);
  EXPECT_FALSE(got.ObeyBlackout);
  EXPECT_EQ(got.StartAddress, 77);
  EXPECT_EQ(got.Profile, "3ch_rgb");
  EXPECT_EQ(post("/api/dmx/custom", R"({"parTheme":"fade","laserPattern":7,"strobePalette":"off","movingHeadGobo":"open"})")
                .status,
            200);
  EXPECT_EQ(custom.LaserPattern, 7);
  EXPECT_EQ(custom.ParTheme, "fade");
  EXPECT_EQ(custom.StrobePalette, "off");
  EXPECT_EQ(custom.MovingHeadGobo, "open");
  // A record with members left out would reach the engine with zeros in their place: refused.
  got.ColorHex = custom.ParTheme = "unset";
  // One member is sent and the rest are missing. Both records answer 400, and the markers set just
  // above must survive.
  EXPECT_EQ(post("/api/dmx/uplights", R"({"enabled":true})").status, 400);
  EXPECT_EQ(post("/api/dmx/custom", R"({"laserPattern":7})").status, 400);
  EXPECT_EQ(got.ColorHex, "unset");
  EXPECT_EQ(custom.ParTheme, "unset");
  EXPECT_EQ(post("/api/dmx/brightness", R"({"brightness":55.5})").body,
            "{\"error\":\"invalid brightness request\"}\n");
  // A fraction is refused for the outer position, although the `client` area accepts one.
  EXPECT_EQ(post("/api/spotify/dock", R"({"x":10.5})").body, "{\"error\":\"invalid dock coordinates\"}\n");
}

TEST_F(HandlerTest, HostAndOriginMustBeTheServersOwn) {
  // `Host` is required and must be a local name with the server's own port, in any letter case.
  // `Origin` may be missing, but when sent it has to match in scheme, host and port, so `null` and
  // `https` are refused.
  struct Case {
    Headers headers;
    int status;
  } cases[] = {
      {{{"Host", "127.0.0.1:4242"}}, 200},
      {{{"Host", "localhost:4242"}}, 200},
      {{{"Host", "LOCALHOST:4242"}, {"Origin", "http://localhost:4242"}}, 200},
      {{{"Host", "127.0.0.1:4242"}, {"Origin", "http://127.0.0.1:4242"}}, 200},
      {{{"Host", "evil.example:4242"}}, 403},
      {{{"Host", "127.0.0.1:80"}}, 403},
      {{}, 403},
      {{{"Host", "127.0.0.1:4242"}, {"Origin", "http://evil.example"}}, 403},
      {{{"Host", "127.0.0.1:4242"}, {"Origin", "null"}}, 403},
      {{{"Host", "127.0.0.1:4242"}, {"Origin", "https://127.0.0.1:4242"}}, 403},
      // Repeated headers: a second one, hostile or not, is never left unchecked.
      {{{"Host", "127.0.0.1:4242"}, {"Host", "evil.example"}}, 400},
      {{{"Host", "127.0.0.1:4242"}, {"host", "127.0.0.1:4242"}}, 400},
      {{{"Host", "127.0.0.1:4242"}, {"Origin", "http://127.0.0.1:4242"}, {"ORIGIN", "http://evil.example"}}, 403},
      {{{"Host", "127.0.0.1:4242"}, {"Origin", "http://127.0.0.1:4242"}, {"Origin", "http://127.0.0.1:4242"}}, 403},
  };
  for (const auto& c : cases) {
    // Built by hand because the fixture's `request` helper adds an accepted `Host`, which would
    // make the row without headers impossible.
    HttpRequest req;
    req.method = "GET";
    req.target = "/api/state";
    req.headers = c.headers;
    auto r = handler().handle(req);
    EXPECT_EQ(r.status, c.status) << (c.headers.empty() ? "no host" : c.headers[0].second);
    // A repeated `Host` answers 400 as a malformed request, while a repeated `Origin` answers 403,
    // even when both values are the same. Header names match in any letter case, so `host` counts
    // as a second `Host`.
    if (c.status == 403) {
      EXPECT_EQ(r.body, "{\"error\":\"forbidden\"}\n");
    }
    if (c.status == 400) {
      EXPECT_EQ(r.body, "{\"error\":\"bad request\"}\n");
    }
  }
  // Matches the four rows expecting 200. The refused ones never asked for the state.
  EXPECT_EQ(log_.calls().size(), 4u);  // only the allowed ones reached the core
}

TEST_F(HandlerTest, CommandBodiesOverTheirLimitAre413BeforeAnyCall) {
  // Two bytes of JSON and the rest blanks make exactly `kCommandBodyLimit` bytes. `over` is one
  // byte longer, so the two together pin the limit from both sides.
  const std::string padded = "{}" + std::string(kCommandBodyLimit - 2, ' ');
  const std::string over = padded + " ";
  // Twelve bytes of JSON plus twice the normal limit in blanks, which the introduction route has
  // to accept.
  const std::string bigIntros = R"({"items":[]})" + std::string(2 * kCommandBodyLimit, ' ');
  // The limit applies to bytes received and to a declared length alike. The third row sends two
  // bytes but announces 52,428,800 and is refused on that alone. The fourth announces a number too
  // large for 64 bits, which must count as too long and not wrap round to a small one.
  struct Case {
    std::string target, body;
    Headers headers;
    int status;
  } cases[] = {
      {"/api/play", padded, {}, 200},                                            // exactly the limit
      {"/api/play", over, {}, 413},                                              // one byte more, no length
      {"/api/play", "{}", {{"Content-Length", std::to_string(50 << 20)}}, 413},  // declared, never read
      {"/api/play", "{}", {{"Content-Length", "99999999999999999999999"}}, 413},
      {"/api/open-url", R"({"url":"https://vowcaster.app"})" + std::string(kCommandBodyLimit, ' '), {}, 413},
      {"/api/intros/save", bigIntros, {}, 200},  // the introduction list may be longer
  };
  for (const auto& c : cases) {
    // Clearing the log for each row lets the counts below speak for that row alone.
    log_.clear();
    auto r = post(c.target, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << c.target << " " << c.body.size();
    if (c.status == 413) {
      EXPECT_EQ(r.body, "{\"error\":\"request body too large\"}\n");
      // The rest of the body was not read, so its bytes would be taken for the next request if the
      // connection stayed open.
      EXPECT_TRUE(r.closeConnection);
      EXPECT_TRUE(log_.commands().empty()) << c.target;
    } else {
      EXPECT_EQ(log_.commands().size(), 1u) << c.target;
    }
  }
}

TEST_F(HandlerTest, RoutingFallsBackToThePageRouteAndRefusesOtherMethods) {
  // A path that has no GET route falls to the page route, which serves "/" only, so `/api/play`
  // and `/index.html` give 404. For the same reason an unknown path still allows GET and HEAD.
  // `%61` is the letter a, making that row `/api/state`, while `%zz` is no valid escape and gives
  // 400.
  struct Case {
    std::string method, target;
    int status;
    std::string allow;
  } cases[] = {
      {"GET", "/api/play", 404, ""},       {"HEAD", "/api/state", 200, ""},
      {"POST", "/api/state", 405, "GET, HEAD"}, {"PUT", "/nowhere", 405, "GET, HEAD"},
      {"GET", "/index.html", 404, ""},     {"GET", "/", 500, ""},  // no console page embedded here
      {"DELETE", "/api/play", 405, "GET, HEAD, POST"},
      {"GET", "/api/st%61te", 200, ""},  // routed on the decoded path
      {"HEAD", "/api/events", 200, ""},  // headers only, no stream
      {"GET", "/api/state%zz", 400, ""},
  };
  for (const auto& c : cases) {
    auto r = handler().handle(request(c.method, c.target));
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    // An empty expectation means that the header must be absent, so `Allow` goes out with the 405
    // replies and not with the others.
    EXPECT_EQ(header(r, "Allow"), c.allow) << c.method << " " << c.target;
  }
  EXPECT_EQ(get("/index.html").body, "404 page not found\n");
  EXPECT_EQ(get("/").body, "UI asset missing\n");
}

TEST_F(HandlerTest, AProjectPathWithControlCharactersNeverReachesTheCore) {
  std::vector<std::string> opened;
  actions_.OpenWeddingProject = [&](const std::string& path) -> VoidResult {
    opened.push_back(path);
    return {};
  };
  // A zero character, a line break and the delete character are refused, while blanks and `&` are
  // ordinary. The zero matters most: a system call taking a C string would stop there and open
  // `/home/dj/w.json` instead of the name given.
  struct Case {
    std::string body;
    int status;
  } cases[] = {{R"({"path":"/home/dj/w.json\u0000.txt"})", 400},
               {R"({"path":"/home/dj/a\nb.json"})", 400},
               {R"({"path":"/home/dj/a\u007fb.json"})", 400},
               {R"({"path":"/home/dj/Ana & Luis.json"})", 200}};
  for (const auto& c : cases) {
    auto r = post("/api/project/open", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    if (c.status == 400) {
      EXPECT_EQ(r.body, "{\"error\":\"invalid open project request\"}\n") << c.body;
    }
  }
  EXPECT_EQ(opened, std::vector<std::string>{"/home/dj/Ana & Luis.json"});
}

TEST_F(HandlerTest, ACallbackThatThrowsAnswers500) {
  // The exception must end at the handler and become a reply carrying its text. Passing further,
  // it would take the server's request thread with it.
  actions_.SaveProject = []() -> VoidResult { throw std::runtime_error("boom"); };
  auto r = post("/api/project/save", "");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "{\"error\":\"boom\"}\n");
}

TEST_F(HandlerTest, UploadNamesAreReducedAndCheckedBeforeAnyFileIsWritten) {
  // Collects the paths the queue is given. Returning 1 reports one track added, which counts as
  // success.
  std::vector<std::string> loaded;
  actions_.LoadTracks = [&](const std::vector<std::string>& p) -> Result<int64_t> {
    loaded.insert(loaded.end(), p.begin(), p.end());
    return 1;
  };
  // The header is percent-decoded, cut down to the part after the last slash of either kind, and
  // then checked for its extension and for control characters. So `..%5C..%5Cevil.wav` becomes
  // `evil.wav`. A plus sign stays a plus, and the extension may be in capitals.
  struct Case {
    std::string header;
    std::string stored;  // "" = refused
  } cases[] = {
      {"My%20Song.MP3", "0001/My Song.MP3"},
      {"..%5C..%5Cevil.wav", "0002/evil.wav"},
      {"../../etc/x.mp3", "0003/x.mp3"},
      {"C:%5CMusic%5Ca+b.mp3", "0004/a+b.mp3"},
      {"100%.mp3", "0005/100%.mp3"},  // a malformed escape keeps the header as sent
      {"notes.txt", ""},
      {"a%00b.mp3", ""},
      {"tab%09.wav", ""},
      {"..", ""},
      {"%2F", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto r = post("/api/upload-track", "ID3data", {{"X-Filename", c.header}});
    if (c.stored.empty()) {
      EXPECT_EQ(r.status, 400) << c.header;
      EXPECT_EQ(r.body, "{\"error\":\"only .mp3 and .wav files are supported\"}\n") << c.header;
      continue;
    }
    EXPECT_EQ(r.status, 200) << c.header << " " << r.body;
    // Each accepted upload gets a numbered folder of its own, 0001 to 0005 in this table, so two
    // files of the same name do not meet.
    auto file = handler().dropFolder().dir() / c.stored;
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.back(), file.string());
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "ID3data") << c.header;
  }
  // One entry for each of the five accepted rows: the refused names never reached the queue.
  EXPECT_EQ(loaded.size(), 5u);
  EXPECT_EQ(handler().dropFolder().dir().parent_path(), temp_);
  EXPECT_TRUE(handler().dropFolder().dir().filename().string().starts_with("vowcaster-drop-"));
  // Only the owner may read, write or enter the folder, so other users of the machine cannot look
  // at the dropped files.
  EXPECT_EQ(std::filesystem::status(handler().dropFolder().dir()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(HandlerTest, NoFolderIsMadeForARefusedUpload) {
  EXPECT_EQ(post("/api/upload-track", "x", {{"X-Filename", "notes.txt"}}).status, 400);
  EXPECT_EQ(post("/api/upload-track", "x").status, 400);
  // An empty path means that the drop folder was not made yet. It comes into being with the first
  // accepted name, which keeps a refused request from leaving anything on disk.
  EXPECT_TRUE(handler().dropFolder().dir().empty());
  EXPECT_TRUE(std::filesystem::is_empty(temp_));
}

TEST_F(HandlerTest, ACutOrRefusedUploadLeavesNoFile) {
  actions_.LoadTracks = [](const std::vector<std::string>&) -> Result<int64_t> { return fail("not audio"); };
  // The name is fine and the body breaks off, so this upload has already taken number 0001. The
  // next one, refused by the queue, therefore gets 0002.
  auto cut = post("/api/upload-track", "partial", {{"X-Filename", "a.mp3"}}, /*cut=*/true);
  EXPECT_EQ(cut.status, 400);
  EXPECT_EQ(cut.body, "{\"error\":\"unexpected EOF\"}\n");
  // The end of the body never came, so the connection cannot carry another request.
  EXPECT_TRUE(cut.closeConnection);
  auto refused = post("/api/upload-track", "data", {{"X-Filename", "a.mp3"}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "{\"error\":\"not audio\"}\n");
  auto dir = handler().dropFolder().dir();
  EXPECT_FALSE(std::filesystem::exists(dir / "0001" / "a.mp3"));
  EXPECT_FALSE(std::filesystem::exists(dir / "0002" / "a.mp3"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "0002"));  // the numbered folder stays until Close
}

TEST_F(HandlerTest, WithAProjectOpenDroppedFilesAreKeptInTheSectionFolder) {
  uploadFolder_ = temp_ / "Wedding" / "03_Dinner";  // made on the first upload
  std::vector<std::string> loaded;
  actions_.LoadTracks = [&](const std::vector<std::string>& paths) -> Result<int64_t> {
    // The path is noted before the refusal, as the later part of this test uses a file name that
    // the queue turns down.
    loaded.insert(loaded.end(), paths.begin(), paths.end());
    if (paths[0].ends_with("refused.mp3")) return fail("not audio");
    return 1;
  };
  auto read = [](const std::filesystem::path& f) {
    std::ifstream in(f);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  // Contents decide whether a file is new. "Song.mp3" with "second" differs from the file already
  // there and becomes "Song (2).mp3". Sent again, it matches that numbered copy and is reused.
  // "Other.wav" has the content of the first song but another name, so it is stored.
  struct Case {
    const char* header;
    const char* body;
    const char* kept;  // the name the queue gets, in the section folder
  };
  const Case cases[] = {
      {"Song.mp3", "first", "Song.mp3"},
      {"Song.mp3", "first", "Song.mp3"},          // the same file again: not copied twice
      {"C:%5CMusic%5CSong.mp3", "second", "Song (2).mp3"},  // a different file of that name
      {"Song.mp3", "third", "Song (3).mp3"},
      {"Song.mp3", "second", "Song (2).mp3"},     // the same as a numbered copy
      {"Other.wav", "first", "Other.wav"},
  };
  for (const Case& c : cases) {
    auto r = post("/api/upload-track", c.body, {{"X-Filename", c.header}});
    // The check below reads the last loaded path, so the test stops here if an upload failed.
    ASSERT_EQ(r.status, 200) << c.header << " " << r.body;
    EXPECT_EQ(loaded.back(), (uploadFolder_ / c.kept).string()) << c.header;
    EXPECT_EQ(read(uploadFolder_ / c.kept), c.body) << c.header;
  }
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(uploadFolder_)) names.insert(e.path().filename().string());
  // Six uploads leave four files, since two of them were already there.
  EXPECT_EQ(names, (std::set<std::string>{"Song.mp3", "Song (2).mp3", "Song (3).mp3", "Other.wav"}));
  EXPECT_TRUE(handler().dropFolder().dir().empty()) << "no temporary drop folder with a project open";

  // A file the queue refuses is removed when this upload made it, kept when it was already there.
  EXPECT_EQ(post("/api/upload-track", "x", {{"X-Filename", "refused.mp3"}}).status, 400);
  EXPECT_FALSE(std::filesystem::exists(uploadFolder_ / "refused.mp3"));
  std::ofstream(uploadFolder_ / "refused.mp3") << "mine";
  EXPECT_EQ(post("/api/upload-track", "mine", {{"X-Filename", "refused.mp3"}}).status, 400);
  // The same content was sent again, so the upload reused the existing file. The queue refused it,
  // but this upload did not create the file and must not delete it.
  EXPECT_EQ(read(uploadFolder_ / "refused.mp3"), "mine");
  names.clear();
  for (const auto& e : std::filesystem::directory_iterator(uploadFolder_)) names.insert(e.path().filename().string());
  // The four songs and the `refused.mp3` written by the test itself. A temporary file from an
  // unfinished upload would make it six.
  EXPECT_EQ(names.size(), 5u) << "no half-written upload is left behind";
}

TEST_F(HandlerTest, TheGraphicUploadMustBeAWholePng) {
  std::vector<size_t> saved;
  actions_.SaveGeneratedFloralPNG = [&](const std::string& png) -> VoidResult {
    saved.push_back(png.size());
    return {};
  };
  // The length is given explicitly here and for the end chunk, because a string built from a plain
  // literal stops at its first zero byte and the end chunk begins with four.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += std::string(100, 'x');
  std::string iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  EXPECT_EQ(post("/api/tv/save-generated-graphic", png + iend).status, 200);
  // The start is right but the end chunk is missing, so a picture that stops early is told apart
  // from a whole one.
  EXPECT_EQ(post("/api/tv/save-generated-graphic", png).body, "{\"error\":\"invalid PNG image\"}\n");
  EXPECT_EQ(post("/api/tv/save-generated-graphic", "GIF89a" + iend).status, 400);
  // These bytes are complete, but the reader reports a cut, and that alone must lead to refusal.
  auto cut = post("/api/tv/save-generated-graphic", png + iend, {}, /*cut=*/true);
  EXPECT_EQ(cut.status, 400);
  EXPECT_TRUE(cut.closeConnection);
  // Beyond 25 MiB the body is cut, so the end chunk is missing: refused, connection closed.
  auto big = post("/api/tv/save-generated-graphic", png + std::string(26'214'400, 'x') + iend);
  // The filler is 26,214,400 bytes, exactly 25 MiB, so the signature and the end chunk push the
  // body over the limit.
  EXPECT_EQ(big.status, 400);
  EXPECT_TRUE(big.closeConnection);
  // One save of 120 bytes: 8 for the signature, 100 of filler and 12 for the end chunk. No refused
  // body reached the callback.
  EXPECT_EQ(saved, (std::vector<size_t>{png.size() + iend.size()}));
}

TEST_F(HandlerTest, FontNamesMustBeLowerCaseTtfInTheFontsFolder) {
  // The name after the last slash is what counts, so the row with `sub/` finds the same font. The
  // extension is compared by letter case, and `..ttf` is not taken as a name.
  struct Case {
    std::string path;
    int status;
  } cases[] = {{"/assets/fonts/GreatVibes-Regular.ttf", 200}, {"/assets/fonts/GreatVibes-Regular.TTF", 404},
               {"/assets/fonts/x.otf", 404},                   {"/assets/fonts/sub/GreatVibes-Regular.ttf", 200},
               {"/assets/fonts/..ttf", 404},                   {"/assets/fonts/", 404}};
  for (const auto& c : cases) {
    auto r = get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(r.body, font_);
      EXPECT_EQ(header(r, "Content-Type"), "font/ttf");
      EXPECT_EQ(header(r, "Cache-Control"), "public, max-age=86400");
    } else {
      EXPECT_EQ(r.body, "404 page not found\n");
    }
  }
  // No TV page is embedded in this fixture, so the route answers with its own text instead of the
  // general 404.
  EXPECT_EQ(get("/tv").body, "TV asset missing\n");
}

TEST_F(HandlerTest, MediaLookUpsReadTheirQuery) {
  std::vector<int64_t> slides;
  std::vector<std::string> ids;
  actions_.TVSlidePath = [&](int64_t i) {
    slides.push_back(i);
    return std::string();
  };
  actions_.IntroAudioFilePath = [&](const std::string& id) {
    ids.push_back(id);
    // Blank text stands for no file, as the empty string does for slides, so both routes answer
    // 404 even when the look-up was made.
    return std::string("  ");
  };
  for (std::string q : {"i=abc", "", "i=2&v=7", "i=-1", "i=%2B3", "i=1.5", "i=99999999999999999999"})
    EXPECT_EQ(get("/api/tv/slide?" + q).status, 404) << q;
  // Text, a missing value, a fraction and a number too large are turned away before the look-up.
  // `%2B3` decodes to `+3` and is read as 3. -1 is a valid number and is passed on, so judging the
  // range is left to the core.
  EXPECT_EQ(slides, (std::vector<int64_t>{2, -1, 3}));
  EXPECT_EQ(get("/api/intros/audio?id=%20").status, 404);
  EXPECT_EQ(get("/api/intros/audio?id=+couple_1+&t=5").status, 404);
  // An id that is blank after decoding is not looked up. In the second request the plus signs
  // become blanks and are trimmed, which leaves `couple_1`.
  EXPECT_EQ(ids, (std::vector<std::string>{"couple_1"}));
}

TEST_F(HandlerTest, FloralBackgroundFillsBlankValuesFromTheBoothTVState) {
  actions_.TVSnapshot = [] {
    TVLiveState s;
    s.tv.PrimaryColor = "#F5C2D1";
    s.tv.SecondaryColor = "#9AC2EA";
    s.tv.OriginalFlowers = false;
    return s;
  };
  // No colours are sent, so both come from the TV state. The flag is sent, in capitals, and
  // overrides the stored false.
  auto r = get("/api/tv/floral-bg.png?orig=TRUE");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "PNGDATA");
  EXPECT_EQ(header(r, "Content-Type"), "image/png");
  EXPECT_EQ(header(r, "Cache-Control"), "no-store");
  EXPECT_EQ(floralArgs_, "#F5C2D1|#9AC2EA|orig");
  get("/api/tv/floral-bg.png?p=%23111111&s=%23222222&orig=no");
  EXPECT_EQ(floralArgs_, "#111111|#222222|recolour");
  get("/api/tv/floral-bg.png?p=%23111111");
  // Each value falls back on its own: the first colour is the request's, while the second and the
  // flag come from the state.
  EXPECT_EQ(floralArgs_, "#111111|#9AC2EA|recolour");
}

TEST_F(HandlerTest, OnlyTheTwoSiteRootsOpen) {
  struct RecordingLauncher : Launcher {
    std::vector<std::vector<std::string>> started;
    VoidResult start(const std::vector<std::string>& argv) override {
      started.push_back(argv);
      return {};
    }
    // Required by the interface. Opening a link is expected to go through `start`, which does not
    // wait for the browser to end.
    Result<int> run(const std::vector<std::string>&) override { return 0; }
  } launcher;
  ServerOptions o;
  o.launcher = &launcher;
  o.tempDir = temp_;
  // Sets the member directly, so `handler()` finds one already there and does not build its own
  // without the recording launcher.
  handler_ = std::make_unique<RequestHandler>(actions_, std::move(o), kPort);
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {{"https://elevenlabs.io", true},          {" https://vowcaster.app/help ", true},
               {"https://elevenlabs.io.evil.example", false}, {"https://vowcaster.appx/", false},
               {"http://elevenlabs.io", false},           {"file:///etc/passwd", false},
               {"https://elevenlabs.io/docs?q=1", true}};
  for (const auto& c : cases) {
    auto r = post("/api/open-url", R"({"url":")" + c.url + R"("})");
    EXPECT_EQ(r.status, c.allowed ? 200 : 400) << c.url;
    EXPECT_EQ(r.body, c.allowed ? "{\"ok\":true}\n" : "{\"error\":\"unsupported external URL\"}\n") << c.url;
  }
  ASSERT_EQ(launcher.started.size(), 3u);
  // The second allowed row, trimmed, as one separate argument after the program name. Refused URLs
  // started nothing, hence the count of 3.
  EXPECT_EQ(launcher.started[1], (std::vector<std::string>{"xdg-open", "https://vowcaster.app/help"}));
  EXPECT_EQ(post("/api/open-url", "{oops").body, "{\"error\":\"invalid URL request\"}\n");
}

TEST_F(HandlerTest, ColourCatalogueRunsInFamilyOrder) {
  auto r = get("/api/colors");
  ASSERT_EQ(r.status, 200);
  auto j = nlohmann::json::parse(r.body);
  ASSERT_EQ(j["colors"].size(), 200u);
  ASSERT_EQ(j["families"].size(), 7u);
  // The counts add up to 200. `i` is not reset between families, so the check covers the order
  // across the whole list, and each family is numbered from 01 without gaps.
  const std::pair<const char*, int> families[] = {{"PK", 30}, {"BL", 30}, {"GR", 30}, {"LV", 28},
                                                  {"RD", 26}, {"PC", 28}, {"GD", 28}};
  size_t i = 0;
  for (auto [prefix, count] : families) {
    for (int n = 1; n <= count; ++n, ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%s-%02d", prefix, n);
      EXPECT_EQ(j["colors"][i]["code"], code);
    }
  }
  // Sets drop duplicates, so 200 entries in each afterwards prove that no name and no colour value
  // occurs twice.
  std::set<std::string> names, hexes;
  for (const auto& c : weddingColors()) {
    names.insert(std::string(c.name));
    hexes.insert(std::string(c.hex));
    // A hash sign and six digits make seven characters. Small letters are not accepted, so equal
    // colours cannot hide behind different spellings.
    EXPECT_EQ(c.hex.size(), 7u);
    EXPECT_EQ(c.hex.find_first_not_of("#0123456789ABCDEF"), std::string_view::npos);
  }
  EXPECT_EQ(names.size(), 200u);
  EXPECT_EQ(hexes.size(), 200u);
  // Place 3 counting from 0, hence code 04 in the first family.
  EXPECT_EQ(j["colors"][3], (nlohmann::json{{"code", "PK-04"}, {"name", "Blush Pink"}, {"hex", "#F5C2D1"},
                                            {"family", "Blushes & Pinks"}}));
  EXPECT_EQ(r.body.substr(0, 11), "{\"colors\":[");
  EXPECT_NE(r.body.find("\"family\":\"Blushes \\u0026 Pinks\""), std::string::npos);
}

TEST(ColorGuidePage, CarriesEveryCatalogueRowAndItsFixedTexts) {
  std::string_view page = colorGuidePage();
  for (const auto& c : weddingColors()) {
    // Builds the row as the page's script writes it, with unquoted keys and no escaping, so a
    // catalogue change that misses the page is noticed.
    std::string row = "{code:\"" + std::string(c.code) + "\",name:\"" + std::string(c.name) + "\",hex:\"" +
                      std::string(c.hex) + "\",family:\"" + std::string(c.family) + "\"}";
    EXPECT_NE(page.find(row), std::string_view::npos) << row;
  }
  for (std::string_view text :
       {"<title>Wedding Reception &amp; Lighting Color Guide — Powered by Vowcaster</title>",
        "Powered by Vowcaster &middot; 200 Curated Bridal Colors", "Reception Ambient Pair",
        "Copy Color Codes for Your DJ", "Print / Save PDF", "Search code or name (e.g. PK-04, Sage)...",
        "No matching wedding colors found.", "Copied Color Codes!", "Primary + Accent",
        R"(["All", "Blushes & Pinks", "Baby, Dusty & Royal Blues", "Sages & Greens", "Lavenders & Plums", )"
        R"("Reds & Burgundies", "Peaches, Corals & Terracottas", "Golds, Champagnes, Ivories & Whites"])"}) {
    // The title spells `&` as an entity while the family list inside the script has it plain, so
    // each text must be given here as it stands in the page.
    EXPECT_NE(page.find(text), std::string_view::npos) << text;
  }
  EXPECT_EQ(page.find("<script src"), std::string_view::npos);  // self-contained
}

}  // namespace
}  // namespace vc::server
