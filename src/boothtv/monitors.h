#pragma once
// Display monitors as the Booth TV sees them, and the seam through which they are detected
// (the X11 implementation belongs to the Booth TV window; tests hand in fixed lists).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vc {
class JsonWriter;
}

namespace vc::boothtv {

struct MonitorInfo {
  int64_t Index = 0;  // 1-based position in the enumeration
  bool Primary = false;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Name;
  bool operator==(const MonitorInfo&) const = default;
};

class MonitorSource {
 public:
  virtual ~MonitorSource() = default;
  // Any thread, no lock held (it may block on the display server). Enumeration order.
  virtual std::vector<MonitorInfo> DetectMonitors() = 0;
};

// A source that finds nothing: for a process without a display.
class NoMonitors final : public MonitorSource {
 public:
  std::vector<MonitorInfo> DetectMonitors() override { return {}; }
};

// "Primary Monitor (%dx%d)" or "HDMI Monitor %d (%dx%d)".
std::string MonitorDisplayName(int64_t index, bool primary, int32_t width, int32_t height);

// When no monitor is flagged primary, the monitor at (0,0) becomes the primary one (and takes the
// primary name): some X11 set-ups flag no output primary at all.
void ApplyPrimaryFallback(std::vector<MonitorInfo>& monitors);

// The first monitor that is not the primary one.
std::optional<MonitorInfo> FirstSecondaryMonitor(const std::vector<MonitorInfo>& monitors);

// {"index","primary","left","top","width","height","name"}
void writeMonitorInfoJson(JsonWriter& w, const MonitorInfo& m);

}  // namespace vc::boothtv
