#pragma once
// Serving a file from disk the way browsers expect: content type from the extension or the first
// bytes, "Last-Modified", one byte range, and the conditional headers. Only regular files are
// served; a path with NUL or control characters is refused before the file system is touched.
#include <string>

#include "server/http_message.h"

namespace vc::server {

// Request thread. `extra` headers (cache rules) are added to every reply. Missing, unreadable or
// non-regular files answer 404 "404 page not found".
HttpResponse serveFile(const HttpRequest& req, const std::string& path, const Headers& extra);

// True when s holds NUL or another control character.
bool hasControlChars(std::string_view s);

// "Mon, 02 Jan 2006 15:04:05 GMT" and back (seconds since the Unix epoch).
std::string httpDate(int64_t unixSeconds);
bool parseHttpDate(std::string_view text, int64_t& unixSeconds);

// Content type by lower-cased extension, "" when unknown.
std::string contentTypeByExtension(std::string_view path);

}  // namespace vc::server
