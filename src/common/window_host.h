#pragma once
// The console's native window as the desktop sees it: where a part of its page lies on the screen.
// The page cannot know this itself (WebKitGTK on Wayland reports the window at 0,0, and no page
// knows the display's scale). The GTK implementation lives in src/ui; tests use fakes.
#include <cstdint>
#include <optional>

namespace vc {

// A rectangle of the console page in CSS pixels, relative to the page's viewport.
struct PageArea {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// A rectangle in the display's own pixels, relative to its root window.
struct ScreenArea {
  int64_t X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const ScreenArea&) const = default;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Any thread, no lock held. Where the page's area lies on the X display, from the window's real
  // position, scale and page zoom; none when there is no native window whose position is known
  // (browser mode, a Wayland session, a window not shown yet).
  virtual std::optional<ScreenArea> ScreenAreaOf(const PageArea& area) = 0;
};

}  // namespace vc
