#pragma once
// The records the control server defines: the console state, the Booth TV page's state and the
// request records of the command routes. Plain data; the application core fills the reply records.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_snapshot.h"
#include "app/section_source.h"
#include "app/wedding_setup.h"
#include "common/window_host.h"
#include "server/records_engine.h"

namespace vc::server {

struct SectionItem {
  std::string name;
  std::string transitionMode;
  bool autoPause = false;
  std::string folderPath;
  int64_t trackCount = 0;
  int64_t removedCount = 0;
  std::string sourceMode;
  std::string spotifyURI;
  std::string spotifyLabel;
  List<SubPlaylist> spotifySubPlaylists;  // omitted when empty
  bool spotifyRecommended = false;
};

struct MeterStatus {
  std::string source;
  double threshold = 0;
  double level = 0;
  double peak = 0;
  double bass = 0;
};

struct LightingStatus {
  bool connected = false;
  std::string driverName;
  std::string driverStatus;
  std::string activeScene;
  List<std::string> scenes;
  bool whiteoutActive = false;
  int64_t whiteoutRemainingSec = 0;
  bool blackoutActive = false;
  bool freezeActive = false;
  int64_t masterBrightness = 0;
  int64_t speed = 0;
  std::string washColorHex;
  RGBAWUV washRgbawuv;
  bool lasersOff = false;
  std::string activeFixtureId;
  List<std::string> activeFixtureIds;
  FixtureMetadata activeFixture;
  FixtureCapabilities activeCapabilities;
  // The fixture catalogue, shared and never changed (null: unset).
  std::shared_ptr<const std::vector<FixtureMetadata>> availableFixtures;
  List<FixtureConfig> fixtures;
  UplightSettings uplights;
  std::string uplightOverlapWarning;  // omitted when empty
  CustomModeSettings customMode;
  BarPreview bar;
  GigBARPreview gigbar;
  std::string uplightColor;
  std::string weddingColorHex;
  bool syncUplightToWedding = false;
  List<std::string> uplightColors;
  bool uplightColorLock = false;
};

struct IntroState {
  List<IntroItem> items;
  int64_t currentSlide = 0;
  bool playing = false;
  std::string playingIntroId;  // omitted when empty
  bool hasApiKey = false;
  std::string voiceId;    // omitted when empty
  std::string voiceName;  // omitted when empty
  int64_t spacebarCooldown = 0;
  int64_t introBoostDb = 0;
  bool generating = false;
  std::string generatingIntroId;  // omitted when empty
  std::string generateProgress;   // omitted when empty
};

// The open wedding project: the core's record, written by the server.
using ProjectInfo = vc::app::ProjectInfo;

struct RecentProject {
  std::string name;
  std::string path;
};

struct StateSnapshot {
  std::string windowTitle;
  std::string activeSection;
  std::string playingSection;
  std::string playingPath;
  int64_t playingIndex = 0;
  bool isLiveMode = false;
  bool autoRemovePlayed = false;
  int64_t playedCount = 0;
  std::string queueNotice;      // omitted when empty
  uint64_t queueNoticeSeq = 0;  // omitted when 0
  List<SectionItem> sections;
  // The core's working queue, shared and never changed (null: unset). The version names its
  // contents: equal versions mean equal queues, 0 means unversioned (written afresh each time).
  std::shared_ptr<const std::vector<Track>> queue;
  uint64_t queueVersion = 0;
  int64_t currentIndex = 0;
  PlayerStatus audio;
  MeterStatus meter;
  SpotifyStatus spotify;
  LightingStatus lighting;
  BoothTVState boothTV;
  List<SFXSlotConfig> sfxSlots;
  List<bool> sfxActive;
  List<HouseSFXItem> houseSFX;
  IntroState introductions;
  ProjectInfo project;
  List<RecentProject> recentProjects;
  std::string statusMessage;
};

struct TVLiveState {
  BoothTVState tv;
  bool isPlaying = false;
  bool audioActive = false;
  std::string meterSource;
  double audioLevel = 0;
  double audioPeak = 0;
  double audioBass = 0;
};

// ---- named request records ----

using WeddingSetupUpdate = vc::app::WeddingSetupUpdate;

using SectionSourceUpdate = vc::app::SectionSourceUpdate;

// "POST /api/spotify/dock": the slot on the screen as the page estimates it ("x", "y", "width",
// "height"), and the slot's area in the page ("client", CSS pixels in the viewport) for the
// program to place from its window's real position and scale.
struct DockRequest {
  DockRect rect;
  std::optional<vc::PageArea> client;
};

// One row of the wedding colour catalogue.
struct WeddingColor {
  std::string_view code;
  std::string_view name;
  std::string_view hex;
  std::string_view family;
};

}  // namespace vc::server
