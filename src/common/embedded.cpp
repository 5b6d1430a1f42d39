/*
 * Keeps the files in a vector sorted by path, which the binary searches in find and list rely on.
 */
#include "common/embedded.h"

#include <algorithm>

namespace vc {

EmbeddedFiles::EmbeddedFiles(std::vector<EmbeddedFile> files) : files_(std::move(files)) {
  std::sort(files_.begin(), files_.end(), [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.path < b.path; });
}

const EmbeddedFile* EmbeddedFiles::find(std::string_view path) const {
  const auto it = std::lower_bound(files_.begin(), files_.end(), path,
                                   [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  // lower_bound yields the first path not less than the wanted one, so equality still has to be
  // checked.
  return it != files_.end() && it->path == path ? &*it : nullptr;
}

std::vector<std::string_view> EmbeddedFiles::list(std::string_view folder) const {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  std::string prefix(folder);
  // The slash keeps "js" from matching "json/a.txt".
  if (!prefix.empty()) prefix += '/';
  std::vector<std::string_view> out;
  auto it = std::lower_bound(files_.begin(), files_.end(), std::string_view(prefix),
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  // Paths sharing a prefix are adjacent, so the first mismatch ends the scan. For "js", "js/a.js"
  // is listed and "js/lib/b.js" is skipped.
  for (; it != files_.end() && it->path.starts_with(prefix); ++it)
    if (it->path.find('/', prefix.size()) == std::string_view::npos) out.push_back(it->path);
  return out;
}

}  // namespace vc
