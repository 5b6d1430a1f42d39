/*
 * Works out where a project's folders and file lie, and creates or checks folders on disk. The
 * path functions are pure text work: they join names onto a root and clean the result without
 * looking at the disk. Only makeFolders and isExistingDirectory reach the file system.
 */
#include "app/project_folders.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/introductions.h"
#include "app/section_table.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {

// Keeps letters, digits and hyphens, and turns each run of other characters into one underscore.
// "Tea & Cake - 2" becomes "Tea_Cake_-_2": the hyphen breaks the run, so an underscore stands on
// both sides.
std::string SlugifyProjectName(std::string_view name) {
  const std::string trimmed = trimSpace(name);
  std::string_view rest = trimmed;
  std::string out;
  while (!rest.empty()) {
    const DecodedRune d = decodeRune(rest);
    // Size 1 marks a byte that did not decode; a genuine U+FFFD takes three bytes in UTF-8.
    const bool invalid = d.rune == 0xFFFD && d.size == 1;
    if (!invalid && isLetterOrDigitRune(d.rune)) {
      out.append(rest.substr(0, d.size));
    } else if (d.rune == '-') {
      out += '-';
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
    rest.remove_prefix(d.size);
  }
  // Edge marks are cut off; a name with nothing else, such as "---", gets the default slug.
  const size_t b = out.find_first_not_of("_-");
  if (b == std::string::npos) return std::string(kDefaultProjectSlug);
  const size_t e = out.find_last_not_of("_-");
  return out.substr(b, e - b + 1);
}

Result<std::string> defaultMusicProjectsBaseDir(const Paths& paths) {
  if (paths.home.empty()) return fail("$HOME is not defined");
  return cleanPath(paths.home.string() + "/Music/Vowcaster");
}

namespace {
std::string join(std::string_view a, std::string_view b) { return cleanPath(std::string(a) + "/" + std::string(b)); }
}  // namespace

std::string sectionFolderPath(std::string_view root, std::string_view section) {
  return join(root, sectionFolderName(section));
}

std::string tvGraphicFolder(std::string_view root) { return join(join(root, kTVDisplayFolder), kTVGraphicFolder); }

std::string tvSlideshowFolder(std::string_view root) {
  return join(join(root, kTVDisplayFolder), kTVSlideshowFolder);
}

std::string projectFilePath(std::string_view root, std::string_view slug) {
  return join(root, std::string(slug) + ".vcq.json");
}

// Creates the path one prefix at a time: "/a/b" makes "/a", then "/a/b". Folders already made stay
// if a later step fails.
VoidResult makeFolders(const std::string& path) {
  const std::string clean = cleanPath(path);
  std::string sofar;
  size_t pos = 0;
  while (pos <= clean.size()) {
    size_t next = clean.find('/', pos);
    if (next == std::string::npos) next = clean.size();
    sofar = clean.substr(0, next);
    pos = next + 1;
    if (sofar.empty()) continue;  // the root of an absolute path
    if (::mkdir(sofar.c_str(), 0755) != 0) {
      // Saved at once, because the stat call below may overwrite errno.
      const int err = errno;
      struct stat st{};
      // Trying mkdir first and looking afterwards also accepts a folder another process has just
      // made. stat follows links, so a link to a folder counts.
      if (err == EEXIST && ::stat(sofar.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return failErrno("mkdir " + sofar, err == EEXIST ? ENOTDIR : err);
    }
  }
  return {};
}

bool isExistingDirectory(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vc::app
