/*
 * Reads request bodies into records, by two paths. Records owned by an engine go through that
 * engine's reader, which tolerates left-out members, so readRequest() afterwards checks the key
 * lists at the end of this file. Records the server reads itself mark each member as needed or
 * optional inside readFields(). An error can arrive after part of the output is filled, so a
 * caller must drop the record when a read fails.
 */
#include "server/records_json.h"

#include <array>

namespace vc::server {

using json::readField;

namespace {

// The engines' readers want an object; null stands for the all-zero record.
template <class T, class Read>
VoidResult readThrough(const json::Json& j, T& o, Read read) {
  // Leaves o as it came in, so null means "all zero" only when the caller passes a fresh record.
  if (j.is_null()) return {};
  auto r = read(j);
  if (!r) return std::unexpected(r.error());
  // Reached only after a successful read, so a failure leaves o unchanged.
  o = std::move(*r);
  return {};
}

}  // namespace

VoidResult readJson(const json::Json& j, SubPlaylist& o) { return readThrough(j, o, vc::spotify::readSubPlaylist); }

VoidResult readJson(const json::Json& j, DockRect& o) { return readThrough(j, o, vc::spotify::readDockRect); }

VoidResult readJson(const json::Json& j, DockRequest& o) {
  // The null test must come before the member lookup below, which needs an object.
  if (auto r = readJson(j, o.rect); !r || j.is_null()) return r;
  const json::Json* client = json::memberValue(j, "client");
  if (!client) return {};
  if (!client->is_object()) return fail("json: cannot unmarshal " + std::string(client->type_name()) + " into a page area");
  vc::PageArea area;
  if (auto r = readFields(*client, member("x", area.X), member("y", area.Y), member("width", area.Width),
                          member("height", area.Height));
      !r)
    return r;
  // Assigned after all four members were read, so a "client" with, say, no "height" is an error
  // and not a half-filled area.
  o.client = area;
  return {};
}

VoidResult readJson(const json::Json& j, VaultCredentials& o) {
  return readThrough(j, o, vc::spotify::readVaultCredentials);
}

VoidResult readJson(const json::Json& j, SFXSlotConfig& o) {
  if (auto r = expectObject(j); !r || j.is_null()) return r;
  return vc::app::readSFXSlotJson(j, o);
}

VoidResult readJson(const json::Json& j, IntroItem& o) { return readThrough(j, o, vc::app::readIntroItem); }

// The date, the two colours and the uplight link are always applied; the other members are
// optional where their absence leaves a value as it is (a blank name, label or style, no slide
// length), and the two flagged groups are needed only when their flag is set.
VoidResult readJson(const json::Json& j, WeddingSetupUpdate& o) {
  // The generic neededMembers() returns an empty list for this record, so what is needed is
  // decided here alone.
  return readFields(
      j, optionalMember("createNew", o.createNew), optionalMember("name", o.name),
      member("weddingDate", o.weddingDate), member("primaryColorHex", o.primaryColorHex),
      optionalMember("primaryColorLabel", o.primaryColorLabel), member("secondaryColorHex", o.secondaryColorHex),
      optionalMember("secondaryColorLabel", o.secondaryColorLabel), member("syncUplightColor", o.syncUplightColor),
      optionalMember("hasFloralOptions", o.hasFloralOptions),
      optionalMember("originalFlowers", o.originalFlowers).requiredWhen(o.hasFloralOptions),
      optionalMember("showWeddingDate", o.showWeddingDate).requiredWhen(o.hasFloralOptions),
      optionalMember("nameSizePercent", o.nameSizePercent).requiredWhen(o.hasFloralOptions),
      optionalMember("fontStyle", o.fontStyle).requiredWhen(o.hasFloralOptions),
      optionalMember("nameLayout", o.nameLayout).requiredWhen(o.hasFloralOptions),
      optionalMember("connector", o.connector).requiredWhen(o.hasFloralOptions),
      optionalMember("graphicStyle", o.graphicStyle), optionalMember("hasUseCustomGraphic", o.hasUseCustomGraphic),
      optionalMember("useCustomGraphic", o.useCustomGraphic).requiredWhen(o.hasUseCustomGraphic),
      optionalMember("slideSeconds", o.slideSeconds));
}

VoidResult readJson(const json::Json& j, SectionSourceUpdate& o) {
  if (auto r = readFields(j, member("section", o.section), member("sourceMode", o.sourceMode),
                       member("playlistURI", o.playlistURI), member("label", o.label));
      !r)
    return r;
  // readRequest() turns null into an empty object before it gets here; this covers a direct call,
  // where null has no member to look up.
  if (j.is_null()) return {};
  return readRecordList(j, "subPlaylists", o.subPlaylists);
}

namespace {

constexpr std::array<std::string_view, 8> kUplightMembers = {
    "enabled", "colorHex", "brightness", "mode", "fadeSpeed", "obeyBlackout", "startAddress", "profile"};
constexpr std::array<std::string_view, 4> kCustomModeMembers = {"parTheme", "laserPattern", "strobePalette",
                                                                "movingHeadGobo"};
constexpr std::array<std::string_view, 2> kVaultMembers = {"email", "password"};
// "client" is left out because a dock request may come without it.
constexpr std::array<std::string_view, 4> kDockMembers = {"x", "y", "width", "height"};

}  // namespace

// The argument serves only to pick the overload, which wins over the header's empty template. The
// arrays have static storage, so the returned spans stay valid.
std::span<const std::string_view> neededMembers(const UplightSettings&) { return kUplightMembers; }
std::span<const std::string_view> neededMembers(const CustomModeSettings&) { return kCustomModeMembers; }
std::span<const std::string_view> neededMembers(const VaultCredentials&) { return kVaultMembers; }
std::span<const std::string_view> neededMembers(const DockRequest&) { return kDockMembers; }

}  // namespace vc::server
