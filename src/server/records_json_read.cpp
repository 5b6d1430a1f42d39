#include "server/records_json.h"

namespace vc::server {

using json::readField;

namespace {

// The engines' readers want an object; null stands for the all-zero record.
template <class T, class Read>
VoidResult readThrough(const json::Json& j, T& o, Read read) {
  if (j.is_null()) return {};
  auto r = read(j);
  if (!r) return std::unexpected(r.error());
  o = std::move(*r);
  return {};
}

}  // namespace

VoidResult readJson(const json::Json& j, SubPlaylist& o) { return readThrough(j, o, vc::spotify::readSubPlaylist); }

VoidResult readJson(const json::Json& j, DockRect& o) { return readThrough(j, o, vc::spotify::readDockRect); }

VoidResult readJson(const json::Json& j, DockRequest& o) {
  if (auto r = readJson(j, o.rect); !r || j.is_null()) return r;
  const json::Json* client = json::memberValue(j, "client");
  if (!client) return {};
  if (!client->is_object()) return fail("json: cannot unmarshal " + std::string(client->type_name()) + " into a page area");
  vc::PageArea area;
  if (auto r = readFields(*client, member("x", area.X), member("y", area.Y), member("width", area.Width),
                          member("height", area.Height));
      !r)
    return r;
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

VoidResult readJson(const json::Json& j, WeddingSetupUpdate& o) {
  return readFields(j, member("createNew", o.createNew), member("name", o.name), member("weddingDate", o.weddingDate),
                 member("primaryColorHex", o.primaryColorHex), member("primaryColorLabel", o.primaryColorLabel),
                 member("secondaryColorHex", o.secondaryColorHex), member("secondaryColorLabel", o.secondaryColorLabel),
                 member("syncUplightColor", o.syncUplightColor), member("hasFloralOptions", o.hasFloralOptions),
                 member("originalFlowers", o.originalFlowers), member("showWeddingDate", o.showWeddingDate),
                 member("nameSizePercent", o.nameSizePercent), member("fontStyle", o.fontStyle),
                 member("nameLayout", o.nameLayout), member("connector", o.connector), member("graphicStyle", o.graphicStyle),
                 member("hasUseCustomGraphic", o.hasUseCustomGraphic), member("useCustomGraphic", o.useCustomGraphic),
                 member("slideSeconds", o.slideSeconds));
}

VoidResult readJson(const json::Json& j, SectionSourceUpdate& o) {
  if (auto r = readFields(j, member("section", o.section), member("sourceMode", o.sourceMode),
                       member("playlistURI", o.playlistURI), member("label", o.label));
      !r)
    return r;
  if (j.is_null()) return {};
  return readRecordList(j, "subPlaylists", o.subPlaylists);
}

}  // namespace vc::server
