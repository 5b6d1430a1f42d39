// The application-state half of the console state snapshot: one locked region that copies the
// record, with the lighting engine and the player's boost read inside it in lock order.
#include "app/app_snapshot.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/section_table.h"
#include "common/strings.h"
#include "dmx/controller.h"
#include "dmx/profiles/catalog.h"

namespace vc::app {

namespace {

ProjectInfo projectOf(const WeddingProject& p) {
  return {.active = true,
          .name = p.Name,
          .weddingDate = p.WeddingDate,
          .slug = p.Slug,
          .rootDir = p.RootDir,
          .projectFile = p.ProjectFile,
          .primaryColorHex = p.PrimaryColorHex,
          .primaryColorLabel = p.PrimaryColorLabel,
          .secondaryColorHex = p.SecondaryColorHex,
          .secondaryColorLabel = p.SecondaryColorLabel,
          .syncUplightColor = p.SyncUplightColor};
}

}  // namespace

int64_t AppState::playingIndexLocked(const TrackList& queue) {
  PlayingIndexMemo& m = playingIndexMemo_;
  if (m.queueVersion != queue.version() || m.path != data_.PlayingPath) {
    m = {queue.version(), data_.PlayingPath, findTrackIndexByPath(queue, data_.PlayingPath)};
  }
  return m.index;
}

SnapshotCopy AppState::CopyForSnapshot(const vc::audio::Status& status) {
  const bool live = status.IsPlaying || status.IsPaused;
  vc::dmx::Controller* controller = lights_.controller();
  // The catalogue is fixed for the run; reading it before the lock keeps the hold short.
  std::vector<vc::dmx::FixtureMetadata> catalogue;
  if (controller) catalogue = vc::dmx::AvailableFixtureMetadata();

  SnapshotCopy c;
  Lock lk(mu_);
  const AppData& d = data_;
  c.windowTitle = WindowTitle();
  c.activeSection = d.ActiveSection;
  c.playingSection = d.playingSectionLocked();
  if (live) {
    c.playingPath = d.PlayingPath;
    c.playingIndex = d.PlayingPath.empty() ? d.PlayingIndex : playingIndexLocked(d.sectionQueueLocked(c.playingSection));
  }
  c.isLiveMode = d.IsLiveMode;
  c.autoRemovePlayed = d.AutoRemovePlayed;
  c.playedCount = static_cast<int64_t>(d.PlayedTracks.size());
  c.queueNotice = d.QueueNotice;
  c.queueNoticeSeq = d.QueueNoticeSeq;
  c.queue = d.Queue.share();
  c.queueVersion = d.Queue.version();
  c.currentIndex = d.CurrentIndex;
  c.statusMessage = d.StatusMessage;

  const int crossfade = player_.CrossfadeSeconds();
  c.sections.reserve(kSections.size());
  for (const SectionInfo& info : kSections) {
    const std::string name(info.name);
    const std::string mode = d.sectionModeLocked(name);
    SectionSnapshot& row = c.sections.emplace_back();
    row.name = name;
    row.transitionLabel = vc::audio::FormatTransitionLabel(mode, crossfade);
    row.autoPause = mode == kModeAutoPause;
    if (auto it = d.SectionFolders.find(name); it != d.SectionFolders.end()) row.folderPath = it->second;
    row.trackCount = static_cast<int64_t>(d.sectionQueueLocked(name).size());
    if (auto it = d.SectionRemoved.find(name); it != d.SectionRemoved.end())
      row.removedCount = static_cast<int64_t>(it->second.size());
    row.source = d.sectionSpotifyLocked(name);
    row.spotifyRecommended = info.spotifyRecommended;
  }

  if (d.Project) c.project = projectOf(*d.Project);
  c.recentProjects = d.Settings.RecentProjects;

  if (controller) {
    LightingSnapshot& l = c.lighting.emplace();
    l.preview = controller->LivePreviewSnapshot();
    l.catalogue = std::move(catalogue);
    l.fixtures = controller->Fixtures();
    l.settings = controller->SettingsSnapshot();
    if (!d.Project) c.project.syncUplightColor = l.settings.SyncUplightToWedding;
  }

  c.sfxSlots = sfxSlotsLocked();
  c.houseSFX = d.HouseSFX;
  c.intros = d.Intros;
  c.spacebarCooldown = EffectiveIntroSpacebarCooldown(d.Settings.IntroSpacebarCooldown);
  c.voiceId = d.Settings.ElevenLabsVoiceID;
  c.voiceName = d.Settings.ElevenLabsVoiceName;
  c.hasApiKey = !trimSpace(d.Settings.ElevenLabsAPIKey).empty();
  c.introBoostDb = player_.IntroBoostDB();
  const auto included = static_cast<int64_t>(d.includedIntrosLocked().size());
  c.introSlide = included == 0 ? 0 : std::clamp<int64_t>(d.IntroSlideIndex, 0, included - 1);
  c.introPlayingId = d.IntroPlayingID;
  c.introGenerating = d.IntroGenerating;
  c.introGeneratingId = d.IntroGeneratingID;
  c.introGenProgress = d.IntroGenProgress;
  return c;
}

}  // namespace vc::app
