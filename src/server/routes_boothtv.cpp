// Routes of the Booth TV: its state and settings, and the graphic, slides and background it shows.
#include "server/route_kit.h"

namespace vc::server::routes {

namespace {

struct SpeedReq { double speed = 0; };
struct StyleReq { std::string style; };
struct ModeReq { std::string mode; };
// The flags are optional so that the entry can tell a flag left out from one sent as false: a body
// with mode and showNames false sets showNames to false and leaves autoCycle without a value.
struct VisualReq { std::string mode, preset; std::optional<bool> autoCycle, showNames; };
struct ReactivityReq { int64_t reactivity = 0; };
// The trailing underscore sets the member apart from the C++ specifier; the name in the JSON is
// plain "override", given in the reader below.
struct OverrideReq { std::string override_; };
struct FitReq { std::string fit; };
struct KindReq { std::string kind; };

VoidResult readJson(const json::Json& j, SpeedReq& r) { return readFields(j, member("speed", r.speed)); }
VoidResult readJson(const json::Json& j, StyleReq& r) { return readFields(j, member("style", r.style)); }
VoidResult readJson(const json::Json& j, ModeReq& r) { return readFields(j, member("mode", r.mode)); }
VoidResult readJson(const json::Json& j, VisualReq& r) {
  // Decodes in two steps, because the flags have a reader of their own. A failure ends it here,
  // and so does a null body that readFields lets through: it keeps the default values, and the
  // flag readers are not asked to look for members in it.
  if (auto d = readFields(j, member("mode", r.mode), optionalMember("preset", r.preset)); !d || j.is_null()) return d;
  if (auto d = readOptionalFlag(j, "autoCycle", r.autoCycle); !d) return d;
  return readOptionalFlag(j, "showNames", r.showNames);
}
VoidResult readJson(const json::Json& j, ReactivityReq& r) {
  return readFields(j, member("reactivity", r.reactivity));
}
VoidResult readJson(const json::Json& j, OverrideReq& r) { return readFields(j, member("override", r.override_)); }
VoidResult readJson(const json::Json& j, FitReq& r) { return readFields(j, member("fit", r.fit)); }
// kind has to be optional because its route, /api/tv/open-folder, ignores a body that does not
// decode and then works from an empty object.
VoidResult readJson(const json::Json& j, KindReq& r) { return readFields(j, optionalMember("kind", r.kind)); }

}  // namespace

// No row here is marked Required, so the server also starts with the Booth TV entries empty. Their
// absence is met per request by Skip, Fail or Custom.
void addBoothTVRoutes(RouteList& t) {
  // Pictures.
  add(t, {.method = "POST", .path = "/api/tv/save-generated-graphic", .reply = Reply::Handler, .errorStatus = 500,
          .special = Special::SaveGraphic},
      calls<&Actions::SaveGeneratedFloralPNG>());
  add(t, {.method = "GET", .path = "/api/tv/graphic", .whenEmpty = W::Fail, .emptyStatus = 404,
          .emptyMessage = "404 page not found", .reply = Reply::Handler, .special = Special::TVGraphic},
      calls<&Actions::TVGraphicPath>());
  add(t, {.method = "GET", .path = "/api/tv/slide", .whenEmpty = W::Fail, .emptyStatus = 404,
          .emptyMessage = "404 page not found", .reply = Reply::Handler, .special = Special::TVSlide},
      calls<&Actions::TVSlidePath>());
  // Shares the TVSnapshot entry with /api/tv/state. Both rows are Custom, so an empty entry is not
  // turned into an error by the table; the state route answers with a default TVLiveState instead.
  add(t, {.method = "GET", .path = "/api/tv/floral-bg.png", .whenEmpty = W::Custom, .reply = Reply::Handler,
          .special = Special::FloralBackground},
      calls<&Actions::TVSnapshot>());
  // State and settings.
  add(t, {.method = "GET", .path = "/api/tv/state", .whenEmpty = W::Custom, .reply = Reply::Object},
      bodiless<&Actions::TVSnapshot>(
          [](const auto& entry) { return objectReply(toJson(entry ? entry() : TVLiveState{})); }));
  // The mode string is not tested here. It reaches the entry as sent, and the entry's own result
  // decides between the state and an error.
  add(t, {.method = "POST", .path = "/api/tv/mode", .body = S, .badBody = "invalid TV mode request"},
      with<&Actions::SetBoothTVMode, ModeReq>(
          [](const auto& entry, const ModeReq& r) { return check(entry(r.mode)); }));
  add(t, {.method = "POST", .path = "/api/tv/visual", .body = S, .badBody = "invalid TV visual preset request"},
      with<&Actions::SetBoothTVVisual, VisualReq>([](const auto& entry, const VisualReq& r) {
        // mode and preset are both strings, so swapping them would still compile; keep the order
        // of the entry's parameters.
        return check(entry(r.mode, r.preset, r.autoCycle, r.showNames));
      }));
  // Answers ok whatever the entry does with the number, and no range is applied here. A limit on
  // the speed therefore belongs in the entry.
  add(t, {.method = "POST", .path = "/api/tv/speed", .body = S, .badBody = "invalid TV speed request"},
      with<&Actions::SetBoothTVSpeed, SpeedReq>(
          [](const auto& entry, const SpeedReq& r) { entry(r.speed); return ok(); }));
  add(t, {.method = "POST", .path = "/api/tv/reactivity", .body = S, .badBody = "invalid TV reactivity request"},
      with<&Actions::SetBoothTVReactivity, ReactivityReq>(
          [](const auto& entry, const ReactivityReq& r) { entry(r.reactivity); return ok(); }));
  // BrightnessReq comes from route_kit.h, as /api/dmx/brightness in the lighting routes takes the
  // same body. A change to it touches both.
  add(t, {.method = "POST", .path = "/api/tv/brightness", .body = S, .badBody = "invalid TV brightness request"},
      with<&Actions::SetBoothTVBrightness, BrightnessReq>(
          [](const auto& entry, const BrightnessReq& r) { entry(r.brightness); return ok(); }));
  add(t, {.method = "POST", .path = "/api/tv/override", .body = S, .badBody = "invalid TV override request"},
      with<&Actions::SetBoothTVOverride, OverrideReq>(
          [](const auto& entry, const OverrideReq& r) { return check(entry(r.override_)); }));
  add(t, {.method = "POST", .path = "/api/tv/change-graphic"}, bodiless<&Actions::ChangeBoothGraphic>(reportError));
  add(t, {.method = "POST", .path = "/api/tv/graphic-style", .body = S, .badBody = "invalid graphic style request"},
      with<&Actions::SetBoothTVGraphicStyle, StyleReq>(
          [](const auto& entry, const StyleReq& r) { return check(entry(r.style)); }));
  add(t, {.method = "POST", .path = "/api/tv/use-floral"}, bodiless<&Actions::UsePetalgrace>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/tv/change-slideshow"},
      bodiless<&Actions::ChangeBoothSlideshow>(reportError));
  // Unlike the mode and style rows, this one does not pass a result on: an unfamiliar fit string
  // still gets the state as its answer.
  add(t, {.method = "POST", .path = "/api/tv/fit", .body = S, .badBody = "invalid TV fit request"},
      with<&Actions::SetBoothTVFitMode, FitReq>([](const auto& entry, const FitReq& r) { entry(r.fit); return ok(); }));
  add(t, {.method = "POST", .path = "/api/tv/hdmi"}, bodiless<&Actions::ToggleBoothTVHDMI>(reportError));
  add(t, {.method = "POST", .path = "/api/tv/refresh-monitors"},
      bodiless<&Actions::RefreshBoothTVMonitors>(ignoreResult));
  // A missing or unreadable body is no error here; the entry is then called with an empty kind. An
  // error from the entry itself is still reported.
  add(t, {.method = "POST", .path = "/api/tv/open-folder", .body = I},
      with<&Actions::OpenBoothTVFolder, KindReq>(
          [](const auto& entry, const KindReq& r) { return check(entry(r.kind)); }));
}

}  // namespace vc::server::routes
