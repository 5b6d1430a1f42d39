#include "app/app_state.h"
#include "app/section_table.h"
#include "common/file_writer.h"

namespace vc::app {

std::shared_ptr<WeddingProject> AppState::buildProjectForSaveLocked() {
  if (!data_.Project) return nullptr;
  data_.SectionQueues[data_.ActiveSection] = data_.Queue;
  for (const auto& s : kSections) {
    const std::string name(s.name);
    const std::string folder = data_.SectionFolders[name];
    SectionConfig src = data_.sectionSpotifyLocked(name);
    auto removed = data_.SectionRemoved.find(name);
    data_.Project->Sections[name] = SectionProjectData{
        folder,
        data_.sectionModeLocked(name),
        tracksToOrderList(folder, data_.sectionQueueLocked(name)),
        removed == data_.SectionRemoved.end() ? std::vector<std::string>{} : removed->second,
        src.SourceMode,
        src.PlaylistURI,
        src.PlaylistLabel,
        src.SubPlaylists,
    };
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
