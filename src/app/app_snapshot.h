#pragma once
// What a console state snapshot takes from the application state in its one locked region: plain
// copies, shared with nothing live, so the control server can assemble and encode them after the
// lock is released. The queue, the one large list, and the fixed fixture catalogue are shared
// instead: neither is ever changed once handed out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_data.h"
#include "app/track_list.h"
#include "dmx/controller_config.h"
#include "dmx/live_preview.h"

namespace vc::app {

struct SectionSnapshot {
  std::string name;
  std::string storedMode;  // as stored for the section ("" when none); the label below applies the rules
  std::string transitionLabel;  // the effective mode as the console shows it
  bool autoPause = false;
  std::string folderPath;
  int64_t trackCount = 0;
  int64_t removedCount = 0;
  SectionConfig source;  // "local" when unset
  bool spotifyRecommended = false;
};

// The open project as the console shows it ("active" false and empty texts without one).
struct ProjectInfo {
  bool active = false;
  std::string name, weddingDate, slug, rootDir, projectFile;
  std::string primaryColorHex, primaryColorLabel, secondaryColorHex, secondaryColorLabel;
  bool syncUplightColor = false;
};

// The lighting engine as read under the application lock (absent without a controller).
struct LightingSnapshot {
  vc::dmx::LivePreview preview;
  std::shared_ptr<const std::vector<vc::dmx::FixtureMetadata>> catalogue;  // shared, never changed
  std::vector<vc::dmx::FixtureConfig> fixtures;
  vc::dmx::ControllerSettings settings;
};

struct SnapshotCopy {
  std::string windowTitle;
  std::string activeSection;
  std::string playingSection;
  std::string playingPath;
  int64_t playingIndex = -1;
  bool isLiveMode = false;
  bool autoRemovePlayed = false;
  int64_t playedCount = 0;
  std::string queueNotice;
  uint64_t queueNoticeSeq = 0;
  SharedTracks queue;  // the working queue itself, shared: it never changes once handed out
  uint64_t queueVersion = 0;
  int64_t currentIndex = -1;
  std::vector<SectionSnapshot> sections;
  ProjectInfo project;
  std::vector<RecentProjectEntry> recentProjects;
  std::optional<LightingSnapshot> lighting;
  std::vector<SFXSlotConfig> sfxSlots;  // normalised against the built-in effects once the lock is released
  std::vector<HouseSFXItem> houseSFX;
  std::vector<IntroItem> intros;
  int64_t spacebarCooldown = kDefaultIntroSpacebarCooldown;
  std::string voiceId, voiceName;
  bool hasApiKey = false;
  int64_t introBoostDb = 0;
  int64_t introSlide = 0;
  std::string introPlayingId;
  bool introGenerating = false;
  std::string introGeneratingId, introGenProgress;
  std::string statusMessage;
};

}  // namespace vc::app
