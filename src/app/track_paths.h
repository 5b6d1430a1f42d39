#pragma once
// How tracks are identified, in one place. Queue look-ups compare cleaned paths exactly (letter
// case counts); the played set of live mode keys tracks by the lower-cased cleaned path, plus a
// second key for copies in the server's upload drop folder so a re-dropped file is recognised.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/track.h"
#include "common/path_clean.h"

namespace vc::app {

using Track = vc::audio::Track;

// Any thread. The path trimmed of white space, cleaned and lower-cased; "" when blank (no key).
std::string normalizeTrackKey(std::string_view path);

// Any thread. "drop:" + the lower-cased file name when the key lies in an upload drop folder
// ("vowcaster-drop-"), else "".
std::string dropTempAliasKey(std::string_view key);

// Any thread. -1 for an empty path; else the first index whose cleaned path equals the cleaned
// path exactly; -1 when none.
int64_t findTrackIndexByPath(std::span<const Track> tracks, std::string_view path);

// Any thread. A project order entry: "" for a blank path; the bare file name when the file lies
// directly in the section's folder (both cleaned); otherwise the cleaned full path.
std::string pathToOrderEntry(std::string_view folder, std::string_view path);
std::vector<std::string> tracksToOrderList(std::string_view folder, std::span<const Track> tracks);
// The same into an existing list, reusing its strings' storage.
void fillOrderList(std::string_view folder, std::span<const Track> tracks, std::vector<std::string>& out);

// Any thread. An order entry back to a cleaned path: a relative entry is joined to the folder when
// there is one. The entry is used as given (callers trim where the rule asks for it).
std::string resolveOrderEntry(std::string_view folder, std::string_view entry);

// Any thread. True when cleanPath would return the path unchanged (conservative: a path with a
// ".." element reads as not clean).
bool isCleanPath(std::string_view path);
// Any thread. cleanPath(raw) == cleanWant, mostly without cleaning raw.
bool sameCleanedPath(std::string_view raw, std::string_view cleanWant);

// Any thread. Lower-case of UTF-8 text: letters of any script by their simple case mapping,
// invalid bytes kept as they are.
std::string lowerUtf8(std::string_view s);

}  // namespace vc::app
