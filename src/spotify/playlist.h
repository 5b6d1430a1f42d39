#pragma once
// A section's Spotify source and the records that carry it, and the rules that turn whatever the
// operator pastes (an application address, a web address, a bare id) into one canonical playlist
// address "spotify:playlist:<id>". Pure functions, any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/json_read.h"

namespace vc {
class JsonWriter;
}

namespace vc::spotify {

struct SubPlaylist {
  std::string Label;
  std::string URI;
  bool operator==(const SubPlaylist&) const = default;
};

struct SectionConfig {
  std::string SourceMode;  // "local" or "spotify"
  std::string PlaylistURI;
  std::string PlaylistLabel;
  std::vector<SubPlaylist> SubPlaylists;
  bool operator==(const SectionConfig&) const = default;
};

// The console's Spotify slot in screen pixels.
struct DockRect {
  int64_t X = 0;
  int64_t Y = 0;
  int64_t Width = 0;
  int64_t Height = 0;
  bool operator==(const DockRect&) const = default;
};

inline constexpr int kMaxSubPlaylists = 3;

// "spotify" when the trimmed text equals it ignoring case, else "local".
std::string NormalizeSourceMode(std::string_view mode);
// The trimmed text cut before the first "?", "#", "&" or "/".
std::string cleanSpotifyID(std::string_view text);
// Canonical playlist address; empty (no error) for blank input.
Result<std::string> ParsePlaylistURI(std::string_view text);
// At most three entries with canonical addresses; blank addresses dropped, blank labels "Block %d".
Result<std::vector<SubPlaylist>> SanitizeSubPlaylists(const std::vector<SubPlaylist>& list);

// {"label","uri"}
void writeSubPlaylistJson(JsonWriter& w, const SubPlaylist& s);
// {"sourceMode","playlistURI","playlistLabel"[,"subPlaylists"]}: the list is left out when empty.
void writeSectionConfigJson(JsonWriter& w, const SectionConfig& c);
// {"x","y","width","height"}
void writeDockRectJson(JsonWriter& w, const DockRect& r);

// Readers with the request rules: missing members keep zero values, wrong types are errors.
Result<SubPlaylist> readSubPlaylist(const json::Json& obj);
// The list under key (absent or null: empty).
Result<std::vector<SubPlaylist>> readSubPlaylists(const json::Json& obj, std::string_view key);
Result<SectionConfig> readSectionConfig(const json::Json& obj);
Result<DockRect> readDockRect(const json::Json& obj);

}  // namespace vc::spotify
