#include "app/track_paths.h"

#include <locale>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {
namespace {

constexpr std::string_view kDropFolderPrefix = "vowcaster-drop-";

const std::ctype<wchar_t>* unicodeCtype() {
  static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
    try {
      static const std::locale loc("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(loc);
    } catch (...) {
      return nullptr;
    }
  }();
  return facet;
}

}  // namespace

std::string lowerUtf8(std::string_view s) {
  const auto* ct = unicodeCtype();
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
      ++i;
      continue;
    }
    DecodedRune r = decodeRune(s.substr(i));
    if (r.rune == 0xFFFD && r.size <= 1) {  // invalid byte: keep it as it is
      out.push_back(s[i]);
      ++i;
      continue;
    }
    char32_t lower = r.rune;
    if (ct) lower = static_cast<char32_t>(ct->tolower(static_cast<wchar_t>(r.rune)));
    appendUtf8(out, lower);
    i += r.size;
  }
  return out;
}

namespace {

// Whether no "/" is followed by "." or "/": a path without a leading "." or a trailing "/" is then
// clean. Sixteen bytes a step where the processor has SSE2.
bool noSlashDotOrDoubleSlash(std::string_view p) {
  const char* s = p.data();
  const size_t n = p.size();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i slash = _mm_set1_epi8('/'), dot = _mm_set1_epi8('.');
  for (; i + 17 <= n; i += 16) {  // sixteen bytes and the one after them
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(bytes, slash),
                                       _mm_or_si128(_mm_cmpeq_epi8(next, dot), _mm_cmpeq_epi8(next, slash)));
    if (_mm_movemask_epi8(pair) != 0) return false;
  }
#endif
  for (; i + 1 < n; ++i) {
    if (s[i] == '/' && (s[i + 1] == '.' || s[i + 1] == '/')) return false;
  }
  return true;
}

}  // namespace

bool isCleanPath(std::string_view p) {
  if (p.empty()) return false;
  if (p == "/" || p == ".") return true;
  if (p.back() == '/') return false;
  if (p.front() != '.' && noSlashDotOrDoubleSlash(p)) return true;
  size_t start = p[0] == '/' ? 1 : 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    const std::string_view element = p.substr(start, end - start);
    // Empty elements ("//"), "." and ".." all clean to something else (".." conservatively).
    if (element.empty() || element == "." || element == "..") return false;
    start = end + 1;
  }
  return true;
}

bool sameCleanedPath(std::string_view raw, std::string_view cleanWant) {
  // Cleaning never lengthens a path (but "" becomes "."), so a path no longer than the wanted
  // one matches only as it is; a longer one only when it was not clean.
  if (raw.size() <= cleanWant.size()) return raw == cleanWant || (raw.empty() && cleanWant == ".");
  if (isCleanPath(raw)) return false;
  return cleanPath(raw) == cleanWant;
}

namespace {

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string normalizeTrackKey(std::string_view path) {
  // Fast path, the usual case: a clean ASCII path without surrounding space.
  if (!path.empty() && !isAsciiSpace(path.front()) && !isAsciiSpace(path.back()) &&
      static_cast<unsigned char>(path.front()) < 0x80 && static_cast<unsigned char>(path.back()) < 0x80) {
    bool ascii = true;
    for (char c : path) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        ascii = false;
        break;
      }
    }
    if (ascii && isCleanPath(path)) return toLowerAscii(path);
  }
  std::string trimmed = trimSpace(path);
  if (trimmed.empty()) return {};
  return lowerUtf8(cleanPath(trimmed));
}

std::string dropTempAliasKey(std::string_view key) {
  if (key.find(kDropFolderPrefix) == std::string_view::npos) return {};
  return "drop:" + lowerUtf8(pathBase(key));
}

int64_t findTrackIndexByPath(std::span<const Track> tracks, std::string_view path) {
  if (path.empty()) return -1;
  const std::string want = cleanPath(path);
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (sameCleanedPath(tracks[i].Path, want)) return static_cast<int64_t>(i);
  }
  return -1;
}

namespace {

// The order entry of a path for a folder that is already cleaned ("" for none), written into out
// (whose storage is reused).
void orderEntryInto(std::string_view cleanFolder, std::string_view path, std::string& out) {
  // The usual case, a file right inside the folder: the folder is clean, so the path is clean too
  // when its name is one plain element, and the entry is that name.
  if (cleanFolder.size() > 1 && cleanFolder != "." && path.size() > cleanFolder.size() + 1 &&
      path.starts_with(cleanFolder) && path[cleanFolder.size()] == '/') {
    const std::string_view name = path.substr(cleanFolder.size() + 1);
    if (name != "." && name != ".." && name.find('/') == std::string_view::npos) {
      out.assign(name);
      return;
    }
  }
  if (trimSpace(path).empty()) {
    out.clear();
    return;
  }
  std::string cleanedStore;
  std::string_view cleaned = path;
  if (!isCleanPath(path)) {
    cleanedStore = cleanPath(path);
    cleaned = cleanedStore;
  }
  if (!cleanFolder.empty()) {
    const size_t slash = cleaned.rfind('/');
    const std::string_view dir = slash == std::string_view::npos ? std::string_view(".")
                                 : slash == 0                    ? std::string_view("/")
                                                                 : cleaned.substr(0, slash);
    if (dir == cleanFolder) {
      out.assign(cleaned.substr(slash == std::string_view::npos ? 0 : slash + 1));
      return;
    }
  }
  out.assign(cleaned);
}

}  // namespace

std::string pathToOrderEntry(std::string_view folder, std::string_view path) {
  std::string out;
  orderEntryInto(folder.empty() ? std::string() : cleanPath(folder), path, out);
  return out;
}

std::vector<std::string> tracksToOrderList(std::string_view folder, std::span<const Track> tracks) {
  std::vector<std::string> out;
  fillOrderList(folder, tracks, out);
  return out;
}

void fillOrderList(std::string_view folder, std::span<const Track> tracks, std::vector<std::string>& out) {
  const std::string cleanFolder = folder.empty() ? std::string() : cleanPath(folder);
  out.resize(tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) orderEntryInto(cleanFolder, tracks[i].Path, out[i]);
}

std::string resolveOrderEntry(std::string_view folder, std::string_view entry) {
  if (!folder.empty() && !entry.starts_with('/')) {
    std::string joined(folder);
    joined += '/';
    joined += entry;
    return cleanPath(joined);
  }
  return cleanPath(entry);
}

}  // namespace vc::app
