#pragma once
// The configured fixtures and the settings the application core reads back from the controller.
#include <string>
#include <vector>

#include "common/error.h"
#include "common/json_read.h"

namespace vc {
class JsonWriter;
}

namespace vc::dmx {

// One configured lighting bar (kept in the settings file).
struct FixtureConfig {
  std::string ID;         // "id"
  std::string Profile;    // "profile": catalogue id
  std::string Name;       // "name": the profile's display name
  int StartAddress = 0;   // "startAddress"
  int Channels = 0;       // "channels"
  std::string SetupNote;  // "setupNote", omitted when empty
  bool operator==(const FixtureConfig&) const = default;
};

inline constexpr std::string_view kDefaultFixtureID = "gigbar-1";

// Any thread. The fixture that stands in whenever the list is empty: the 51-channel GigBAR Move at d001.
FixtureConfig DefaultFixture();

// Scene, brightness, wash and uplight-colour values, copied under the controller's lock.
struct ControllerSettings {
  std::string ActiveScene;
  int MasterBrightness = 0;
  int Speed = 0;
  std::string WashColorHex;
  bool LasersOff = false;
  std::string UplightColor;
  std::string WeddingColorHex;
  bool SyncUplightToWedding = false;
  bool UplightColorLock = false;
  bool UplightsSeparate = false;
  bool Connected = false;
  bool operator==(const ControllerSettings&) const = default;
};

void writeJson(JsonWriter& w, const FixtureConfig& f);
void writeJson(JsonWriter& w, const std::vector<FixtureConfig>& list);
// Reads the keys present in obj over out (absent or null keys leave fields as they are).
VoidResult readJson(const json::Json& obj, FixtureConfig& out);

}  // namespace vc::dmx
