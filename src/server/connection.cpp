/*
 * Serves HTTP/1.1 requests one after another on a single blocking socket until the exchange or an
 * error ends the connection. Each turn parses a header with Beast, copies it into an HttpRequest,
 * and hands the handler a body reader and a stream writer that work on the same socket. The
 * handler either streams its reply through the writer, which ends the connection, or returns a
 * response that is written once the rest of the request body has been dealt with. The read buffer
 * outlives the single request, because one receive may already hold bytes of the next. No function
 * here closes the descriptor.
 */
#include "server/connection.h"

#include <poll.h>
#include <limits.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <limits>
#include <stdexcept>

#include "common/strings.h"

namespace vc::server {

namespace net = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

// A blocking socket seen as Beast's synchronous read stream.
struct FdStream {
  int fd;

  // Returns after the first receive that yields data, so a short read is normal and later buffers
  // may stay untouched. An orderly close by the peer becomes the eof error, since Beast takes zero
  // bytes without an error as no news of the end.
  template <class Buffers>
  size_t read_some(const Buffers& buffers, error_code& ec) {
    ec = {};
    for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers); ++it) {
      net::mutable_buffer b = *it;
      if (b.size() == 0) continue;
      for (;;) {
        ssize_t n = ::recv(fd, b.data(), b.size(), 0);
        if (n > 0) return static_cast<size_t>(n);
        if (n == 0) {
          ec = net::error::eof;
          return 0;
        }
        if (errno == EINTR) continue;
        ec = error_code(errno, boost::system::system_category());
        return 0;
      }
    }
    return 0;
  }

  template <class Buffers>
  size_t read_some(const Buffers& buffers) {
    error_code ec;
    size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
};

// A send may take only part of the data, so the view shrinks by what was accepted until it is
// empty. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
// the process.
bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Sends the pieces in order with as few calls as the socket allows.
bool sendAllGathered(int fd, std::initializer_list<std::string_view> pieces) {
  std::vector<iovec> iov;
  for (std::string_view p : pieces) {
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  }
  size_t first = 0;
  while (first < iov.size()) {
    msghdr msg{};
    msg.msg_iov = iov.data() + first;
    // The kernel refuses a message with more than IOV_MAX pieces, so longer lists go out over
    // several rounds.
    msg.msg_iovlen = std::min<size_t>(iov.size() - first, IOV_MAX);
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Skips the pieces sent in full, then trims the one cut in the middle. With pieces of 100, 50
    // and 200 bytes and 120 sent, the first is passed, left becomes 20, and the second restarts at
    // its byte 20 with 30 to go.
    auto left = static_cast<size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (left > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

// sendfile advances the local offset itself, so only the remaining length is counted here, in
// steps of at most 1 MiB. A return of zero means the file ended before the expected length; that
// is a failure, as the header has already announced the full length.
bool sendFile(int sock, const FileBody& file) {
  off_t offset = static_cast<off_t>(file.offset);
  uint64_t left = file.length;
  while (left > 0) {
    ssize_t n = ::sendfile(sock, file.fd, &offset, std::min<uint64_t>(left, 1 << 20));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    left -= static_cast<uint64_t>(n);
  }
  return true;
}

std::string statusLine(int status) {
  auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
}

// Framing headers set by the handler are dropped because the writers add their own; a second,
// differing one would leave the client unsure where the body ends. The blank line that ends the
// header is left to the caller.
std::string headerBlock(const Headers& headers) {
  std::string out;
  for (const auto& [k, v] : headers) {
    if (equalFoldAscii(k, "Content-Length") || equalFoldAscii(k, "Transfer-Encoding")) continue;
    out += k + ": " + v + "\r\n";
  }
  return out;
}

// Holds references to the connection's stream and buffer and to this request's parser, so it must
// not outlive the request being served.
class SocketBody final : public BodyReader {
 public:
  SocketBody(FdStream& stream, boost::beast::flat_buffer& buffer, http::request_parser<http::buffer_body>& parser,
             bool expectContinue)
      : stream_(stream), buffer_(buffer), parser_(parser), expectContinue_(expectContinue) {}

  Result<size_t> read(std::span<char> out) override {
    if (failed_) return fail(failure_);
    if (parser_.is_done() || out.empty()) return size_t{0};
    if (expectContinue_) {
      // The interim reply goes out once, on the first read that needs bytes, so a client waiting
      // for it sends no body until somebody asks for it.
      expectContinue_ = false;
      (void)sendAll(stream_.fd, "HTTP/1.1 100 Continue\r\n\r\n");
    }
    for (;;) {
      auto& body = parser_.get().body();
      body.data = out.data();
      body.size = out.size();
      error_code ec;
      try {
        http::read(stream_, buffer_, parser_, ec);
      } catch (const std::length_error&) {
        ec = http::error::header_limit;  // a trailer line over 64 KiB, as in the header
      }
      // need_buffer only says that the caller's span is full. Beast leaves the unused room in
      // body().size, so with a span of 4096 and 1096 left over, 3000 bytes were read.
      if (ec == http::error::need_buffer) ec = {};
      size_t n = out.size() - parser_.get().body().size;
      if (ec) {
        failed_ = true;
        failure_ = (ec == net::error::eof || ec == http::error::partial_message) ? "unexpected EOF" : ec.message();
        // Bytes that arrived before the error are delivered first; the stored failure is then
        // returned by the next call and every later one.
        if (n > 0) return n;
        return fail(failure_);
      }
      if (n > 0 || parser_.is_done()) return n;
    }
  }

  bool done() const override { return !failed_ && parser_.is_done(); }
  bool failed() const { return failed_; }

 private:
  FdStream& stream_;
  boost::beast::flat_buffer& buffer_;
  http::request_parser<http::buffer_body>& parser_;
  bool expectContinue_;
  bool failed_ = false;
  std::string failure_;
};

class SocketStream final : public StreamWriter {
 public:
  explicit SocketStream(int fd) : fd_(fd) {}

  bool begin(int status, const Headers& headers) override {
    begun_ = true;
    ok_ = sendAll(fd_, statusLine(status) + headerBlock(headers) + "Transfer-Encoding: chunked\r\n\r\n");
    return ok_;
  }

  // Each call becomes one chunk: the size in hex, the bytes, and a line end, so 26 bytes start
  // with "1a". Empty input is skipped because a chunk of size zero would end the body. After a
  // failed send, or before begin, nothing is sent and false is returned.
  bool write(std::string_view bytes) override {
    if (!ok_ || bytes.empty()) return ok_;
    char len[32];
    std::snprintf(len, sizeof len, "%zx\r\n", bytes.size());
    ok_ = sendAll(fd_, std::string(len) + std::string(bytes) + "\r\n");
    return ok_;
  }

  StreamWake waitUntil(std::chrono::steady_clock::time_point deadline, const PollableSignal& stop) override {
    for (;;) {
      if (stop.fired()) return StreamWake::Stopped;
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return StreamWake::Tick;
      // Rounded up, as a remainder of 0.4 ms cut to zero would make poll return at once and spin
      // until the deadline.
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      pollfd fds[2] = {{fd_, POLLIN | POLLRDHUP, 0}, {stop.fd(), POLLIN, 0}};
      int r = ::poll(fds, 2, static_cast<int>(ms));
      if (r < 0 && errno != EINTR) return StreamWake::Gone;
      // A timeout or an interrupted call returns to the top, where the stop signal and the
      // deadline are checked again.
      if (r <= 0) continue;
      if (fds[1].revents) return StreamWake::Stopped;
      if (fds[0].revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) return StreamWake::Gone;
      if (fds[0].revents & POLLIN) {
        char scratch[4096];  // a stream's client has nothing more to say; discard it
        ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return StreamWake::Gone;
      }
    }
  }

  // Ends the chunked body when the stream was started and still works.
  void finish() {
    if (begun_ && ok_) (void)sendAll(fd_, "0\r\n\r\n");
  }
  bool begun() const { return begun_; }

 private:
  int fd_;
  bool begun_ = false;
  bool ok_ = false;
};

// A HEAD reply carries the length of the body it leaves out, while 1xx, 204 and 304 carry neither
// length nor body.
bool writeResponse(int fd, const HttpResponse& resp, bool head, bool close) {
  std::string out = statusLine(resp.status) + headerBlock(resp.headers);
  const bool bodyless = resp.status == 204 || resp.status == 304 || resp.status < 200;
  uint64_t length = resp.file ? resp.file->length : resp.bodySize();
  if (!bodyless) out += "Content-Length: " + std::to_string(length) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (head || bodyless) return sendAll(fd, out);
  if (resp.file) return sendAll(fd, out) && sendFile(fd, *resp.file);
  if (resp.shared) {
    // The kept text goes out from where it is kept: one gathered send, no copy.
    const std::string_view body = resp.body;
    // The shared text is inserted into the body at this position: with body "abcdef" and sharedAt
    // 2, the client gets "ab", the shared text, then "cdef". The clamp keeps substr from throwing
    // when the position lies past the end.
    const size_t at = std::min(resp.sharedAt, body.size());
    return sendAllGathered(fd, {out, body.substr(0, at), *resp.shared, body.substr(at)});
  }
  out += resp.body;
  return sendAll(fd, out);
}

// Reads and drops what is left of a body the route did not read, up to a limit; false when the
// connection cannot be reused.
bool drainBody(SocketBody& body) {
  char buf[16384];
  size_t total = 0;
  while (!body.done()) {
    auto n = body.read(std::span<char>(buf, sizeof buf));
    if (!n || (*n == 0 && !body.done())) return false;
    total += *n;
    if (total > (1u << 20)) return false;
  }
  return true;
}

// Ends a connection whose client may still be sending (a refused body, headers over the limit):
// closing with unread bytes would reset the connection and the client could lose the reply, so
// the sending side is shut first and what still arrives is read and dropped for a short while.
void closeAfterUnreadInput(int fd) {
  ::shutdown(fd, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  char scratch[65536];
  size_t dropped = 0;
  // Two bounds end the loop: a fixed one-second deadline, which new data does not extend, and 64
  // MiB of dropped input.
  while (dropped < (64u << 20)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p = {fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    if (n > 0) dropped += static_cast<size_t>(n);
  }
}

}  // namespace

void serveHttpConnection(int fd, RequestHandler& handler) {
  FdStream stream{fd};
  boost::beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::buffer_body> parser;
    // No body size is refused at this level; the body is handed over piece by piece as it is read.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    parser.header_limit(1 << 20);
    error_code ec;
    try {
      http::read_header(stream, buffer, parser, ec);
    } catch (const std::length_error&) {
      // Beast keeps each field's name and value lengths in 16 bits and throws for one line over
      // 64 KiB, well inside the header block's limit: the same refusal with a reply.
      ec = http::error::header_limit;
    }
    if (ec == http::error::need_buffer) ec = {};  // a header with an empty body is complete
    if (ec) {
      if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        (void)writeResponse(fd, textResponse(431, "431 Request Header Fields Too Large"), false, true);
        closeAfterUnreadInput(fd);
        return;
      }
      // Only a parse error earns a 400. Socket errors belong to another category, and a connection
      // that ended between or within headers has nobody left to answer.
      const bool malformed = ec.category() == http::make_error_code(http::error::bad_target).category() &&
                             ec != http::error::end_of_stream && ec != http::error::partial_message;
      if (malformed) {
        (void)writeResponse(fd, textResponse(400, "400 Bad Request"), false, true);
        closeAfterUnreadInput(fd);
      }
      return;
    }
    auto& msg = parser.get();
    HttpRequest req;
    req.method = std::string(msg.method_string());
    req.target = std::string(msg.target());
    for (const auto& field : msg) req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    bool expectContinue = false;
    if (auto expect = findHeader(req.headers, "Expect")) expectContinue = equalFoldAscii(trimSpace(*expect), "100-continue");
    SocketBody body(stream, buffer, parser, expectContinue);
    SocketStream events(fd);
    req.body = &body;
    req.stream = &events;
    const bool keepAlive = parser.keep_alive();

    HttpResponse resp = handler.handle(req);
    if (resp.streamed || events.begun()) {
      events.finish();
      return;
    }
    // This is settled before the reply is written, because the header has to announce the close.
    // Leftover body bytes must be drained before reuse, or they would be parsed as the next
    // request.
    bool close = resp.closeConnection || !keepAlive || body.failed();
    if (!close && !body.done() && !drainBody(body)) close = true;
    const bool sent = writeResponse(fd, resp, req.method == "HEAD", close);
    if (sent && close && !body.done() && !body.failed()) closeAfterUnreadInput(fd);
    if (!sent || close) return;
  }
}

}  // namespace vc::server
