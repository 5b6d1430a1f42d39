// Routes of the pages and the process: the console and Booth TV pages, their embedded assets and
// fonts, the event stream and presence, shut-down, outside links and the colour guide.
#include "server/route_kit.h"

namespace vc::server::routes {

void addPageRoutes(RouteList& t) {
  // Pages, presence and shut-down.
  add(t, {.method = "GET", .path = "/", .reply = Reply::Handler, .special = Special::Index});
  add(t, {.method = "GET", .path = "/api/events", .reply = Reply::Handler, .special = Special::Events});
  add(t, {.method = "POST", .path = "/api/closing", .reply = Reply::Handler, .special = Special::Closing});
  add(t, {.method = "POST", .path = "/api/exit", .whenEmpty = W::Custom, .reply = Reply::Handler,
          .special = Special::Exit},
      calls<&Actions::RequestExit>());
  // Embedded files and outside links.
  add(t, {.method = "GET", .path = "/tv", .reply = Reply::Handler, .special = Special::TVPage, .asset = "web/tv.html"});
  add(t, {.method = "GET", .path = "/assets/tv_visuals.js", .reply = Reply::Handler,
          .special = Special::EmbeddedAsset, .asset = "web/tv_visuals.js"});
  add(t, {.method = "GET", .path = "/assets/petalgrace.js", .reply = Reply::Handler,
          .special = Special::EmbeddedAsset, .asset = "web/petalgrace.js"});
  add(t, {.method = "GET", .path = "/assets/petalgrace_blank.png", .reply = Reply::Handler,
          .special = Special::EmbeddedAsset, .asset = "assets/petalgrace_blank.png"});
  add(t, {.method = "GET", .path = "/assets/fonts/", .reply = Reply::Handler, .special = Special::Fonts});
  add(t, {.method = "POST", .path = "/api/open-url", .body = S, .badBody = "invalid URL request",
          .reply = Reply::Handler, .errorStatus = 500, .special = Special::OpenURL});
  // Colour catalogue and colour-guide page.
  add(t, {.method = "GET", .path = "/colors", .whenEmpty = W::Fail, .emptyStatus = 404,
          .emptyMessage = "color chart not available", .reply = Reply::Handler, .special = Special::ColorGuidePage},
      calls<&Actions::ColorChartHTML>());
  add(t, {.method = "GET", .path = "/api/colors", .reply = Reply::Handler, .special = Special::Colors});
  add(t, {.method = "POST", .path = "/api/tools/open-colors"}, bodiless<&Actions::OpenColorChart>(reportError));
}

}  // namespace vc::server::routes
