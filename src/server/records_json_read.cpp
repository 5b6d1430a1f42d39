#include "server/records_json.h"

namespace vc::server {

using json::readField;

VoidResult expectObject(const json::Json& j) {
  if (j.is_null() || j.is_object()) return {};
  return fail("json: cannot unmarshal " + std::string(j.type_name()) + " into an object");
}

VoidResult readOptionalFlag(const json::Json& obj, std::string_view key, std::optional<bool>& out) {
  const json::Json* m = json::findMember(obj, key);
  if (!m || m->is_null()) return {};
  if (!m->is_boolean()) return fail("json: cannot unmarshal " + std::string(m->type_name()) + " into a flag");
  out = m->get<bool>();
  return {};
}


VoidResult readJson(const json::Json& j, SubPlaylist& o) {
  return readFields(j, member("label", o.label), member("uri", o.uri));
}

VoidResult readJson(const json::Json& j, DockRect& o) {
  return readFields(j, member("x", o.x), member("y", o.y), member("width", o.width), member("height", o.height));
}

VoidResult readJson(const json::Json& j, VaultCredentials& o) {
  return readFields(j, member("email", o.email), member("password", o.password));
}

VoidResult readJson(const json::Json& j, SFXSlotConfig& o) {
  return readFields(j, member("slot", o.slot), member("label", o.label), member("source", o.source), member("houseId", o.houseId),
                 member("customPath", o.customPath), member("customName", o.customName));
}

VoidResult readJson(const json::Json& j, IntroItem& o) {
  return readFields(j, member("id", o.id), member("kind", o.kind), member("role", o.role), member("include", o.include),
                 member("include1", o.include1), member("label1", o.label1), member("name1", o.name1),
                 member("include2", o.include2), member("label2", o.label2), member("name2", o.name2), member("script", o.script),
                 member("scriptEdited", o.scriptEdited), member("generatedScript", o.generatedScript),
                 member("audioPath", o.audioPath), member("audioName", o.audioName), member("audioSource", o.audioSource),
                 member("audioUpdatedAt", o.audioUpdatedAt), member("audioUrl", o.audioUrl),
                 member("audioReady", o.audioReady), member("modified", o.modified));
}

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
