/*
 * Derives a play state from a window title and a floating window's place from the edges of a work
 * area, using nothing but the arguments.
 */
#include "spotify/platform.h"

#include <algorithm>

#include "common/strings.h"

namespace vc::spotify {

PollSample sampleFromTitle(std::string_view rawTitle) {
  PollSample s;
  s.running = true;
  const std::string title = trimSpace(rawTitle);
  const std::string lower = toLowerAscii(title);
  if (lower.empty() || lower == "spotify" || lower == "spotify free" || lower == "spotify premium" ||
      lower == "advertisement") {
    s.status = "Paused";
    return s;
  }
  s.status = "Playing";
  s.playing = true;
  // The first separator splits, so "A - B - C" gives artist "A" and title "B - C".
  const size_t sep = title.find(" - ");
  if (sep != std::string::npos && sep > 0) {
    s.artist = trimSpace(std::string_view(title).substr(0, sep));
    s.title = trimSpace(std::string_view(title).substr(sep + 3));
  } else {
    s.title = title;
  }
  return s;
}

ScreenRect ComputeFloatRect(int64_t l, int64_t t, int64_t r, int64_t b) {
  int64_t W = r - l;
  if (W <= 0) {
    W = 1366;
    r = l + 1366;
  }
  int64_t H = b - t;
  if (H <= 0) {
    H = 728;
    b = t + 728;
  }
  const int64_t width = (W - 32 > 300 && W - 32 < 480) ? W - 32 : 480;
  const int64_t height = (H - 64 > 320 && H - 64 < 620) ? H - 64 : 620;
  // For 0, 0, 1920, 1040 the window is 480 by 620 and the panel share of 556 is cut to 420, so x
  // is 1920 - 420 - 480 - 14 = 1006 and y is 210.
  const int64_t panel = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(W) * 0.29), 320, 420);
  int64_t x = (width + panel + 28 > W) ? r - width - 20 : r - panel - width - 14;
  x = std::max(x, l + 12);
  int64_t y = t + (H - height) / 2;
  y = std::max(y, t + 44);
  if (y + height > b - 8) y = std::max(b - height - 8, t + 8);
  return ScreenRect{x, y, width, height};
}

}  // namespace vc::spotify
