/*
 * Converts pads to and from JSON objects and writes built-in effects out. Values pass through as
 * they are: the slot range and source names are settled by normalizeSFXSlots.
 */
#include "app/sfx_slot_config.h"

#include "common/json_writer.h"

namespace vc::app {

// These keys must match those in readSFXSlotJson, or a saved pad loses fields when read back.
void writeSFXSlotJson(JsonWriter& w, const SFXSlotConfig& s) {
  w.beginObject();
  w.field("slot", s.Slot);
  w.field("label", s.Label);
  w.field("source", s.Source);
  w.field("houseId", s.HouseID);
  w.field("customPath", s.CustomPath);
  w.field("customName", s.CustomName);
  w.endObject();
}

void writeHouseSFXJson(JsonWriter& w, const HouseSFXItem& item) {
  w.beginObject();
  w.field("id", item.ID);
  w.field("name", item.Name);
  w.endObject();
}

VoidResult readSFXSlotJson(const json::Json& obj, SFXSlotConfig& out) {
  // Checked before any member is read, so out stays untouched here.
  if (!obj.is_object()) return fail("json: cannot unmarshal into a sound-effect pad");
  using json::member;
  return json::readFields(obj, member("slot", out.Slot), member("label", out.Label), member("source", out.Source),
                          member("houseId", out.HouseID), member("customPath", out.CustomPath),
                          member("customName", out.CustomName));
}

}  // namespace vc::app
