/*
 * Builds the fallback lighting bar from its catalogue entry and converts fixture records to and
 * from JSON. Writer and reader share the same six key names, so a key changed on one side must
 * change on the other.
 */
#include "dmx/controller_config.h"

#include "common/json_writer.h"
#include "dmx/profiles/catalog.h"

namespace vc::dmx {

FixtureConfig DefaultFixture() {
  const FixtureMetadata& meta = LookupFixtureProfile(kGigbarMoveIlsID).Meta();
  FixtureConfig f;
  f.ID = std::string(kDefaultFixtureID);
  f.Profile = meta.ID;
  f.Name = meta.DisplayName;
  f.StartAddress = 1;
  f.Channels = meta.Channels;
  f.SetupNote = FormatBarSetupNote(meta.DMXModeShort, 1, meta.Channels);
  return f;
}

void writeJson(JsonWriter& w, const FixtureConfig& f) {
  w.beginObject();
  w.field("id", f.ID)
      .field("profile", f.Profile)
      .field("name", f.Name)
      .field("startAddress", f.StartAddress)
      .field("channels", f.Channels);
  // An empty note leaves the key out, and reading such a record into a fresh FixtureConfig gives
  // an empty note again.
  if (!f.SetupNote.empty()) w.field("setupNote", f.SetupNote);
  w.endObject();
}

void writeJson(JsonWriter& w, const std::vector<FixtureConfig>& list) {
  w.beginArray();
  for (const FixtureConfig& f : list) writeJson(w, f);
  w.endArray();
}

VoidResult readJson(const json::Json& obj, FixtureConfig& out) {
  // Anything but an object fails here, before a field of out has been touched.
  if (!obj.is_object()) return fail("fixture is not a JSON object");
  using json::member;
  return json::readFields(obj, member("id", out.ID), member("profile", out.Profile), member("name", out.Name),
                          member("startAddress", out.StartAddress), member("channels", out.Channels),
                          member("setupNote", out.SetupNote));
}

}  // namespace vc::dmx
