#include "app/app_state.h"
#include "app/project_folders.h"
#include "app/section_table.h"
#include "common/file_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"
#include "spotify/vault.h"

namespace vc::app {

namespace {

// The edit counts recorded for one project record; a newly installed record starts afresh.
std::map<std::string, uint64_t>& editsForProject(std::weak_ptr<WeddingProject>& recordedFor,
                                                 std::map<std::string, uint64_t>& edits,
                                                 const std::shared_ptr<WeddingProject>& project) {
  if (recordedFor.lock() != project) {
    edits.clear();
    recordedFor = project;
  }
  return edits;
}

}  // namespace

void AppState::orderEntriesCurrentLocked(const std::string& section) {
  if (!data_.Project) return;
  editsForProject(orderEntriesProject_, orderEntriesEdits_, data_.Project)[section] = data_.sectionEditsLocked(section);
}

std::shared_ptr<WeddingProject> AppState::buildProjectForSaveLocked() {
  if (!data_.Project) return nullptr;
  editsForProject(orderEntriesProject_, orderEntriesEdits_, data_.Project);
  for (const auto& s : kSections) {
    const std::string name(s.name);
    const std::string& folder = data_.SectionFolders[name];
    SectionConfig src = data_.sectionSpotifyLocked(name);
    auto [entry, created] = data_.Project->Sections.try_emplace(name);
    SectionProjectData& p = entry->second;
    p.FolderPath = folder;
    p.TransitionMode = data_.sectionModeLocked(name);
    p.SourceMode = std::move(src.SourceMode);
    p.SpotifyURI = std::move(src.PlaylistURI);
    p.SpotifyLabel = std::move(src.PlaylistLabel);
    p.SpotifySubPlaylists = std::move(src.SubPlaylists);
    // Order entries only for sections whose queue, removed entries or folder changed since; a list
    // a writer's copy still holds is replaced, not changed.
    const uint64_t edits = data_.sectionEditsLocked(name);
    auto seen = orderEntriesEdits_.find(name);
    if (created || seen == orderEntriesEdits_.end() || seen->second != edits) {
      p.TrackOrder.refill([&](std::vector<std::string>& out) { fillOrderList(folder, data_.sectionQueueLocked(name), out); });
      auto removed = data_.SectionRemoved.find(name);
      p.RemovedTracks = removed == data_.SectionRemoved.end() ? OrderEntries{} : OrderEntries(removed->second);
      orderEntriesEdits_[name] = edits;
    }
  }
  refreshProjectExtrasLocked(*data_.Project);
  return copyProjectLocked();
}

std::shared_ptr<WeddingProject> AppState::copyProjectLocked() {
  // The order entries, the bulk of a project, are shared immutable lists: the copy takes pointers.
  return std::make_shared<WeddingProject>(*data_.Project);
}

void AppState::sweepUserFolders() {
  // The vault's folder is the settings folder too (<config>/Vowcaster, or <temp>/Vowcaster).
  for (const auto& dir : {vc::spotify::defaultVaultPath(paths_).parent_path(), introductionsFolderFor("", paths_),
                          paths_.privateDirLocation()})
    removeStaleTempFilesIn(dir);
}

void AppState::sweepProjectFolders(const WeddingProject& p) {
  if (!p.ProjectFile.empty()) removeStaleTempFilesIn(pathDir(p.ProjectFile));
  if (trimSpace(p.RootDir).empty()) return;  // the folders below would be relative to the working folder
  removeStaleTempFilesIn(tvGraphicFolder(p.RootDir));
  removeStaleTempFilesIn(introductionsFolderFor(p.RootDir, paths_));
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
}

AppState::SettingsCopy AppState::copySettingsLocked() const {
  return SettingsCopy{data_.SettingsPath, data_.Settings, nextWriteSequence()};
}

void AppState::writeSettingsCopy(const SettingsCopy& copy) {
  if (copy.path.empty() || !writeSettings_) return;
  (void)writeSettings_(copy.path, copy.settings, copy.sequence);
}

}  // namespace vc::app
