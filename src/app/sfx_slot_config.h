#pragma once
// One sound-effect pad as the settings file keeps it, and one built-in effect as the console sees it.
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/json_read.h"

namespace vc {
class JsonWriter;
}

namespace vc::app {

struct SFXSlotConfig {
  int64_t Slot = 0;        // "slot", 1..6
  std::string Label;       // "label"
  std::string Source;      // "source": "house", "custom" or "empty"
  std::string HouseID;     // "houseId"
  std::string CustomPath;  // "customPath"
  std::string CustomName;  // "customName"
  bool operator==(const SFXSlotConfig&) const = default;
};

// One built-in effect: its file name is also its id.
struct HouseSFXItem {
  std::string ID;    // "id"
  std::string Name;  // "name": the display name
  bool operator==(const HouseSFXItem&) const = default;
};

// Any thread.
void writeHouseSFXJson(JsonWriter& w, const HouseSFXItem& item);
// Any thread.
void writeSFXSlotJson(JsonWriter& w, const SFXSlotConfig& s);
// Any thread. Reads the members present in obj over out; a wrong type is an error.
VoidResult readSFXSlotJson(const json::Json& obj, SFXSlotConfig& out);

}  // namespace vc::app
