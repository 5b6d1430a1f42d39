#include "app/track_paths.h"

#include <locale>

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

std::string normalizeTrackKey(std::string_view path) {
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
    if (cleanPath(tracks[i].Path) == want) return static_cast<int64_t>(i);
  }
  return -1;
}

std::string pathToOrderEntry(std::string_view folder, std::string_view path) {
  if (trimSpace(path).empty()) return {};
  std::string cleaned = cleanPath(path);
  if (!folder.empty() && pathDir(cleaned) == cleanPath(folder)) return pathBase(cleaned);
  return cleaned;
}

std::vector<std::string> tracksToOrderList(std::string_view folder, std::span<const Track> tracks) {
  std::vector<std::string> out;
  out.reserve(tracks.size());
  for (const auto& t : tracks) out.push_back(pathToOrderEntry(folder, t.Path));
  return out;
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
