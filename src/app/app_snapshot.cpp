// The application-state half of the console state snapshot: one locked region that copies the
// record, with the lighting engine and the player's boost read inside it in lock order.
#include "app/app_snapshot.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/section_table.h"
#include "app/sfx_pads.h"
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
  SnapshotCopy c;
  // The engines first, each under its own lock alone: the lighting engine's preview (worked out
  // on every read) and the fixture catalogue, and the player's crossfade and boost. The record is
  // then copied in one short locked region and finished with the lock released.
  if (vc::dmx::Controller* controller = lights_.controller()) {
    LightingSnapshot& l = c.lighting.emplace();
    l.catalogue = vc::dmx::SharedFixtureMetadata();
    l.preview = controller->LivePreviewSnapshot();
    l.fixtures = controller->Fixtures();
    l.settings = controller->SettingsSnapshot();
  }
  const int crossfade = player_.CrossfadeSeconds();
  c.introBoostDb = player_.IntroBoostDB();
  {
    Lock lk(mu_);
    copyForSnapshotLocked(status, c);
  }
  finishSnapshotCopy(c, crossfade);
  return c;
}

void AppState::copyForSnapshotLocked(const vc::audio::Status& status, SnapshotCopy& c) {
  const bool live = status.IsPlaying || status.IsPaused;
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

  // Stored values only; the rules that turn them into what the console shows run after the lock.
  c.sections.resize(kSections.size());
  for (size_t i = 0; i < kSections.size(); ++i) {
    const std::string name(kSections[i].name);
    SectionSnapshot& row = c.sections[i];
    row.name = name;
    if (auto it = d.SectionModes.find(name); it != d.SectionModes.end()) row.storedMode = it->second;
    if (auto it = d.SectionFolders.find(name); it != d.SectionFolders.end()) row.folderPath = it->second;
    row.trackCount = static_cast<int64_t>(d.sectionQueueLocked(name).size());
    if (auto it = d.SectionRemoved.find(name); it != d.SectionRemoved.end())
      row.removedCount = static_cast<int64_t>(it->second.size());
    if (auto it = d.SectionSpotify.find(name); it != d.SectionSpotify.end()) {
      row.source = it->second;
    } else {
      row.source.SourceMode = kSourceLocal;
    }
    row.spotifyRecommended = kSections[i].spotifyRecommended;
  }

  if (d.Project) c.project = projectOf(*d.Project);
  c.recentProjects = d.Settings.RecentProjects;

  c.sfxSlots = d.Settings.SFXSlots;
  c.houseSFX = d.HouseSFX;
  c.intros = d.Intros;
  c.spacebarCooldown = EffectiveIntroSpacebarCooldown(d.Settings.IntroSpacebarCooldown);
  c.voiceId = d.Settings.ElevenLabsVoiceID;
  c.voiceName = d.Settings.ElevenLabsVoiceName;
  c.hasApiKey = !trimSpace(d.Settings.ElevenLabsAPIKey).empty();
  c.introSlide = d.IntroRun.slideWithin(d.includedIntrosLocked().size());
  c.introPlayingId = d.IntroRun.IntroPlayingID;
  c.introGenerating = d.IntroVoice.IntroGenerating;
  c.introGeneratingId = d.IntroVoice.IntroGeneratingID;
  c.introGenProgress = d.IntroVoice.IntroGenProgress;
}

void AppState::finishSnapshotCopy(SnapshotCopy& c, int crossfade) {
  for (SectionSnapshot& row : c.sections) {
    const std::string mode = effectiveSectionMode(row.name, row.storedMode);
    row.transitionLabel = vc::audio::FormatTransitionLabel(mode, crossfade);
    row.autoPause = mode == kModeAutoPause;
    row.source.SourceMode = normalizeSourceMode(row.source.SourceMode);
  }
  if (c.lighting && !c.project.active) c.project.syncUplightColor = c.lighting->settings.SyncUplightToWedding;
  c.sfxSlots = normalizeSFXSlots(c.sfxSlots, &c.houseSFX);
}

}  // namespace vc::app
