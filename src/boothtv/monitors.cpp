/*
 * Words monitor names, settles which monitor is primary, picks the first other one and writes a
 * monitor as JSON.
 */
#include "boothtv/monitors.h"

#include <algorithm>

#include "common/json_writer.h"

namespace vc::boothtv {

std::string MonitorDisplayName(int64_t index, bool primary, int32_t width, int32_t height) {
  const std::string size = "(" + std::to_string(width) + "x" + std::to_string(height) + ")";
  if (primary) return "Primary Monitor " + size;
  return "HDMI Monitor " + std::to_string(index) + " " + size;
}

// Changes nothing when a monitor is already flagged or none sits at (0,0); in the latter case
// FirstSecondaryMonitor simply returns the first entry. The name is rebuilt because its wording
// depends on the flag: "HDMI Monitor 1 (1920x1080)" becomes "Primary Monitor (1920x1080)".
void ApplyPrimaryFallback(std::vector<MonitorInfo>& monitors) {
  if (std::any_of(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.Primary; })) return;
  for (auto& m : monitors) {
    if (m.Left == 0 && m.Top == 0) {
      m.Primary = true;
      m.Name = MonitorDisplayName(m.Index, true, m.Width, m.Height);
      return;
    }
  }
}

std::optional<MonitorInfo> FirstSecondaryMonitor(const std::vector<MonitorInfo>& monitors) {
  for (const auto& m : monitors)
    if (!m.Primary) return m;
  return std::nullopt;
}

void writeMonitorInfoJson(JsonWriter& w, const MonitorInfo& m) {
  w.beginObject();
  w.field("index", m.Index).field("primary", m.Primary).field("left", m.Left).field("top", m.Top);
  w.field("width", m.Width).field("height", m.Height).field("name", m.Name);
  w.endObject();
}

}  // namespace vc::boothtv
