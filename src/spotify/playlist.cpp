/*
 * Reduces the ways to name a playlist (a "spotify:" URI, a web link, a bare ID) to one canonical
 * "spotify:playlist:<ID>" text, and converts the settings that hold such references to and from
 * JSON. ParsePlaylistURI tries the forms in that order, and SanitizeSubPlaylists passes list
 * entries through it. The JSON readers do not call the parser, so an address they return is still
 * as it was written. Failures travel in the Result, with the input quoted where an address was
 * refused.
 */
#include "spotify/playlist.h"

#include <optional>

#include "common/json_writer.h"
#include "common/strings.h"

namespace vc::spotify {
namespace {

constexpr std::string_view kCanonicalPrefix = "spotify:playlist:";
// Spotify's web domain and its hosts for shared links and for the web player.
constexpr std::string_view kWebDomain = "spotify.com";
constexpr std::string_view kShareHost = "open.spotify.com";
constexpr std::string_view kPlayerHost = "play.spotify.com";

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAlnumID(std::string_view id, size_t minLen, size_t maxLen) {
  if (id.size() < minLen || id.size() > maxLen) return false;
  for (char c : id)
    if (!isAsciiAlnum(c)) return false;
  return true;
}

// A text shorter than the prefix compares unequal, because substr shortens the count instead of
// throwing.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool validHost(std::string_view host) {
  static constexpr std::string_view kAllowed = "!$&'()*+,;=:[]<>\"-_.~";
  for (size_t i = 0; i < host.size(); ++i) {
    const auto c = static_cast<unsigned char>(host[i]);
    if (c == '%') {
      if (i + 2 >= host.size()) return false;
      // The high digit alone separates ASCII from the rest: 8 or more means a byte from 0x80 up,
      // so "%C3" passes and "%41" does not.
      const int hi = hexDigitValue(host[i + 1]), lo = hexDigitValue(host[i + 2]);
      if (hi < 0 || lo < 0) return false;
      // Only non-ASCII bytes and "%25" may be escaped in a host name.
      if (hi < 8 && host.substr(i, 3) != "%25") return false;
      i += 2;
      continue;
    }
    if (c >= 0x80 || isAsciiAlnum(static_cast<char>(c)) || kAllowed.find(static_cast<char>(c)) != std::string_view::npos)
      continue;
    return false;
  }
  return true;
}

// Expects the colon to be part of the text and checks the form alone: ":" and ":8080" pass, ":80a"
// does not.
bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

bool validUserinfo(std::string_view s) {
  static constexpr std::string_view kAllowed = "-._:~!$&'()*+,;=%@";
  for (char c : s)
    if (!isAsciiAlnum(c) && kAllowed.find(c) == std::string_view::npos) return false;
  // The allowed set lets "%" through; decoding then refuses one without a proper escape behind it.
  return percentDecode(s).has_value();
}

struct WebAddress {
  std::string host;  // as written, port included
  std::string path;  // decoded
};

// A web address read the way the standard URL grammar reads it (scheme, "//" authority, path,
// query, fragment). Nothing when the text is not a well-formed address.
std::optional<WebAddress> parseWebAddress(std::string_view raw) {
  for (char c : raw)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  // The fragment is split off before the query because it may itself contain a "?". Its escapes
  // are checked although its text is dropped.
  const size_t hash = raw.find('#');
  if (hash != std::string_view::npos) {
    if (!percentDecode(raw.substr(hash + 1))) return std::nullopt;
    raw = raw.substr(0, hash);
  }
  std::string_view scheme, rest = raw;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return std::nullopt;  // missing protocol scheme
      scheme = raw.substr(0, i);
      rest = raw.substr(i + 1);
    }
    break;
  }
  if (const size_t q = rest.find('?'); q != std::string_view::npos) rest = rest.substr(0, q);
  if (!startsWith(rest, "/")) {
    // Well-formed but without a host, as in "mailto:name"; ParsePlaylistURI then goes on to read
    // the text as a bare ID.
    if (!scheme.empty()) return WebAddress{};  // opaque: no host
    const size_t colon = rest.find(':');
    // Without a scheme, a colon in the first path part is refused, as in "1a:b". With no slash at
    // all, find gives the largest value and the test still holds.
    if (colon != std::string_view::npos && colon < rest.find('/')) return std::nullopt;
  }
  WebAddress out;
  if ((!scheme.empty() || !startsWith(rest, "///")) && startsWith(rest, "//")) {
    std::string_view authority = rest.substr(2);
    const size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    // The last "@" counts, since user information may contain that sign: "a@b@host" has the user
    // part "a@b" and the host "host".
    const size_t at = authority.rfind('@');
    std::string_view host = authority;
    if (at != std::string_view::npos) {
      if (!validUserinfo(authority.substr(0, at))) return std::nullopt;
      host = authority.substr(at + 1);
    }
    // The colons inside a bracketed address literal do not introduce a port, so the port is looked
    // for behind the bracket.
    if (startsWith(host, "[")) {
      const size_t close = host.find(']');
      if (close == std::string_view::npos || !validOptionalPort(host.substr(close + 1))) return std::nullopt;
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
      if (!validOptionalPort(host.substr(colon))) return std::nullopt;
    }
    if (!validHost(host)) return std::nullopt;
    out.host = std::string(host);
  }
  // Decoded after the address has been taken apart, so an escaped "/" or "?" cannot move the end
  // of the host or of the path.
  auto path = percentDecode(rest);
  if (!path) return std::nullopt;
  out.path = std::move(*path);
  return out;
}

// The host name without its port (and without the brackets of an address literal).
std::string hostWithoutPort(std::string_view host) {
  if (startsWith(host, "[")) {
    const size_t close = host.find(']');
    // "[::1]:80" gives "::1".
    return std::string(host.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  const size_t colon = host.rfind(':');
  return std::string(host.substr(0, colon));
}

// The part after the first part, not the last one, that is "playlist" (any case).
std::optional<std::string> afterPlaylistPart(const std::vector<std::string>& parts) {
  // Stops one short of the end, so a closing "playlist" with nothing after it does not match.
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (equalFoldAscii(parts[i], "playlist")) return parts[i + 1];
  return std::nullopt;
}

std::string trimSlashes(std::string_view s) {
  const size_t b = s.find_first_not_of('/');
  if (b == std::string_view::npos) return "";
  // "//a/b/" gives "a/b"; slashes inside stay.
  return std::string(s.substr(b, s.find_last_not_of('/') - b + 1));
}

}  // namespace

std::string NormalizeSourceMode(std::string_view mode) {
  // Any text other than "spotify", the empty one included, means "local".
  return equalFoldAscii(trimSpace(mode), "spotify") ? "spotify" : "local";
}

std::string cleanSpotifyID(std::string_view text) {
  const std::string t = trimSpace(text);
  // Cuts what links append to an ID: "ID?si=x" gives "ID". A text that starts with one of these
  // marks gives an empty ID, which the callers' length check refuses.
  return t.substr(0, t.find_first_of("?#&/"));
}

Result<std::string> ParsePlaylistURI(std::string_view text) {
  const std::string trimmed = trimSpace(text);
  // Blank input is a success with an empty address, not an error, so callers must tell the two
  // apart.
  if (trimmed.empty()) return std::string();
  const std::string quoted = doubleQuoted(text);
  const std::string lower = toLowerAscii(trimmed);

  if (startsWith(lower, "spotify:")) {
    // Splits the text as written, not the lower-case copy, because upper and lower case differ in
    // an ID. The longer form "spotify:user:<name>:playlist:<ID>" is accepted too.
    const auto id = afterPlaylistPart(splitString(trimmed, ':'));
    if (!id) return fail("expected a Spotify playlist URI (spotify:playlist:<ID>), got " + quoted);
    const std::string clean = cleanSpotifyID(*id);
    if (!isAlnumID(clean, 10, 64)) return fail("invalid Spotify playlist ID in " + quoted);
    return std::string(kCanonicalPrefix) + clean;
  }

  std::string address = trimmed;
  // Without a scheme the parser would take the host for the start of a path, and the link would
  // end as a bad bare ID.
  if (startsWith(lower, std::string(kShareHost) + "/") || startsWith(lower, std::string(kPlayerHost) + "/"))
    address = "https://" + address;

  if (const auto url = parseWebAddress(address); url && !url->host.empty()) {
    if (toLowerAscii(hostWithoutPort(url->host)).find(kWebDomain) != std::string::npos) {
      // Parts in front of "playlist" are passed over, as in "/embed/playlist/<ID>".
      if (const auto id = afterPlaylistPart(splitString(trimSlashes(url->path), '/'))) {
        const std::string clean = cleanSpotifyID(*id);
        if (!isAlnumID(clean, 10, 64)) return fail("invalid Spotify playlist ID in URL " + quoted);
        return std::string(kCanonicalPrefix) + clean;
      }
    }
    // A text with a host ends here and is not tried as a bare ID.
    return fail("URL does not point to a Spotify playlist: " + quoted);
  }

  const std::string bare = cleanSpotifyID(trimmed);
  // Nothing marks a bare text as an ID, so the length range is narrower than the 10 to 64 above:
  // ten letters pass behind "spotify:playlist:" but not alone.
  if (!isAlnumID(bare, 16, 32)) return fail("unrecognized Spotify playlist URL or URI: " + quoted);
  return std::string(kCanonicalPrefix) + bare;
}

Result<std::vector<SubPlaylist>> SanitizeSubPlaylists(const std::vector<SubPlaylist>& list) {
  std::vector<SubPlaylist> kept;
  // The limit counts kept entries, so blank ones use up no place. Entries beyond it are not looked
  // at, and a bad address there raises no error.
  for (size_t i = 0; i < list.size() && kept.size() < kMaxSubPlaylists; ++i) {
    const std::string uri = trimSpace(list[i].URI);
    if (uri.empty()) continue;
    auto canonical = ParsePlaylistURI(uri);
    // One bad address fails the whole list. The number is the position in the input, blank entries
    // included.
    if (!canonical) return wrapError("sub-playlist #" + std::to_string(i + 1), canonical.error());
    std::string label = trimSpace(list[i].Label);
    // Default labels count kept entries: after one blank entry, the second input entry becomes
    // "Block 1".
    if (label.empty()) label = "Block " + std::to_string(kept.size() + 1);
    kept.push_back({std::move(label), std::move(*canonical)});
  }
  return kept;
}

void writeSubPlaylistJson(JsonWriter& w, const SubPlaylist& s) {
  w.beginObject();
  w.field("label", s.Label).field("uri", s.URI);
  w.endObject();
}

void writeSectionConfigJson(JsonWriter& w, const SectionConfig& c) {
  w.beginObject();
  w.field("sourceMode", c.SourceMode).field("playlistURI", c.PlaylistURI).field("playlistLabel", c.PlaylistLabel);
  // The key is left out for an empty list, which readSubPlaylists reads back as empty.
  if (!c.SubPlaylists.empty()) {
    w.key("subPlaylists").beginArray();
    for (const auto& s : c.SubPlaylists) writeSubPlaylistJson(w, s);
    w.endArray();
  }
  w.endObject();
}

void writeDockRectJson(JsonWriter& w, const DockRect& r) {
  w.beginObject();
  w.field("x", r.X).field("y", r.Y).field("width", r.Width).field("height", r.Height);
  w.endObject();
}

namespace {

std::unexpected<Error> typeError(const json::Json& v, std::string_view target) {
  return fail(std::string("json: cannot unmarshal ") + v.type_name() + " into " + std::string(target));
}

}  // namespace

Result<SubPlaylist> readSubPlaylist(const json::Json& obj) {
  if (!obj.is_object()) return typeError(obj, "SubPlaylist");
  SubPlaylist s;
  if (auto r = json::readFields(obj, json::member("label", s.Label), json::member("uri", s.URI)); !r)
    return std::unexpected(r.error());
  return s;
}

Result<std::vector<SubPlaylist>> readSubPlaylists(const json::Json& obj, std::string_view key) {
  std::vector<SubPlaylist> out;
  const json::Json* list = json::findMember(obj, key);
  if (!list || list->is_null()) return out;
  if (!list->is_array()) return typeError(*list, key);
  for (const auto& item : *list) {
    if (item.is_null()) {
      // A null item becomes an empty entry, so later items keep their positions;
      // SanitizeSubPlaylists drops it for its blank address.
      out.emplace_back();
      continue;
    }
    auto s = readSubPlaylist(item);
    if (!s) return std::unexpected(s.error());
    out.push_back(std::move(*s));
  }
  return out;
}

Result<SectionConfig> readSectionConfig(const json::Json& obj) {
  // Null is refused here like any other non-object, whereas a null "subPlaylists" member counts as
  // an empty list.
  if (!obj.is_object()) return typeError(obj, "SectionConfig");
  SectionConfig c;
  if (auto r = json::readFields(obj, json::member("sourceMode", c.SourceMode), json::member("playlistURI", c.PlaylistURI),
                                json::member("playlistLabel", c.PlaylistLabel));
      !r)
    return std::unexpected(r.error());
  auto subs = readSubPlaylists(obj, "subPlaylists");
  // A bad list discards the members already read, so a caller gets a complete config or an error.
  if (!subs) return std::unexpected(subs.error());
  c.SubPlaylists = std::move(*subs);
  return c;
}

Result<DockRect> readDockRect(const json::Json& obj) {
  if (!obj.is_object()) return typeError(obj, "DockRect");
  DockRect d;
  if (auto r = json::readFields(obj, json::member("x", d.X), json::member("y", d.Y), json::member("width", d.Width),
                                json::member("height", d.Height));
      !r)
    return std::unexpected(r.error());
  return d;
}

}  // namespace vc::spotify
