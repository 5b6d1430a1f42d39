#include "app/app_state.h"
#include "app/project_folders.h"
#include "app/section_table.h"
#include "app/settings_file.h"
#include "common/file_reader.h"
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
  refreshProjectRecordLocked(*data_.Project, true);
  return copyProjectLocked();
}

void AppState::refreshProjectRecordLocked(WeddingProject& project, bool remember) {
  editsForProject(orderEntriesProject_, orderEntriesEdits_, data_.Project);
  for (const auto& s : kSections) {
    const std::string name(s.name);
    const std::string& folder = data_.SectionFolders[name];
    SectionConfig src = data_.sectionSpotifyLocked(name);
    auto [entry, created] = project.Sections.try_emplace(name);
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
      if (remember) orderEntriesEdits_[name] = edits;
    }
  }
  refreshProjectExtrasLocked(project);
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

namespace {

// The Booth TV and lighting values reach the project file from their engines once their command
// has run, and are never refused: every other edit leaves them this much room. They are short or
// normalised, except two paths (the graphic and the slideshow folder) of at most PATH_MAX bytes,
// each byte of which the file may write as a six-character escape.
constexpr uint64_t kEngineValuesRoom = 64 << 10;

}  // namespace

uint64_t AppState::measureProjectLocked() {
  if (!data_.Project) return 0;
  // A copy refreshed as a save would refresh the project: the open record keeps the order entries
  // of sections not rescanned yet (a rescan reads them). The introductions come from the live list.
  std::optional<std::vector<IntroItem>> intros = std::move(data_.Project->Introductions);
  auto copy = std::make_shared<WeddingProject>(*data_.Project);
  data_.Project->Introductions = std::move(intros);
  refreshProjectRecordLocked(*copy, false);
  copy->UpdatedAt = formatLocalRFC3339(clock_.wallNow());  // as the writer stamps it
  return projectSizer_.measure(std::move(copy));
}

VoidResult AppState::projectFitsLocked(AppData& before) {
  const uint64_t size = measureProjectLocked();
  if (!data_.Project) return {};
  auto fits = checkReadBackSize(data_.Project->ProjectFile, size + kEngineValuesRoom, fileLimit_);
  if (fits) return fits;
  // An edit that does not grow the file is never refused: a project read back near the limit can
  // still lose tracks or text.
  std::swap(data_, before);
  const uint64_t sizeBefore = measureProjectLocked();
  std::swap(data_, before);
  if (size <= sizeBefore) return {};
  return fits;
}

AppData AppState::undoCopyLocked() {
  AppData before = data_;
  before.Project = std::make_shared<WeddingProject>(*data_.Project);  // edits change it in place
  return before;
}

void AppState::undoEditLocked(AppData before, const Error& refusal) {
  data_ = std::move(before);
  orderEntriesProject_.reset();  // the order entries it recorded belong to the undone state
  refuseEditLocked(refusal);
}

VoidResult AppState::settingsFitLocked(uint64_t room, const AppSettings& before) {
  if (data_.SettingsPath.empty() || !writeSettings_) return {};
  const uint64_t size = encodeAppSettings(data_.Settings).size();
  auto fits = checkReadBackSize(data_.SettingsPath, size + room, fileLimit_);
  if (!fits && size <= encodeAppSettings(before).size()) return {};  // as with the project
  return fits;
}

void AppState::refuseEditLocked(const Error& refusal) {
  data_.StatusMessage = data_.statusWithSaveFailuresLocked("Change refused: " + refusal.message());
}

void AppState::noteSaveOutcome(SavedFile file, const VoidResult& outcome) {
  std::lock_guard lk(mu_);
  std::string& failure = file == SavedFile::Project ? data_.ProjectSaveFailure : data_.SettingsSaveFailure;
  if (outcome) {
    if (failure.empty()) return;
    const std::string named = " — " + failure;
    if (const auto at = data_.StatusMessage.find(named); at != std::string::npos) data_.StatusMessage.erase(at, named.size());
    failure.clear();
    return;
  }
  failure = (file == SavedFile::Project ? "project not saved: " : "settings not saved: ") + outcome.error().message();
  data_.StatusMessage = data_.statusWithSaveFailuresLocked(std::move(data_.StatusMessage));
}

VoidResult AppState::autoSaveProjectQuiet() {
  std::shared_ptr<WeddingProject> copy;
  uint64_t sequence = 0;
  {
    std::lock_guard lk(mu_);
    copy = buildProjectForSaveLocked();
    sequence = nextWriteSequence();
  }
  if (!copy || !writeProject_) return {};
  VoidResult written = writeProject_(*copy, sequence);
  noteSaveOutcome(SavedFile::Project, written);
  return written;
}

AppState::SettingsCopy AppState::copySettingsLocked() const {
  return SettingsCopy{data_.SettingsPath, data_.Settings, nextWriteSequence()};
}

VoidResult AppState::writeSettingsCopy(const SettingsCopy& copy) {
  if (copy.path.empty() || !writeSettings_) return {};
  VoidResult written = writeSettings_(copy.path, copy.settings, copy.sequence);
  noteSaveOutcome(SavedFile::Settings, written);
  return written;
}

}  // namespace vc::app
