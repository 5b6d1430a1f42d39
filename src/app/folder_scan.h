#pragma once
// Building a section's track list from its folder, its saved order and the tracks it already has.
// Runs without the application lock: it reads the folder, checks files on disk and probes new ones.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/track_paths.h"
#include "common/error.h"

namespace vc::app {

// Opens a file's header and returns its facts (the audio engine's ProbeAudio in production).
using TrackProber = std::function<Result<Track>(const std::string& path)>;

// Any thread, no lock held. The saved order first, then kept tracks from outside the folder, then
// the remaining folder files in byte order; nothing twice, nothing removed, nothing missing from
// disk. Tracks already in `existing` are reused instead of probed; files that fail to probe are
// skipped. With probeThreads above 1 the new files are probed on that many threads at once (the
// prober must then be safe to call concurrently); the result is the same.
std::vector<Track> scanAudioFolder(const std::string& folder, std::span<const std::string> order,
                                   std::span<const std::string> removed, std::span<const Track> existing,
                                   const TrackProber& probe, unsigned probeThreads = 1);

// Any thread. The list less every track whose cleaned path a removed entry names (entries resolved
// against the folder as scanAudioFolder resolves them). A scan without removed entries, filtered
// so, equals the scan with them.
std::vector<Track> withoutRemoved(std::span<const Track> list, const std::string& folder,
                                  std::span<const std::string> removed);

// Any thread. The audio files directly inside a folder (cleaned paths, byte order); none when the
// folder is empty or unreadable.
std::vector<std::string> listFolderAudio(const std::string& folder);

}  // namespace vc::app
