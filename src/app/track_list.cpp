#include "app/track_list.h"

namespace vc::app {

namespace {

uint64_t nextVersion() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

TrackList::TrackList(std::vector<Track> tracks) {
  if (tracks.empty()) return;
  node_ = std::make_shared<Node>();
  node_->tracks = std::move(tracks);
  node_->version = nextVersion();
}

const std::vector<Track>& TrackList::noTracks() {
  static const std::vector<Track> kEmpty;
  return kEmpty;
}

SharedTracks TrackList::share() const {
  if (!node_) {
    static const SharedTracks kEmptyShared = std::make_shared<const std::vector<Track>>();
    return kEmptyShared;
  }
  node_->handedOut.store(true, std::memory_order_relaxed);
  return SharedTracks(node_, &node_->tracks);
}

std::vector<Track>& TrackList::edit() {
  // Other TrackLists holding the node live under the same lock, so the count is exact for them;
  // readers outside the lock are covered by the flag, which never clears.
  if (!node_ || node_.use_count() > 1 || node_->handedOut.load(std::memory_order_relaxed)) {
    auto fresh = std::make_shared<Node>();
    if (node_) fresh->tracks = node_->tracks;
    node_ = std::move(fresh);
  }
  node_->version = nextVersion();
  return node_->tracks;
}

}  // namespace vc::app
