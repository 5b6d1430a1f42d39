/*
 * Gathers what the console and the Booth TV page show into plain records. The full build reads the
 * player's status once, passes it to the locked application copy, then works only on that private
 * copy: it checks audio files, asks the optional engines, and moves the strings and lists into the
 * result. Because the copy is drained as it goes, each of its fields can be used only once. The TV
 * build skips the application copy and reads just the status, screen and meter.
 */
#include "server/snapshot_builder.h"

#include <sys/stat.h>

#include "app/app_snapshot.h"
#include "app/introductions.h"
#include "boothtv/screen.h"
#include "dmx/scene_names.h"
#include "dmx/uplights.h"

namespace vc::server {

namespace {

// A URL query component: unreserved bytes stay, a space becomes "+", the rest "%XX".
std::string queryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // The byte must be unsigned: a signed char above 0x7F would be negative, and the shift below
  // would then index outside kHex. Multi-byte characters are escaped byte by byte, so é becomes
  // %C3%A9.
  for (unsigned char ch : s) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' ||
        ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else if (ch == ' ') {
      out += '+';
    } else {
      out += '%';
      // High half first, then low: a slash is 0x2F, giving 2 and 15, so the output is %2F.
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

// Copies fixed views into owned strings; N is deduced, so a list may grow without a change here.
template <size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& list) {
  return {list.begin(), list.end()};
}

// Takes the row by rvalue and moves its strings out, so the caller must not read them afterwards.
SectionItem sectionRecord(app::SectionSnapshot&& s) {
  SectionItem r;
  r.name = std::move(s.name);
  r.transitionMode = std::move(s.transitionLabel);
  r.autoPause = s.autoPause;
  r.folderPath = std::move(s.folderPath);
  r.trackCount = s.trackCount;
  r.removedCount = s.removedCount;
  // An empty mode is reported as local, so clients need no case for a missing one.
  r.sourceMode = s.source.SourceMode.empty() ? "local" : std::move(s.source.SourceMode);
  r.spotifyURI = std::move(s.source.PlaylistURI);
  r.spotifyLabel = std::move(s.source.PlaylistLabel);
  // With no sub-playlists the optional member stays unset instead of holding an empty list.
  if (!s.source.SubPlaylists.empty()) {
    r.spotifySubPlaylists.emplace(std::move(s.source.SubPlaylists));
  }
  r.spotifyRecommended = s.spotifyRecommended;
  return r;
}

// Empties the snapshot it is given. The scene and uplight colour names are not set here;
// BuildStateSnapshot adds them afterwards.
LightingStatus lightingRecord(app::LightingSnapshot&& l) {
  LightingStatus r;
  vc::dmx::LivePreview& p = l.preview;
  r.connected = p.Connected;
  r.driverName = std::move(p.DriverName);
  r.driverStatus = std::move(p.DriverStatus);
  r.activeScene = std::move(p.ActiveScene);
  r.whiteoutActive = p.WhiteoutActive;
  r.whiteoutRemainingSec = p.WhiteoutRemainingSec;
  r.blackoutActive = p.BlackoutActive;
  r.freezeActive = p.FreezeActive;
  r.masterBrightness = p.MasterBrightness;
  r.speed = p.Speed;
  r.washColorHex = std::move(p.WashColorHex);
  r.washRgbawuv = p.WashRGBAWUV;
  r.lasersOff = p.LasersOff;
  r.activeFixtureId = std::move(p.ActiveFixtureID);
  r.activeFixtureIds = std::move(p.ActiveFixtureIDs);
  r.activeFixture = std::move(p.ActiveFixture);
  r.activeCapabilities = p.ActiveCapabilities;
  r.availableFixtures = std::move(l.catalogue);
  r.fixtures = std::move(l.fixtures);
  r.uplights = std::move(p.Uplights);
  r.uplightOverlapWarning = std::move(p.UplightOverlapWarning);
  r.customMode = std::move(p.CustomMode);
  r.bar = std::move(p.Bar);
  r.gigbar = std::move(p.GigBAR);
  r.uplightColor = std::move(l.settings.UplightColor);
  r.weddingColorHex = std::move(l.settings.WeddingColorHex);
  r.syncUplightToWedding = l.settings.SyncUplightToWedding;
  r.uplightColorLock = l.settings.UplightColorLock;
  return r;
}

MeterStatus meterRecord(const app::MeterTelemetry& m) {
  return {.source = m.source, .threshold = m.threshold, .level = m.level, .peak = m.peak, .bass = m.bass};
}

}  // namespace

void refreshIntroAudioFacts(std::vector<IntroItem>& rows) {
  for (IntroItem& row : rows) {
    struct stat st {};
    // stat follows symbolic links, so a link to a file counts as ready. An empty path, a failed
    // look-up or a directory falls to the branch that clears the address.
    if (!row.AudioPath.empty() && ::stat(row.AudioPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      row.AudioReady = true;
      // A time already recorded is kept; the file's own is only a fallback, in milliseconds: 1000
      // s and 250000000 ns give 1000250.
      if (row.AudioUpdatedAt == 0)
        row.AudioUpdatedAt = int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1000000;
      // The id is escaped so that a space or & in it cannot break the query. The time makes the
      // address change when the recorded time does, so a browser does not reuse the old audio
      // under it.
      row.AudioURL = "/api/intros/audio?id=" + queryEscape(row.ID) + "&t=" + std::to_string(row.AudioUpdatedAt);
    } else {
      row.AudioReady = false;
      row.AudioURL.clear();
    }
    // Runs for each row, with or without audio, after the audio fields are settled, since the
    // check is given the whole row.
    row.Modified = app::IsIntroModified(row);
  }
}

// One status serves the application copy, the meter, the audio block and the intro flag, so these
// parts describe the same moment of the player.
StateSnapshot BuildStateSnapshot(app::AppState& app) {
  // 1. The player's status, no application lock held.
  const vc::audio::Status status = app.player().Status();
  // 2. The application state in one locked region.
  app::SnapshotCopy c = app.CopyForSnapshot(status);
  // 3. File look-ups with the lock released.
  refreshIntroAudioFacts(c.intros);
  // 4. The other engines.
  StateSnapshot s;
  // An engine that is not there gives a null pointer, and its part of the state keeps its
  // defaults.
  if (vc::boothtv::Screen* tv = app.boothTV()) s.boothTV = tv->Snapshot();
  s.meter = meterRecord(app.currentMeterTelemetry(status));
  if (app::SpotifyEngine* sp = app.spotify()) s.spotify = sp->status();
  const auto pads = app.player().ActiveSFXSlots();
  s.sfxActive = std::vector<bool>(pads.begin(), pads.end());

  // 5. Assemble.
  s.windowTitle = std::move(c.windowTitle);
  s.activeSection = std::move(c.activeSection);
  s.playingSection = std::move(c.playingSection);
  s.playingPath = std::move(c.playingPath);
  s.playingIndex = c.playingIndex;
  s.isLiveMode = c.isLiveMode;
  s.autoRemovePlayed = c.autoRemovePlayed;
  s.playedCount = c.playedCount;
  s.queueNotice = std::move(c.queueNotice);
  s.queueNoticeSeq = c.queueNoticeSeq;
  // Set even when there are no rows: the encoder writes an unset list as null and an empty one as
  // [].
  s.sections.emplace();
  s.sections->reserve(c.sections.size());
  for (auto& row : c.sections) s.sections->push_back(sectionRecord(std::move(row)));
  s.queue = std::move(c.queue);
  s.queueVersion = c.queueVersion;
  s.currentIndex = c.currentIndex;
  s.audio = status;
  if (c.lighting) s.lighting = lightingRecord(std::move(*c.lighting));
  // Must follow the assignment above, which replaces the whole lighting record. Placed outside the
  // condition, the names are present without lighting data too.
  s.lighting.scenes = names(vc::dmx::WeddingScenes);
  s.lighting.uplightColors = names(vc::dmx::UplightColorNames);
  s.sfxSlots = std::move(c.sfxSlots);
  s.houseSFX = std::move(c.houseSFX);
  IntroState& intro = s.introductions;
  intro.items = std::move(c.intros);
  intro.playing = status.IntroVoicePlaying;
  intro.hasApiKey = c.hasApiKey;
  intro.voiceId = std::move(c.voiceId);
  intro.voiceName = std::move(c.voiceName);
  intro.spacebarCooldown = c.spacebarCooldown;
  intro.introBoostDb = c.introBoostDb;
  intro.currentSlide = c.introSlide;
  intro.playingIntroId = std::move(c.introPlayingId);
  intro.generating = c.introGenerating;
  intro.generatingIntroId = std::move(c.introGeneratingId);
  intro.generateProgress = std::move(c.introGenProgress);
  s.project = std::move(c.project);
  s.recentProjects.emplace();
  s.recentProjects->reserve(c.recentProjects.size());
  // Only name and path are taken from each recent entry.
  for (auto& e : c.recentProjects) s.recentProjects->push_back({std::move(e.Name), std::move(e.Path)});
  s.statusMessage = std::move(c.statusMessage);
  return s;
}

// Takes m.active as well, which meterRecord leaves out of the console's meter.
TVLiveState BuildTVLiveState(app::AppState& app) {
  const vc::audio::Status status = app.player().Status();
  TVLiveState t;
  if (vc::boothtv::Screen* tv = app.boothTV()) t.tv = tv->Snapshot();
  const app::MeterTelemetry m = app.currentMeterTelemetry(status);
  t.isPlaying = status.IsPlaying;
  t.audioActive = m.active;
  t.meterSource = m.source;
  t.audioLevel = m.level;
  t.audioPeak = m.peak;
  t.audioBass = m.bass;
  return t;
}

}  // namespace vc::server
