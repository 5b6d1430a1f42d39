// Wedding projects: creating the folder tree and file, opening, installing into the live state and
// the engines, explicit saves, folder rescans and the set-up form.
#include <filesystem>

#include "app/app_state.h"
#include "app/project_folders.h"
#include "app/section_table.h"
#include "boothtv/images.h"
#include "boothtv/normalize.h"
#include "boothtv/presets.h"
#include "common/file_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"
#include "dmx/controller.h"

namespace vc::app {

namespace {

constexpr std::string_view kNoProjectStatus = "No active wedding project — use File → Create Wedding Project";

// A set-up colour: trimmed and upper-cased; anything that is not "#" and six characters gives the
// fallback. The hex digits themselves are not checked.
std::string setupColor(std::string_view value, std::string_view fallback) {
  // For example, " #a1b2c3 " becomes "#A1B2C3", while "#FFF" has four characters instead of seven
  // and gives the fallback.
  std::string c = toUpperAscii(trimSpace(value));
  if (c.size() != 7 || c.front() != '#') return std::string(fallback);
  return c;
}

// What uploads cut off by a kill left in the folders uploads are kept in (the sections'); a
// partial file an upload of a live run still writes is held and stays.
void removeStaleUploads(const WeddingProject& p) {
  // A section with a blank folder path is skipped, so the sweep is not started on an empty path.
  for (const auto& [name, section] : p.Sections)
    if (!trimSpace(section.FolderPath).empty()) removeStalePartialFilesIn(section.FolderPath);
}

}  // namespace

// Copies what the lights, the TV and the introductions hold now into p, so that a save records the
// live values and not those of the last load. The caller holds mu_, because data_.Intros is read
// here. When there is no light controller or no TV, p keeps the values it already had for that
// part.
void AppState::refreshProjectExtrasLocked(WeddingProject& p) {
  if (auto* c = lights_.controller()) {
    const auto s = c->SettingsSnapshot();
    p.Lighting = ProjectLighting{s.ActiveScene,     s.MasterBrightness,     s.UplightColor,
                                 s.WeddingColorHex, s.SyncUplightToWedding, s.UplightColorLock};
  }
  if (boothTV_) {
    // One snapshot feeds the whole block, so the fields are not gathered by separate calls between
    // which the TV could change.
    const auto st = boothTV_->Snapshot();
    auto& b = p.BoothTV;
    b.Mode = st.Mode;
    b.FitMode = st.FitMode;
    b.DancePreset = st.DancePreset;
    b.DanceAutoCycle = st.DanceAutoCycle;
    b.RomancePreset = st.RomancePreset;
    b.RomanceAutoCycle = st.RomanceAutoCycle;
    b.RomanceShowNames = st.RomanceShowNames;
    b.VisualSpeed = st.VisualSpeed;
    b.GraphicStyle = st.GraphicStyle;
    b.UseCustomGraphic = st.UseCustomGraphic;
    b.OriginalFlowers = st.OriginalFlowers;
    b.ShowWeddingDate = st.ShowWeddingDate;
    b.NameSizePercent = st.NameSizePercent;
    b.FontStyle = st.FontStyle;
    b.NameLayout = st.NameLayout;
    b.Connector = st.Connector;
    b.GraphicPath = st.GraphicPath;
    b.SlideshowDir = st.SlideshowDir;
    b.SlideSeconds = st.SlideSeconds;
  }
  p.Introductions = data_.Intros;
}

Result<std::shared_ptr<WeddingProject>> AppState::CreateWeddingProject(const std::string& name) {
  auto base = defaultMusicProjectsBaseDir(paths_);
  if (!base) return std::unexpected(base.error());
  return CreateWeddingProjectInDir(name, *base);
}

// Builds a complete project in a local object first: folders, then defaults, then the file. The
// live state is replaced after those steps succeed, so an error up to the file write leaves the
// project that was open in place.
Result<std::shared_ptr<WeddingProject>> AppState::CreateWeddingProjectInDir(const std::string& rawName,
                                                                            const std::string& baseDir) {
  if (refused()) return fail(kErrShuttingDown);
  const std::string name = trimSpace(rawName);
  if (name.empty()) return fail("please enter a wedding or couple name");
  const std::string slug = SlugifyProjectName(name);
  // The slug, not the typed name, names the folder and the file. Two names that give the same slug
  // under one base folder therefore meet in the same place, and the second is refused below.
  const std::string root = cleanPath(baseDir + "/" + slug);
  // A project of the same slug keeps its queues, removed tracks and introductions: creating it
  // again is refused rather than replacing it with an empty one.
  std::error_code ec;  // a path the system cannot even look at is left to the folder step's error
  if (std::filesystem::exists(projectFilePath(root, slug), ec))
    return fail("wedding project already exists: " + projectFilePath(root, slug));
  if (auto r = makeFolders(root); !r) return wrapError("create project folder", r.error());

  WeddingProject p;
  // An error in this loop returns without removing the folders made so far. They do not block
  // another try with the same name, since the refusal above looks for the project file and not for
  // the folder.
  for (const auto& s : kSections) {
    const std::string folder = sectionFolderPath(root, s.name);
    if (auto r = makeFolders(folder); !r) return wrapError("create section folder " + std::string(s.name), r.error());
    SectionProjectData entry;
    entry.FolderPath = folder;
    entry.TransitionMode = std::string(s.defaultMode);
    entry.SourceMode = std::string(kSourceLocal);
    p.Sections[std::string(s.name)] = std::move(entry);
  }
  if (auto r = makeFolders(tvGraphicFolder(root)); !r) return wrapError("create TV graphic folder", r.error());
  if (auto r = makeFolders(tvSlideshowFolder(root)); !r) return wrapError("create TV slideshow folder", r.error());

  {
    // The lock covers just the reading of live values; the folder work above and the file write
    // below run without it. The new project starts with the lighting as it is now and with the
    // dance and romance presets used last, normalised before they are stored.
    std::lock_guard lk(mu_);
    if (auto* c = lights_.controller()) {
      const auto s = c->SettingsSnapshot();
      p.Lighting = ProjectLighting{s.ActiveScene,     s.MasterBrightness,     s.UplightColor,
                                   s.WeddingColorHex, s.SyncUplightToWedding, s.UplightColorLock};
    }
    p.BoothTV.DancePreset = vc::boothtv::NormalizeDancePreset(data_.Settings.LastDancePreset);
    p.BoothTV.RomancePreset = vc::boothtv::NormalizeRomancePreset(data_.Settings.LastRomancePreset);
  }

  p.Name = name;
  p.Slug = slug;
  p.RootDir = root;
  p.ProjectFile = projectFilePath(root, slug);
  p.PrimaryColorHex = std::string(kDefaultPrimaryColorHex);
  p.PrimaryColorLabel = std::string(kDefaultPrimaryColorLabel);
  p.SecondaryColorHex = std::string(kDefaultSecondaryColorHex);
  p.SecondaryColorLabel = std::string(kDefaultSecondaryColorLabel);
  p.SyncUplightColor = true;
  auto& b = p.BoothTV;
  b.Mode = "graphic";
  b.FitMode = "contain";
  b.RomanceShowNames = true;
  b.VisualSpeed = 1;
  b.GraphicStyle = "petalgrace";
  b.ShowWeddingDate = true;
  b.NameSizePercent = 100;
  b.FontStyle = "classic_script";
  b.NameLayout = "stacked";
  b.Connector = "&";
  // The slideshow folder is stored from the start, while no graphic path is set;
  // RescanBoothTVFolders looks for an image in the graphic folder when the TV has no graphic file.
  b.SlideshowDir = tvSlideshowFolder(root);
  b.SlideSeconds = 6;
  p.Introductions = DefaultWeddingIntros(name);

  // The file is written before the project is installed, so a failed write returns with the
  // previous project still live. With no writer set, this step is skipped and the project is
  // installed without a file being written.
  if (writeProject_) {
    if (auto r = writeProject_(p, nextWriteSequence()); !r) return wrapError("save wedding project", r.error());
  }
  // The parameter is taken by value, so this passes a copy and p stays usable for the lines below.
  applyLoadedProject(p);
  recordRecentAndSaveSettings(p.Name, p.ProjectFile);
  setStatus("Created wedding project \"" + name + "\" with music & Booth TV folders");
  std::lock_guard lk(mu_);
  // The caller gets its own copy, taken under the lock, so changing it does not touch the live
  // project. p is the fallback in case no project is installed at this moment.
  return std::make_shared<WeddingProject>(data_.Project ? *data_.Project : p);
}

// The common last part of creating and opening. It swaps the state under mu_ and copies out what
// the player, Spotify and the TV need, then calls those three after the lock is released. The
// lights are the exception and are set inside the locked block. Queues are left empty here; a
// folder rescan fills them.
void AppState::applyLoadedProject(WeddingProject project) {
  // Checking the clip files is blocking: done before the lock.
  std::vector<IntroItem> intros = normalizeIntroItems(project.Introductions, project.Name);
  std::string mode;
  SectionConfig activeSource;
  vc::boothtv::ProjectDisplay display;
  std::string coupleName, weddingDate;
  bool introTalkOverOwned = false;  // the MC run of the previous project had ducked the music
  {
    std::lock_guard lk(mu_);
    data_.Project = std::make_shared<WeddingProject>(std::move(project));
    // p refers to the installed object and not to the parameter, which has been moved from. It is
    // used just inside this locked block.
    WeddingProject& p = *data_.Project;
    data_.PlayedTracks.clear();
    // With the full lists emptied, the next rescan installs each scanned list as it is instead of
    // appending to tracks of the previous project.
    data_.SectionOriginals.clear();
    data_.Intros = std::move(intros);
    data_.IntroRun.firstSlide();
    // The result is kept and acted on after the unlock, where the player is told to stop ducking.
    introTalkOverOwned = data_.IntroRun.release();
    for (const auto& s : kSections) {
      const std::string name(s.name);
      // Indexing creates an empty entry for a section the project file does not have, so each
      // section in the table gets a defined state instead of keeping that of the old project.
      const SectionProjectData& entry = p.Sections[name];
      data_.SectionFolders[name] = entry.FolderPath;
      data_.SectionModes[name] = entry.TransitionMode;  // sectionModeLocked applies the rules
      data_.SectionSpotify[name] = SectionConfig{normalizeSourceMode(entry.SourceMode), entry.SpotifyURI,
                                                 entry.SpotifyLabel, entry.SpotifySubPlaylists};
      data_.SectionRemoved[name] = entry.RemovedTracks;
      data_.SectionQueues[name].clear();
      data_.SectionModes[name] = data_.sectionModeLocked(name);
      data_.noteSectionEditedLocked(name);  // a rescan of the old project must not land here
    }
    // The active section stays selected, but nothing in it is current: -1 is the cursor value for
    // an empty queue throughout the queue code.
    data_.Queue.clear();
    data_.CurrentIndex = -1;
    data_.PlayingSection = data_.ActiveSection;
    data_.clearPlayingPositionLocked();
    providedPath_.clear();

    // The lock on the uplights goes on last, after the saved scene, brightness and colours have
    // been sent to the controller.
    if (auto* c = lights_.controller()) {
      (void)c->ApplyWeddingScene(p.Lighting.ActiveScene);
      c->SetMasterBrightness(p.Lighting.MasterBrightness);
      (void)c->SetUplightColor(p.Lighting.UplightColor);
      c->SetWeddingColor(p.PrimaryColorHex, p.SyncUplightColor);
      c->LockUplights(p.Lighting.UplightColorLock);
    }

    mode = data_.sectionModeLocked(data_.ActiveSection);
    activeSource = data_.sectionSpotifyLocked(data_.ActiveSection);
    const auto& b = p.BoothTV;
    // The values are matched by position, so their order must stay that of ProjectDisplay. The two
    // optional switches, for the wedding date and the names, count as on when the project does not
    // set them.
    display = vc::boothtv::ProjectDisplay{b.Mode,
                                          b.FitMode,
                                          b.GraphicStyle,
                                          b.UseCustomGraphic,
                                          b.OriginalFlowers,
                                          b.VisualSpeed,
                                          b.ShowWeddingDate.value_or(true),
                                          b.NameSizePercent,
                                          b.FontStyle,
                                          b.NameLayout,
                                          b.Connector,
                                          b.GraphicPath,
                                          b.SlideshowDir,
                                          b.SlideSeconds,
                                          p.PrimaryColorHex,
                                          p.SecondaryColorHex,
                                          b.DancePreset,
                                          b.DanceAutoCycle,
                                          b.RomancePreset,
                                          b.RomanceAutoCycle,
                                          b.RomanceShowNames.value_or(true)};
    coupleName = p.Name;
    weddingDate = p.WeddingDate;
  }
  if (introTalkOverOwned) player_.SetTalkOver(false);

  // The source of the active section decides. For a Spotify section the playlist is set before
  // polling starts; for any other the window is parked and polling stops, so the previous
  // project's playlist is not followed further.
  if (spotify_) {
    if (activeSource.SourceMode == kSourceSpotify) {
      spotify_->SetActivePlaylist(activeSource.PlaylistURI, activeSource.PlaylistLabel);
      spotify_->SetPolling(true);
    } else {
      spotify_->ParkWindow();
      spotify_->SetPolling(false);
    }
  }
  if (boothTV_) {
    boothTV_->SetCoupleInfo(coupleName, weddingDate);
    boothTV_->ResetForProject(display);
  }
  // This takes mu_ itself, so it must stay outside the locked block. It also comes after
  // ResetForProject, because it asks the TV which graphic and slideshow folder it has now.
  RescanBoothTVFolders();
  player_.SetTransitionMode(mode);
}

VoidResult AppState::OpenWeddingProject(const std::string& path) {
  if (refused()) return fail(kErrShuttingDown);
  if (trimSpace(path).empty()) return fail("empty project path");
  // The file is read before anything is stopped, so an unreadable project leaves the current one
  // open and playing.
  auto project = readWeddingProjectFile(path);
  if (!project) {
    setStatus("Open project failed: " + project.error().message());
    return std::unexpected(project.error());
  }
  // The order matters: stop the player, take its generation, raise the event floor, and then
  // install. Installing first would let a late event of the old track act on the new project's
  // queues.
  player_.Stop();
  const uint64_t generation = player_.Generation();
  {
    std::lock_guard lk(mu_);
    raiseEventFloorLocked(generation);  // events of the stopped track belong to the old project
  }
  // The name and file are copied now because the project is moved away before they are used.
  const std::string name = project->Name;
  const std::string file = project->ProjectFile;
  sweepProjectFolders(*project);
  removeStaleUploads(*project);
  applyLoadedProject(std::move(*project));
  // Installing left the queues empty with their folders set; this scan fills them and then saves.
  // It has to follow the installation, since it reads the folders from the live state.
  RescanWeddingFolders();
  recordRecentAndSaveSettings(name, file);
  setStatus("Opened wedding project: " + name);
  return {};
}

VoidResult AppState::BrowseOpenWeddingProject() {
  if (refused()) return fail(kErrShuttingDown);
  Result<std::string> picked = dialogs_ ? dialogs_->PickProjectFile() : Result<std::string>(fail("file picker unavailable"));
  if (!picked) {
    setStatus("Open project dialog error: " + picked.error().message());
    return std::unexpected(picked.error());
  }
  // An empty path counts as nothing chosen: it returns success and leaves the status line alone.
  if (picked->empty()) return {};
  return OpenWeddingProject(*picked);
}

VoidResult AppState::SaveProject() {
  if (refused()) return fail(kErrShuttingDown);
  std::shared_ptr<WeddingProject> copy;
  uint64_t sequence = 0;
  {
    // The copy and its sequence number are taken under one lock, so the number belongs to exactly
    // this content when saves overlap. The write itself runs after the unlock and does not hold up
    // other work on the state.
    std::lock_guard lk(mu_);
    copy = buildProjectForSaveLocked();
    sequence = nextWriteSequence();
  }
  // Having no project is reported on the status line but is not an error for the caller.
  if (!copy) {
    setStatus(std::string(kNoProjectStatus));
    return {};
  }
  if (writeProject_) {
    if (auto r = writeProject_(*copy, sequence); !r) {
      setStatus("Save project error: " + r.error().message());
      return r;
    }
  }
  setStatus("Saved project: " + copy->Name);
  return {};
}

void AppState::RescanWeddingFolders() {
  if (refused()) return;
  // Each section takes and releases the lock by itself, so edits can get in between two sections.
  // The project is saved once at the end instead of once per section.
  for (const auto& s : kSections) RescanSectionFolder(std::string(s.name));
  RescanBoothTVFolders();
  autoSaveProjectQuiet();
}

void AppState::RescanBoothTVFolders() {
  if (refused() || !boothTV_) return;
  std::string root;
  {
    std::lock_guard lk(mu_);
    if (data_.Project) root = data_.Project->RootDir;
  }
  // A graphic the TV already has is kept; the folder's first image just fills the gap. The
  // slideshow below is different and is set again on each call, which picks up changed slides.
  if (!root.empty() && !boothTV_->HasGraphicFile()) {
    const std::string image = vc::boothtv::FirstImageInDir(tvGraphicFolder(root));
    if (!image.empty()) (void)boothTV_->SetGraphic(image);
  }
  // The folder the TV already uses wins over the project's own slideshow folder. A folder that
  // does not exist is not passed on, so the TV keeps what it has.
  std::string slides = boothTV_->Snapshot().SlideshowDir;
  if (slides.empty() && !root.empty()) slides = tvSlideshowFolder(root);
  if (!slides.empty() && vc::boothtv::IsExistingFolder(slides)) (void)boothTV_->SetSlideshow(slides);
}

VoidResult AppState::UpdateWeddingSetup(const WeddingSetupUpdate& u) {
  if (refused()) return fail(kErrShuttingDown);
  const std::string formName = trimSpace(u.name);
  const std::string date = trimSpace(u.weddingDate);
  // Creating comes first so that the rest of the form is written into the new project. A blank
  // name is refused just here; for an existing project it means that the name stays.
  if (u.createNew) {
    if (formName.empty()) return fail("please enter a couple or wedding name");
    if (auto r = CreateWeddingProject(formName); !r) return std::unexpected(r.error());
  }
  const std::string primary = setupColor(u.primaryColorHex, kDefaultPrimaryColorHex);
  const std::string secondary = setupColor(u.secondaryColorHex, kDefaultSecondaryColorHex);

  // The edit below fills in the name and file actually in use. With no project open, file stays
  // empty and the recent list is left alone, but the lights and the TV still receive the form's
  // values.
  std::string name = formName, file;
  auto edited = editProject([&] {
    if (auto& p = data_.Project) {
      if (!formName.empty()) p->Name = formName;
      // A blank date clears the stored one, unlike the name and the two colour labels, which keep
      // their value when the form leaves them blank.
      p->WeddingDate = date;
      p->PrimaryColorHex = primary;
      p->SecondaryColorHex = secondary;
      if (!u.primaryColorLabel.empty()) p->PrimaryColorLabel = u.primaryColorLabel;
      if (!u.secondaryColorLabel.empty()) p->SecondaryColorLabel = u.secondaryColorLabel;
      p->SyncUplightColor = u.syncUplightColor;
      name = p->Name;
      file = p->ProjectFile;
    }
  });
  // A refused edit returns before the lights and the TV are changed, so they do not show values
  // the project did not take.
  if (!edited) return edited;
  {
    std::lock_guard lk(mu_);
    if (auto* c = lights_.controller()) c->SetWeddingColor(primary, u.syncUplightColor);
  }

  if (boothTV_) {
    boothTV_->SetCoupleInfo(name, date);
    boothTV_->SetWeddingColors(primary, secondary);
    if (u.hasFloralOptions)
      boothTV_->SetFloralOptions(u.originalFlowers, u.showWeddingDate, u.nameSizePercent, u.fontStyle, u.nameLayout,
                                 u.connector);
    if (!trimSpace(u.graphicStyle).empty()) boothTV_->SetGraphicStyle(u.graphicStyle);
    // The separate flag is needed because false is a real choice here and could not be told from a
    // field that was not sent. For the slide time below, zero or less means unchanged.
    if (u.hasUseCustomGraphic) boothTV_->SetUseCustomGraphic(u.useCustomGraphic);
    if (u.slideSeconds > 0) boothTV_->SetSlideSeconds(u.slideSeconds);
  }
  if (!file.empty()) recordRecentAndSaveSettings(name, file);
  autoSaveProjectQuiet();
  setStatus("Wedding setup updated");
  return {};
}


VoidResult AppState::UpdateIntros(const std::vector<IntroItem>& rows) {
  if (refused()) return fail(kErrShuttingDown);
  // Normalising checks the clip files: done without the lock, then installed only over the list it
  // was merged with; a list changed meanwhile (a clip generated or attached) is merged again.
  for (int attempt = 0;; ++attempt) {
    std::vector<IntroItem> current;
    std::string name;
    {
      std::lock_guard lk(mu_);
      current = data_.Intros;
      if (data_.Project) name = data_.Project->Name;
    }
    // The name is part of the input to normalising, which is why the check below compares it as
    // well as the list.
    std::vector<IntroItem> next = normalizeIntroItems(mergeIntroEdits(current, rows), name);
    if (auto fits = checkIntroListSize(next); !fits) return fits;
    bool retry = false;
    auto edited = editProject([&] {
      const std::string nameNow = data_.Project ? data_.Project->Name : std::string();
      const bool changed = data_.Intros != current || nameNow != name;
      // Attempts 0, 1 and 2 may ask for another round. Attempt 3 does not: it merges under the
      // lock, so the loop ends after four rounds even if the list keeps changing.
      if (changed && attempt < 3) {
        retry = true;
        return;
      }
      if (changed) next = normalizeIntroItems(mergeIntroEdits(data_.Intros, rows), nameNow);  // rare: under the lock
      data_.Intros = std::move(next);
      // The new list may be shorter than the old one, so the slide position is brought into range
      // after the swap.
      data_.clampIntroSlideLocked();
      if (data_.Project) data_.Project->Introductions = data_.Intros;
    });
    if (!edited) return edited;
    if (!retry) break;
  }
  autoSaveProjectQuiet();
  return {};
}

// Without a project, root stays empty and introductionsDirFor has to choose the folder from paths_
// alone.
Result<std::filesystem::path> AppState::introductionsDir() {
  std::string root;
  {
    std::lock_guard lk(mu_);
    if (data_.Project) root = data_.Project->RootDir;
  }
  return introductionsDirFor(root, paths_);
}

}  // namespace vc::app
