#include "app/app_state.h"
#include "app/section_table.h"
#include "common/file_writer.h"

namespace vc::app {

std::shared_ptr<WeddingProject> AppState::buildProjectForSaveLocked() {
  if (!data_.Project) return nullptr;
  data_.SectionQueues[data_.ActiveSection] = data_.Queue;
  if (orderEntriesProject_.lock() != data_.Project) {
    orderEntriesEdits_.clear();
    orderEntriesProject_ = data_.Project;
  }
  for (const auto& s : kSections) {
    const std::string name(s.name);
    const std::string folder = data_.SectionFolders[name];
    SectionConfig src = data_.sectionSpotifyLocked(name);
    auto [entry, created] = data_.Project->Sections.try_emplace(name);
    SectionProjectData& p = entry->second;
    p.FolderPath = folder;
    p.TransitionMode = data_.sectionModeLocked(name);
    p.SourceMode = src.SourceMode;
    p.SpotifyURI = src.PlaylistURI;
    p.SpotifyLabel = src.PlaylistLabel;
    p.SpotifySubPlaylists = src.SubPlaylists;
    // Order entries only for sections whose queue, removed entries or folder changed since.
    const uint64_t edits = data_.sectionEditsLocked(name);
    auto seen = orderEntriesEdits_.find(name);
    if (created || seen == orderEntriesEdits_.end() || seen->second != edits) {
      fillOrderList(folder, data_.sectionQueueLocked(name), p.TrackOrder);
      auto removed = data_.SectionRemoved.find(name);
      p.RemovedTracks = removed == data_.SectionRemoved.end() ? std::vector<std::string>{} : removed->second;
      orderEntriesEdits_[name] = edits;
    }
  }
  refreshProjectExtrasLocked(*data_.Project);
  return copyProjectLocked();
}

std::shared_ptr<WeddingProject> AppState::copyProjectLocked() {
  WeddingProject& live = *data_.Project;
  // The order entries are the bulk of a project. A section not edited since the last copy, whose
  // write has finished, hands its entries over from that copy; only the others are copied.
  const bool reuse = lastCopyReturned_ && lastCopy_ && lastCopyOf_.lock() == data_.Project;
  auto sections = std::move(live.Sections);
  live.Sections.clear();
  auto copy = std::make_shared<WeddingProject>(live);
  live.Sections = std::move(sections);
  for (auto& [name, entry] : live.Sections) {
    auto order = std::move(entry.TrackOrder);
    auto removed = std::move(entry.RemovedTracks);
    SectionProjectData& out = copy->Sections[name] = entry;  // the small members
    entry.TrackOrder = std::move(order);
    entry.RemovedTracks = std::move(removed);
    const uint64_t edits = data_.sectionEditsLocked(name);
    auto last = reuse ? lastCopy_->Sections.find(name) : lastCopy_->Sections.end();
    auto lastEdits = lastCopyEdits_.find(name);
    const bool unchanged = lastEdits != lastCopyEdits_.end() && lastEdits->second == edits;
    if (reuse && last != lastCopy_->Sections.end()) {
      out.TrackOrder = std::move(last->second.TrackOrder);
      out.RemovedTracks = std::move(last->second.RemovedTracks);
      if (!unchanged) {  // copy-assigned into the handed-over strings' storage
        out.TrackOrder = entry.TrackOrder;
        out.RemovedTracks = entry.RemovedTracks;
      }
    } else {
      out.TrackOrder = entry.TrackOrder;
      out.RemovedTracks = entry.RemovedTracks;
    }
    lastCopyEdits_[name] = edits;
  }
  lastCopy_ = copy;
  lastCopyOf_ = data_.Project;
  lastCopyReturned_ = false;
  return copy;
}

void AppState::autoSaveProjectQuiet() {
  std::shared_ptr<WeddingProject> copy;
  uint64_t sequence = 0;
  {
    std::lock_guard lk(mu_);
    copy = buildProjectForSaveLocked();
    sequence = nextWriteSequence();
  }
  if (!copy) return;
  if (writeProject_) (void)writeProject_(*copy, sequence);
  std::lock_guard lk(mu_);
  if (copy == lastCopy_) lastCopyReturned_ = true;  // its entries may now be handed over
}

AppState::SettingsCopy AppState::copySettingsLocked() const {
  return SettingsCopy{data_.SettingsPath, data_.Settings, nextWriteSequence()};
}

void AppState::writeSettingsCopy(const SettingsCopy& copy) {
  if (copy.path.empty() || !writeSettings_) return;
  (void)writeSettings_(copy.path, copy.settings, copy.sequence);
}

}  // namespace vc::app
