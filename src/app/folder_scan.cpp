#include "app/folder_scan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "audio/probe.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {
namespace fs = std::filesystem;

std::vector<std::string> listFolderAudio(const std::string& folder) {
  std::vector<std::string> files;
  if (folder.empty()) return files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    if (it->symlink_status(sec).type() == fs::file_type::directory) continue;
    std::string name = it->path().filename().string();
    if (!vc::audio::IsSupportedAudio(name)) continue;
    files.push_back(cleanPath(folder + "/" + name));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<Track> scanAudioFolder(const std::string& folder, std::span<const std::string> order,
                                   std::span<const std::string> removed, std::span<const Track> existing,
                                   const TrackProber& probe) {
  std::unordered_map<std::string, const Track*> existingByPath;
  for (const auto& t : existing) existingByPath.emplace(cleanPath(t.Path), &t);

  std::unordered_set<std::string> removedSet;
  for (const auto& entry : removed) {
    std::string e = trimSpace(entry);
    if (e.empty()) continue;
    removedSet.insert(resolveOrderEntry(folder, e));
  }

  const std::vector<std::string> folderFiles = listFolderAudio(folder);
  const std::unordered_set<std::string> folderSet(folderFiles.begin(), folderFiles.end());

  auto onDisk = [](const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
  };

  std::vector<Track> out;
  std::unordered_set<std::string> added;
  auto add = [&](const std::string& raw) {
    std::string p = cleanPath(raw);
    if (added.contains(p) || removedSet.contains(p) || !onDisk(p)) return;
    added.insert(p);
    if (auto it = existingByPath.find(p); it != existingByPath.end()) {
      out.push_back(*it->second);
      return;
    }
    if (auto t = probe(p)) out.push_back(std::move(*t));
  };

  for (const auto& entry : order) {
    if (trimSpace(entry).empty()) continue;
    add(resolveOrderEntry(folder, entry));
  }
  for (const auto& t : existing) {
    std::string p = cleanPath(t.Path);
    if (added.contains(p) || removedSet.contains(p) || folderSet.contains(p) || !onDisk(p)) continue;
    added.insert(p);
    out.push_back(t);
  }
  for (const auto& p : folderFiles) add(p);
  return out;
}

}  // namespace vc::app
