// Routes of the transport (play, pause, fades, seek), the master audio settings and the meter.
#include "audio/fades.h"
#include "server/route_kit.h"

namespace vc::server::routes {

namespace {

struct SecondsReq { double seconds = 0; };
// A fade length that may be left out: the route's default then.
struct FadeReq { double seconds = 0; };
// The queue row to play: row 0 when left out.
struct PlayReq { int64_t index = 0; };
struct VolumeReq { int64_t volume = 0; };
// The three gains are all doubles and go to the entry in this order, bass, mid, treble; a swap
// would compile unnoticed.
struct EqReq { double bassDb = 0, midDb = 0, trebleDb = 0; };
struct MonoReq { bool mono = false; };
struct ThresholdReq { double threshold = 0; };
struct SourceReq { std::string source; };
struct MicReq { double level = 0, peak = 0, bass = 0; };

VoidResult readJson(const json::Json& j, SecondsReq& r) { return readFields(j, member("seconds", r.seconds)); }
// Cannot share the reader of SecondsReq: seeking needs a position, while a fade may leave the
// length out and then keeps 0, which the fade routes replace by their default.
VoidResult readJson(const json::Json& j, FadeReq& r) { return readFields(j, optionalMember("seconds", r.seconds)); }
// An empty object gives index 0. The play route is still Strict, so a body that does not decode
// answers 400 and does not start row 0.
VoidResult readJson(const json::Json& j, PlayReq& r) { return readFields(j, optionalMember("index", r.index)); }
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

}  // namespace

// Play, toggle, pause, stop, fade-out, seek and volume are Required and must be filled before the
// server starts. Starting the queue and skipping answer 500 without their entry; the other rows
// leave the call out and answer as after success.
void addPlaybackRoutes(RouteList& t) {
  // Transport.
  add(t, {.method = "POST", .path = "/api/play", .body = S, .badBody = "invalid play request",
          .whenEmpty = W::Required},
      with<&Actions::PlayTrack, PlayReq>([](const auto& entry, const PlayReq& r) { return check(entry(r.index)); }));
  // The server may run without this entry, but the request must not look successful then, hence
  // Fail with a message rather than the default Skip.
  add(t, {.method = "POST", .path = "/api/start-queue", .whenEmpty = W::Fail, .emptyStatus = 500,
          .emptyMessage = "start queue unavailable"},
      bodiless<&Actions::StartQueue>(reportError));
  add(t, {.method = "POST", .path = "/api/next", .whenEmpty = W::Fail, .emptyStatus = 500,
          .emptyMessage = "skip track unavailable"},
      bodiless<&Actions::SkipNextTrack>(reportError));
  // Toggling reports the entry's error, while pause and stop below pass ignoreResult and answer
  // with the state.
  add(t, {.method = "POST", .path = "/api/toggle", .whenEmpty = W::Required},
      bodiless<&Actions::TogglePlayPause>(reportError));
  add(t, {.method = "POST", .path = "/api/pause", .whenEmpty = W::Required},
      bodiless<&Actions::PauseTrack>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/stop", .whenEmpty = W::Required},
      bodiless<&Actions::StopTrack>(ignoreResult));
  // The body is optional in effect: an unreadable one counts as an empty object, so a fade-out
  // request still works without a length.
  add(t, {.method = "POST", .path = "/api/fadeout", .body = I, .whenEmpty = W::Required},
      with<&Actions::FadeOutAndStop, FadeReq>([](const auto& entry, const FadeReq& r) {
        // A length of 0 means left out, and a negative one is treated alike: 2.5 fades for 2.5
        // seconds, while 0, -1 or no member gives kFadeOutDefaultSec. A client therefore cannot
        // ask for a fade of zero seconds here.
        entry(r.seconds > 0 ? r.seconds : vc::audio::kFadeOutDefaultSec);
        return ok();
      }));
  add(t, {.method = "POST", .path = "/api/fadehold", .body = I},
      with<&Actions::FadeAndHold, FadeReq>([](const auto& entry, const FadeReq& r) {
        // Same test as for the fade-out, but with the default of this route, so the two lengths
        // can be changed independently.
        entry(r.seconds > 0 ? r.seconds : vc::audio::kFadeHoldDefaultSec);
        return ok();
      }));
  // The position is not limited here; a negative one reaches the entry too. The result goes
  // through check, so the entry can refuse it.
  add(t, {.method = "POST", .path = "/api/seek", .body = S, .badBody = "invalid seek request",
          .whenEmpty = W::Required},
      with<&Actions::SeekTrack, SecondsReq>(
          [](const auto& entry, const SecondsReq& r) { return check(entry(r.seconds)); }));
  // Audio and meter.
  add(t, {.method = "POST", .path = "/api/volume", .body = S, .badBody = "invalid volume request",
          .whenEmpty = W::Required},
      with<&Actions::SetMasterVolume, VolumeReq>(
          [](const auto& entry, const VolumeReq& r) { entry(r.volume); return ok(); }));
  // The gains are passed on without limits and the answer is ok regardless, so clamping is left to
  // the entry.
  add(t, {.method = "POST", .path = "/api/audio/eq", .body = S, .badBody = "invalid eq request"},
      with<&Actions::SetMasterEQ, EqReq>(
          [](const auto& entry, const EqReq& r) { entry(r.bassDb, r.midDb, r.trebleDb); return ok(); }));
  add(t, {.method = "POST", .path = "/api/audio/talkover", .body = S, .badBody = "invalid talk-over request"},
      with<&Actions::SetTalkOver, EnabledReq>(
          [](const auto& entry, const EnabledReq& r) { entry(r.enabled); return ok(); }));
  add(t, {.method = "POST", .path = "/api/audio/mono", .body = S, .badBody = "invalid mono request"},
      with<&Actions::SetMonoOutput, MonoReq>([](const auto& entry, const MonoReq& r) { entry(r.mono); return ok(); }));
  add(t, {.method = "POST", .path = "/api/meter/threshold", .body = S, .badBody = "invalid meter threshold request"},
      with<&Actions::SetMeterThreshold, ThresholdReq>(
          [](const auto& entry, const ThresholdReq& r) { entry(r.threshold); return ok(); }));
  // The source name is not compared with a list here, and the answer does not show whether the
  // entry took it. The state sent back is the client's means of finding out.
  add(t, {.method = "POST", .path = "/api/meter/source", .body = S, .badBody = "invalid meter source request"},
      with<&Actions::SetMeterSource, SourceReq>(
          [](const auto& entry, const SourceReq& r) { entry(r.source); return ok(); }));
  // Neither outcome has a body: 204 on success and a bare 400 for readings that do not decode, so
  // badBody is left unset. Level, peak and bass are all required, and being doubles they must keep
  // the entry's order.
  add(t, {.method = "POST", .path = "/api/meter/mic-telemetry", .body = BodyRule::Bare, .reply = Reply::NoContent},
      with<&Actions::UpdateMicTelemetry, MicReq>(
          [](const auto& entry, const MicReq& r) { entry(r.level, r.peak, r.bass); return ok(); }));
}

}  // namespace vc::server::routes
