#pragma once
// The request and reply forms the route handlers work on. They know nothing of sockets: the
// connection loop fills a request (with a body reader and, for event streams, a stream writer)
// and sends the reply, so routes are tested without a network.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"
#include "server/pollable_signal.h"

namespace vc::server {

using Headers = std::vector<std::pair<std::string, std::string>>;

// First value of a header, matched ignoring case; nullopt when absent.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);
// How many times a header occurs, matched ignoring case.
size_t countHeader(const Headers& headers, std::string_view name);
// Replaces (or adds) a header.
void setHeader(Headers& headers, std::string_view name, std::string value);

// Pulls the request body in pieces. Not thread-safe; used by the request's own thread.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Fills up to buf.size() bytes; 0 at the end of the body; an error when the body was cut.
  virtual Result<size_t> read(std::span<char> buf) = 0;
  // True once the whole body has been read.
  virtual bool done() const = 0;
};

// A body held in memory (tests, small bodies). `cut` makes it fail after the bytes, as a client
// that went away mid-body would.
class StringBodyReader final : public BodyReader {
 public:
  explicit StringBodyReader(std::string body, bool cut = false) : body_(std::move(body)), cut_(cut) {}
  Result<size_t> read(std::span<char> buf) override;
  bool done() const override { return !cut_ && pos_ >= body_.size(); }

 private:
  std::string body_;
  size_t pos_ = 0;
  bool cut_;
};

// What ended a wait of an event stream.
enum class StreamWake { Tick, Gone, Stopped };

// The writing side of an event stream, owned by the connection. Used by the request's thread.
class StreamWriter {
 public:
  virtual ~StreamWriter() = default;
  // Sends the status line and headers (a chunked reply without a length).
  virtual bool begin(int status, const Headers& headers) = 0;
  // Sends bytes and flushes them; false when the connection failed.
  virtual bool write(std::string_view bytes) = 0;
  // Waits until `deadline` (Tick), the peer leaving or the connection closing (Gone), or `stop`
  // firing (Stopped).
  virtual StreamWake waitUntil(std::chrono::steady_clock::time_point deadline, const PollableSignal& stop) = 0;
};

struct HttpRequest {
  std::string method;
  std::string target;  // path and query as sent
  Headers headers;
  BodyReader* body = nullptr;      // nullptr: empty body
  StreamWriter* stream = nullptr;  // nullptr: this connection cannot stream

  std::string path() const;   // target without the query
  std::string query() const;  // text after '?', "" when none
  // Reads the whole body, at most `limit` bytes (the rest stays unread).
  Result<std::string> readBody(size_t limit = SIZE_MAX) const;
};

// An open file to be sent as (part of) the reply body.
struct FileBody {
  int fd = -1;
  uint64_t offset = 0;
  uint64_t length = 0;
  FileBody() = default;
  FileBody(int f, uint64_t off, uint64_t len) : fd(f), offset(off), length(len) {}
  FileBody(FileBody&& o) noexcept : fd(std::exchange(o.fd, -1)), offset(o.offset), length(o.length) {}
  FileBody& operator=(FileBody&& o) noexcept;
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;
  ~FileBody();
};

struct HttpResponse {
  int status = 200;
  Headers headers;
  std::string body;
  // A kept text sent inside the body, `sharedAt` bytes into `body`, without being copied into it
  // (the state reply's encoded queue).
  std::shared_ptr<const std::string> shared;
  size_t sharedAt = 0;
  std::optional<FileBody> file;  // when set, sent instead of `body`
  bool streamed = false;         // the handler already sent everything through the stream writer
  bool closeConnection = false;  // close the connection after this reply

  size_t bodySize() const { return body.size() + (shared ? shared->size() : 0); }
  // The whole body in one text.
  std::string bodyText() const;
};

// Reply builders, one each.
// JSON reply: "Content-Type" "application/json", "Cache-Control" "no-store", body = json + "\n".
HttpResponse jsonResponse(int status, std::string json);
// {"error": message} through jsonResponse.
HttpResponse errorResponse(int status, std::string_view message);
// Plain-text error form: "text/plain; charset=utf-8", message + "\n".
HttpResponse textResponse(int status, std::string_view message);
// Status only, no body.
HttpResponse emptyResponse(int status);

}  // namespace vc::server
