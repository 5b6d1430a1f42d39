#include "server/route_table.h"

#include "audio/fades.h"
#include "common/json_writer.h"
#include "server/file_serving.h"
#include "server/records_json.h"

// Rows name only the columns that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vc::server {

namespace {

// ---- request records of the command routes ----

struct SectionReq { std::string section; };
struct TransitionReq { std::string section, mode; };
struct IntSecondsReq { int64_t seconds = 0; };
struct SecondsReq { double seconds = 0; };
struct IndexReq { int64_t index = 0; };
struct MoveReq { int64_t index = 0, delta = 0; };
struct ReorderReq { int64_t from = 0, to = 0; };
struct EnabledReq { bool enabled = false; };
struct VolumeReq { int64_t volume = 0; };
struct EqReq { double bassDb = 0, midDb = 0, trebleDb = 0; };
struct MonoReq { bool mono = false; };
struct ThresholdReq { double threshold = 0; };
struct SourceReq { std::string source; };
struct MicReq { double level = 0, peak = 0, bass = 0; };
struct SceneReq { std::string scene; };
struct BrightnessReq { int64_t brightness = 0; };
struct IntSpeedReq { int64_t speed = 0; };
struct SpeedReq { double speed = 0; };
struct HexReq { std::string hex; };
struct LasersReq { bool lasersOff = false; };
struct ProfileReq { std::string profileId; };
struct ProfilesReq { std::vector<std::string> profileIds; };
struct FixtureReq { std::string id; int64_t startAddress = 0; };
struct ColorReq { std::string color; };
struct LockedReq { bool locked = false; };
struct NameReq { std::string name; };
struct PathReq { std::string path; };
struct StyleReq { std::string style; };
struct ModeReq { std::string mode; };
struct VisualReq { std::string mode, preset; std::optional<bool> autoCycle, showNames; };
struct ReactivityReq { int64_t reactivity = 0; };
struct OverrideReq { std::string override_; };
struct FitReq { std::string fit; };
struct KindReq { std::string kind; };
struct PlaylistReq { std::string uri, label; bool autoPlay = false; };
struct SlotReq { int64_t slot = 0; };
struct SlotsReq { std::vector<SFXSlotConfig> slots; };
struct ItemsReq { std::vector<IntroItem> items; };
struct VoiceConfigReq { std::string apiKey, voiceId, voiceName; };
struct DbReq { int64_t db = 0; };
struct ApiKeyReq { std::string apiKey; };
struct TestVoiceReq { std::string apiKey, voiceId; };
struct GenerateReq { std::string id, script; };
struct IdReq { std::string id; };

VoidResult readJson(const json::Json& j, SectionReq& r) { return readFields(j, member("section", r.section)); }
VoidResult readJson(const json::Json& j, TransitionReq& r) {
  return readFields(j, member("section", r.section), member("mode", r.mode));
}
VoidResult readJson(const json::Json& j, IntSecondsReq& r) { return readFields(j, member("seconds", r.seconds)); }
VoidResult readJson(const json::Json& j, SecondsReq& r) { return readFields(j, member("seconds", r.seconds)); }
VoidResult readJson(const json::Json& j, IndexReq& r) { return readFields(j, member("index", r.index)); }
VoidResult readJson(const json::Json& j, MoveReq& r) {
  return readFields(j, member("index", r.index), member("delta", r.delta));
}
VoidResult readJson(const json::Json& j, ReorderReq& r) {
  return readFields(j, member("from", r.from), member("to", r.to));
}
VoidResult readJson(const json::Json& j, EnabledReq& r) { return readFields(j, member("enabled", r.enabled)); }
VoidResult readJson(const json::Json& j, VolumeReq& r) { return readFields(j, member("volume", r.volume)); }
VoidResult readJson(const json::Json& j, EqReq& r) {
  return readFields(j, member("bassDb", r.bassDb), member("midDb", r.midDb), member("trebleDb", r.trebleDb));
}
VoidResult readJson(const json::Json& j, MonoReq& r) { return readFields(j, member("mono", r.mono)); }
VoidResult readJson(const json::Json& j, ThresholdReq& r) { return readFields(j, member("threshold", r.threshold)); }
VoidResult readJson(const json::Json& j, SourceReq& r) { return readFields(j, member("source", r.source)); }
VoidResult readJson(const json::Json& j, MicReq& r) {
  return readFields(j, member("level", r.level), member("peak", r.peak), member("bass", r.bass));
}
VoidResult readJson(const json::Json& j, SceneReq& r) { return readFields(j, member("scene", r.scene)); }
VoidResult readJson(const json::Json& j, BrightnessReq& r) {
  return readFields(j, member("brightness", r.brightness));
}
VoidResult readJson(const json::Json& j, IntSpeedReq& r) { return readFields(j, member("speed", r.speed)); }
VoidResult readJson(const json::Json& j, SpeedReq& r) { return readFields(j, member("speed", r.speed)); }
VoidResult readJson(const json::Json& j, HexReq& r) { return readFields(j, member("hex", r.hex)); }
VoidResult readJson(const json::Json& j, LasersReq& r) { return readFields(j, member("lasersOff", r.lasersOff)); }
VoidResult readJson(const json::Json& j, ProfileReq& r) { return readFields(j, member("profileId", r.profileId)); }
VoidResult readJson(const json::Json& j, ProfilesReq& r) {
  return readFields(j, member("profileIds", r.profileIds));
}
VoidResult readJson(const json::Json& j, FixtureReq& r) {
  return readFields(j, member("id", r.id), member("startAddress", r.startAddress));
}
VoidResult readJson(const json::Json& j, ColorReq& r) { return readFields(j, member("color", r.color)); }
VoidResult readJson(const json::Json& j, LockedReq& r) { return readFields(j, member("locked", r.locked)); }
VoidResult readJson(const json::Json& j, NameReq& r) { return readFields(j, member("name", r.name)); }
VoidResult readJson(const json::Json& j, PathReq& r) { return readFields(j, member("path", r.path)); }
VoidResult readJson(const json::Json& j, StyleReq& r) { return readFields(j, member("style", r.style)); }
VoidResult readJson(const json::Json& j, ModeReq& r) { return readFields(j, member("mode", r.mode)); }
VoidResult readJson(const json::Json& j, VisualReq& r) {
  if (auto d = readFields(j, member("mode", r.mode), member("preset", r.preset)); !d || j.is_null()) return d;
  if (auto d = readOptionalFlag(j, "autoCycle", r.autoCycle); !d) return d;
  return readOptionalFlag(j, "showNames", r.showNames);
}
VoidResult readJson(const json::Json& j, ReactivityReq& r) {
  return readFields(j, member("reactivity", r.reactivity));
}
VoidResult readJson(const json::Json& j, OverrideReq& r) { return readFields(j, member("override", r.override_)); }
VoidResult readJson(const json::Json& j, FitReq& r) { return readFields(j, member("fit", r.fit)); }
VoidResult readJson(const json::Json& j, KindReq& r) { return readFields(j, member("kind", r.kind)); }
VoidResult readJson(const json::Json& j, PlaylistReq& r) {
  return readFields(j, member("uri", r.uri), member("label", r.label), member("autoPlay", r.autoPlay));
}
VoidResult readJson(const json::Json& j, SlotReq& r) { return readFields(j, member("slot", r.slot)); }
VoidResult readJson(const json::Json& j, SlotsReq& r) {
  if (auto d = expectObject(j); !d || j.is_null()) return d;
  return readRecordList(j, "slots", r.slots);
}
VoidResult readJson(const json::Json& j, ItemsReq& r) {
  if (auto d = expectObject(j); !d || j.is_null()) return d;
  return readRecordList(j, "items", r.items);
}
VoidResult readJson(const json::Json& j, VoiceConfigReq& r) {
  return readFields(j, member("apiKey", r.apiKey), member("voiceId", r.voiceId), member("voiceName", r.voiceName));
}
VoidResult readJson(const json::Json& j, DbReq& r) { return readFields(j, member("db", r.db)); }
VoidResult readJson(const json::Json& j, ApiKeyReq& r) { return readFields(j, member("apiKey", r.apiKey)); }
VoidResult readJson(const json::Json& j, TestVoiceReq& r) {
  return readFields(j, member("apiKey", r.apiKey), member("voiceId", r.voiceId));
}
VoidResult readJson(const json::Json& j, GenerateReq& r) {
  return readFields(j, member("id", r.id), member("script", r.script));
}
VoidResult readJson(const json::Json& j, IdReq& r) { return readFields(j, member("id", r.id)); }

// ---- call helpers ----

CallResult ok() { return {}; }
CallResult failed(const Error& e) { return {CallResult::Failed, e, std::nullopt}; }
CallResult badBodyResult() { return {CallResult::BadBody, Error(), std::nullopt}; }
CallResult emptyResult() { return {CallResult::Empty, Error(), std::nullopt}; }
CallResult check(const VoidResult& r) { return r ? ok() : failed(r.error()); }
CallResult objectReply(std::string json) { return {CallResult::Done, Error(), std::move(json)}; }

// A command with a request record: decode, then (unless the route handles emptiness itself) stop
// at an empty entry, then call.
template <class Req, class Fn>
RouteCall with(Fn fn) {
  return [fn](const RouteSpec& spec, const Actions& a, const json::Json& body) -> CallResult {
    Req req{};
    if (auto d = readRequest(body, req); !d && spec.body != BodyRule::Ignored) return badBodyResult();
    if (spec.whenEmpty != WhenEmpty::Custom && spec.present && !spec.present(a)) return emptyResult();
    return fn(a, req);
  };
}

template <class Fn>
RouteCall bodiless(Fn fn) {
  return [fn](const RouteSpec& spec, const Actions& a, const json::Json&) -> CallResult {
    if (spec.whenEmpty != WhenEmpty::Custom && spec.present && !spec.present(a)) return emptyResult();
    return fn(a);
  };
}

template <class M>
std::function<bool(const Actions&)> has(M Actions::*m) {
  return [m](const Actions& a) { return static_cast<bool>(a.*m); };
}

std::string okSlot(int64_t slot) {
  JsonWriter w;
  w.beginObject().field("ok", true).field("slot", slot).endObject();
  return std::move(w).str();
}

constexpr auto S = BodyRule::Strict;
constexpr auto I = BodyRule::Ignored;
constexpr auto N = BodyRule::None;

std::vector<RouteSpec> buildTable() {
  using W = WhenEmpty;
  std::vector<RouteSpec> t;
  auto add = [&t](RouteSpec r) { t.push_back(std::move(r)); };

  // Pages, presence and shut-down.
  add({.method = "GET", .path = "/", .reply = Reply::Handler, .special = Special::Index});
  add({.method = "GET", .path = "/api/events", .reply = Reply::Handler, .special = Special::Events});
  add({.method = "POST", .path = "/api/closing", .reply = Reply::Handler, .special = Special::Closing});
  add({.method = "POST", .path = "/api/exit", .entry = "RequestExit", .whenEmpty = W::Custom,
       .reply = Reply::Handler, .special = Special::Exit, .present = has(&Actions::RequestExit)});

  // State, sections, transitions.
  add({.method = "GET", .path = "/api/state", .entry = "Snapshot", .whenEmpty = W::Required,
       .call = bodiless([](const Actions&) { return ok(); }), .present = has(&Actions::Snapshot)});
  add({.method = "POST", .path = "/api/section", .body = S, .badBody = "invalid section request",
       .entry = "SwitchSection", .whenEmpty = W::Required,
       .call = with<SectionReq>([](const Actions& a, const SectionReq& r) { a.SwitchSection(r.section); return ok(); }),
       .present = has(&Actions::SwitchSection)});
  add({.method = "POST", .path = "/api/transition-cycle", .body = I, .entry = "CycleTransitionMode",
       .call = with<SectionReq>([](const Actions& a, const SectionReq& r) { a.CycleTransitionMode(r.section); return ok(); }),
       .present = has(&Actions::CycleTransitionMode)});
  add({.method = "POST", .path = "/api/transition-set", .body = S, .badBody = "invalid transition mode request",
       .entry = "SetTransitionMode",
       .call = with<TransitionReq>([](const Actions& a, const TransitionReq& r) { a.SetTransitionMode(r.section, r.mode); return ok(); }),
       .present = has(&Actions::SetTransitionMode)});
  add({.method = "POST", .path = "/api/autopause", .body = S, .badBody = "invalid autopause request",
       .entry = "SetAutoPause", .whenEmpty = W::Required,
       .call = with<EnabledReq>([](const Actions& a, const EnabledReq& r) { a.SetAutoPause(r.enabled); return ok(); }),
       .present = has(&Actions::SetAutoPause)});
  add({.method = "POST", .path = "/api/settings/crossfade", .body = S, .badBody = "invalid crossfade duration request",
       .entry = "SetCrossfadeSeconds",
       .call = with<IntSecondsReq>([](const Actions& a, const IntSecondsReq& r) { a.SetCrossfadeSeconds(r.seconds); return ok(); }),
       .present = has(&Actions::SetCrossfadeSeconds)});

  // Queue and playback.
  add({.method = "POST", .path = "/api/add-tracks", .entry = "BrowseAndLoadTracks", .whenEmpty = W::Required,
       .call = bodiless([](const Actions& a) {
         auto r = a.BrowseAndLoadTracks();
         return r ? ok() : failed(r.error());
       }),
       .present = has(&Actions::BrowseAndLoadTracks)});
  add({.method = "POST", .path = "/api/clear-queue", .entry = "ClearQueue", .whenEmpty = W::Required,
       .call = bodiless([](const Actions& a) { a.ClearQueue(); return ok(); }), .present = has(&Actions::ClearQueue)});
  add({.method = "POST", .path = "/api/play", .body = S, .badBody = "invalid play request", .entry = "PlayTrack",
       .whenEmpty = W::Required,
       .call = with<IndexReq>([](const Actions& a, const IndexReq& r) { return check(a.PlayTrack(r.index)); }),
       .present = has(&Actions::PlayTrack)});
  add({.method = "POST", .path = "/api/start-queue", .entry = "StartQueue", .whenEmpty = W::Fail, .emptyStatus = 500,
       .emptyMessage = "start queue unavailable",
       .call = bodiless([](const Actions& a) { return check(a.StartQueue()); }), .present = has(&Actions::StartQueue)});
  add({.method = "POST", .path = "/api/next", .entry = "SkipNextTrack", .whenEmpty = W::Fail, .emptyStatus = 500,
       .emptyMessage = "skip track unavailable",
       .call = bodiless([](const Actions& a) { return check(a.SkipNextTrack()); }),
       .present = has(&Actions::SkipNextTrack)});
  add({.method = "POST", .path = "/api/toggle", .entry = "TogglePlayPause", .whenEmpty = W::Required,
       .call = bodiless([](const Actions& a) { return check(a.TogglePlayPause()); }),
       .present = has(&Actions::TogglePlayPause)});
  add({.method = "POST", .path = "/api/pause", .entry = "PauseTrack", .whenEmpty = W::Required,
       .call = bodiless([](const Actions& a) { a.PauseTrack(); return ok(); }), .present = has(&Actions::PauseTrack)});
  add({.method = "POST", .path = "/api/stop", .entry = "StopTrack", .whenEmpty = W::Required,
       .call = bodiless([](const Actions& a) { a.StopTrack(); return ok(); }), .present = has(&Actions::StopTrack)});
  add({.method = "POST", .path = "/api/fadeout", .body = I, .entry = "FadeOutAndStop", .whenEmpty = W::Required,
       .call = with<SecondsReq>([](const Actions& a, const SecondsReq& r) {
         a.FadeOutAndStop(r.seconds > 0 ? r.seconds : vc::audio::kFadeOutDefaultSec);
         return ok();
       }),
       .present = has(&Actions::FadeOutAndStop)});
  add({.method = "POST", .path = "/api/fadehold", .body = I, .entry = "FadeAndHold",
       .call = with<SecondsReq>([](const Actions& a, const SecondsReq& r) {
         a.FadeAndHold(r.seconds > 0 ? r.seconds : vc::audio::kFadeHoldDefaultSec);
         return ok();
       }),
       .present = has(&Actions::FadeAndHold)});
  add({.method = "POST", .path = "/api/seek", .body = S, .badBody = "invalid seek request", .entry = "SeekTrack",
       .whenEmpty = W::Required,
       .call = with<SecondsReq>([](const Actions& a, const SecondsReq& r) { return check(a.SeekTrack(r.seconds)); }),
       .present = has(&Actions::SeekTrack)});
  add({.method = "POST", .path = "/api/move", .body = S, .badBody = "invalid move request", .entry = "MoveTrack",
       .whenEmpty = W::Required,
       .call = with<MoveReq>([](const Actions& a, const MoveReq& r) { a.MoveTrack(r.index, r.delta); return ok(); }),
       .present = has(&Actions::MoveTrack)});
  add({.method = "POST", .path = "/api/reorder", .body = S, .badBody = "invalid reorder request",
       .entry = "ReorderTrack",
       .call = with<ReorderReq>([](const Actions& a, const ReorderReq& r) { a.ReorderTrack(r.from, r.to); return ok(); }),
       .present = has(&Actions::ReorderTrack)});
  add({.method = "POST", .path = "/api/remove", .body = S, .badBody = "invalid remove request",
       .entry = "RemoveTrack", .whenEmpty = W::Required,
       .call = with<IndexReq>([](const Actions& a, const IndexReq& r) { a.RemoveTrack(r.index); return ok(); }),
       .present = has(&Actions::RemoveTrack)});
  add({.method = "POST", .path = "/api/live-mode", .body = S, .badBody = "invalid live mode request",
       .entry = "SetLiveMode",
       .call = with<EnabledReq>([](const Actions& a, const EnabledReq& r) { a.SetLiveMode(r.enabled); return ok(); }),
       .present = has(&Actions::SetLiveMode)});
  add({.method = "POST", .path = "/api/queue/auto-remove", .body = S, .badBody = "invalid auto-remove request",
       .entry = "SetAutoRemovePlayed", .whenEmpty = W::Custom,
       .call = with<EnabledReq>([](const Actions& a, const EnabledReq& r) {
         if (a.SetAutoRemovePlayed)
           a.SetAutoRemovePlayed(r.enabled);
         else if (a.SetLiveMode)
           a.SetLiveMode(r.enabled);
         return ok();
       }),
       .present = has(&Actions::SetAutoRemovePlayed)});
  add({.method = "POST", .path = "/api/queue/reset-current", .entry = "ResetCurrentQueue", .whenEmpty = W::Fail,
       .emptyStatus = 500, .emptyMessage = "reset current queue unavailable",
       .call = bodiless([](const Actions& a) { return check(a.ResetCurrentQueue()); }),
       .present = has(&Actions::ResetCurrentQueue)});
  add({.method = "POST", .path = "/api/queue/reset-all", .entry = "ResetAllQueues", .whenEmpty = W::Fail,
       .emptyStatus = 500, .emptyMessage = "reset all queues unavailable",
       .call = bodiless([](const Actions& a) { return check(a.ResetAllQueues()); }),
       .present = has(&Actions::ResetAllQueues)});

  // Audio and meter.
  add({.method = "POST", .path = "/api/volume", .body = S, .badBody = "invalid volume request",
       .entry = "SetMasterVolume", .whenEmpty = W::Required,
       .call = with<VolumeReq>([](const Actions& a, const VolumeReq& r) { a.SetMasterVolume(r.volume); return ok(); }),
       .present = has(&Actions::SetMasterVolume)});
  add({.method = "POST", .path = "/api/audio/eq", .body = S, .badBody = "invalid eq request", .entry = "SetMasterEQ",
       .call = with<EqReq>([](const Actions& a, const EqReq& r) { a.SetMasterEQ(r.bassDb, r.midDb, r.trebleDb); return ok(); }),
       .present = has(&Actions::SetMasterEQ)});
  add({.method = "POST", .path = "/api/audio/talkover", .body = S, .badBody = "invalid talk-over request",
       .entry = "SetTalkOver",
       .call = with<EnabledReq>([](const Actions& a, const EnabledReq& r) { a.SetTalkOver(r.enabled); return ok(); }),
       .present = has(&Actions::SetTalkOver)});
  add({.method = "POST", .path = "/api/audio/mono", .body = S, .badBody = "invalid mono request",
       .entry = "SetMonoOutput",
       .call = with<MonoReq>([](const Actions& a, const MonoReq& r) { a.SetMonoOutput(r.mono); return ok(); }),
       .present = has(&Actions::SetMonoOutput)});
  add({.method = "POST", .path = "/api/meter/threshold", .body = S, .badBody = "invalid meter threshold request",
       .entry = "SetMeterThreshold",
       .call = with<ThresholdReq>([](const Actions& a, const ThresholdReq& r) { a.SetMeterThreshold(r.threshold); return ok(); }),
       .present = has(&Actions::SetMeterThreshold)});
  add({.method = "POST", .path = "/api/meter/source", .body = S, .badBody = "invalid meter source request",
       .entry = "SetMeterSource",
       .call = with<SourceReq>([](const Actions& a, const SourceReq& r) { a.SetMeterSource(r.source); return ok(); }),
       .present = has(&Actions::SetMeterSource)});
  add({.method = "POST", .path = "/api/meter/mic-telemetry", .body = BodyRule::Bare, .entry = "UpdateMicTelemetry",
       .reply = Reply::NoContent,
       .call = with<MicReq>([](const Actions& a, const MicReq& r) { a.UpdateMicTelemetry(r.level, r.peak, r.bass); return ok(); }),
       .present = has(&Actions::UpdateMicTelemetry)});

  // Projects.
  add({.method = "POST", .path = "/api/project/create", .body = S, .badBody = "invalid project name request",
       .entry = "CreateWeddingProject", .whenEmpty = W::Required,
       .call = with<NameReq>([](const Actions& a, const NameReq& r) { return check(a.CreateWeddingProject(r.name)); }),
       .present = has(&Actions::CreateWeddingProject)});
  add({.method = "POST", .path = "/api/project/setup", .body = S, .badBody = "invalid wedding setup payload",
       .entry = "UpdateWeddingSetup",
       .call = with<WeddingSetupUpdate>([](const Actions& a, const WeddingSetupUpdate& r) { return check(a.UpdateWeddingSetup(r)); }),
       .present = has(&Actions::UpdateWeddingSetup)});
  add({.method = "POST", .path = "/api/project/open", .body = S, .badBody = "invalid open project request",
       .entry = "OpenWeddingProject", .whenEmpty = W::Required,
       .call = with<PathReq>([](const Actions& a, const PathReq& r) {
         // A NUL would cut the name the file system sees; control characters name no project.
         if (hasControlChars(r.path)) return badBodyResult();
         return check(a.OpenWeddingProject(r.path));
       }),
       .present = has(&Actions::OpenWeddingProject)});
  add({.method = "POST", .path = "/api/project/browse-open", .entry = "BrowseOpenWedding", .whenEmpty = W::Required,
       .call = bodiless([](const Actions& a) { return check(a.BrowseOpenWedding()); }),
       .present = has(&Actions::BrowseOpenWedding)});
  add({.method = "POST", .path = "/api/project/save", .entry = "SaveProject", .whenEmpty = W::Required,
       .call = bodiless([](const Actions& a) { return check(a.SaveProject()); }), .present = has(&Actions::SaveProject)});
  add({.method = "POST", .path = "/api/project/rescan", .entry = "RescanWeddingFolders",
       .call = bodiless([](const Actions& a) { a.RescanWeddingFolders(); return ok(); }),
       .present = has(&Actions::RescanWeddingFolders)});
  add({.method = "POST", .path = "/api/project/open-folder", .body = I, .entry = "OpenSectionFolder",
       .whenEmpty = W::Required,
       .call = with<SectionReq>([](const Actions& a, const SectionReq& r) { return check(a.OpenSectionFolder(r.section)); }),
       .present = has(&Actions::OpenSectionFolder)});
  add({.method = "POST", .path = "/api/project/link-folder", .body = I, .entry = "BrowseLinkSectionFolder",
       .whenEmpty = W::Required,
       .call = with<SectionReq>([](const Actions& a, const SectionReq& r) { return check(a.BrowseLinkSectionFolder(r.section)); }),
       .present = has(&Actions::BrowseLinkSectionFolder)});
  add({.method = "POST", .path = "/api/project/reset-section", .body = I, .entry = "ResetSectionTracks",
       .whenEmpty = W::Fail, .emptyStatus = 500, .emptyMessage = "reset section tracks unavailable",
       .call = with<SectionReq>([](const Actions& a, const SectionReq& r) { return check(a.ResetSectionTracks(r.section)); }),
       .present = has(&Actions::ResetSectionTracks)});

  // Uploads, media, assets, lighting preview, external links.
  add({.method = "POST", .path = "/api/upload-track", .entry = "LoadTracks", .whenEmpty = W::Required,
       .reply = Reply::Handler, .special = Special::Upload, .present = has(&Actions::LoadTracks)});
  add({.method = "POST", .path = "/api/tv/save-generated-graphic", .entry = "SaveGeneratedFloralPNG",
       .reply = Reply::Handler, .errorStatus = 500, .special = Special::SaveGraphic,
       .present = has(&Actions::SaveGeneratedFloralPNG)});
  add({.method = "GET", .path = "/api/tv/graphic", .entry = "TVGraphicPath", .whenEmpty = W::Fail, .emptyStatus = 404,
       .emptyMessage = "404 page not found", .reply = Reply::Handler, .special = Special::TVGraphic,
       .present = has(&Actions::TVGraphicPath)});
  add({.method = "GET", .path = "/api/tv/slide", .entry = "TVSlidePath", .whenEmpty = W::Fail, .emptyStatus = 404,
       .emptyMessage = "404 page not found", .reply = Reply::Handler, .special = Special::TVSlide,
       .present = has(&Actions::TVSlidePath)});
  add({.method = "GET", .path = "/api/intros/audio", .entry = "IntroAudioFilePath", .whenEmpty = W::Fail,
       .emptyStatus = 404, .emptyMessage = "404 page not found", .reply = Reply::Handler,
       .special = Special::IntroAudio, .present = has(&Actions::IntroAudioFilePath)});
  add({.method = "GET", .path = "/api/tv/floral-bg.png", .entry = "TVSnapshot", .whenEmpty = W::Custom,
       .reply = Reply::Handler, .special = Special::FloralBackground, .present = has(&Actions::TVSnapshot)});
  add({.method = "GET", .path = "/tv", .reply = Reply::Handler, .special = Special::TVPage, .asset = "web/tv.html"});
  add({.method = "GET", .path = "/assets/tv_visuals.js", .reply = Reply::Handler, .special = Special::EmbeddedAsset,
       .asset = "web/tv_visuals.js"});
  add({.method = "GET", .path = "/assets/petalgrace.js", .reply = Reply::Handler, .special = Special::EmbeddedAsset,
       .asset = "web/petalgrace.js"});
  add({.method = "GET", .path = "/assets/petalgrace_blank.png", .reply = Reply::Handler,
       .special = Special::EmbeddedAsset, .asset = "assets/petalgrace_blank.png"});
  add({.method = "GET", .path = "/assets/fonts/", .reply = Reply::Handler, .special = Special::Fonts});
  add({.method = "GET", .path = "/api/dmx/live", .entry = "LightingLivePreview", .whenEmpty = W::Fail,
       .emptyStatus = 501, .emptyMessage = "DMX live preview unavailable", .reply = Reply::Object,
       .call = bodiless([](const Actions& a) { return objectReply(toJson(a.LightingLivePreview())); }),
       .present = has(&Actions::LightingLivePreview)});
  add({.method = "GET", .path = "/api/dmx/stream", .entry = "LightingLivePreview", .whenEmpty = W::Fail,
       .emptyStatus = 501, .emptyMessage = "DMX stream unavailable", .reply = Reply::Handler,
       .special = Special::DmxStream, .present = has(&Actions::LightingLivePreview)});
  add({.method = "POST", .path = "/api/open-url", .body = S, .badBody = "invalid URL request",
       .reply = Reply::Handler, .errorStatus = 500, .special = Special::OpenURL});

  // Colour catalogue and colour-guide page.
  add({.method = "GET", .path = "/colors", .entry = "ColorChartHTML", .whenEmpty = W::Fail, .emptyStatus = 404,
       .emptyMessage = "color chart not available", .reply = Reply::Handler, .special = Special::ColorGuidePage});
  add({.method = "GET", .path = "/api/colors", .reply = Reply::Handler, .special = Special::Colors});
  add({.method = "POST", .path = "/api/tools/open-colors", .entry = "OpenColorChart",
       .call = bodiless([](const Actions& a) { return check(a.OpenColorChart()); }),
       .present = has(&Actions::OpenColorChart)});

  // Lighting.
  add({.method = "POST", .path = "/api/dmx/scene", .body = S, .badBody = "invalid scene request",
       .entry = "SetLightingScene",
       .call = with<SceneReq>([](const Actions& a, const SceneReq& r) { a.SetLightingScene(r.scene); return ok(); }),
       .present = has(&Actions::SetLightingScene)});
  add({.method = "POST", .path = "/api/dmx/whiteout", .entry = "ToggleLightingWhiteout",
       .call = bodiless([](const Actions& a) { a.ToggleLightingWhiteout(); return ok(); }),
       .present = has(&Actions::ToggleLightingWhiteout)});
  add({.method = "POST", .path = "/api/dmx/blackout", .entry = "ToggleLightingBlackout",
       .call = bodiless([](const Actions& a) { a.ToggleLightingBlackout(); return ok(); }),
       .present = has(&Actions::ToggleLightingBlackout)});
  add({.method = "POST", .path = "/api/dmx/freeze", .entry = "ToggleLightingFreeze",
       .call = bodiless([](const Actions& a) { a.ToggleLightingFreeze(); return ok(); }),
       .present = has(&Actions::ToggleLightingFreeze)});
  add({.method = "POST", .path = "/api/dmx/brightness", .body = S, .badBody = "invalid brightness request",
       .entry = "SetLightingBrightness",
       .call = with<BrightnessReq>([](const Actions& a, const BrightnessReq& r) { a.SetLightingBrightness(r.brightness); return ok(); }),
       .present = has(&Actions::SetLightingBrightness)});
  add({.method = "POST", .path = "/api/dmx/speed", .body = S, .badBody = "invalid speed request",
       .entry = "SetLightingSpeed",
       .call = with<IntSpeedReq>([](const Actions& a, const IntSpeedReq& r) { a.SetLightingSpeed(r.speed); return ok(); }),
       .present = has(&Actions::SetLightingSpeed)});
  add({.method = "POST", .path = "/api/dmx/wash-color", .body = S, .badBody = "invalid wash color request",
       .entry = "SetLightingWashColor",
       .call = with<HexReq>([](const Actions& a, const HexReq& r) { a.SetLightingWashColor(r.hex); return ok(); }),
       .present = has(&Actions::SetLightingWashColor)});
  add({.method = "POST", .path = "/api/dmx/wash-color/reset", .entry = "ResetLightingWashColor",
       .call = bodiless([](const Actions& a) { a.ResetLightingWashColor(); return ok(); }),
       .present = has(&Actions::ResetLightingWashColor)});
  add({.method = "POST", .path = "/api/dmx/lasers", .body = S, .badBody = "invalid lasers request",
       .entry = "SetLightingLasersOff",
       .call = with<LasersReq>([](const Actions& a, const LasersReq& r) { a.SetLightingLasersOff(r.lasersOff); return ok(); }),
       .present = has(&Actions::SetLightingLasersOff)});
  add({.method = "POST", .path = "/api/dmx/fixture-profile", .body = S, .badBody = "invalid fixture profile request",
       .entry = "SetLightingFixtureProfile",
       .call = with<ProfileReq>([](const Actions& a, const ProfileReq& r) { return check(a.SetLightingFixtureProfile(r.profileId)); }),
       .present = has(&Actions::SetLightingFixtureProfile)});
  add({.method = "POST", .path = "/api/dmx/fixture-profiles", .body = S,
       .badBody = "invalid fixture profiles request", .entry = "SetLightingFixtureProfiles",
       .call = with<ProfilesReq>([](const Actions& a, const ProfilesReq& r) { return check(a.SetLightingFixtureProfiles(r.profileIds)); }),
       .present = has(&Actions::SetLightingFixtureProfiles)});
  add({.method = "POST", .path = "/api/dmx/fixture", .body = S, .badBody = "invalid fixture request",
       .entry = "SetLightingFixtureAddress",
       .call = with<FixtureReq>([](const Actions& a, const FixtureReq& r) { return check(a.SetLightingFixtureAddress(r.id, r.startAddress)); }),
       .present = has(&Actions::SetLightingFixtureAddress)});
  add({.method = "POST", .path = "/api/dmx/uplights", .body = S, .badBody = "invalid uplights request",
       .entry = "SetLightingUplights",
       .call = with<UplightSettings>([](const Actions& a, const UplightSettings& r) { a.SetLightingUplights(r); return ok(); }),
       .present = has(&Actions::SetLightingUplights)});
  add({.method = "POST", .path = "/api/dmx/custom", .body = S, .badBody = "invalid custom mode request",
       .entry = "SetLightingCustomMode",
       .call = with<CustomModeSettings>([](const Actions& a, const CustomModeSettings& r) { a.SetLightingCustomMode(r); return ok(); }),
       .present = has(&Actions::SetLightingCustomMode)});
  add({.method = "POST", .path = "/api/dmx/custom/reset", .entry = "ResetLightingCustomMode",
       .call = bodiless([](const Actions& a) { a.ResetLightingCustomMode(); return ok(); }),
       .present = has(&Actions::ResetLightingCustomMode)});
  add({.method = "POST", .path = "/api/dmx/uplight", .body = S, .badBody = "invalid uplight color request",
       .entry = "SetUplightColor", .whenEmpty = W::Required,
       .call = with<ColorReq>([](const Actions& a, const ColorReq& r) { a.SetUplightColor(r.color); return ok(); }),
       .present = has(&Actions::SetUplightColor)});
  add({.method = "POST", .path = "/api/dmx/lock", .body = S, .badBody = "invalid uplight lock request",
       .entry = "SetUplightColorLock", .whenEmpty = W::Required,
       .call = with<LockedReq>([](const Actions& a, const LockedReq& r) { a.SetUplightColorLock(r.locked); return ok(); }),
       .present = has(&Actions::SetUplightColorLock)});

  // Booth TV.
  add({.method = "GET", .path = "/api/tv/state", .entry = "TVSnapshot", .whenEmpty = W::Custom,
       .reply = Reply::Object,
       .call = bodiless([](const Actions& a) { return objectReply(toJson(a.TVSnapshot ? a.TVSnapshot() : TVLiveState{})); }),
       .present = has(&Actions::TVSnapshot)});
  add({.method = "POST", .path = "/api/tv/mode", .body = S, .badBody = "invalid TV mode request",
       .entry = "SetBoothTVMode",
       .call = with<ModeReq>([](const Actions& a, const ModeReq& r) { return check(a.SetBoothTVMode(r.mode)); }),
       .present = has(&Actions::SetBoothTVMode)});
  add({.method = "POST", .path = "/api/tv/visual", .body = S, .badBody = "invalid TV visual preset request",
       .entry = "SetBoothTVVisual",
       .call = with<VisualReq>([](const Actions& a, const VisualReq& r) {
         return check(a.SetBoothTVVisual(r.mode, r.preset, r.autoCycle, r.showNames));
       }),
       .present = has(&Actions::SetBoothTVVisual)});
  add({.method = "POST", .path = "/api/tv/speed", .body = S, .badBody = "invalid TV speed request",
       .entry = "SetBoothTVSpeed",
       .call = with<SpeedReq>([](const Actions& a, const SpeedReq& r) { a.SetBoothTVSpeed(r.speed); return ok(); }),
       .present = has(&Actions::SetBoothTVSpeed)});
  add({.method = "POST", .path = "/api/tv/reactivity", .body = S, .badBody = "invalid TV reactivity request",
       .entry = "SetBoothTVReactivity",
       .call = with<ReactivityReq>([](const Actions& a, const ReactivityReq& r) { a.SetBoothTVReactivity(r.reactivity); return ok(); }),
       .present = has(&Actions::SetBoothTVReactivity)});
  add({.method = "POST", .path = "/api/tv/brightness", .body = S, .badBody = "invalid TV brightness request",
       .entry = "SetBoothTVBrightness",
       .call = with<BrightnessReq>([](const Actions& a, const BrightnessReq& r) { a.SetBoothTVBrightness(r.brightness); return ok(); }),
       .present = has(&Actions::SetBoothTVBrightness)});
  add({.method = "POST", .path = "/api/tv/override", .body = S, .badBody = "invalid TV override request",
       .entry = "SetBoothTVOverride",
       .call = with<OverrideReq>([](const Actions& a, const OverrideReq& r) { return check(a.SetBoothTVOverride(r.override_)); }),
       .present = has(&Actions::SetBoothTVOverride)});
  add({.method = "POST", .path = "/api/tv/change-graphic", .entry = "ChangeBoothGraphic",
       .call = bodiless([](const Actions& a) { return check(a.ChangeBoothGraphic()); }),
       .present = has(&Actions::ChangeBoothGraphic)});
  add({.method = "POST", .path = "/api/tv/graphic-style", .body = S, .badBody = "invalid graphic style request",
       .entry = "SetBoothTVGraphicStyle",
       .call = with<StyleReq>([](const Actions& a, const StyleReq& r) { return check(a.SetBoothTVGraphicStyle(r.style)); }),
       .present = has(&Actions::SetBoothTVGraphicStyle)});
  add({.method = "POST", .path = "/api/tv/use-floral", .entry = "UsePetalgrace",
       .call = bodiless([](const Actions& a) { a.UsePetalgrace(); return ok(); }), .present = has(&Actions::UsePetalgrace)});
  add({.method = "POST", .path = "/api/tv/change-slideshow", .entry = "ChangeBoothSlideshow",
       .call = bodiless([](const Actions& a) { return check(a.ChangeBoothSlideshow()); }),
       .present = has(&Actions::ChangeBoothSlideshow)});
  add({.method = "POST", .path = "/api/tv/fit", .body = S, .badBody = "invalid TV fit request",
       .entry = "SetBoothTVFitMode",
       .call = with<FitReq>([](const Actions& a, const FitReq& r) { a.SetBoothTVFitMode(r.fit); return ok(); }),
       .present = has(&Actions::SetBoothTVFitMode)});
  add({.method = "POST", .path = "/api/tv/hdmi", .entry = "ToggleBoothTVHDMI",
       .call = bodiless([](const Actions& a) { return check(a.ToggleBoothTVHDMI()); }),
       .present = has(&Actions::ToggleBoothTVHDMI)});
  add({.method = "POST", .path = "/api/tv/refresh-monitors", .entry = "RefreshBoothTVMonitors",
       .call = bodiless([](const Actions& a) { a.RefreshBoothTVMonitors(); return ok(); }),
       .present = has(&Actions::RefreshBoothTVMonitors)});
  add({.method = "POST", .path = "/api/tv/open-folder", .body = I, .entry = "OpenBoothTVFolder",
       .call = with<KindReq>([](const Actions& a, const KindReq& r) { return check(a.OpenBoothTVFolder(r.kind)); }),
       .present = has(&Actions::OpenBoothTVFolder)});

  // Pads and introductions.
  add({.method = "POST", .path = "/api/sfx/trigger", .body = S, .badBody = "invalid sfx trigger request",
       .entry = "TriggerSFX", .whenEmpty = W::Custom, .reply = Reply::Object,
       .call = with<SlotReq>([](const Actions& a, const SlotReq& r) {
         int64_t ms = 0;
         if (a.TriggerSFX) {
           auto res = a.TriggerSFX(r.slot);
           if (!res) return failed(res.error());
           ms = *res;
         }
         JsonWriter w;
         w.beginObject().field("durationMs", ms).field("ok", true).field("slot", r.slot).endObject();
         return objectReply(std::move(w).str());
       }),
       .present = has(&Actions::TriggerSFX)});
  add({.method = "POST", .path = "/api/sfx/stop", .body = S, .badBody = "invalid sfx stop request",
       .entry = "StopSFX", .whenEmpty = W::Custom, .reply = Reply::Object,
       .call = with<SlotReq>([](const Actions& a, const SlotReq& r) {
         if (a.StopSFX) a.StopSFX(r.slot);
         return objectReply(okSlot(r.slot));
       }),
       .present = has(&Actions::StopSFX)});
  add({.method = "POST", .path = "/api/sfx/config", .body = S, .badBody = "invalid sfx config request",
       .entry = "UpdateSFXSlots",
       .call = with<SlotsReq>([](const Actions& a, const SlotsReq& r) { return check(a.UpdateSFXSlots(r.slots)); }),
       .present = has(&Actions::UpdateSFXSlots)});
  add({.method = "POST", .path = "/api/sfx/browse", .body = S, .badBody = "invalid sfx browse request",
       .entry = "BrowseSFXFile",
       .call = with<SlotReq>([](const Actions& a, const SlotReq& r) {
         auto res = a.BrowseSFXFile(r.slot);
         return res ? ok() : failed(res.error());
       }),
       .present = has(&Actions::BrowseSFXFile)});
  add({.method = "POST", .path = "/api/sfx/reset", .entry = "ResetSFXDefaults",
       .call = bodiless([](const Actions& a) { return check(a.ResetSFXDefaults()); }),
       .present = has(&Actions::ResetSFXDefaults)});
  add({.method = "POST", .path = "/api/intros/save", .body = S, .badBody = "invalid introductions payload",
       .bodyLimit = kIntroListBodyLimit, .entry = "UpdateIntros",
       .call = with<ItemsReq>([](const Actions& a, const ItemsReq& r) { return check(a.UpdateIntros(r.items)); }),
       .present = has(&Actions::UpdateIntros)});
  add({.method = "POST", .path = "/api/intros/voice-config", .body = S, .badBody = "invalid voice config request",
       .entry = "UpdateIntroVoiceConfig",
       .call = with<VoiceConfigReq>([](const Actions& a, const VoiceConfigReq& r) {
         return check(a.UpdateIntroVoiceConfig(r.apiKey, r.voiceId, r.voiceName));
       }),
       .present = has(&Actions::UpdateIntroVoiceConfig)});
  add({.method = "POST", .path = "/api/intros/cooldown", .body = S, .badBody = "invalid cooldown request",
       .entry = "SetIntroCooldown",
       .call = with<IntSecondsReq>([](const Actions& a, const IntSecondsReq& r) { a.SetIntroCooldown(r.seconds); return ok(); }),
       .present = has(&Actions::SetIntroCooldown)});
  add({.method = "POST", .path = "/api/intros/boost", .body = S, .badBody = "invalid intro boost request",
       .entry = "SetIntroBoostDB",
       .call = with<DbReq>([](const Actions& a, const DbReq& r) { a.SetIntroBoostDB(r.db); return ok(); }),
       .present = has(&Actions::SetIntroBoostDB)});
  add({.method = "POST", .path = "/api/intros/voices", .body = I, .entry = "FetchElevenLabsVoices",
       .whenEmpty = W::Fail, .emptyStatus = 500, .emptyMessage = "voice fetch unavailable", .reply = Reply::Object,
       .call = with<ApiKeyReq>([](const Actions& a, const ApiKeyReq& r) {
         auto res = a.FetchElevenLabsVoices(r.apiKey);
         if (!res) return failed(res.error());
         JsonWriter w;
         w.beginObject().key("voices").beginArray();
         for (const auto& v : *res) writeJson(w, v);
         w.endArray().endObject();
         return objectReply(std::move(w).str());
       }),
       .present = has(&Actions::FetchElevenLabsVoices)});
  add({.method = "POST", .path = "/api/intros/test-voice", .body = I, .entry = "TestElevenLabsVoice",
       .call = with<TestVoiceReq>([](const Actions& a, const TestVoiceReq& r) { return check(a.TestElevenLabsVoice(r.apiKey, r.voiceId)); }),
       .present = has(&Actions::TestElevenLabsVoice)});
  add({.method = "POST", .path = "/api/intros/generate", .body = S, .badBody = "invalid generate request",
       .entry = "GenerateIntroVoice",
       .call = with<GenerateReq>([](const Actions& a, const GenerateReq& r) { return check(a.GenerateIntroVoice(r.id, r.script)); }),
       .present = has(&Actions::GenerateIntroVoice)});
  add({.method = "POST", .path = "/api/intros/generate-all", .entry = "GenerateAllIntroVoices",
       .call = bodiless([](const Actions& a) { return check(a.GenerateAllIntroVoices()); }),
       .present = has(&Actions::GenerateAllIntroVoices)});
  add({.method = "POST", .path = "/api/intros/attach", .body = S, .badBody = "invalid attach request",
       .entry = "AttachIntroAudio",
       .call = with<IdReq>([](const Actions& a, const IdReq& r) { return check(a.AttachIntroAudio(r.id)); }),
       .present = has(&Actions::AttachIntroAudio)});
  add({.method = "POST", .path = "/api/intros/clear-audio", .body = S, .badBody = "invalid clear audio request",
       .entry = "ClearIntroAudio",
       .call = with<IdReq>([](const Actions& a, const IdReq& r) { return check(a.ClearIntroAudio(r.id)); }),
       .present = has(&Actions::ClearIntroAudio)});
  add({.method = "POST", .path = "/api/intros/test-play", .body = S, .badBody = "invalid test play request",
       .entry = "TestPlayIntro",
       .call = with<IdReq>([](const Actions& a, const IdReq& r) { return check(a.TestPlayIntro(r.id)); }),
       .present = has(&Actions::TestPlayIntro)});
  add({.method = "POST", .path = "/api/intros/mc/play", .entry = "MCIntroPlay",
       .call = bodiless([](const Actions& a) { return check(a.MCIntroPlay()); }), .present = has(&Actions::MCIntroPlay)});
  add({.method = "POST", .path = "/api/intros/mc/trigger", .entry = "MCIntroTriggerNext", .whenEmpty = W::Custom,
       .reply = Reply::Object,
       .call = bodiless([](const Actions& a) {
         bool wasFinal = false;
         if (a.MCIntroTriggerNext) {
           auto res = a.MCIntroTriggerNext();
           if (!res) return failed(res.error());
           wasFinal = *res;
         }
         JsonWriter w;
         w.beginObject().key("state");
         writeJson(w, a.Snapshot());
         w.field("wasFinal", wasFinal).endObject();
         return objectReply(std::move(w).str());
       }),
       .present = has(&Actions::MCIntroTriggerNext)});
  add({.method = "POST", .path = "/api/intros/mc/stop", .entry = "MCIntroStop",
       .call = bodiless([](const Actions& a) { a.MCIntroStop(); return ok(); }), .present = has(&Actions::MCIntroStop)});
  add({.method = "POST", .path = "/api/intros/mc/prev", .entry = "MCIntroPrev",
       .call = bodiless([](const Actions& a) { a.MCIntroPrev(); return ok(); }), .present = has(&Actions::MCIntroPrev)});
  add({.method = "POST", .path = "/api/intros/mc/next", .entry = "MCIntroNext",
       .call = bodiless([](const Actions& a) { a.MCIntroNext(); return ok(); }), .present = has(&Actions::MCIntroNext)});
  add({.method = "POST", .path = "/api/intros/mc/reset", .entry = "MCIntroReset",
       .call = bodiless([](const Actions& a) { a.MCIntroReset(); return ok(); }), .present = has(&Actions::MCIntroReset)});

  // Spotify and section sources.
  add({.method = "POST", .path = "/api/section/source", .body = S, .badBody = "invalid section source request",
       .entry = "SetSectionSource",
       .call = with<SectionSourceUpdate>([](const Actions& a, const SectionSourceUpdate& r) { return check(a.SetSectionSource(r)); }),
       .present = has(&Actions::SetSectionSource)});
  add({.method = "POST", .path = "/api/spotify/open-playlist", .body = I, .entry = "OpenSpotifyPlaylist",
       .call = with<PlaylistReq>([](const Actions& a, const PlaylistReq& r) {
         return check(a.OpenSpotifyPlaylist(r.uri, r.label, r.autoPlay));
       }),
       .present = has(&Actions::OpenSpotifyPlaylist)});
  add({.method = "POST", .path = "/api/spotify/dock", .body = S, .badBody = "invalid dock coordinates",
       .entry = "DockSpotifyWindow",
       .call = with<DockRequest>([](const Actions& a, const DockRequest& r) { return check(a.DockSpotifyWindow(r)); }),
       .present = has(&Actions::DockSpotifyWindow)});
  add({.method = "POST", .path = "/api/spotify/undock", .entry = "UndockSpotifyWindow", .errorStatus = 0,
       .call = bodiless([](const Actions& a) { (void)a.UndockSpotifyWindow(); return ok(); }),
       .present = has(&Actions::UndockSpotifyWindow)});
  add({.method = "POST", .path = "/api/spotify/park", .entry = "ParkSpotifyWindow",
       .call = bodiless([](const Actions& a) { a.ParkSpotifyWindow(); return ok(); }),
       .present = has(&Actions::ParkSpotifyWindow)});
  add({.method = "POST", .path = "/api/spotify/float", .body = S, .badBody = "invalid float spotify request",
       .entry = "FloatSpotifyWindow",
       .call = with<EnabledReq>([](const Actions& a, const EnabledReq& r) { return check(a.FloatSpotifyWindow(r.enabled)); }),
       .present = has(&Actions::FloatSpotifyWindow)});
  add({.method = "POST", .path = "/api/spotify/next", .entry = "SpotifyNext",
       .call = bodiless([](const Actions& a) { return check(a.SpotifyNext()); }), .present = has(&Actions::SpotifyNext)});
  add({.method = "POST", .path = "/api/spotify/prev", .entry = "SpotifyPrevious",
       .call = bodiless([](const Actions& a) { return check(a.SpotifyPrevious()); }),
       .present = has(&Actions::SpotifyPrevious)});
  add({.method = "POST", .path = "/api/spotify/duck", .entry = "SpotifyToggleDuck",
       .call = bodiless([](const Actions& a) { a.SpotifyToggleDuck(); return ok(); }),
       .present = has(&Actions::SpotifyToggleDuck)});
  add({.method = "POST", .path = "/api/spotify/launch-compact", .entry = "LaunchSpotifyCompact",
       .call = bodiless([](const Actions& a) { return check(a.LaunchSpotifyCompact()); }),
       .present = has(&Actions::LaunchSpotifyCompact)});
  add({.method = "POST", .path = "/api/spotify/refresh", .entry = "RefreshSpotifyStatus",
       .call = bodiless([](const Actions& a) { a.RefreshSpotifyStatus(); return ok(); }),
       .present = has(&Actions::RefreshSpotifyStatus)});
  add({.method = "POST", .path = "/api/spotify/autolaunch", .body = S, .badBody = "invalid autolaunch request",
       .entry = "SetSpotifyAutoLaunch",
       .call = with<EnabledReq>([](const Actions& a, const EnabledReq& r) { a.SetSpotifyAutoLaunch(r.enabled); return ok(); }),
       .present = has(&Actions::SetSpotifyAutoLaunch)});
  add({.method = "GET", .path = "/api/spotify/vault", .entry = "LoadSpotifyVault", .whenEmpty = W::Custom,
       .reply = Reply::Object, .errorStatus = 500,
       .call = bodiless([](const Actions& a) {
         VaultCredentials creds;
         if (a.LoadSpotifyVault) {
           auto res = a.LoadSpotifyVault();
           if (!res) return failed(res.error());
           creds = *res;
         }
         return objectReply(toJson(creds));
       }),
       .present = has(&Actions::LoadSpotifyVault)});
  add({.method = "POST", .path = "/api/spotify/vault", .body = S, .badBody = "invalid vault credentials",
       .entry = "SaveSpotifyVault", .whenEmpty = W::Custom, .reply = Reply::Object, .errorStatus = 500,
       .call = with<VaultCredentials>([](const Actions& a, const VaultCredentials& r) {
         if (a.SaveSpotifyVault) {
           if (auto res = a.SaveSpotifyVault(r); !res) return failed(res.error());
         }
         return objectReply(R"({"ok":true})");
       }),
       .present = has(&Actions::SaveSpotifyVault)});
  return t;
}

}  // namespace

const std::vector<RouteSpec>& routeTable() {
  static const std::vector<RouteSpec> table = buildTable();
  return table;
}

std::vector<std::string> missingRequiredEntries(const Actions& actions) {
  std::vector<std::string> missing;
  for (const auto& r : routeTable()) {
    if (r.whenEmpty != WhenEmpty::Required || !r.present || r.present(actions)) continue;
    std::string name(r.entry);
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
  }
  return missing;
}

}  // namespace vc::server
