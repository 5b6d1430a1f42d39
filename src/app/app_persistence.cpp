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
      p.TrackOrder = tracksToOrderList(folder, data_.sectionQueueLocked(name));
      auto removed = data_.SectionRemoved.find(name);
      p.RemovedTracks = removed == data_.SectionRemoved.end() ? std::vector<std::string>{} : removed->second;
      orderEntriesEdits_[name] = edits;
    }
  }
  refreshProjectExtrasLocked(*data_.Project);
  return std::make_shared<WeddingProject>(*data_.Project);
}

void AppState::autoSaveProjectQuiet() {
  std::shared_ptr<WeddingProject> copy;
  uint64_t sequence = 0;
  {
    std::lock_guard lk(mu_);
    copy = buildProjectForSaveLocked();
    sequence = nextWriteSequence();
  }
  if (!copy || !writeProject_) return;
  (void)writeProject_(*copy, sequence);
}

AppState::SettingsCopy AppState::copySettingsLocked() const {
  return SettingsCopy{data_.SettingsPath, data_.Settings, nextWriteSequence()};
}

void AppState::writeSettingsCopy(const SettingsCopy& copy) {
  if (copy.path.empty() || !writeSettings_) return;
  (void)writeSettings_(copy.path, copy.settings, copy.sequence);
}

}  // namespace vc::app
