// Routes of the lighting: scenes, overrides, fixtures, uplights, custom mode and the live preview.
#include "server/route_kit.h"

namespace vc::server::routes {

namespace {

struct SceneReq { std::string scene; };
// A whole number, unlike the double of the Booth TV's speed body. Both records sit in unnamed
// namespaces, so the types of one file do not reach the other.
struct IntSpeedReq { int64_t speed = 0; };
struct HexReq { std::string hex; };
// The flag is negative: true means the lasers are off, and the default false leaves them on. It
// goes to the entry without being inverted.
struct LasersReq { bool lasersOff = false; };
struct ProfileReq { std::string profileId; };
struct ProfilesReq { std::vector<std::string> profileIds; };
// The address is a plain 64-bit number with no range of its own. A DMX universe has 512 channels,
// yet 600 would decode here and reach the entry.
struct FixtureReq { std::string id; int64_t startAddress = 0; };
struct ColorReq { std::string color; };
struct LockedReq { bool locked = false; };

VoidResult readJson(const json::Json& j, SceneReq& r) { return readFields(j, member("scene", r.scene)); }
VoidResult readJson(const json::Json& j, IntSpeedReq& r) { return readFields(j, member("speed", r.speed)); }
VoidResult readJson(const json::Json& j, HexReq& r) { return readFields(j, member("hex", r.hex)); }
VoidResult readJson(const json::Json& j, LasersReq& r) { return readFields(j, member("lasersOff", r.lasersOff)); }
VoidResult readJson(const json::Json& j, ProfileReq& r) { return readFields(j, member("profileId", r.profileId)); }
// Fills a list of ids from one member. The ids are not compared here, so a repeated id reaches the
// entry twice.
VoidResult readJson(const json::Json& j, ProfilesReq& r) {
  return readFields(j, member("profileIds", r.profileIds));
}
VoidResult readJson(const json::Json& j, FixtureReq& r) {
  return readFields(j, member("id", r.id), member("startAddress", r.startAddress));
}
VoidResult readJson(const json::Json& j, ColorReq& r) { return readFields(j, member("color", r.color)); }
VoidResult readJson(const json::Json& j, LockedReq& r) { return readFields(j, member("locked", r.locked)); }

}  // namespace

// Just the uplight colour and lock rows are Required. The two preview rows answer 501 without
// their entry, and the remaining controls skip the call and answer with the state.
void addLightingRoutes(RouteList& t) {
  // Live preview.
  add(t, {.method = "GET", .path = "/api/dmx/live", .whenEmpty = W::Fail, .emptyStatus = 501,
          .emptyMessage = "DMX live preview unavailable", .reply = Reply::Object},
      bodiless<&Actions::LightingLivePreview>([](const auto& entry) { return objectReply(toJson(entry())); }));
  // Names the same entry as /api/dmx/live, so snapshot and stream become unavailable together.
  // There is no lambda because the hand-written handler does the work.
  add(t, {.method = "GET", .path = "/api/dmx/stream", .whenEmpty = W::Fail, .emptyStatus = 501,
          .emptyMessage = "DMX stream unavailable", .reply = Reply::Handler, .special = Special::DmxStream},
      calls<&Actions::LightingLivePreview>());
  // Controls.
  add(t, {.method = "POST", .path = "/api/dmx/scene", .body = S, .badBody = "invalid scene request"},
      with<&Actions::SetLightingScene, SceneReq>(
          [](const auto& entry, const SceneReq& r) { entry(r.scene); return ok(); }));
  // Whiteout, blackout and freeze send no target value, so a client learns the resulting setting
  // from the state in the answer.
  add(t, {.method = "POST", .path = "/api/dmx/whiteout"}, bodiless<&Actions::ToggleLightingWhiteout>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/dmx/blackout"}, bodiless<&Actions::ToggleLightingBlackout>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/dmx/freeze"}, bodiless<&Actions::ToggleLightingFreeze>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/dmx/brightness", .body = S, .badBody = "invalid brightness request"},
      with<&Actions::SetLightingBrightness, BrightnessReq>(
          [](const auto& entry, const BrightnessReq& r) { entry(r.brightness); return ok(); }));
  add(t, {.method = "POST", .path = "/api/dmx/speed", .body = S, .badBody = "invalid speed request"},
      with<&Actions::SetLightingSpeed, IntSpeedReq>(
          [](const auto& entry, const IntSpeedReq& r) { entry(r.speed); return ok(); }));
  // The colour string is not parsed here and the entry's outcome is not passed on, so a malformed
  // hex value that decodes as a string is still answered with the state.
  add(t, {.method = "POST", .path = "/api/dmx/wash-color", .body = S, .badBody = "invalid wash color request"},
      with<&Actions::SetLightingWashColor, HexReq>(
          [](const auto& entry, const HexReq& r) { entry(r.hex); return ok(); }));
  // A row of its own, because the setter takes a colour string and a reset has no colour to send.
  add(t, {.method = "POST", .path = "/api/dmx/wash-color/reset"},
      bodiless<&Actions::ResetLightingWashColor>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/dmx/lasers", .body = S, .badBody = "invalid lasers request"},
      with<&Actions::SetLightingLasersOff, LasersReq>(
          [](const auto& entry, const LasersReq& r) { entry(r.lasersOff); return ok(); }));
  // Profile and address changes go through check, unlike the sliders and switches above, so the
  // entry can turn down an id and the client sees the error.
  add(t, {.method = "POST", .path = "/api/dmx/fixture-profile", .body = S,
          .badBody = "invalid fixture profile request"},
      with<&Actions::SetLightingFixtureProfile, ProfileReq>(
          [](const auto& entry, const ProfileReq& r) { return check(entry(r.profileId)); }));
  // Takes the whole list in one request and calls a different entry from the single-profile row.
  // The two bodies differ by one letter, profileId and profileIds, and are not interchangeable.
  add(t, {.method = "POST", .path = "/api/dmx/fixture-profiles", .body = S,
          .badBody = "invalid fixture profiles request"},
      with<&Actions::SetLightingFixtureProfiles, ProfilesReq>(
          [](const auto& entry, const ProfilesReq& r) { return check(entry(r.profileIds)); }));
  // The entry receives the id first and the address second, and its result decides whether the
  // address is accepted.
  add(t, {.method = "POST", .path = "/api/dmx/fixture", .body = S, .badBody = "invalid fixture request"},
      with<&Actions::SetLightingFixtureAddress, FixtureReq>(
          [](const auto& entry, const FixtureReq& r) { return check(entry(r.id, r.startAddress)); }));
  // The settings record itself is the body type, so there is no request struct above. Its members
  // are therefore the public JSON format as well, and a change to its reader changes this route.
  add(t, {.method = "POST", .path = "/api/dmx/uplights", .body = S, .badBody = "invalid uplights request"},
      with<&Actions::SetLightingUplights, UplightSettings>(
          [](const auto& entry, const UplightSettings& r) { entry(r); return ok(); }));
  // Works like the uplights row, with CustomModeSettings decoded and handed over whole rather than
  // member by member.
  add(t, {.method = "POST", .path = "/api/dmx/custom", .body = S, .badBody = "invalid custom mode request"},
      with<&Actions::SetLightingCustomMode, CustomModeSettings>(
          [](const auto& entry, const CustomModeSettings& r) { entry(r); return ok(); }));
  add(t, {.method = "POST", .path = "/api/dmx/custom/reset"},
      bodiless<&Actions::ResetLightingCustomMode>(ignoreResult));
  // Required means that a missing entry is found when the server starts, through
  // missingRequiredEntries, and not at the first request. That is why the lambda calls the entry
  // without a test.
  add(t, {.method = "POST", .path = "/api/dmx/uplight", .body = S, .badBody = "invalid uplight color request",
          .whenEmpty = W::Required},
      with<&Actions::SetUplightColor, ColorReq>(
          [](const auto& entry, const ColorReq& r) { entry(r.color); return ok(); }));
  // Required like the colour row, so colour and lock must be supplied together. The client sends
  // the wanted lock value, so repeating a request asks for the same setting again.
  add(t, {.method = "POST", .path = "/api/dmx/lock", .body = S, .badBody = "invalid uplight lock request",
          .whenEmpty = W::Required},
      with<&Actions::SetUplightColorLock, LockedReq>(
          [](const auto& entry, const LockedReq& r) { entry(r.locked); return ok(); }));
}

}  // namespace vc::server::routes
