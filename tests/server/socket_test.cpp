// The server on a real loopback socket: presence and the grace shut-down, Close with open streams
// and a blocked request, byte ranges and conditional requests, uploads, refusals, the lighting
// stream.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "common/file_writer.h"
#include "common/signal.h"
#include "server/file_serving.h"
#include "server/server.h"
#include "server/snapshot_encoding.h"
#include "server_test_support.h"

namespace vc::server {
namespace {

using namespace std::chrono_literals;
using namespace vc::server::testing;

// A raw client connection; every read waits at most 5 s so a fault fails instead of hanging.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool connected() const { return connected_; }
  bool send(std::string_view s) { return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size()); }
  // Reads until `needle` appears in what was received; false on EOF or time-out.
  bool readUntil(std::string_view needle) {
    while (data_.find(needle) == std::string::npos)
      if (!readMore()) return false;
    return true;
  }
  // Reads until the peer closes; true when it did within the time-out.
  bool readToEof() {
    while (readMore()) {
    }
    return eof_;
  }
  bool readMore() { return readWithin(std::chrono::seconds(5)); }
  // Reads what arrives within d; false when nothing did (or on EOF).
  bool readWithin(std::chrono::milliseconds d) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(d.count())) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    data_.append(buf, static_cast<size_t>(n));
    return true;
  }
  std::string& data() { return data_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
  std::string data_;
};

struct Reply {
  int status = 0;
  std::string head, body;
};

// One request on its own connection ("Connection: close"); the reply is read to the end.
Reply fetch(uint16_t port, std::string method, std::string target, std::string headers = "", std::string body = "") {
  Client c(port);
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nConnection: close\r\n" + headers;
  if (!body.empty() || method == "POST") req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n" + body;
  c.send(req);
  c.readToEof();
  Reply r;
  std::string d = c.data();
  while (d.starts_with("HTTP/1.1 100")) d.erase(0, d.find("\r\n\r\n") + 4);  // interim "100 Continue"
  auto split = d.find("\r\n\r\n");
  if (d.size() < 12 || split == std::string::npos) return r;
  r.status = std::stoi(d.substr(9, 3));
  r.head = d.substr(0, split);
  r.body = d.substr(split + 4);
  return r;
}

class SocketTest : public ::testing::Test {
 protected:
  void start(std::chrono::milliseconds grace = 150ms) {
    temp_ = std::filesystem::temp_directory_path() /
            ("vc-socket-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(temp_);
    ServerOptions o;
    o.tempDir = temp_;
    o.grace = grace;
    o.presencePing = 50ms;
    o.lightingFrame = 10ms;
    o.connectionLimit = connectionLimit_;
    if (keepUploads_) o.uploadFolder = [this] { return (temp_ / "02_Cocktail_Hour").string(); };
    auto s = StartServer(actions_, std::move(o));
    ASSERT_TRUE(s) << s.error().message();
    server_ = std::move(*s);
    port_ = server_->port();
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(temp_);
  }
  // Opens a presence stream and waits for its first comment.
  std::unique_ptr<Client> openPage() {
    auto c = std::make_unique<Client>(port_);
    c->send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n");
    EXPECT_TRUE(c->readUntil(": connected\n\n"));
    return c;
  }
  // Waits until the server's count of pages is n (the server notices a closed stream at once).
  void waitForPages(int64_t n) {
    for (int i = 0; i < 500 && server_->handler().presence().clientCount() != n; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(server_->handler().presence().clientCount(), n);
  }
  bool shutdownWithin(std::chrono::milliseconds d) { return server_->ShutdownChan().waitFor(d); }
  // LoadTracks notes each path it is given and adds it.
  void recordLoads() {
    actions_.LoadTracks = [this](const std::vector<std::string>& p) -> Result<int64_t> {
      std::lock_guard lock(loadedMu_);
      loaded_.push_back(p.at(0));
      return 1;
    };
  }
  std::vector<std::string> loadedPaths() {
    std::lock_guard lock(loadedMu_);
    return loaded_;
  }

  CallLog log_;
  Actions actions_ = recordingActions(log_);
  std::filesystem::path temp_;
  std::unique_ptr<Server> server_;
  uint16_t port_ = 0;
  size_t connectionLimit_ = 0;  // 0: the server's own
  bool keepUploads_ = false;     // uploads go to a section folder, as with a project open
  std::mutex loadedMu_;
  std::vector<std::string> loaded_;
};

TEST_F(SocketTest, URLNamesTheLoopbackPort) {
  start();
  EXPECT_EQ(server_->URL(), "http://127.0.0.1:" + std::to_string(port_));
  auto r = fetch(port_, "GET", "/api/state?x=1");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.head.find("Content-Type: application/json"), std::string::npos);
  EXPECT_NE(r.head.find("Cache-Control: no-store"), std::string::npos);
  EXPECT_NE(r.body.find("\"statusMessage\":\"snap\""), std::string::npos);
}

TEST_F(SocketTest, PresenceReloadTwoPagesAndTheGraceShutdown) {
  start();
  // Never connected: a beacon starts nothing.
  EXPECT_EQ(fetch(port_, "POST", "/api/closing").status, 204);
  EXPECT_FALSE(server_->handler().presence().graceArmed());

  // A reload: the old stream ends, a new one opens within the grace period.
  auto page = openPage();
  page->close();
  waitForPages(0);
  EXPECT_TRUE(server_->handler().presence().graceArmed());
  auto reloaded = openPage();
  waitForPages(1);
  EXPECT_FALSE(server_->handler().presence().graceArmed());

  // A second page; closing one arms nothing, and a beacon while counted does nothing.
  auto tab = openPage();
  waitForPages(2);
  tab->close();
  waitForPages(1);
  EXPECT_EQ(fetch(port_, "POST", "/api/closing").status, 204);
  EXPECT_FALSE(server_->handler().presence().graceArmed());
  EXPECT_TRUE(reloaded->readUntil(": ping\n\n"));  // pings keep the stream alive
  EXPECT_FALSE(server_->ShutdownChan().fired());

  // The last page leaves: after the grace period the shutdown signal closes.
  reloaded->close();
  waitForPages(0);
  EXPECT_TRUE(shutdownWithin(5s));
}

TEST_F(SocketTest, ABeaconAfterTheStreamEndedRestartsTheGrace) {
  start(300ms);
  auto page = openPage();
  page->close();
  waitForPages(0);
  EXPECT_EQ(fetch(port_, "POST", "/api/closing").status, 204);
  EXPECT_TRUE(server_->handler().presence().graceArmed());
  EXPECT_TRUE(shutdownWithin(5s));
}

TEST_F(SocketTest, ExitAnswersFirstThenAsksForShutdown) {
  std::promise<void> asked;
  actions_.RequestExit = [&] { asked.set_value(); };
  start();
  auto r = fetch(port_, "POST", "/api/exit");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\":true}\n");
  EXPECT_EQ(asked.get_future().wait_for(5s), std::future_status::ready);
}

TEST_F(SocketTest, CloseEndsStreamsAndBlockedRequestsAtOnce) {
  // The dialog's signals are shared with the callback: its request thread wakes after this body
  // has ended and is joined only when the server goes, so they must outlive both.
  struct Dialog {
    vc::Signal entered, release;
  };
  auto blocked = std::make_shared<Dialog>();
  actions_.BrowseAndLoadTracks = [blocked]() -> Result<int64_t> {
    blocked->entered.fire();
    blocked->release.wait();
    return 0;
  };
  actions_.LightingLivePreview = [] { return LivePreview{}; };
  start();
  struct Release {
    vc::Signal& s;
    ~Release() { s.fire(); }
  } releaseAtEnd{blocked->release};
  auto page = openPage();
  Client dialog(port_);
  dialog.send("POST /api/add-tracks HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
              "\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(blocked->entered.waitFor(5s));
  Client lights(port_);
  lights.send("GET /api/dmx/stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n");
  ASSERT_TRUE(lights.readUntil("data: {"));

  auto closing = std::async(std::launch::async, [&] { server_->Close(); });
  const bool closedAtOnce = closing.wait_for(5s) == std::future_status::ready;
  if (!closedAtOnce) {
    // Let the dialog return in case Close waits for it, so the test fails instead of hanging; a
    // Close that never returns leaves nothing safe to tear down.
    blocked->release.fire();
    if (closing.wait_for(10s) != std::future_status::ready) {
      std::fprintf(stderr, "Close() has not returned after 15 s\n");
      std::abort();
    }
  }
  EXPECT_TRUE(closedAtOnce) << "Close waited for the blocked dialog request";
  EXPECT_TRUE(page->readToEof());
  EXPECT_TRUE(dialog.readToEof());
  EXPECT_TRUE(lights.readToEof());
  EXPECT_FALSE(Client(port_).connected());  // the listener is gone
  server_->Close();                         // a second Close does nothing
}

TEST_F(SocketTest, TheLightingStreamSendsFramesAndEndsOnShutdown) {
  std::atomic<int> frames{0};
  actions_.LightingLivePreview = [&] {
    LivePreview p;
    p.ActiveScene = "Slow Dance";
    p.MasterBrightness = ++frames;
    return p;
  };
  start();
  Client c(port_);
  c.send("GET /api/dmx/stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n");
  ASSERT_TRUE(c.readUntil("\"masterBrightness\":3,"));
  EXPECT_NE(c.data().find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(c.data().find("X-Accel-Buffering: no"), std::string::npos);
  EXPECT_NE(c.data().find("data: {\"driverName\":\"\",\"driverStatus\":\"\",\"connected\":false,\"activeScene\":"
                          "\"Slow Dance\""),
            std::string::npos);
  EXPECT_EQ(server_->handler().presence().clientCount(), 0);  // not a console page
  server_->RequestShutdown();
  EXPECT_TRUE(c.readUntil("0\r\n\r\n"));  // the chunked body ends
  EXPECT_TRUE(c.readToEof());
}

TEST_F(SocketTest, MediaFilesServeRangesAndConditionalRequests) {
  auto file = std::filesystem::temp_directory_path() / ("vc-graphic-" + std::to_string(::getpid()) + ".png");
  {
    std::ofstream out(file, std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n", 8) << "0123456789";
  }
  actions_.TVGraphicPath = [&] { return file.string(); };
  start();
  auto lastModified = httpDate(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::filesystem::last_write_time(file).time_since_epoch() -
                                   (std::filesystem::file_time_type::clock::now().time_since_epoch() -
                                    std::chrono::system_clock::now().time_since_epoch()))
                                   .count());
  struct Case {
    std::string method, headers;
    int status;
    std::string body, headPart;
  } cases[] = {
      {"GET", "", 200, std::string("\x89PNG\r\n\x1a\n", 8) + "0123456789", "Content-Type: image/png"},
      {"GET", "Range: bytes=10-13\r\n", 206, "2345", "Content-Range: bytes 10-13/18"},
      {"GET", "Range: bytes=-3\r\n", 206, "789", "Content-Range: bytes 15-17/18"},
      {"GET", "Range: bytes=40-\r\n", 416, "invalid range: failed to overlap\n", "Content-Range: bytes */18"},
      {"GET", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n", 304, "", "Last-Modified: "},
      {"GET", "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n", 200, "", "Accept-Ranges: bytes"},
      {"GET", "If-Unmodified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n", 412, "", ""},
      {"GET", "If-None-Match: *\r\n", 304, "", ""},
      {"GET", "Range: bytes=10-13\r\nIf-Range: Thu, 01 Jan 1970 00:00:00 GMT\r\n", 200, "", ""},
      {"HEAD", "", 200, "", "Content-Length: 18"},
  };
  for (const auto& c : cases) {
    auto r = fetch(port_, c.method, "/api/tv/graphic?v=3", c.headers);
    EXPECT_EQ(r.status, c.status) << c.headers;
    if (!c.body.empty()) {
      EXPECT_EQ(r.body, c.body) << c.headers;
    }
    if (c.status == 304 || c.method == "HEAD") {
      EXPECT_TRUE(r.body.empty()) << c.headers;
    }
    EXPECT_NE(r.head.find(c.headPart), std::string::npos) << c.headers << "\n" << r.head;
    if (c.status != 416) {
      EXPECT_NE(r.head.find("Cache-Control: no-store"), std::string::npos) << c.headers;
    }
  }
  EXPECT_NE(fetch(port_, "GET", "/api/tv/graphic").head.find("Last-Modified: " + lastModified), std::string::npos);
  // Only regular files: a folder or a named pipe is not found.
  for (auto path : {std::filesystem::temp_directory_path().string(), std::string("/dev/null"), std::string("bad\n")}) {
    actions_.TVGraphicPath = [path] { return path; };
    server_.reset();
    start();
    EXPECT_EQ(fetch(port_, "GET", "/api/tv/graphic").status, 404) << path;
  }
  std::filesystem::remove(file);
}

TEST_F(SocketTest, UploadsStreamToNumberedFoldersAndCloseDeletesThem) {
  recordLoads();
  start();
  std::string big(3 << 20, 'a');
  for (int i = 0; i < 2; ++i) {
    auto r = fetch(port_, "POST", "/api/upload-track", "X-Filename: a.mp3\r\nExpect: 100-continue\r\n", big);
    EXPECT_EQ(r.status, 200) << r.body;
  }
  auto dir = server_->handler().dropFolder().dir();
  const auto loaded = loadedPaths();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], (dir / "0001" / "a.mp3").string());
  EXPECT_EQ(loaded[1], (dir / "0002" / "a.mp3").string());
  EXPECT_EQ(std::filesystem::file_size(loaded[1]), big.size());

  // A body cut off by the client leaves no file: the upload has created the file in its own
  // folder when the client goes away, and then the file is removed.
  const auto cut = dir / "0003" / "cut.wav";
  {
    Client c(port_);
    c.send("POST /api/upload-track HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
           "\r\nX-Filename: cut.wav\r\nContent-Length: 100000\r\n\r\nRIFFpartial");
    for (int i = 0; i < 2500 && !std::filesystem::exists(cut); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(std::filesystem::exists(cut)) << "the upload never began writing " << cut;
  }
  for (int i = 0; i < 2500 && std::filesystem::exists(cut); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(std::filesystem::exists(cut));
  EXPECT_EQ(loaded.size(), 2u) << "a cut-off upload reached LoadTracks";
  server_->Close();
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// A project opened while an upload runs sweeps its section folders for what killed runs left: the
// running upload's partial file is not among it.
TEST_F(SocketTest, AnUploadUnderWayKeepsItsPartialFileThroughASweep) {
  namespace fs = std::filesystem;
  keepUploads_ = true;
  recordLoads();
  start();
  const fs::path section = temp_ / "02_Cocktail_Hour";
  const std::string body(1 << 20, 'x');
  const size_t half = body.size() / 2;
  Client c(port_);
  c.send("POST /api/upload-track HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
         "\r\nX-Filename: big.wav\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body.substr(0, half));
  fs::path partial;
  for (int i = 0; i < 2500 && partial.empty(); ++i) {
    std::error_code ec;
    for (fs::directory_iterator it(section, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().starts_with(".vowcaster-upload-") && fs::file_size(it->path(), ec) > 0)
        partial = it->path();
    if (partial.empty()) std::this_thread::sleep_for(2ms);
  }
  ASSERT_FALSE(partial.empty()) << "part of the upload written";

  removeStalePartialFilesIn(section);
  EXPECT_TRUE(fs::exists(partial));
  c.send(body.substr(half));
  ASSERT_TRUE(c.readUntil("\r\n\r\n"));
  EXPECT_TRUE(c.data().starts_with("HTTP/1.1 200")) << c.data();
  ASSERT_EQ(loadedPaths(), std::vector<std::string>{(section / "big.wav").string()});
  EXPECT_EQ(fs::file_size(section / "big.wav"), body.size());
  EXPECT_FALSE(fs::exists(partial));
}

TEST_F(SocketTest, ForeignHostsAndOriginsAreRefused) {
  start();
  std::string own = "http://127.0.0.1:" + std::to_string(port_);
  Client c(port_);
  c.send("GET /api/state HTTP/1.1\r\nHost: attacker.example\r\nConnection: close\r\n\r\n");
  c.readToEof();
  EXPECT_EQ(c.data().substr(0, 12), "HTTP/1.1 403");
  EXPECT_EQ(fetch(port_, "POST", "/api/play", "Origin: http://attacker.example\r\n", "{}").status, 403);
  EXPECT_EQ(fetch(port_, "POST", "/api/play", "Origin: " + own + "\r\n", "{}").status, 200);
  EXPECT_EQ(fetch(port_, "POST", "/api/state").status, 405);
  EXPECT_EQ(log_.commands(), std::vector<std::string>{"PlayTrack"});
}

// Peak resident memory of this process in KiB, and its reset (Linux: "5" to clear_refs).
long peakResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}
bool resetPeakResident() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return bool(out);
}

TEST_F(SocketTest, RepeatedHostOrOriginHeadersAreRefused) {
  bool exitAsked = false;
  actions_.RequestExit = [&] { exitAsked = true; };
  start();
  const std::string own = "127.0.0.1:" + std::to_string(port_);
  // fetch() sends the server's own Host first; a second one follows.
  EXPECT_EQ(fetch(port_, "POST", "/api/exit", "Host: evil.example\r\n").status, 400);
  EXPECT_EQ(fetch(port_, "POST", "/api/volume", "Origin: http://" + own + "\r\nOrigin: http://evil.example\r\n",
                  R"({"volume":5})")
                .status,
            403);
  EXPECT_EQ(fetch(port_, "POST", "/api/project/create", "Origin: http://evil.example\r\nOrigin: http://" + own + "\r\n",
                  R"({"name":"x"})")
                .status,
            403);
  std::this_thread::sleep_for(60ms);  // longer than the exit delay
  EXPECT_FALSE(exitAsked);
  EXPECT_TRUE(log_.commands().empty());
}

// Too much header, whether a block of many lines or one line longer than the parser can keep (a
// field's name or value over 64 KiB), is refused with a reply, and nothing reaches a route.
TEST_F(SocketTest, HeadersOverTheLimitGet431WithAReply) {
  start();
  std::string manyLines;
  for (int i = 0; i < 300; ++i) manyLines += "X-Filler-" + std::to_string(i) + ": " + std::string(4000, 'x') + "\r\n";
  const std::string long70k(70 * 1024, 'a');
  struct Case {
    std::string name, headers;
  };
  const std::vector<Case> cases = {
      {"a block of many lines", manyLines},
      {"one Range line", "Range: bytes=0-1," + long70k + "\r\n"},
      {"one Cookie line", "Cookie: session=" + long70k + "\r\n"},
      {"one X- line", "X-Trace: " + long70k + "\r\n"},
      {"one long field name", "X-" + long70k + ": 1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(port_);
    const std::string req = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + c.headers + "\r\n";
    std::thread sender([&] { client.send(req); });
    client.readToEof();
    sender.join();
    EXPECT_EQ(client.data().substr(0, 12), "HTTP/1.1 431") << client.data().substr(0, 80);
  }
  EXPECT_TRUE(log_.calls().empty());
  // The server goes on serving.
  EXPECT_EQ(fetch(port_, "GET", "/api/state").status, 200);
}

// The same line as a trailer after a chunked body: the body read fails and the route still
// answers, instead of the connection ending without a word.
TEST_F(SocketTest, ATrailerLineOver64KiBEndsTheBodyWithAReply) {
  start();
  Client c(port_);
  const std::string req = "POST /api/volume HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nTransfer-Encoding: chunked\r\n\r\nc\r\n{\"volume\":5}\r\n0\r\nX-Trace: " +
                          std::string(70 * 1024, 'a') + "\r\n\r\n";
  std::thread sender([&] { c.send(req); });
  c.readToEof();
  sender.join();
  EXPECT_EQ(c.data().substr(0, 12), "HTTP/1.1 400") << c.data().substr(0, 200);
  EXPECT_TRUE(log_.commands().empty());
}

TEST_F(SocketTest, OversizedBodiesAre413AndNeverHeldInMemory) {
  start();
  ASSERT_TRUE(resetPeakResident());
  const long before = peakResidentKiB();
  ASSERT_GT(before, 0);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string piece = "[[],[],[],[],[],[],[],[]]" + std::string(65536 - 25, ' ');
  constexpr size_t kPieces = 800;  // 50 MiB
  struct Form {
    const char* name;
    std::string head;
    bool chunked;
  } forms[] = {
      {"declared length", "POST /api/play HTTP/1.1\r\n" + host + "Content-Length: " +
                              std::to_string(kPieces * piece.size()) + "\r\n\r\n", false},
      {"chunked", "POST /api/play HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", true},
  };
  for (const auto& f : forms) {
    Client c(port_);
    std::thread sender([&] {
      if (!c.send(f.head)) return;
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      for (size_t i = 0; i < kPieces; ++i) {
        if (f.chunked && !c.send(size)) return;
        if (!c.send(piece)) return;
        if (f.chunked && !c.send("\r\n")) return;
      }
    });
    c.readToEof();
    sender.join();
    EXPECT_EQ(c.data().substr(0, 12), "HTTP/1.1 413") << f.name;
    EXPECT_NE(c.data().find("{\"error\":\"request body too large\"}"), std::string::npos) << f.name;
  }
  EXPECT_TRUE(log_.commands().empty());
  // A whole 50 MiB body parsed would have cost about a gigabyte, and even held unparsed 50 MiB; at
  // most the 1 MiB limit is held. The bound leaves room for ThreadSanitizer's shadow of that MiB and
  // the server's buffers (about 16 MiB under it), and stays well below the body itself.
  EXPECT_LT(peakResidentKiB() - before, 32 * 1024);
}

TEST_F(SocketTest, StartRemovesDropFoldersOfDeadRunsOnly) {
  namespace fs = std::filesystem;
  temp_ = fs::temp_directory_path() / ("vc-socket-" + std::to_string(::getpid()) + "-sweep");
  fs::create_directories(temp_);
  auto plantFolder = [&](const std::string& name, bool mark) {
    fs::create_directories(temp_ / name / "0001");
    std::ofstream(temp_ / name / "0001" / "song.mp3") << "audio";
    if (mark) std::ofstream(temp_ / name / ".live") << "";
    return temp_ / name;
  };
  const fs::path dead = plantFolder("vowcaster-drop-111", true);  // its run was killed: mark unlocked
  const fs::path live = plantFolder("vowcaster-drop-222", true);  // another run, still alive
  const int liveFd = ::open((live / ".live").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(liveFd, 0);
  ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
  const std::vector<fs::path> others = {
      plantFolder("vowcaster-drop-333", false),  // unmarked: not known to be dead
      plantFolder("vowcaster-drop-x44", true),   // not our name
      plantFolder("someone-else", true),
  };

  // A live server of this process that has a drop folder of its own.
  ServerOptions o;
  o.tempDir = temp_;
  auto first = StartServer(actions_, std::move(o));
  ASSERT_TRUE(first);
  ASSERT_EQ(fetch((*first)->port(), "POST", "/api/upload-track", "X-Filename: a.mp3\r\n", "bytes").status, 200);
  const fs::path firstDrop = (*first)->handler().dropFolder().dir();

  ServerOptions again;
  again.tempDir = temp_;
  auto second = StartServer(actions_, std::move(again));
  ASSERT_TRUE(second);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live / "0001" / "song.mp3"));
  for (const auto& p : others) EXPECT_TRUE(fs::exists(p / "0001" / "song.mp3")) << p;
  EXPECT_TRUE(fs::exists(firstDrop / "0001" / "a.mp3"));

  // Once that run is gone without cleaning up, the next start takes its folder.
  ::close(liveFd);
  (*second).reset();
  ServerOptions third;
  third.tempDir = temp_;
  ASSERT_TRUE(StartServer(actions_, std::move(third)));
  EXPECT_FALSE(fs::exists(live));
  EXPECT_TRUE(fs::exists(firstDrop / "0001" / "a.mp3"));
}

TEST_F(SocketTest, ConnectionsPastTheLimitWaitUnacceptedUntilOneEnds) {
  connectionLimit_ = 2;
  start();
  auto idle = std::make_unique<Client>(port_);
  Client other(port_);
  Client waiting(port_);
  ASSERT_TRUE(idle->connected() && other.connected() && waiting.connected());
  waiting.send("GET /api/colors HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nConnection: close\r\n\r\n");
  // Not served while two connections are open ...
  EXPECT_FALSE(waiting.readWithin(300ms)) << waiting.data();
  // ... and served once one of them ends.
  idle.reset();
  EXPECT_TRUE(waiting.readUntil("\"families\":["));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fetch(port_, "GET", "/api/colors").status, 200) << i;
}

TEST_F(SocketTest, KeepAliveConnectionsServeSeveralRequests) {
  start();
  Client c(port_);
  std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  c.send("POST /api/pause HTTP/1.1\r\n" + host + "Content-Length: 7\r\n\r\nignored" + "GET /api/colors HTTP/1.1\r\n" +
         host + "\r\n");
  EXPECT_TRUE(c.readUntil("\"families\":["));
  EXPECT_EQ(log_.commands(), std::vector<std::string>{"PauseTrack"});
}

// The state reply sends the kept queue text from where it is kept, beside the rest of the reply:
// over a real socket, large enough to need several sends, the bytes are the encoder's, each time,
// also on one keep-alive connection whose polls see the queue change in between.
TEST_F(SocketTest, TheStateReplyCarriesTheKeptQueueWhole) {
  std::vector<Track> tracks;
  for (int i = 0; i < 4000; ++i) {
    const std::string title = "Artist " + std::to_string(i) + " - Song <" + std::to_string(i) + "> & more";
    tracks.push_back({"/m/" + title + ".mp3", title, 180.5 + i, 44100});
  }
  const auto queue = std::make_shared<const std::vector<Track>>(tracks);
  tracks.resize(2500);
  tracks.back().Title = "Changed \u2014 <title>";
  const auto shorter = std::make_shared<const std::vector<Track>>(std::move(tracks));
  std::mutex mu;
  std::shared_ptr<const std::vector<Track>> current = queue;
  uint64_t version = 7;
  int round = 0;
  actions_.Snapshot = [&] {
    std::lock_guard lk(mu);
    StateSnapshot st;
    st.queue = current;
    st.queueVersion = version;
    st.statusMessage = "poll " + std::to_string(++round);  // the rest of the reply changes
    return st;
  };
  auto expected = [&](std::shared_ptr<const std::vector<Track>> list, uint64_t v) {
    std::lock_guard lk(mu);
    current = list;
    version = v;
    StateSnapshot want;
    want.queue = list;
    want.queueVersion = v;
    want.statusMessage = "poll " + std::to_string(round + 1);
    return encodeStateSnapshot(want) + "\n";
  };
  start();
  for (int i = 1; i <= 3; ++i) {
    const std::string body = expected(queue, 7);
    const Reply r = fetch(port_, "GET", "/api/state");
    ASSERT_EQ(r.status, 200);
    EXPECT_GT(body.size(), 300000u);
    EXPECT_NE(r.head.find("Content-Length: " + std::to_string(body.size())), std::string::npos);
    EXPECT_TRUE(r.body == body) << "round " << i << ": " << r.body.size() << " bytes, want " << body.size();
  }

  Client c(port_);
  const std::string get = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
  const struct {
    std::shared_ptr<const std::vector<Track>> list;
    uint64_t version;
  } polls[] = {{queue, 7}, {shorter, 8}, {shorter, 8}, {queue, 9}};
  for (const auto& poll : polls) {
    const std::string body = expected(poll.list, poll.version);
    ASSERT_TRUE(c.send(get));
    ASSERT_TRUE(c.readUntil(body)) << "version " << poll.version << ": " << c.data().size() << " bytes";
    const std::string& got = c.data();
    EXPECT_TRUE(got.starts_with("HTTP/1.1 200 ")) << "version " << poll.version;
    EXPECT_NE(got.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_TRUE(got.ends_with("\r\n\r\n" + body)) << "version " << poll.version;
    c.data().clear();
  }

  const Reply head = fetch(port_, "HEAD", "/api/state");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
}

}  // namespace
}  // namespace vc::server
