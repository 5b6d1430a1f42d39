// Routes of the Spotify bridge and of section sources.
#include "server/route_kit.h"
#include "spotify/vault.h"

namespace vc::server::routes {

namespace {

// The defaults matter because the reader below treats each field as optional: a body with only uri
// leads to a call with that uri, an empty label and autoPlay false.
struct PlaylistReq { std::string uri, label; bool autoPlay = false; };

VoidResult readJson(const json::Json& j, PlaylistReq& r) {
  return readFields(j, optionalMember("uri", r.uri), optionalMember("label", r.label),
                    optionalMember("autoPlay", r.autoPlay));
}

}  // namespace

// Handlers with a body go through with<>, those without through bodiless<>. The adapter or lambda
// passed in decides how the entry's outcome becomes the reply, so changing it changes what the
// client sees, not what the entry does.
void addSpotifyRoutes(RouteList& t) {
  add(t, {.method = "POST", .path = "/api/section/source", .body = S, .badBody = "invalid section source request"},
      with<&Actions::SetSectionSource, SectionSourceUpdate>(
          [](const auto& entry, const SectionSourceUpdate& r) { return check(entry(r)); }));
  // The argument order here must follow the entry's signature. Both uri and label are strings, so
  // swapping them would still compile.
  add(t, {.method = "POST", .path = "/api/spotify/open-playlist", .body = I},
      with<&Actions::OpenSpotifyPlaylist, PlaylistReq>([](const auto& entry, const PlaylistReq& r) {
        return check(entry(r.uri, r.label, r.autoPlay));
      }));
  add(t, {.method = "POST", .path = "/api/spotify/dock", .body = S, .badBody = "invalid dock coordinates"},
      with<&Actions::DockSpotifyWindow, DockRequest>(
          [](const auto& entry, const DockRequest& r) { return check(entry(r)); }));
  // The cast discards whatever the entry returns and the reply is ok in each case, so undocking
  // has no failure to report to the client.
  add(t, {.method = "POST", .path = "/api/spotify/undock", .errorStatus = 0},
      bodiless<&Actions::UndockSpotifyWindow>([](const auto& entry) { (void)entry(); return ok(); }));
  add(t, {.method = "POST", .path = "/api/spotify/park"}, bodiless<&Actions::ParkSpotifyWindow>(ignoreResult));
  // One route serves both directions: the enabled flag is passed through as it is, and the entry's
  // outcome is checked, unlike in autolaunch below.
  add(t, {.method = "POST", .path = "/api/spotify/float", .body = S, .badBody = "invalid float spotify request"},
      with<&Actions::FloatSpotifyWindow, EnabledReq>(
          [](const auto& entry, const EnabledReq& r) { return check(entry(r.enabled)); }));
  add(t, {.method = "POST", .path = "/api/spotify/next"}, bodiless<&Actions::SpotifyNext>(reportError));
  add(t, {.method = "POST", .path = "/api/spotify/prev"}, bodiless<&Actions::SpotifyPrevious>(reportError));
  add(t, {.method = "POST", .path = "/api/spotify/duck"}, bodiless<&Actions::SpotifyToggleDuck>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/spotify/launch-compact"},
      bodiless<&Actions::LaunchSpotifyCompact>(reportError));
  add(t, {.method = "POST", .path = "/api/spotify/refresh"}, bodiless<&Actions::RefreshSpotifyStatus>(ignoreResult));
  // The entry is called for its effect only; nothing it returns is looked at, and the reply is ok.
  add(t, {.method = "POST", .path = "/api/spotify/autolaunch", .body = S, .badBody = "invalid autolaunch request"},
      with<&Actions::SetSpotifyAutoLaunch, EnabledReq>(
          [](const auto& entry, const EnabledReq& r) { entry(r.enabled); return ok(); }));
  // With W::Custom the lambda itself deals with an empty entry, so it has to test entry before
  // calling it.
  add(t, {.method = "GET", .path = "/api/spotify/vault", .whenEmpty = W::Custom, .reply = Reply::Object,
          .errorStatus = 500},
      bodiless<&Actions::LoadSpotifyVault>([](const auto& entry) {
        // Stays default-constructed when there is no entry, so the client still gets an object of
        // the same shape instead of an error.
        VaultCredentials creds;
        if (entry) {
          auto res = entry();
          // Returns before creds is assigned, so a failed load is reported as a failure and not as
          // empty credentials.
          if (!res) return failed(res.error());
          creds = *res;
        }
        return objectReply(toJson(creds));
      }));
  add(t, {.method = "POST", .path = "/api/spotify/vault", .body = S, .badBody = "invalid vault credentials",
          .whenEmpty = W::Custom, .reply = Reply::Object, .errorStatus = 500},
      with<&Actions::SaveSpotifyVault, VaultCredentials>([](const auto& entry, const VaultCredentials& r) {
        // Checked before the entry is called, so credentials that do not fit are not handed on for
        // saving. This refusal goes through refusedInput, while an error from the save itself goes
        // through failed, which keeps bad input apart from a storage failure.
        if (auto fits = vc::spotify::checkVaultCredentialsFit(r); !fits) return refusedInput(fits.error());
        if (entry) {
          if (auto res = entry(r); !res) return failed(res.error());
        }
        return objectReply(R"({"ok":true})");
      }));
}

}  // namespace vc::server::routes
