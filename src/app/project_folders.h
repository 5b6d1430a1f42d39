#pragma once
// A wedding project's folder tree: the projects base folder, the slug of a couple's name, one
// music folder per section, the Booth TV folders and the introductions folder.
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/paths.h"

namespace vc::app {

inline constexpr std::string_view kTVDisplayFolder = "09_TV_Display";
inline constexpr std::string_view kTVGraphicFolder = "Graphic";
inline constexpr std::string_view kTVSlideshowFolder = "Slideshow";
// Older projects kept the "Dance Party" music here.
inline constexpr std::string_view kOpenDancingFolder = "07_Open_Dancing";
inline constexpr std::string_view kDefaultProjectSlug = "Wedding_Project";

// Any thread. Letters and digits of any script and "-" kept; every other run one "_"; leading
// others dropped; "_" and "-" trimmed from both ends; "Wedding_Project" when nothing is left.
std::string SlugifyProjectName(std::string_view name);

// Any thread. home/Music/Vowcaster; fails when the home folder is unknown.
Result<std::string> defaultMusicProjectsBaseDir(const Paths& paths);

// Any thread. root/<section folder> ("99_Other" for a name outside the nine).
std::string sectionFolderPath(std::string_view root, std::string_view section);
// Any thread. root/09_TV_Display/Graphic and root/09_TV_Display/Slideshow.
std::string tvGraphicFolder(std::string_view root);
std::string tvSlideshowFolder(std::string_view root);
// Any thread. root/slug.vcq.json
std::string projectFilePath(std::string_view root, std::string_view slug);

// Any thread, blocking. Creates the folder and its parents with permission bits 0755; an existing
// folder is fine.
VoidResult makeFolders(const std::string& path);
// Any thread, blocking.
bool isExistingDirectory(const std::string& path);

}  // namespace vc::app
