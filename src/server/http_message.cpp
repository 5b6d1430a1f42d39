/*
 * Holds the shared mechanics of requests and replies: header lists searched in order ignoring
 * case, bodies pulled piece by piece, and builders that fill in status, headers and text. A file
 * body owns its descriptor and passes it on only by move.
 */
#include "server/http_message.h"

#include <unistd.h>

#include <cstring>

#include "common/json_writer.h"
#include "common/strings.h"

namespace vc::server {

std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (equalFoldAscii(k, name)) return v;
  return std::nullopt;
}

size_t countHeader(const Headers& headers, std::string_view name) {
  size_t n = 0;
  for (const auto& [k, v] : headers) n += equalFoldAscii(k, name) ? 1 : 0;
  return n;
}

void setHeader(Headers& headers, std::string_view name, std::string value) {
  for (auto& [k, v] : headers) {
    // Changes the first match and keeps its spelling; later duplicates stay.
    if (equalFoldAscii(k, name)) {
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::move(value));
}

Result<size_t> StringBodyReader::read(std::span<char> buf) {
  size_t n = std::min(buf.size(), body_.size() - pos_);
  // The bytes before the cut are delivered first; the error comes once nothing is left to copy.
  if (n == 0 && cut_) return fail("unexpected EOF");
  std::memcpy(buf.data(), body_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::string HttpRequest::path() const {
  // Splits at the first '?': "/a?b=1?c" has path "/a" and query "b=1?c".
  auto q = target.find('?');
  return q == std::string::npos ? target : target.substr(0, q);
}

std::string HttpRequest::query() const {
  auto q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

Result<std::string> HttpRequest::readBody(size_t limit) const {
  std::string out;
  if (!body) return out;
  char buf[16384];
  // Stopping at the limit looks the same as a body of exactly that size; the reader's done() can
  // tell them apart. A read error discards what was gathered.
  while (out.size() < limit) {
    size_t want = std::min(sizeof buf, limit - out.size());
    auto n = body->read(std::span<char>(buf, want));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

FileBody& FileBody::operator=(FileBody&& o) noexcept {
  if (this != &o) {
    // Releases the file held so far, then leaves the source at -1 so that only one object closes
    // the descriptor.
    if (fd >= 0) ::close(fd);
    fd = std::exchange(o.fd, -1);
    offset = o.offset;
    length = o.length;
  }
  return *this;
}

FileBody::~FileBody() {
  if (fd >= 0) ::close(fd);
}

std::string HttpResponse::bodyText() const {
  if (!shared) return body;
  std::string all = body;
  // With body "[]", sharedAt 1 and shared text "7", the result is "[7]".
  all.insert(sharedAt, *shared);
  return all;
}

HttpResponse jsonResponse(int status, std::string json) {
  HttpResponse r;
  r.status = status;
  r.headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
  r.body = std::move(json);
  r.body.push_back('\n');
  return r;
}

HttpResponse errorResponse(int status, std::string_view message) {
  JsonWriter w;
  w.beginObject().field("error", message).endObject();
  return jsonResponse(status, std::move(w).str());
}

HttpResponse textResponse(int status, std::string_view message) {
  HttpResponse r;
  r.status = status;
  r.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
  r.body = std::string(message) + "\n";
  return r;
}

HttpResponse emptyResponse(int status) {
  HttpResponse r;
  r.status = status;
  return r;
}

}  // namespace vc::server
