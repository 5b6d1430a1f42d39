/*
 * Lists the supported pictures directly inside one folder and tells whether a path names a folder
 * or something else, answering a folder that cannot be opened with an empty list.
 */
#include "boothtv/images.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "boothtv/normalize.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace fs = std::filesystem;

namespace vc::boothtv {

std::vector<std::string> ScanImagesInDir(std::string_view dir) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(fs::path(std::string(dir)), ec);
  if (ec) return out;
  for (const auto& entry : it) {
    std::error_code sec;
    if (entry.is_directory(sec)) continue;
    const std::string name = entry.path().filename().string();
    if (!IsSupportedImage(name)) continue;
    out.push_back(cleanPath(std::string(dir) + "/" + name));
  }
  // Directory iteration has no fixed order, so this sort is what makes the slide numbering and the
  // first image repeatable between scans.
  std::sort(out.begin(), out.end());
  return out;
}

std::string FirstImageInDir(std::string_view dir) {
  for (const auto& path : ScanImagesInDir(dir))
    if (!equalFoldAscii(pathBase(path), "wedding_graphic.png")) return path;
  return "";
}

bool IsExistingNonFolder(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const auto st = fs::status(fs::path(std::string(path)), ec);
  // The status is that of a link's target, so a link to a folder counts as a folder here.
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool IsExistingFolder(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_directory(fs::path(std::string(path)), ec);
}

}  // namespace vc::boothtv
