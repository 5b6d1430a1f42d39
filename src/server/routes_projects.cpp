// Routes of wedding projects: create, set up, open, save, and the section folders.
#include "server/file_serving.h"
#include "server/route_kit.h"

namespace vc::server::routes {

namespace {

struct NameReq { std::string name; };
struct PathReq { std::string path; };

// One overload per body type, so the record named in a route's with<> decides which reader
// applies. Both use member rather than optionalMember, which the Spotify playlist body uses for
// fields that may be left out.
VoidResult readJson(const json::Json& j, NameReq& r) { return readFields(j, member("name", r.name)); }
VoidResult readJson(const json::Json& j, PathReq& r) { return readFields(j, member("path", r.path)); }

}  // namespace

// Each add pairs a route description with a handler. The template argument names the Actions
// entry, and the lambda receives that entry with the decoded body, so the lambda's parameter type
// must match the record given to with<>.
void addProjectRoutes(RouteList& t) {
  add(t, {.method = "POST", .path = "/api/project/create", .body = S, .badBody = "invalid project name request",
          .whenEmpty = W::Required},
      with<&Actions::CreateWeddingProject, NameReq>(
          [](const auto& entry, const NameReq& r) { return check(entry(r.name)); }));
  add(t, {.method = "POST", .path = "/api/project/setup", .body = S, .badBody = "invalid wedding setup payload"},
      with<&Actions::UpdateWeddingSetup, WeddingSetupUpdate>(
          [](const auto& entry, const WeddingSetupUpdate& r) { return check(entry(r)); }));
  add(t, {.method = "POST", .path = "/api/project/open", .body = S, .badBody = "invalid open project request",
          .whenEmpty = W::Required},
      with<&Actions::OpenWeddingProject, PathReq>([](const auto& entry, const PathReq& r) {
        // A NUL would cut the name the file system sees; control characters name no project.
        if (hasControlChars(r.path)) return badBodyResult();
        // Reached only by a path that passed the check above: a name with a line break in it gets
        // the bad-body answer and the entry is not called.
        return check(entry(r.path));
      }));
  add(t, {.method = "POST", .path = "/api/project/browse-open", .whenEmpty = W::Required},
      bodiless<&Actions::BrowseOpenWedding>(reportError));
  add(t, {.method = "POST", .path = "/api/project/save", .whenEmpty = W::Required},
      bodiless<&Actions::SaveProject>(reportError));
  add(t, {.method = "POST", .path = "/api/project/rescan"}, bodiless<&Actions::RescanWeddingFolders>(ignoreResult));
  // This route and the two after it share SectionOrActiveReq and hand on only its section. They
  // set no badBody text, unlike the routes here whose body is S.
  add(t, {.method = "POST", .path = "/api/project/open-folder", .body = I, .whenEmpty = W::Required},
      with<&Actions::OpenSectionFolder, SectionOrActiveReq>(
          [](const auto& entry, const SectionOrActiveReq& r) { return check(entry(r.section)); }));
  add(t, {.method = "POST", .path = "/api/project/link-folder", .body = I, .whenEmpty = W::Required},
      with<&Actions::BrowseLinkSectionFolder, SectionOrActiveReq>(
          [](const auto& entry, const SectionOrActiveReq& r) { return check(entry(r.section)); }));
  // An empty entry has its own answer here, status 500 with this message, so the entry may be left
  // unset without the lambda testing for it.
  add(t, {.method = "POST", .path = "/api/project/reset-section", .body = I, .whenEmpty = W::Fail, .emptyStatus = 500,
          .emptyMessage = "reset section tracks unavailable"},
      with<&Actions::ResetSectionTracks, SectionOrActiveReq>(
          [](const auto& entry, const SectionOrActiveReq& r) { return check(entry(r.section)); }));
}

}  // namespace vc::server::routes
