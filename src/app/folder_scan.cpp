#include "app/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "audio/probe.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {

namespace {

// The removed entries as cleaned paths: trimmed, blank ones skipped, relative ones joined to the
// folder.
std::unordered_set<std::string> removedPaths(const std::string& folder, std::span<const std::string> removed) {
  std::unordered_set<std::string> paths;
  for (const auto& entry : removed) {
    std::string e = trimSpace(entry);
    if (e.empty()) continue;
    paths.insert(resolveOrderEntry(folder, e));
  }
  return paths;
}

bool onDisk(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// Probes paths[i] into out[i] for every i, on up to `threads` threads.
void probeAll(const std::vector<const std::string*>& paths, std::vector<std::optional<Track>>& out,
              const TrackProber& probe, unsigned threads) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < paths.size();) {
      if (auto t = probe(*paths[i])) out[i] = std::move(*t);
    }
  };
  // A few files are not worth a thread.
  constexpr size_t kFilesPerThread = 32;
  threads = static_cast<unsigned>(std::min<size_t>(threads, (paths.size() + kFilesPerThread - 1) / kFilesPerThread));
  std::vector<std::jthread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace

std::vector<std::string> listFolderAudio(const std::string& folder) {
  std::vector<std::string> files;
  if (folder.empty()) return files;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return files;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!vc::audio::IsSupportedAudio(name)) continue;
    std::string path = folder + "/";
    path += name;
    // Folders are left out (a link to one is not); the entry's own type when the file system
    // gives it, else asked for.
    bool isFolder = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      isFolder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (isFolder) continue;
    files.push_back(cleanPath(path));
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<Track> scanAudioFolder(const std::string& folder, std::span<const std::string> order,
                                   std::span<const std::string> removed, std::span<const Track> existing,
                                   const TrackProber& probe, unsigned probeThreads) {
  std::unordered_map<std::string, const Track*> existingByPath;
  for (const auto& t : existing) existingByPath.emplace(cleanPath(t.Path), &t);

  const std::unordered_set<std::string> removedSet = removedPaths(folder, removed);

  const std::vector<std::string> folderFiles = listFolderAudio(folder);
  const std::unordered_set<std::string> folderSet(folderFiles.begin(), folderFiles.end());

  // First the list's entries in order, each a track already known or a path to probe; then the
  // probes; then the list, less the files that failed to probe.
  struct Entry {
    const Track* known = nullptr;
    std::string path;  // to probe, when not known
  };
  std::vector<Entry> entries;
  std::unordered_set<std::string> added;
  auto add = [&](const std::string& raw) {
    std::string p = cleanPath(raw);
    if (added.contains(p) || removedSet.contains(p) || !onDisk(p)) return;
    added.insert(p);
    if (auto it = existingByPath.find(p); it != existingByPath.end()) {
      entries.push_back({it->second, {}});
      return;
    }
    entries.push_back({nullptr, std::move(p)});
  };

  for (const auto& entry : order) {
    if (trimSpace(entry).empty()) continue;
    add(resolveOrderEntry(folder, entry));
  }
  for (const auto& t : existing) {
    std::string p = cleanPath(t.Path);
    if (added.contains(p) || removedSet.contains(p) || folderSet.contains(p) || !onDisk(p)) continue;
    added.insert(std::move(p));
    entries.push_back({&t, {}});
  }
  for (const auto& p : folderFiles) add(p);

  std::vector<const std::string*> toProbe;
  for (const auto& e : entries)
    if (!e.known) toProbe.push_back(&e.path);
  std::vector<std::optional<Track>> probed(toProbe.size());
  probeAll(toProbe, probed, probe, std::max(probeThreads, 1u));

  std::vector<Track> out;
  out.reserve(entries.size());
  size_t nextProbed = 0;
  for (const auto& e : entries) {
    if (e.known) {
      out.push_back(*e.known);
    } else if (auto& t = probed[nextProbed++]) {
      out.push_back(std::move(*t));
    }
  }
  return out;
}

std::vector<Track> withoutRemoved(std::span<const Track> list, const std::string& folder,
                                  std::span<const std::string> removed) {
  const std::unordered_set<std::string> removedSet = removedPaths(folder, removed);
  std::vector<Track> out;
  out.reserve(list.size());
  for (const auto& t : list)
    if (removedSet.empty() || !removedSet.contains(cleanPath(t.Path))) out.push_back(t);
  return out;
}

}  // namespace vc::app
