/*
 * Turns one HTTP request into one response. handle() catches exceptions around dispatch(), which
 * checks the caller, picks a route from the table and passes it to runCommand() or to a special
 * handler. Commands decode a JSON body, call into actions_ and mostly answer with the whole state;
 * the other handlers serve files, embedded assets and uploads. The two event streams hold their
 * request thread until the client goes or a signal fires: closed_ for the presence stream,
 * shutdown_ for the lighting stream. Open presence streams are counted, and the end of the last
 * one may lead to shut-down.
 */
#include "server/request_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/probe.h"
#include "common/file_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"
#include "server/colors.h"
#include "server/file_serving.h"
#include "server/records_json.h"
#include "server/snapshot_encoding.h"

namespace vc::server {

namespace {

constexpr size_t kGraphicLimit = 26'214'400;  // 25 MiB
// Also the route's pattern in dispatch(), and its length is what handleFonts() cuts off, so it
// must stay equal to the path in the route table.
constexpr std::string_view kFontsPrefix = "/assets/fonts/";
constexpr std::string_view kUnsupportedAudio = "only .mp3 and .wav files are supported";

HttpResponse notFound() { return textResponse(404, "404 page not found"); }

// Decimal integer: optional sign and digits only, within 64 bits.
bool parseDecimal(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  // With a sign the digits start at 1, so "-" alone fails the next test. Checking the digits first
  // also refuses leading spaces, which strtoll would skip.
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  // strtoll sets errno only on failure, so an old value must be cleared. "9223372036854775808",
  // one above the largest value, then shows up as ERANGE.
  errno = 0;
  std::string text(s);
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  out = v;
  return true;
}

// The extension is compared in lower case; a kind not listed here is sent as plain bytes, so a new
// asset type needs its own line.
std::string embeddedType(std::string_view asset) {
  std::string ext = toLowerAscii(pathExt(asset));
  if (ext == ".js") return "application/javascript; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".html") return "text/html; charset=utf-8";
  return "application/octet-stream";
}

HttpResponse bytesResponse(std::string_view contentType, std::string_view cacheControl, std::string_view bytes) {
  HttpResponse r;
  r.status = 200;
  r.headers = {{"Content-Type", std::string(contentType)}, {"Cache-Control", std::string(cacheControl)}};
  r.body = std::string(bytes);
  return r;
}

// A body longer than a route accepts is refused before it is read (by its declared length) or as
// soon as more than the limit has arrived (a chunked body): nullopt then.
std::optional<Result<std::string>> readBoundedBody(const HttpRequest& req, size_t limit) {
  if (auto declared = findHeader(req.headers, "Content-Length")) {
    const std::string text = trimSpace(*declared);
    uint64_t length = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    // A number too large for 64 bits is over the limit as well. Text that is no number falls
    // through to the counted read below.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && length > limit)) return std::nullopt;
  }
  // The extra byte tells a full body from one that is too long: with a limit of 100, a body of 100
  // bytes passes and one of 101 is refused. A failed read is returned as the inner error, so
  // callers must test both layers.
  auto body = req.readBody(limit + 1);
  if (body && body->size() > limit) return std::nullopt;
  return body;
}

// 413; the unread body makes the connection unusable.
HttpResponse bodyTooLarge() {
  HttpResponse r = errorResponse(413, "request body too large");
  r.closeConnection = true;
  return r;
}

// Ends an event stream: marks the reply as already sent.
HttpResponse streamed() {
  HttpResponse r;
  r.streamed = true;
  return r;
}

}  // namespace

std::optional<std::string> pathUnescape(std::string_view s) { return percentDecode(s); }

// The first usable pair wins: "i=3&i=4" gives "3". A key without "=" gives an empty string, not
// nullopt. Parts that contain ";" or do not decode are passed over, so a later pair with the same
// key can still answer.
std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
  for (auto& part : splitString(query, '&')) {
    if (part.empty() || part.find(';') != std::string::npos) continue;
    auto eq = part.find('=');
    // Without "=", eq is npos and the whole part is the key.
    std::string_view k = std::string_view(part).substr(0, eq);
    auto dk = percentDecode(k, true);
    if (!dk || *dk != key) continue;
    std::string_view v = eq == std::string::npos ? std::string_view() : std::string_view(part).substr(eq + 1);
    auto dv = percentDecode(v, true);
    if (!dv) continue;
    return dv;
  }
  return std::nullopt;
}

// Reduces a client's path to its last component, for either kind of separator: "C:\Music\a.mp3"
// gives "a.mp3". The result can be empty, for instance for "/", and the caller must refuse that.
std::string uploadFileName(std::string_view header) {
  std::string name = trimSpace(header);
  while (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  // Needed for a drive-relative name such as "C:song.mp3", which has no separator for the next
  // step to cut at.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name.erase(0, 2);
  auto sep = name.find_last_of("\\/");
  if (sep != std::string::npos) name.erase(0, sep + 1);
  return name;
}

// Looks at the first 8 and last 12 bytes only. That catches an upload that was cut short, but says
// nothing about the image data in between.
bool isCompletePNG(std::string_view b) {
  static constexpr std::string_view sig("\x89PNG\r\n\x1a\n", 8);
  // The length is spelled out because the text begins with zero bytes: a view made from the bare
  // literal would end at the first one and be empty.
  static constexpr std::string_view iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  // The size test comes first: below 20 bytes the two parts would overlap, and below 12 the
  // subtraction would wrap round.
  return b.size() >= sig.size() + iend.size() && b.substr(0, sig.size()) == sig &&
         b.substr(b.size() - iend.size()) == iend;
}

// The grace period and the temporary folder are read from options_, since the parameter has been
// moved from by then. Members are initialised in the order of their declaration, so options_ must
// stay declared before presence_ and drop_.
RequestHandler::RequestHandler(Actions actions, ServerOptions options, uint16_t port)
    : actions_(std::move(actions)),
      options_(std::move(options)),
      port_(port),
      presence_(options_.grace, [this] { triggerShutdown(); }),
      drop_(options_.tempDir.empty() ? std::filesystem::temp_directory_path() : options_.tempDir) {}

// The order matters: close() ends the waits first, join() then lets a delayed exit task finish
// while the members it uses still exist, and the dropped files go last.
RequestHandler::~RequestHandler() {
  close();
  tasks_.join();
  drop_.removeAll();
}

// Ends the presence streams, which wait on closed_. The lighting stream waits on shutdown_ and is
// not ended by this signal.
void RequestHandler::close() {
  closed_.fire();
  presence_.stopTimer();
}

// An exception from an action becomes a 500 reply here and does not reach the connection's thread.
HttpResponse RequestHandler::handle(const HttpRequest& req) {
  try {
    return dispatch(req);
  } catch (const std::exception& e) {
    return errorResponse(500, e.what());
  } catch (...) {
    return errorResponse(500, "internal server error");
  }
}

// Returns 0 when the request may go on, otherwise the status to refuse it with.
int RequestHandler::callerRefusal(const HttpRequest& req) const {
  // Only the first of repeated headers would be checked, so a second, hostile one could pass.
  if (countHeader(req.headers, "Host") > 1) return 400;
  if (countHeader(req.headers, "Origin") > 1) return 403;
  const std::string port = std::to_string(port_);
  auto host = findHeader(req.headers, "Host");
  if (!host) return 403;
  std::string h = toLowerAscii(trimSpace(*host));
  // The port must be present and equal: with port 8080 "LOCALHOST:8080" passes and "localhost"
  // does not. A page whose own host name merely resolves to this machine is refused, because its
  // name is in the header.
  if (h != "127.0.0.1:" + port && h != "localhost:" + port) return 403;
  // Browsers leave Origin out of many plain page loads, so its absence is accepted; when present
  // it must be this server's own, with the http scheme.
  if (auto origin = findHeader(req.headers, "Origin")) {
    std::string o = toLowerAscii(trimSpace(*origin));
    if (o != "http://127.0.0.1:" + port && o != "http://localhost:" + port) return 403;
  }
  return 0;
}

HttpResponse RequestHandler::dispatch(const HttpRequest& req) {
  // Decoded before matching, so an escaped and a plain spelling of a path reach the same route.
  auto decoded = pathUnescape(req.path());
  if (!decoded) return textResponse(400, "400 Bad Request");
  const std::string path = *decoded;
  // Tested before the routes, so a refused caller cannot tell existing paths from unknown ones.
  if (const int refusal = callerRefusal(req)) {
    const bool api = path.starts_with("/api/");
    if (refusal == 400) return api ? errorResponse(400, "bad request") : textResponse(400, "400 Bad Request");
    return api ? errorResponse(403, "forbidden") : textResponse(403, "403 forbidden");
  }
  // Routes whose pattern covers the path: exact paths, the fonts folder, and the catch-all "/".
  const RouteSpec* best = nullptr;
  std::vector<std::string> allowed;
  for (const auto& r : routeTable()) {
    bool covers = r.path == path || r.path == "/" ||
                  (r.path == kFontsPrefix && path.starts_with(kFontsPrefix));
    if (!covers) continue;
    allowed.emplace_back(r.method);
    if (r.method == "GET") allowed.emplace_back("HEAD");
    bool methodOk = r.method == req.method || (r.method == "GET" && req.method == "HEAD");
    // The longest pattern that accepts the method wins: a font path matches both "/" (1 character)
    // and the fonts folder (14), and goes to the folder. Patterns that fail on the method do not
    // compete, so a GET for a path with just a POST route can fall to "/" if that accepts GET.
    if (methodOk && (!best || r.path.size() > best->path.size())) best = &r;
  }
  if (!best) {
    // unique() removes neighbouring duplicates only, so the list must be sorted first.
    std::sort(allowed.begin(), allowed.end());
    allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
    std::string allow;
    for (const auto& m : allowed) allow += (allow.empty() ? "" : ", ") + m;
    auto r = textResponse(405, "Method Not Allowed");
    setHeader(r.headers, "Allow", allow);
    return r;
  }
  const RouteSpec& route = *best;
  if (req.method == "HEAD" && (route.special == Special::Events || route.special == Special::DmxStream)) {
    // A HEAD request gets the stream's headers only; it is no page and opens no stream.
    HttpResponse r;
    r.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    return r;
  }
  switch (route.special) {
    case Special::None: return runCommand(route, req);
    case Special::Index: return handleIndex(path);
    case Special::Events: return handleEvents(req);
    case Special::Closing: return handleClosing();
    case Special::Exit: return handleExit();
    case Special::Upload: return handleUpload(req);
    case Special::SaveGraphic: return handleSaveGraphic(req);
    case Special::TVGraphic: return handleTVGraphic(req);
    case Special::TVSlide: return handleTVSlide(req);
    case Special::IntroAudio: return handleIntroAudio(req);
    case Special::FloralBackground: return handleFloralBackground(req);
    case Special::TVPage:
    case Special::EmbeddedAsset: return handleEmbedded(route);
    case Special::Fonts: return handleFonts(path);
    case Special::DmxStream: return handleDmxStream(req);
    case Special::OpenURL: return handleOpenURL(req);
    case Special::Colors: return handleColors();
    case Special::ColorGuidePage: return handleColorGuidePage();
  }
  return notFound();
}

HttpResponse RequestHandler::stateResponse() {
  if (!actions_.Snapshot) return errorResponse(500, "state unavailable");
  EncodedState state = encodeStateParts(actions_.Snapshot(), &queueJson_);
  HttpResponse r = jsonResponse(200, std::move(state.text));
  // The queue's JSON travels beside the body, with the position where it belongs, so a long queue
  // need not be copied into each reply.
  r.shared = std::move(state.queue);
  r.sharedAt = state.queueAt;
  return r;
}

HttpResponse RequestHandler::runCommand(const RouteSpec& route, const HttpRequest& req) {
  // Stays null for a route without a body and for an ignored body that could not be read, so the
  // route's call must cope with null.
  json::Json body;  // null: nothing decoded
  bool bodyOk = true;
  std::optional<std::string> repeated;
  if (route.body != BodyRule::None) {
    auto bounded = readBoundedBody(req, route.bodyLimit);
    if (!bounded) return bodyTooLarge();
    auto& text = *bounded;
    if (!text) {
      bodyOk = false;
    } else if (auto parsed = json::parseFirstValue(*text, repeated)) {
      body = std::move(*parsed);
    } else {
      bodyOk = false;
    }
  }
  // Closes the connection when part of the body is still unread, as those bytes would otherwise be
  // taken for the start of the next request.
  auto badBody = [&]() {
    HttpResponse r = route.body == BodyRule::Bare ? emptyResponse(400) : errorResponse(400, route.badBody);
    if (req.body && !req.body->done()) r.closeConnection = true;
    return r;
  };
  // A member given twice would be read as one of its values, whichever the parser kept: the body
  // says two things, and even a route that overlooks a body it cannot read refuses it.
  if (repeated) {
    if (route.body != BodyRule::Ignored) return badBody();
    return errorResponse(400, "member \"" + *repeated + "\" appears more than once");
  }
  // A route that ignores its body goes on here with null.
  if (!bodyOk && route.body != BodyRule::Ignored) return badBody();

  CallResult result = route.call(route, actions_, body);
  switch (result.kind) {
    case CallResult::BadBody:
      return badBody();
    // The route decides what an Empty result means: a reply of its own, a 500 that names the
    // entry, or a plain success.
    case CallResult::Empty:
      if (route.whenEmpty == WhenEmpty::Fail) return errorResponse(route.emptyStatus, route.emptyMessage);
      if (route.whenEmpty == WhenEmpty::Required)
        return errorResponse(500, std::string(route.entry) + " unavailable");
      break;  // skipped: answer as after success
    case CallResult::Failed:
      // With an error status of 0 the failure is not reported: the reply is the same as after
      // success.
      if (route.errorStatus != 0) return errorResponse(route.errorStatus, result.error.message());
      break;
    case CallResult::Refused:
      return errorResponse(400, result.error.message());
    case CallResult::Done:
      break;
  }
  switch (route.reply) {
    case Reply::NoContent: return emptyResponse(204);
    case Reply::Object:
      if (result.reply) return jsonResponse(200, std::move(*result.reply));
      // No reply text exists when an empty or failed call was passed over above, so the state
      // stands in for the object.
      return stateResponse();
    default: return stateResponse();
  }
}

HttpResponse RequestHandler::handleIndex(const std::string& path) {
  // The catch-all pattern brings unknown paths here too; they must get a 404 and not the page.
  if (path != "/") return notFound();
  const EmbeddedFile* page = options_.files.find("web/index.html");
  if (!page) return textResponse(500, "UI asset missing");
  return bytesResponse("text/html; charset=utf-8", "no-store", page->text());
}

HttpResponse RequestHandler::handleEvents(const HttpRequest& req) {
  if (!req.stream) return textResponse(500, "streaming unsupported");
  Headers headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}, {"Connection", "keep-alive"}};
  bool started = req.stream->begin(200, headers);
  // Counted even when begin() failed, so a page that hung up at once still counts as having been
  // connected. No return stands between this and streamEnded(), which keeps the count balanced.
  presence_.streamOpened();
  if (started) (void)req.stream->write(": connected\n\n");
  if (started) {
    auto next = std::chrono::steady_clock::now() + options_.presencePing;
    for (;;) {
      StreamWake wake = req.stream->waitUntil(next, closed_);
      // A tick is the one result that keeps the stream going; any other wake ends it.
      if (wake != StreamWake::Tick) break;
      // A failed write ends the stream, so regular pings also find a client that has gone away.
      if (!req.stream->write(": ping\n\n")) break;
      next += options_.presencePing;
    }
  }
  presence_.streamEnded();
  return streamed();
}

HttpResponse RequestHandler::handleClosing() {
  presence_.closingBeacon();
  return emptyResponse(204);
}

HttpResponse RequestHandler::handleExit() {
  auto delay = options_.exitDelay;
  // The wait runs on a task so that the reply below can go out before shut-down begins. The task
  // uses this object, which is why the destructor joins the tasks.
  tasks_.post([this, delay] {
    std::this_thread::sleep_for(delay);
    if (actions_.RequestExit)
      actions_.RequestExit();
    else
      triggerShutdown();
  });
  return jsonResponse(200, R"({"ok":true})");
}

HttpResponse RequestHandler::handleUpload(const HttpRequest& req) {
  std::string header = findHeader(req.headers, "X-Filename").value_or("");
  auto decoded = pathUnescape(header);
  // Falls back to the header as sent when it does not decode or decodes to nothing.
  // "My%20Song.mp3" becomes "My Song.mp3".
  std::string raw = decoded && !decoded->empty() ? *decoded : header;
  std::string name = uploadFileName(raw);
  auto refuse = [&](int status, std::string_view message) {
    HttpResponse r = errorResponse(status, message);
    if (req.body && !req.body->done()) r.closeConnection = true;
    return r;
  };
  // Checked before a file is created, so a refused name leaves nothing on disk.
  if (name.empty() || name == "." || name == "\\" || hasControlChars(name) || !vc::audio::IsSupportedAudio(name))
    return refuse(400, kUnsupportedAudio);

  // With a project open the file goes into its section's folder, so the saved queue finds it
  // after a restart; it is written under a hidden partial name there, held locked (a sweep of
  // what killed runs left must not take it) until it is named once complete.
  const std::string keepIn = options_.uploadFolder ? options_.uploadFolder() : std::string();
  std::string file;
  int fd = -1;
  if (keepIn.empty()) {
    auto path = drop_.allocate(name);
    if (!path) return refuse(500, path.error().message());
    file = path->string();
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, so the upload is not written
    // through to the link's target.
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return refuse(500, "open " + file + ": " + errnoText(errno));
  } else {
    std::error_code ec;
    std::filesystem::create_directories(keepIn, ec);
    if (ec) return refuse(500, "mkdir " + keepIn + ": " + ec.message());
    // The partial file comes already open; from here on both branches share the same copy loop.
    auto partial = createPartialFile(keepIn);
    if (!partial) return refuse(500, partial.error().message());
    file = partial->path.string();
    fd = partial->fd;
  }

  std::string copyError;
  // Copied in pieces of 64 KiB, so a long recording is not held in memory as a whole.
  std::vector<char> buf(1 << 16);
  while (req.body) {
    auto n = req.body->read(std::span<char>(buf.data(), buf.size()));
    if (!n) {
      copyError = n.error().message();
      break;
    }
    if (*n == 0) break;
    size_t off = 0;
    // write() may take fewer bytes than offered, so the rest is offered again from off; an
    // interrupted call is simply repeated.
    while (off < *n) {
      ssize_t w = ::write(fd, buf.data() + off, *n - off);
      if (w < 0) {
        if (errno == EINTR) continue;
        copyError = "write " + file + ": " + errnoText(errno);
        break;
      }
      off += static_cast<size_t>(w);
    }
    // The break above leaves just the inner loop; this one stops reading the body.
    if (!copyError.empty()) break;
  }
  if (!copyError.empty()) {
    ::unlink(file.c_str());
    ::close(fd);
    return refuse(400, copyError);
  }
  // True while the file on disk is this upload's own. The cleanup further down deletes the file
  // only then, so one that was already in the folder survives a failure.
  bool created = true;
  if (!keepIn.empty()) {
    // Named before it is closed, so its lock covers the partial file to its last moment.
    auto kept = keepUploadInFolder(file, keepIn, name);
    const bool closed = ::close(fd) == 0;
    // Saved at once, since later calls may overwrite errno. It has a meaning only when closed is
    // false.
    const int closeError = errno;
    if (!kept) return errorResponse(500, kept.error().message());
    file = kept->path.string();
    created = kept->created;
    if (!closed) {
      if (created) ::unlink(file.c_str());
      return errorResponse(500, "close " + file + ": " + errnoText(closeError));
    }
  } else if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(file.c_str());
    return refuse(500, "close " + file + ": " + errnoText(err));
  }
  // Without a LoadTracks action the upload counts as loaded and the file is kept.
  if (auto loaded = actions_.LoadTracks ? actions_.LoadTracks({file}) : Result<int64_t>(0); !loaded) {
    if (created) ::unlink(file.c_str());
    return errorResponse(400, loaded.error().message());
  }
  return stateResponse();
}

HttpResponse RequestHandler::handleSaveGraphic(const HttpRequest& req) {
  // Reads no further than the limit. A longer image loses its end chunk there and is refused as
  // incomplete.
  auto png = req.readBody(kGraphicLimit);
  // Must be taken after the read: it tells whether bytes are left over, in which case the
  // connection cannot serve another request.
  const bool unread = req.body && !req.body->done();
  auto withClose = [&](HttpResponse r) {
    r.closeConnection = unread;
    return r;
  };
  if (!png) return withClose(errorResponse(400, png.error().message()));
  if (!isCompletePNG(*png)) return withClose(errorResponse(400, "invalid PNG image"));
  // Without the action a complete image is answered like a saved one.
  if (actions_.SaveGeneratedFloralPNG) {
    if (auto r = actions_.SaveGeneratedFloralPNG(*png); !r) return withClose(errorResponse(500, r.error().message()));
  }
  return withClose(stateResponse());
}

HttpResponse RequestHandler::handleTVGraphic(const HttpRequest& req) {
  if (!actions_.TVGraphicPath) return notFound();
  std::string path = actions_.TVGraphicPath();
  if (path.empty()) return notFound();
  return serveFile(req, path, {{"Cache-Control", "no-store"}});
}

HttpResponse RequestHandler::handleTVSlide(const HttpRequest& req) {
  if (!actions_.TVSlidePath) return notFound();
  auto raw = queryValue(req.query(), "i");
  int64_t index = 0;
  // Checks the form, not the range: "-5" is passed on too, and an index without a slide is
  // expected to come back as an empty path, which gives 404.
  if (!raw || !parseDecimal(*raw, index)) return notFound();
  std::string path = actions_.TVSlidePath(index);
  if (path.empty()) return notFound();
  return serveFile(req, path, {{"Cache-Control", "no-store"}});
}

HttpResponse RequestHandler::handleIntroAudio(const HttpRequest& req) {
  std::string id = trimSpace(queryValue(req.query(), "id").value_or(""));
  if (id.empty() || !actions_.IntroAudioFilePath) return notFound();
  std::string path = trimSpace(actions_.IntroAudioFilePath(id));
  if (path.empty()) return notFound();
  return serveFile(req, path,
                   {{"Cache-Control", "no-store, no-cache, must-revalidate, max-age=0"},
                    {"Pragma", "no-cache"},
                    {"Expires", "0"}});
}

HttpResponse RequestHandler::handleFloralBackground(const HttpRequest& req) {
  const std::string query = req.query();
  std::string p = trimSpace(queryValue(query, "p").value_or(""));
  std::string s = trimSpace(queryValue(query, "s").value_or(""));
  std::string origText = trimSpace(queryValue(query, "orig").value_or(""));
  bool orig = origText == "1" || equalFoldAscii(origText, "true");
  // The screen's state fills just the values that the query leaves out, and is fetched only when
  // at least one is missing. With "orig=0" the text is not blank, so orig stays false even while
  // the screen shows original flowers.
  if ((p.empty() || s.empty() || origText.empty()) && actions_.TVSnapshot) {
    TVLiveState tv = actions_.TVSnapshot();
    if (p.empty()) p = tv.tv.PrimaryColor;
    if (s.empty()) s = tv.tv.SecondaryColor;
    if (origText.empty()) orig = tv.tv.OriginalFlowers;
  }
  if (!options_.floralBackground) return textResponse(500, "floral background unavailable");
  auto png = options_.floralBackground(p, s, orig);
  if (!png) return textResponse(500, png.error().message());
  return bytesResponse("image/png", "no-store", *png);
}

HttpResponse RequestHandler::handleEmbedded(const RouteSpec& route) {
  const EmbeddedFile* file = options_.files.find(route.asset);
  if (!file) {
    // A missing TV page is reported as a server error, while another missing asset is a plain 404.
    if (route.special == Special::TVPage) return textResponse(500, "TV asset missing");
    return notFound();
  }
  // Images may be cached for a day (86400 seconds); pages and scripts are fetched again on each
  // load.
  std::string_view cache = route.asset.ends_with(".png") ? "public, max-age=86400" : "no-store";
  return bytesResponse(embeddedType(route.asset), cache, file->text());
}

HttpResponse RequestHandler::handleFonts(const std::string& path) {
  std::string rest = path.substr(kFontsPrefix.size());
  // Reduces the path to its last component, so "a/b.ttf" looks up "b.ttf". The lookup goes to the
  // embedded files and does not touch the disk.
  std::string name = pathBase(rest);
  if (rest.empty() || !name.ends_with(".ttf") || name.find("..") != std::string::npos) return notFound();
  const EmbeddedFile* file = options_.files.find("assets/fonts/" + name);
  if (!file) return notFound();
  return bytesResponse("font/ttf", "public, max-age=86400", file->text());
}

// This stream is not counted as a page, so it does not keep the server alive by itself.
HttpResponse RequestHandler::handleDmxStream(const HttpRequest& req) {
  if (!actions_.LightingLivePreview) return textResponse(501, "DMX stream unavailable");
  if (!req.stream) return textResponse(500, "streaming unsupported");
  Headers headers = {{"Content-Type", "text/event-stream"},
                     {"Cache-Control", "no-cache"},
                     {"Connection", "keep-alive"},
                     {"X-Accel-Buffering", "no"}};
  if (!req.stream->begin(200, headers)) return streamed();
  auto sendFrame = [&] {
    std::string frame;
    try {
      frame = "data: " + toJson(actions_.LightingLivePreview()) + "\n\n";
    } catch (const std::exception&) {
      return true;  // no frame this time; the stream goes on
    }
    return req.stream->write(frame);
  };
  // The first frame goes out at once, so the page need not wait a full interval for its first
  // picture.
  if (!sendFrame()) return streamed();
  auto next = std::chrono::steady_clock::now() + options_.lightingFrame;
  for (;;) {
    if (req.stream->waitUntil(next, shutdown_) != StreamWake::Tick) break;
    if (!sendFrame()) break;
    // With a 50 ms frame, a write that blocks from 0 to 200 ms leaves next at 50; it is moved up
    // to 200, so one frame follows at once and not a run of overdue ones.
    next += options_.lightingFrame;
    auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;  // a slow client drops frames instead of bursting
  }
  return streamed();
}

HttpResponse RequestHandler::handleOpenURL(const HttpRequest& req) {
  std::string url;
  auto bounded = readBoundedBody(req, kCommandBodyLimit);
  if (!bounded) return bodyTooLarge();
  auto& text = *bounded;
  // A failed read is carried over as a failed parse, so both get the same 400 below.
  auto parsed = text ? json::parseFirstValue(*text) : Result<json::Json>(std::unexpected(text.error()));
  if (!parsed || !readFields(*parsed, member("url", url))) return errorResponse(400, "invalid URL request");
  url = trimSpace(url);
  auto allowedBy = [&](std::string_view root) {
    // The character after the root must be "/": a longer host name that merely begins with the
    // same text is refused, and so is a root followed directly by "?".
    return url == root || (url.size() > root.size() && url.starts_with(root) && url[root.size()] == '/');
  };
  if (!allowedBy(kTextToSpeechSiteRoot) && !allowedBy(kProductSiteRoot))
    return errorResponse(400, "unsupported external URL");
  Launcher& launcher = options_.launcher ? *options_.launcher : defaultLauncher_;
  if (auto r = launcher.start({"xdg-open", url}); !r) return errorResponse(500, r.error().message());
  return jsonResponse(200, R"({"ok":true})");
}

HttpResponse RequestHandler::handleColors() {
  JsonWriter w;
  // One object with two lists: the colours as records, then the family names as plain strings. The
  // calls must stay in this order to keep the brackets balanced.
  w.beginObject().key("colors").beginArray();
  for (const auto& c : weddingColors()) writeJson(w, c);
  w.endArray().key("families").beginArray();
  for (auto f : weddingColorFamilies()) w.value(f);
  w.endArray().endObject();
  return jsonResponse(200, std::move(w).str());
}

HttpResponse RequestHandler::handleColorGuidePage() {
  // An empty text means that no chart was supplied, which is answered with 404 and not with a
  // blank page.
  if (actions_.ColorChartHTML.empty()) return textResponse(404, "color chart not available");
  return bytesResponse("text/html; charset=utf-8", "no-store", actions_.ColorChartHTML);
}

}  // namespace vc::server
