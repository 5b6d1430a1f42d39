#pragma once
// The console state as the poll and most commands send it. The queue is the one large list in the
// reply, so it is written by a direct encoder; the result is byte for byte what the record writers
// produce.
#include <string>
#include <string_view>
#include <vector>

#include "server/records.h"

namespace vc::server {

// Any thread. Compact JSON of the snapshot.
std::string encodeStateSnapshot(const StateSnapshot& snapshot);

// Appends s as a JSON string literal, identical to vc::appendJsonString, with plain ASCII runs
// copied in one go.
void appendJsonStringFast(std::string& out, std::string_view s);

// Appends a list of tracks as a JSON array.
void appendTrackList(std::string& out, const std::vector<Track>& tracks);

}  // namespace vc::server
