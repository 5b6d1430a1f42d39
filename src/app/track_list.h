#pragma once
// A queue that the application state and the snapshots taken of it share. A snapshot takes the
// list with a pointer copy under the application lock; an edit afterwards works on a fresh copy,
// so a list once handed out never changes. Every edit gives the list a new version, unique in the
// process: equal versions mean equal contents, which lets the server keep the list's encoding and
// the console skip redrawing it. Version 0 is the empty list nobody edited.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/track_paths.h"

namespace vc::app {

using SharedTracks = std::shared_ptr<const std::vector<Track>>;

class TrackList {
 public:
  TrackList() = default;
  TrackList(std::vector<Track> tracks);  // NOLINT: a plain list converts implicitly

  // Copies inside the application state share the list while neither is edited; the first edit
  // of either copies it.
  TrackList(const TrackList&) = default;
  TrackList& operator=(const TrackList&) = default;
  TrackList(TrackList&&) noexcept = default;
  TrackList& operator=(TrackList&&) noexcept = default;

  const std::vector<Track>& tracks() const { return node_ ? node_->tracks : noTracks(); }
  operator const std::vector<Track>&() const { return tracks(); }  // NOLINT: reads as a vector
  size_t size() const { return tracks().size(); }
  bool empty() const { return tracks().empty(); }
  const Track& operator[](size_t i) const { return tracks()[i]; }
  const Track* data() const { return tracks().data(); }
  std::vector<Track>::const_iterator begin() const { return tracks().begin(); }
  std::vector<Track>::const_iterator end() const { return tracks().end(); }

  uint64_t version() const { return node_ ? node_->version : 0; }

  // Application lock held. The list for a reader outside the lock: it will never change.
  SharedTracks share() const;

  // Application lock held. The list to change in place, copied first when it was handed out or
  // another TrackList still holds it; the list gets a new version.
  std::vector<Track>& edit();

  void clear() { node_.reset(); }

 private:
  struct Node {
    std::vector<Track> tracks;
    uint64_t version = 0;
    std::atomic<bool> handedOut{false};
  };
  static const std::vector<Track>& noTracks();
  std::shared_ptr<Node> node_;  // null: empty, version 0
};

}  // namespace vc::app
