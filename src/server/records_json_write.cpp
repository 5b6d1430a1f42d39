// Reply writers: one per record, keys in the order the records define.
#include "server/records_json.h"

#include <mutex>

namespace vc::server {

namespace {

// The call is unqualified, so argument-dependent lookup also finds a writer declared beside an
// engine's record in its own namespace. Strings have no writeJson() and take the overload below.
template <class T>
void writeItem(JsonWriter& w, const T& v) { writeJson(w, v); }
void writeItem(JsonWriter& w, const std::string& v) { w.value(v); }

// Keeps unset and empty apart: an unset "scenes" becomes null, an empty one [], and the key is
// present either way.
template <class T>
void writeList(JsonWriter& w, std::string_view key, const List<T>& list) {
  w.key(key);
  if (!list) {
    w.null();
    return;
  }
  w.beginArray();
  for (const auto& item : *list) writeItem(w, item);
  w.endArray();
}

// Here unset and empty look the same to the reader of the reply: the key is missing in both cases.
template <class T>
void writeListOmitEmpty(JsonWriter& w, std::string_view key, const List<T>& list) {
  if (list && !list->empty()) writeList(w, key, list);
}

template <class T>
void writeRecord(JsonWriter& w, std::string_view key, const T& v) {
  w.key(key);
  writeJson(w, v);
}

// The one overload limits writeOmitEmpty() to strings. A number that should be left out at zero
// needs its own overload, declared above that template.
bool isZero(const std::string& s) { return s.empty(); }

// The fixture catalogue is one list for the whole run and nearly half of the state beside its
// queue, so its JSON is written once and kept by the list's identity. The list is held, so its
// address cannot name another list while it is kept.
std::shared_ptr<const std::string> catalogueJson(const std::shared_ptr<const std::vector<FixtureMetadata>>& list) {
  // The list must not be null: keptList starts out null, so a null list would match it and return
  // a null text. The lighting writer tests for that before it calls.
  static std::mutex mu;
  static std::shared_ptr<const std::vector<FixtureMetadata>> keptList;
  static std::shared_ptr<const std::string> keptJson;
  {
    std::lock_guard lk(mu);
    // Compares the pointers, not the contents, so an equal catalogue in another vector is written
    // again. The returned copy keeps the text alive even if another thread replaces keptJson right
    // after the lock is released.
    if (list == keptList) return keptJson;
  }
  // Written without the lock, so other replies need not wait for it. Two threads may both do this
  // work for a new list; each returns a correct text and the later one is kept.
  JsonWriter w;
  w.beginArray();
  for (const auto& item : *list) writeJson(w, item);
  w.endArray();
  auto json = std::make_shared<const std::string>(std::move(w).str());
  std::lock_guard lk(mu);
  // List and text change under one lock; otherwise a reader could match the new list and get the
  // old text.
  keptList = list;
  keptJson = json;
  return json;
}

template <class T>
void writeOmitEmpty(JsonWriter& w, std::string_view key, const T& v) {
  if (!isZero(v)) w.field(key, v);
}

}  // namespace

void writeJson(JsonWriter& w, const Track& v) {
  w.beginObject();
  w.field("path", v.Path);
  w.field("title", v.Title);
  w.field("durationSec", v.DurationSec);
  // The braces make the compiler reject a narrowing conversion, should the field's type ever
  // change to one that does not fit 64 signed bits.
  w.field("sampleRate", int64_t{v.SampleRate});
  w.endObject();
}

void writeJson(JsonWriter& w, const PlayerStatus& v) {
  w.beginObject();
  w.field("isPlaying", v.IsPlaying);
  w.field("isPaused", v.IsPaused);
  w.field("isFading", v.IsFading);
  w.field("isFadingOut", v.IsFadingOut);
  w.field("fadeOutRemainingSec", v.FadeOutRemainingSec);
  w.field("isFadingIn", v.IsFadingIn);
  w.field("isFadePaused", v.IsFadePaused);
  w.field("isFadeHolding", v.IsFadeHolding);
  w.field("fadeHoldRemainingSec", v.FadeHoldRemainingSec);
  w.field("isCrossfading", v.IsCrossfading);
  w.field("inGapHold", v.InGapHold);
  w.field("currentTrack", v.CurrentTrack);
  w.field("currentPath", v.CurrentPath);
  w.field("incomingTrack", v.IncomingTrack);
  w.field("elapsedSec", v.ElapsedSec);
  w.field("durationSec", v.DurationSec);
  w.field("remainingSec", v.RemainingSec);
  w.field("audioLevel", v.AudioLevel);
  w.field("audioPeak", v.AudioPeak);
  w.field("audioBass", v.AudioBass);
  w.field("volume", int64_t{v.Volume});
  // Keys are literals that differ from the field names in more than the first letter ("eqBassDb"
  // from EQBassDB), so renaming a field leaves the JSON as it is, while editing a key changes what
  // the page must read.
  w.field("eqBassDb", v.EQBassDB);
  w.field("eqMidDb", v.EQMidDB);
  w.field("eqTrebleDb", v.EQTrebleDB);
  w.field("talkOver", v.TalkOver);
  w.field("monoOutput", v.MonoOutput);
  w.field("introVoicePlaying", v.IntroVoicePlaying);
  w.field("transitionMode", v.TransitionMode);
  w.field("crossfadeSeconds", int64_t{v.CrossfadeSeconds});
  w.field("autoPause", v.AutoPause);
  w.field("audioError", v.AudioError);
  w.endObject();
}

// Nothing is omitted here: without a controller the page still gets the full set of keys, with
// false, zero and blank values.
void writeJson(JsonWriter& w, const SpotifyStatus& v) {
  w.beginObject();
  w.field("installed", v.Installed);
  w.field("running", v.Running);
  w.field("docked", v.Docked);
  w.field("floating", v.Floating);
  w.field("playbackStatus", v.PlaybackStatus);
  w.field("isPlaying", v.IsPlaying);
  w.field("trackTitle", v.TrackTitle);
  w.field("trackArtist", v.TrackArtist);
  w.field("activeURI", v.ActiveURI);
  w.field("activeLabel", v.ActiveLabel);
  w.field("volumePercent", v.VolumePercent);
  w.field("isDucked", v.IsDucked);
  w.field("isFading", v.IsFading);
  w.field("audioBackend", v.AudioBackend);
  w.field("windowBackend", v.WindowBackend);
  w.field("autoLaunch", v.AutoLaunch);
  w.field("lastError", v.LastError);
  w.endObject();
}

// This overload and the similar ones below give an engine's writer the common name, so that
// toJson(), writeItem() and writeRecord() can reach it. The keys are kept in one place, with the
// engine.
void writeJson(JsonWriter& w, const SubPlaylist& v) { vc::spotify::writeSubPlaylistJson(w, v); }

void writeJson(JsonWriter& w, const VaultCredentials& v) { vc::spotify::writeVaultCredentialsJson(w, v); }

void writeJson(JsonWriter& w, const BoothTVState& v) { vc::boothtv::writeStateJson(w, v); }

void writeJson(JsonWriter& w, const SFXSlotConfig& v) { vc::app::writeSFXSlotJson(w, v); }

void writeJson(JsonWriter& w, const HouseSFXItem& v) { vc::app::writeHouseSFXJson(w, v); }

void writeJson(JsonWriter& w, const IntroItem& v) { vc::app::writeIntroItemJson(w, v); }

void writeJson(JsonWriter& w, const ElevenLabsVoice& v) {
  w.beginObject();
  w.field("voiceId", v.voiceId);
  w.field("name", v.name);
  // A voice without a category has just the two keys above.
  writeOmitEmpty(w, "category", v.category);
  w.endObject();
}

void writeJson(JsonWriter& w, const SectionItem& v) {
  w.beginObject();
  w.field("name", v.name);
  w.field("transitionMode", v.transitionMode);
  w.field("autoPause", v.autoPause);
  w.field("folderPath", v.folderPath);
  w.field("trackCount", v.trackCount);
  w.field("removedCount", v.removedCount);
  w.field("sourceMode", v.sourceMode);
  w.field("spotifyURI", v.spotifyURI);
  w.field("spotifyLabel", v.spotifyLabel);
  // A section without sub-playlists goes straight from "spotifyLabel" to "spotifyRecommended", so
  // a reader must treat the missing key as an empty list.
  writeListOmitEmpty(w, "spotifySubPlaylists", v.spotifySubPlaylists);
  w.field("spotifyRecommended", v.spotifyRecommended);
  w.endObject();
}

void writeJson(JsonWriter& w, const MeterStatus& v) {
  w.beginObject();
  w.field("source", v.source);
  w.field("threshold", v.threshold);
  w.field("level", v.level);
  w.field("peak", v.peak);
  w.field("bass", v.bass);
  w.endObject();
}

// Mixes three ways of showing absence: the lists and the catalogue become null when unset, the
// overlap warning loses its key when blank, and other blank strings are written as "".
void writeJson(JsonWriter& w, const LightingStatus& v) {
  w.beginObject();
  w.field("connected", v.connected);
  w.field("driverName", v.driverName);
  w.field("driverStatus", v.driverStatus);
  w.field("activeScene", v.activeScene);
  writeList(w, "scenes", v.scenes);
  w.field("whiteoutActive", v.whiteoutActive);
  w.field("whiteoutRemainingSec", v.whiteoutRemainingSec);
  w.field("blackoutActive", v.blackoutActive);
  w.field("freezeActive", v.freezeActive);
  w.field("masterBrightness", v.masterBrightness);
  w.field("speed", v.speed);
  w.field("washColorHex", v.washColorHex);
  writeRecord(w, "washRgbawuv", v.washRgbawuv);
  w.field("lasersOff", v.lasersOff);
  w.field("activeFixtureId", v.activeFixtureId);
  writeList(w, "activeFixtureIds", v.activeFixtureIds);
  writeRecord(w, "activeFixture", v.activeFixture);
  writeRecord(w, "activeCapabilities", v.activeCapabilities);
  w.key("availableFixtures");
  // The temporary pointer lives until the end of the statement, so the text cannot be freed while
  // it is being added, even if another request replaces the kept one. The text is already complete
  // JSON and must not go through value(), which would quote it as a string.
  if (v.availableFixtures)
    w.compactRaw(*catalogueJson(v.availableFixtures));
  else
    w.null();
  // Unlike the catalogue, the configured fixtures are written afresh for each reply.
  writeList(w, "fixtures", v.fixtures);
  writeRecord(w, "uplights", v.uplights);
  writeOmitEmpty(w, "uplightOverlapWarning", v.uplightOverlapWarning);
  writeRecord(w, "customMode", v.customMode);
  writeRecord(w, "bar", v.bar);
  writeRecord(w, "gigbar", v.gigbar);
  w.field("uplightColor", v.uplightColor);
  w.field("weddingColorHex", v.weddingColorHex);
  w.field("syncUplightToWedding", v.syncUplightToWedding);
  writeList(w, "uplightColors", v.uplightColors);
  w.field("uplightColorLock", v.uplightColorLock);
  w.endObject();
}

// The blank ids, voice names and progress text drop out, but numbers and flags stay:
// "currentSlide" is written even at 0, and "playing":false can stand without a "playingIntroId".
void writeJson(JsonWriter& w, const IntroState& v) {
  w.beginObject();
  writeList(w, "items", v.items);
  w.field("currentSlide", v.currentSlide);
  w.field("playing", v.playing);
  writeOmitEmpty(w, "playingIntroId", v.playingIntroId);
  w.field("hasApiKey", v.hasApiKey);
  writeOmitEmpty(w, "voiceId", v.voiceId);
  writeOmitEmpty(w, "voiceName", v.voiceName);
  w.field("spacebarCooldown", v.spacebarCooldown);
  w.field("introBoostDb", v.introBoostDb);
  w.field("generating", v.generating);
  writeOmitEmpty(w, "generatingIntroId", v.generatingIntroId);
  writeOmitEmpty(w, "generateProgress", v.generateProgress);
  w.endObject();
}

// Written in full even when "active" is false, so the page finds the same keys with or without an
// open project.
void writeJson(JsonWriter& w, const ProjectInfo& v) {
  w.beginObject();
  w.field("active", v.active);
  w.field("name", v.name);
  w.field("weddingDate", v.weddingDate);
  w.field("slug", v.slug);
  w.field("rootDir", v.rootDir);
  w.field("projectFile", v.projectFile);
  w.field("primaryColorHex", v.primaryColorHex);
  w.field("primaryColorLabel", v.primaryColorLabel);
  w.field("secondaryColorHex", v.secondaryColorHex);
  w.field("secondaryColorLabel", v.secondaryColorLabel);
  w.field("syncUplightColor", v.syncUplightColor);
  w.endObject();
}

void writeJson(JsonWriter& w, const RecentProject& v) {
  w.beginObject();
  w.field("name", v.name);
  w.field("path", v.path);
  w.endObject();
}

// StateSnapshot: snapshot_encoding.cpp, which also writes the poll reply.

void writeJson(JsonWriter& w, const TVLiveState& v) {
  w.beginObject();
  // The screen's state sits one level down under "tv", apart from the playback and meter values,
  // so the engine's writer can add keys without clashing with those.
  writeRecord(w, "tv", v.tv);
  w.field("isPlaying", v.isPlaying);
  w.field("audioActive", v.audioActive);
  w.field("meterSource", v.meterSource);
  w.field("audioLevel", v.audioLevel);
  w.field("audioPeak", v.audioPeak);
  w.field("audioBass", v.audioBass);
  w.endObject();
}

// The fields are views, so the catalogue text behind them must outlive this call.
void writeJson(JsonWriter& w, const WeddingColor& v) {
  w.beginObject();
  w.field("code", v.code);
  w.field("name", v.name);
  w.field("hex", v.hex);
  w.field("family", v.family);
  w.endObject();
}

}  // namespace vc::server
