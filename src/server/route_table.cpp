/*
 * Joins the rows of the areas into one table, built on the first call and shared afterwards, and
 * names the required entries that an Actions record leaves empty.
 */
#include "server/route_table.h"

#include <algorithm>

#include "server/route_kit.h"

namespace vc::server {

const std::vector<RouteSpec>& routeTable() {
  static const std::vector<RouteSpec> table = [] {
    routes::RouteList t;
    routes::addPageRoutes(t);
    routes::addStateAndQueueRoutes(t);
    routes::addPlaybackRoutes(t);
    routes::addProjectRoutes(t);
    routes::addLightingRoutes(t);
    routes::addBoothTVRoutes(t);
    routes::addIntroAndPadRoutes(t);
    routes::addSpotifyRoutes(t);
    return t;
  }();
  return table;
}

std::vector<std::string> missingRequiredEntries(const Actions& actions) {
  std::vector<std::string> missing;
  for (const auto& r : routeTable()) {
    // A row without a present test is passed over, as calling an empty std::function would throw.
    if (r.whenEmpty != WhenEmpty::Required || !r.present || r.present(actions)) continue;
    std::string name(r.entry);
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
  }
  return missing;
}

}  // namespace vc::server
