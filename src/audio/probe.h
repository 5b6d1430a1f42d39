#pragma once
// Facts of a queue entry and the test of which files are playable.
#include <string>
#include <string_view>

#include "audio/track.h"
#include "common/error.h"

namespace vc::audio {

// Any thread (pure, like titleFromPath). The lower-cased text from the last "." to the end, searched backwards and stopping at the first
// "/" or "\\" (a dot in a folder name does not count); "" when there is no dot.
std::string audioExtension(std::string_view path);

// Any thread. True for ".mp3" and ".wav" in any letter case.
bool IsSupportedAudio(std::string_view path);

// The base name less its last extension (the title of a queue entry or a loaded track).
std::string titleFromPath(std::string_view path);

// Any thread, holds nothing shared. Opens the file once, reads rate and length from the header
// (never decodes the stream) and closes it. Errors are those of openTrackDecoder.
Result<Track> ProbeAudio(const std::string& path);

}  // namespace vc::audio
