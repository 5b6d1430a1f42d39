#pragma once
// A section's music source: its local folder, or a playlist played by the Spotify application.
// The records are the Spotify bridge's own.
#include <string>
#include <string_view>
#include <vector>

#include "common/strings.h"
#include "spotify/playlist.h"

namespace vc::app {

using SubPlaylist = vc::spotify::SubPlaylist;
using SectionConfig = vc::spotify::SectionConfig;

// A change of one section's source, as the console sends it; a blank section means the active one.
struct SectionSourceUpdate {
  std::string section;
  std::string sourceMode;
  std::string playlistURI;
  std::string label;
  std::vector<SubPlaylist> subPlaylists;
};

inline constexpr std::string_view kSourceLocal = "local";
inline constexpr std::string_view kSourceSpotify = "spotify";

// Any thread. "spotify" when the trimmed text equals it ignoring case, else "local".
inline std::string normalizeSourceMode(std::string_view mode) { return vc::spotify::NormalizeSourceMode(mode); }

}  // namespace vc::app
