#include "app/sfx_slot_config.h"

#include "common/json_writer.h"

namespace vc::app {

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
  if (!obj.is_object()) return fail("json: cannot unmarshal into a sound-effect pad");
  for (auto r : {json::readField(obj, "slot", out.Slot), json::readField(obj, "label", out.Label),
                 json::readField(obj, "source", out.Source), json::readField(obj, "houseId", out.HouseID),
                 json::readField(obj, "customPath", out.CustomPath),
                 json::readField(obj, "customName", out.CustomName)})
    if (!r) return r;
  return {};
}

}  // namespace vc::app
