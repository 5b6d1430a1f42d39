#pragma once
// A section's music source: its local folder, or a playlist played by the Spotify application.
#include <string>
#include <string_view>
#include <vector>

#include "common/strings.h"

namespace vc::app {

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
};

inline constexpr std::string_view kSourceLocal = "local";
inline constexpr std::string_view kSourceSpotify = "spotify";

// Any thread. "spotify" when the trimmed text equals it ignoring case, else "local".
inline std::string normalizeSourceMode(std::string_view mode) {
  return equalFoldAscii(trimSpace(mode), kSourceSpotify) ? std::string(kSourceSpotify) : std::string(kSourceLocal);
}

}  // namespace vc::app
