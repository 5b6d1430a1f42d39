// Routes of the console state, sections and transitions, and the queue: adding, uploading,
// moving, removing and restoring tracks.
#include "server/route_kit.h"

namespace vc::server::routes {

namespace {

struct TransitionReq { std::string section, mode; };
// A move names a track and a signed delta, a reorder names two positions. Neither reader nor route
// checks ranges, so a negative or too large number reaches the entry as sent.
struct MoveReq { int64_t index = 0, delta = 0; };
struct ReorderReq { int64_t from = 0, to = 0; };

// Both names are read with member, so the section is not optional here; the cycle route takes
// SectionOrActiveReq instead.
VoidResult readJson(const json::Json& j, TransitionReq& r) {
  return readFields(j, member("section", r.section), member("mode", r.mode));
}
VoidResult readJson(const json::Json& j, MoveReq& r) {
  return readFields(j, member("index", r.index), member("delta", r.delta));
}
VoidResult readJson(const json::Json& j, ReorderReq& r) {
  return readFields(j, member("from", r.from), member("to", r.to));
}

}  // namespace

// Two handler shapes recur below. Where the lambda returns check(entry(...)), the entry's error
// can reach the client; where it calls the entry and then returns ok(), the request is answered as
// done whatever the entry did with it.
void addStateAndQueueRoutes(RouteList& t) {
  // State, sections, transitions.
  add(t, {.method = "GET", .path = "/api/state", .whenEmpty = W::Required},
      bodiless<&Actions::Snapshot>([](const auto&) { return ok(); }));
  add(t, {.method = "POST", .path = "/api/section", .body = S, .badBody = "invalid section request",
          .whenEmpty = W::Required},
      with<&Actions::SwitchSection, SectionReq>(
          [](const auto& entry, const SectionReq& r) { return check(entry(r.section)); }));
  // Sends no mode, only the section: the entry picks the next mode. The transition-set route below
  // names the mode outright.
  add(t, {.method = "POST", .path = "/api/transition-cycle", .body = I},
      with<&Actions::CycleTransitionMode, SectionOrActiveReq>(
          [](const auto& entry, const SectionOrActiveReq& r) { return check(entry(r.section)); }));
  add(t, {.method = "POST", .path = "/api/transition-set", .body = S, .badBody = "invalid transition mode request"},
      with<&Actions::SetTransitionMode, TransitionReq>(
          [](const auto& entry, const TransitionReq& r) { return check(entry(r.section, r.mode)); }));
  add(t, {.method = "POST", .path = "/api/autopause", .body = S, .badBody = "invalid autopause request",
          .whenEmpty = W::Required},
      with<&Actions::SetAutoPause, EnabledReq>(
          [](const auto& entry, const EnabledReq& r) { entry(r.enabled); return ok(); }));
  // The seconds go to the entry unchanged and the reply is ok, so a client learns of any
  // adjustment only from later state, not from this answer.
  add(t, {.method = "POST", .path = "/api/settings/crossfade", .body = S,
          .badBody = "invalid crossfade duration request"},
      with<&Actions::SetCrossfadeSeconds, IntSecondsReq>(
          [](const auto& entry, const IntSecondsReq& r) { entry(r.seconds); return ok(); }));
  // Queue.
  add(t, {.method = "POST", .path = "/api/add-tracks", .whenEmpty = W::Required},
      bodiless<&Actions::BrowseAndLoadTracks>([](const auto& entry) {
        // The entry's result carries more than success or failure, so it is translated by hand: an
        // error is passed to failed, and a success value is dropped in favour of a plain ok.
        auto r = entry();
        return r ? ok() : failed(r.error());
      }));
  add(t, {.method = "POST", .path = "/api/clear-queue", .whenEmpty = W::Required},
      bodiless<&Actions::ClearQueue>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/move", .body = S, .badBody = "invalid move request",
          .whenEmpty = W::Required},
      with<&Actions::MoveTrack, MoveReq>(
          [](const auto& entry, const MoveReq& r) { entry(r.index, r.delta); return ok(); }));
  // Passes both positions as they came, without comparing them, so from equal to to also reaches
  // the entry.
  add(t, {.method = "POST", .path = "/api/reorder", .body = S, .badBody = "invalid reorder request"},
      with<&Actions::ReorderTrack, ReorderReq>(
          [](const auto& entry, const ReorderReq& r) { entry(r.from, r.to); return ok(); }));
  add(t, {.method = "POST", .path = "/api/remove", .body = S, .badBody = "invalid remove request",
          .whenEmpty = W::Required},
      with<&Actions::RemoveTrack, IndexReq>([](const auto& entry, const IndexReq& r) { entry(r.index); return ok(); }));
  add(t, {.method = "POST", .path = "/api/live-mode", .body = S, .badBody = "invalid live mode request"},
      with<&Actions::SetLiveMode, EnabledReq>(
          [](const auto& entry, const EnabledReq& r) { entry(r.enabled); return ok(); }));
  // The lambda takes the whole Actions record as a third argument because it may need another
  // entry than its own, and W::Custom lets it run when its own is empty.
  add(t, {.method = "POST", .path = "/api/queue/auto-remove", .body = S, .badBody = "invalid auto-remove request",
          .whenEmpty = W::Custom},
      with<&Actions::SetAutoRemovePlayed, EnabledReq>([](const auto& entry, const EnabledReq& r, const Actions& a) {
        // SetAutoRemovePlayed wins when set. Otherwise the same flag goes to SetLiveMode, so only
        // one of the two is called for a request. Each is tested first because calling an empty
        // std::function-like entry is not an option here.
        if (entry)
          entry(r.enabled);
        else if (a.SetLiveMode)
          a.SetLiveMode(r.enabled);
        return ok();
      }));
  // Both reset routes answer status 500 with their own message when the entry is empty, so the
  // text tells the client which reset is unavailable.
  add(t, {.method = "POST", .path = "/api/queue/reset-current", .whenEmpty = W::Fail, .emptyStatus = 500,
          .emptyMessage = "reset current queue unavailable"},
      bodiless<&Actions::ResetCurrentQueue>(reportError));
  add(t, {.method = "POST", .path = "/api/queue/reset-all", .whenEmpty = W::Fail, .emptyStatus = 500,
          .emptyMessage = "reset all queues unavailable"},
      bodiless<&Actions::ResetAllQueues>(reportError));
  // Unlike the other routes here it has no lambda: calls<> only names the entry, and
  // Reply::Handler with Special::Upload marks the request for its own upload handling, so no body
  // kind is set.
  add(t, {.method = "POST", .path = "/api/upload-track", .whenEmpty = W::Required, .reply = Reply::Handler,
          .special = Special::Upload},
      calls<&Actions::LoadTracks>());
}

}  // namespace vc::server::routes
