#pragma once
// The two fixed tables of Booth TV visual presets. Constant, shared read-only by every thread.
#include <span>
#include <string>
#include <string_view>

namespace vc {
class JsonWriter;
}

namespace vc::boothtv {

struct VisualPreset {
  std::string ID;
  std::string Name;
  std::string Description;
  std::string Accent;  // "#" and six lower-case hexadecimal digits
  bool operator==(const VisualPreset&) const = default;
};

// Any thread. Table order is also the auto-cycle order.
std::span<const VisualPreset> DancePresets();
std::span<const VisualPreset> RomancePresets();

// Any thread. The id equal to the trimmed, lower-cased text, else the table's first id.
std::string NormalizeDancePreset(std::string_view preset);
std::string NormalizeRomancePreset(std::string_view preset);

// Any thread. The preset's display name: romance table for mode "romance", dance table otherwise.
std::string PresetDisplayName(std::string_view mode, std::string_view preset);

// Any thread. The preset after `current` in its table, wrapping; an unknown id gives the first row.
std::string NextPresetID(std::span<const VisualPreset> table, std::string_view current);

// {"id","name","description","accent"}
void writeVisualPresetJson(JsonWriter& w, const VisualPreset& p);

}  // namespace vc::boothtv
