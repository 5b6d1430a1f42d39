/*
 * Turns a path on disk into a complete reply. serveFile opens and checks the file, then evaluates
 * the conditional headers, picks the content type and finally applies a range; each stage can end
 * the request early. The descriptor belongs to a local FileBody until the last step moves it into
 * the reply, so early returns close it. File contents are read here only to guess a type;
 * otherwise the reply carries just descriptor, offset and length. Times are compared in whole
 * seconds, the precision of HTTP dates.
 */
#include "server/file_serving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::server {

namespace {

HttpResponse notFound() { return textResponse(404, "404 page not found"); }

// Looks only at the n bytes given, so an empty or very short file falls through to the general
// binary type. RIFF is a container shared by several formats, hence the second test at byte 8.
std::string sniff(const unsigned char* p, size_t n) {
  auto starts = [&](std::string_view sig, size_t at = 0) {
    return n >= at + sig.size() && std::memcmp(p + at, sig.data(), sig.size()) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("RIFF") && starts("WEBPVP", 8)) return "image/webp";
  if (starts("RIFF") && starts("WAVE", 8)) return "audio/wave";
  if (starts("ID3")) return "audio/mpeg";
  return "application/octet-stream";
}

struct ByteRange {
  uint64_t start = 0;
  uint64_t length = 0;
};

enum class RangeParse { None, One, Many, Invalid };

// Parses "bytes=a-b[, ...]" against size.
RangeParse parseRange(std::string_view header, uint64_t size, ByteRange& one) {
  // With size 1000, "bytes=0-99" gives start 0 and length 100, "bytes=900-" gives 900 and 100, and
  // "bytes=-200" gives 800 and 200. The output argument is written only when One is returned.
  constexpr std::string_view prefix = "bytes=";
  if (header.substr(0, prefix.size()) != prefix) return RangeParse::Invalid;
  auto specs = splitString(header.substr(prefix.size()), ',');
  std::vector<ByteRange> ranges;
  bool anyOverlap = false;
  for (auto& raw : specs) {
    std::string spec = trimSpace(raw);
    if (spec.empty()) continue;
    auto dash = spec.find('-');
    if (dash == std::string::npos) return RangeParse::Invalid;
    std::string a = trimSpace(spec.substr(0, dash)), b = trimSpace(spec.substr(dash + 1));
    auto digits = [](const std::string& s) {
      // At most 18 digits stay well below the 64-bit limit, so stoull cannot throw on input that
      // passes.
      return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 19;
    };
    ByteRange r;
    if (a.empty()) {
      if (!digits(b)) return RangeParse::Invalid;
      uint64_t suffix = std::stoull(b);
      // "-0" asks for no bytes. It is skipped rather than refused, so other ranges in the list
      // still count.
      if (suffix == 0) continue;
      if (suffix > size) suffix = size;
      r.start = size - suffix;
      r.length = size - r.start;
    } else {
      if (!digits(a)) return RangeParse::Invalid;
      uint64_t start = std::stoull(a);
      // Skipping keeps "bytes=0-9,5000-" usable on a 1000-byte file. It also ensures that size is
      // at least 1 below, so size - 1 cannot wrap.
      if (start >= size) continue;  // does not overlap
      uint64_t end;
      if (b.empty()) {
        end = size - 1;
      } else {
        if (!digits(b)) return RangeParse::Invalid;
        end = std::stoull(b);
        if (end < start) return RangeParse::Invalid;
        // An end past the file is cut back: "900-5000" of 1000 bytes ends at 999.
        if (end >= size) end = size - 1;
      }
      r.start = start;
      // Both ends are inclusive, so "5-5" is one byte.
      r.length = end - start + 1;
    }
    anyOverlap = true;
    ranges.push_back(r);
  }
  // Reached with an empty list too, or when each range lay past the end; serveFile answers 416 for
  // both.
  if (!anyOverlap) return RangeParse::Invalid;
  if (ranges.size() > 1) return RangeParse::Many;
  one = ranges.front();
  return RangeParse::One;
}

}  // namespace

bool hasControlChars(std::string_view s) {
  // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as control
  // characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

std::string httpDate(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Fixed English names, since strftime would follow the process locale and HTTP dates must not.
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

bool parseHttpDate(std::string_view text, int64_t& unixSeconds) {
  std::string s(text);
  // Tries the usual HTTP form first, then the two older ones with a full weekday and with the year
  // last. On failure unixSeconds is left unchanged.
  for (const char* fmt : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %d %H:%M:%S %Y"}) {
    std::tm tm{};
    const char* end = strptime(s.c_str(), fmt, &tm);
    // strptime stops at the first character it cannot use, so requiring the terminator here
    // rejects trailing text.
    if (end && *end == '\0') {
      // timegm reads the fields as UTC; mktime would shift them by the local time zone.
      unixSeconds = static_cast<int64_t>(timegm(&tm));
      return true;
    }
  }
  return false;
}

std::string contentTypeByExtension(std::string_view path) {
  std::string ext = toLowerAscii(pathExt(path));
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".gif") return "image/gif";
  if (ext == ".webp") return "image/webp";
  if (ext == ".mp3") return "audio/mpeg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ttf") return "font/ttf";
  return "";
}

HttpResponse serveFile(const HttpRequest& req, const std::string& path, const Headers& extra) {
  // open stops at the first NUL, so a path holding one would name a different file than the string
  // says.
  if (path.empty() || hasControlChars(path)) return notFound();
  // O_NONBLOCK: opening a FIFO must not hang the request; only regular files get past fstat.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return notFound();
  // Takes ownership before the first check that can fail. Offset and length are filled in once the
  // range is known.
  FileBody file(fd, 0, 0);
  struct stat st{};
  // Checks the opened descriptor rather than the path, so a file swapped in between cannot slip
  // past the test.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return notFound();
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec);

  HttpResponse resp;
  resp.headers = extra;
  const bool getOrHead = req.method == "GET" || req.method == "HEAD";
  auto header = [&](std::string_view n) { return findHeader(req.headers, n); };
  if (mtime > 0) setHeader(resp.headers, "Last-Modified", httpDate(mtime));

  // Preconditions. There are no entity tags, so only "*" can match one.
  if (auto im = header("If-Match"); im && trimSpace(*im) != "*") {
    resp.status = 412;
    return resp;
  } else if (auto ius = header("If-Unmodified-Since"); !im && ius) {
    // Consulted only when If-Match is absent; a date that does not parse is ignored rather than
    // failing the request.
    int64_t t;
    if (parseHttpDate(trimSpace(*ius), t) && mtime > t) {
      resp.status = 412;
      return resp;
    }
  }
  if (auto inm = header("If-None-Match"); inm && trimSpace(*inm) == "*") {
    // The file exists at this point, so "*" matches: a read is told its copy is still good, and
    // other methods fail the precondition.
    if (getOrHead) {
      resp.status = 304;
      return resp;
    }
    resp.status = 412;
    return resp;
  } else if (auto ims = header("If-Modified-Since"); !inm && ims && getOrHead) {
    int64_t t;
    // Equality counts as unchanged, because clients send back the very Last-Modified value they
    // were given.
    if (parseHttpDate(trimSpace(*ims), t) && mtime <= t) {
      resp.status = 304;
      return resp;
    }
  }

  std::string ctype = contentTypeByExtension(path);
  if (ctype.empty()) {
    unsigned char head[512];
    // pread leaves the file position alone, and passing n keeps sniff away from the unfilled part
    // of the buffer.
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    ctype = sniff(head, n > 0 ? static_cast<size_t>(n) : 0);
  }
  setHeader(resp.headers, "Content-Type", ctype);
  setHeader(resp.headers, "Accept-Ranges", "bytes");

  uint64_t offset = 0, length = size;
  resp.status = 200;
  auto range = header("Range");
  if (range && getOrHead) {
    bool honour = true;
    if (auto ifRange = header("If-Range")) {
      int64_t t;
      // The date must match exactly. An entity tag does not parse as a date, so it yields the
      // whole file instead of a part that might belong to older contents.
      honour = parseHttpDate(trimSpace(*ifRange), t) && mtime == t;
    }
    if (honour) {
      ByteRange one;
      switch (parseRange(trimSpace(*range), size, one)) {
        case RangeParse::Invalid: {
          auto r = textResponse(416, "invalid range: failed to overlap");
          setHeader(r.headers, "Content-Range", "bytes */" + std::to_string(size));
          return r;
        }
        case RangeParse::One:
          offset = one.start;
          length = one.length;
          resp.status = 206;
          // The last position is inclusive: offset 900 and length 100 of 1000 bytes read "bytes
          // 900-999/1000".
          setHeader(resp.headers, "Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                       std::to_string(offset + length - 1) + "/" +
                                                       std::to_string(size));
          break;
        case RangeParse::Many:  // several ranges: the whole file, which the standard allows
        case RangeParse::None:
          break;
      }
    }
  }
  file.offset = offset;
  file.length = length;
  resp.file = std::move(file);
  return resp;
}

}  // namespace vc::server
