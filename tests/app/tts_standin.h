/*
 * Plays the server side of HTTP/1.1 on a real socket, one exchange to a connection. The accept
 * thread gives each connection to a new thread, which reads the request, stores it, asks the
 * handler and writes the reply. One mutex guards the stored requests and the stop flag, and a
 * condition variable wakes stalled replies when the destructor sets that flag. The free functions
 * supply matching test data: an MP3 clip and a voice list.
 */
#pragma once
// A loopback stand-in for the text-to-speech service, started by the test: it records every
// request (method, target, headers, body) and answers what the test's handler says, over plain
// HTTP or over TLS with a certificate made at test time. Each connection has its own thread; a
// stalled reply waits until the stand-in is stopped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/wav_fixture.h"

namespace vc::app::testing {

struct RecordedRequest {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in order
  // Returns every value in the order received, so a caller can tell a repeated header from a
  // single one. The name must be given in lower case, as the names are stored.
  std::vector<std::string> header(const std::string& lowerName) const {
    std::vector<std::string> v;
    for (const auto& [k, val] : headers)
      if (k == lowerName) v.push_back(val);
    return v;
  }
};

struct CannedReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool stall = false;  // send nothing; hold the connection until the stand-in stops
};

// A self-signed certificate for 127.0.0.1 (it is its own authority), made with the openssl tool.
struct TestCertificate {
  std::string cert, key;
  // Both paths stand between single quotes in a shell command, so dir must not contain one. An
  // empty cert path is the sign of failure that callers check.
  static TestCertificate make(const std::filesystem::path& dir) {
    TestCertificate c{(dir / "standin.crt").string(), (dir / "standin.key").string()};
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout '" + c.key + "' -out '" + c.cert +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) c.cert.clear();
    return c;
  }
};

class TTSStandIn {
 public:
  using Handler = std::function<CannedReply(const RecordedRequest&)>;

  // The certificate is read only here, so tls need not outlive the constructor. The accept thread
  // starts last because it uses the listener and the TLS context at once. The handler runs on the
  // connection threads, possibly on several together, so it must bear concurrent calls.
  explicit TTSStandIn(Handler handler, const TestCertificate* tls = nullptr) : handler_(std::move(handler)) {
    if (tls) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_file(ctx_, tls->cert.c_str(), SSL_FILETYPE_PEM);
      SSL_CTX_use_PrivateKey_file(ctx_, tls->key.c_str(), SSL_FILETYPE_PEM);
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    // The address was zeroed, so bind was asked for port 0 and the kernel chose a free one;
    // getsockname tells which.
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  // The flag is set under the mutex so that a stalled thread cannot miss the wake-up between
  // testing it and going to sleep. The accept thread is joined first, since it alone adds to
  // connections_, and the TLS context is freed only when no connection can use it.
  ~TTSStandIn() {
    {
      std::lock_guard lk(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listener_);
    if (ctx_) SSL_CTX_free(ctx_);
  }

  // The host changes only the text of the URL; the listener stays on 127.0.0.1. A test uses this
  // to reach it under a name the certificate lacks.
  std::string baseURL(const std::string& host = "127.0.0.1") const {
    return std::string(ctx_ ? "https://" : "http://") + host + ":" + std::to_string(port_);
  }
  // Returns a copy taken under the lock, as connection threads may still be adding requests.
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lk(mu_);
    return requests_;
  }

 private:
  struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    ssize_t read(char* buf, size_t n) { return ssl ? SSL_read(ssl, buf, static_cast<int>(n)) : ::read(fd, buf, n); }
    // One call may take only part of the data, so it loops over the rest. MSG_NOSIGNAL turns a
    // send to a closed peer into an error instead of a signal that would end the test program.
    bool write(std::string_view s) {
      while (!s.empty()) {
        const ssize_t w = ssl ? SSL_write(ssl, s.data(), static_cast<int>(s.size())) : ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
        if (w <= 0) return false;
        s.remove_prefix(static_cast<size_t>(w));
      }
      return true;
    }
  };

  bool stopping() {
    std::lock_guard lk(mu_);
    return stopping_;
  }

  void acceptLoop() {
    while (!stopping()) {
      pollfd p{listener_, POLLIN, 0};
      // Waits at most 50 ms at a time, so the loop returns to the stop flag even when no client
      // connects; a bare accept could block the destructor's join.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lk(mu_);
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    Conn c{fd, nullptr};
    if (ctx_) {
      c.ssl = SSL_new(ctx_);
      SSL_set_fd(c.ssl, fd);
      // A client that rejects the certificate ends here, before anything is recorded.
      if (SSL_accept(c.ssl) <= 0) {
        finish(c);
        return;
      }
    }
    std::string in;
    char buf[65536];
    size_t headerEnd;
    // A read may stop in the middle of the headers or run on into the body, so all bytes are
    // gathered until the blank line is found.
    while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = c.read(buf, sizeof buf);
      if (n <= 0) return finish(c);
      in.append(buf, static_cast<size_t>(n));
    }
    RecordedRequest req;
    std::istringstream head(in.substr(0, headerEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    first >> req.method >> req.target;
    size_t contentLength = 0;
    while (std::getline(head, line)) {
      // getline removes only the "\n". The last header has no "\r" either, because the text was
      // cut just before the blank line's marker.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon), value = line.substr(colon + 1);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
      value.erase(0, value.find_first_not_of(' '));
      if (name == "content-length") contentLength = std::stoul(value);
      req.headers.emplace_back(name, value);
    }
    // Skips the four bytes of the marker and keeps what already arrived of the body; the loop then
    // reads the remainder. Without a Content-Length the target is 0 and nothing more is read.
    req.body = in.substr(headerEnd + 4);
    while (req.body.size() < contentLength) {
      const ssize_t n = c.read(buf, sizeof buf);
      if (n <= 0) break;
      req.body.append(buf, static_cast<size_t>(n));
    }
    {
      // Stored before the handler runs and before any reply is sent, so a client that has its
      // answer will find its request in requests(). The lock is released before the handler is
      // called.
      std::lock_guard lk(mu_);
      requests_.push_back(req);
    }
    const CannedReply r = handler_(req);
    if (r.stall) {
      std::unique_lock lk(mu_);
      cv_.wait(lk, [this] { return stopping_; });
      return finish(c);
    }
    // Content-Length is worked out from the body here, so a canned reply should not list it among
    // its own headers.
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " Reply\r\nContent-Length: " + std::to_string(r.body.size()) +
                      "\r\nConnection: close\r\n";
    for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
    out += "\r\n";
    // A client may hang up once it has read up to its limit; the failed write is then ignored and
    // the connection closed as usual.
    if (c.write(out)) c.write(r.body);
    finish(c);
  }

  // Each way out of serve() ends here exactly once. The TLS close message needs the socket, so it
  // goes out before the descriptor is closed.
  void finish(Conn& c) {
    if (c.ssl) {
      SSL_shutdown(c.ssl);
      SSL_free(c.ssl);
    }
    ::shutdown(c.fd, SHUT_RDWR);
    ::close(c.fd);
  }

  Handler handler_;
  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  // Guards stopping_ and requests_, and connections_ while the accept thread is adding to it.
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> connections_;
};

// A real MP3 of a steady tone, made by lame from a generated WAV; empty when lame is missing.
inline std::string toneMp3Bytes(const std::filesystem::path& dir, double seconds, const std::string& name = "tone") {
  const auto wav = dir / (name + ".wav");
  const auto mp3 = dir / (name + ".mp3");
  writeToneWav(wav, seconds);
  const std::string cmd = "lame --quiet -b 128 '" + wav.string() + "' '" + mp3.string() + "' >/dev/null 2>&1";
  // A failed command gives an empty string, which callers check before using the clip.
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream f(mp3, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The service's voice list as it answers it.
inline std::string voiceListJson() {
  // The second entry has an empty voice_id and the third no category, to exercise how a client
  // treats incomplete voices.
  return R"({"voices":[{"voice_id":"v-rachel","name":"Rachel","category":"premade","labels":{"accent":"american"}},)"
         R"({"voice_id":"","name":"Broken"},{"voice_id":"v-own","name":"My <Voice> & Co"}],"has_more":false})";
}

}  // namespace vc::app::testing
