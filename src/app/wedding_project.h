#pragma once
// The open wedding project as the queues see it: its name and file, and per section the folder,
// transition mode, saved track order, removed entries and music source. The project file's reader
// and writer fill and store the rest of the record (colours, lighting, Booth TV, introductions).
#include <map>
#include <string>
#include <vector>

#include "app/section_source.h"

namespace vc::app {

struct SectionProjectData {
  std::string FolderPath;                  // "folderPath"
  std::string TransitionMode;              // "transitionMode"
  std::vector<std::string> TrackOrder;     // "trackOrder": the queue as order entries
  std::vector<std::string> RemovedTracks;  // "removedTracks"
  std::string SourceMode;                  // "sourceMode"
  std::string SpotifyURI;                  // "spotifyURI"
  std::string SpotifyLabel;                // "spotifyLabel"
  std::vector<SubPlaylist> SpotifySubPlaylists;  // "spotifySubPlaylists"
};

struct WeddingProject {
  std::string Name;         // "name"
  std::string WeddingDate;  // "weddingDate"
  std::string Slug;         // "slug"
  std::string RootDir;      // "rootDir"
  std::string ProjectFile;  // "projectFile"
  std::map<std::string, SectionProjectData> Sections;  // "sections", keyed by section name
};

}  // namespace vc::app
