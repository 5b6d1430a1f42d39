#pragma once
// The console state as the poll and most commands send it. The queue is the one large list in the
// reply, so it is written by a direct encoder and kept per queue version; the result is byte for
// byte what the record writers produce.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/records.h"

namespace vc::server {

// The encoded queue of the last snapshot, kept by the queue's version: polls that find the queue
// unchanged share the kept text instead of encoding it again. Any thread.
class QueueJsonCache {
 public:
  // The JSON array of the snapshot's (non-empty) queue.
  std::shared_ptr<const std::string> encode(const StateSnapshot& snapshot);

 private:
  std::mutex mu_;
  // The list is held, so its address cannot name another list while it is kept.
  std::shared_ptr<const std::vector<Track>> list_;
  uint64_t version_ = 0;
  std::shared_ptr<const std::string> json_;
};

// The snapshot's JSON in two parts: `text` with the queue's array left out at `queueAt`, and the
// array itself (null when it is written inside `text`).
struct EncodedState {
  std::string text;
  std::shared_ptr<const std::string> queue;
  size_t queueAt = 0;
};

// Any thread. The snapshot's compact JSON, the queue's array taken from the cache when given.
EncodedState encodeStateParts(const StateSnapshot& snapshot, QueueJsonCache* cache);

// Any thread. Compact JSON of the snapshot, in one piece.
std::string encodeStateSnapshot(const StateSnapshot& snapshot);

// Appends s as a JSON string literal, identical to vc::appendJsonString, with plain ASCII runs
// copied in one go.
void appendJsonStringFast(std::string& out, std::string_view s);

// Appends a list of tracks as a JSON array.
void appendTrackList(std::string& out, const std::vector<Track>& tracks);

}  // namespace vc::server
