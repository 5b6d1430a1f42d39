// Every route that takes a section name, bound to a real application core with a project open:
// a name that is none of the nine is refused with 400 and stored nowhere, neither in memory nor
// in the project file; an empty name still means the active section where the route says so.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/project_world.h"
#include "app/section_table.h"
#include "server/app_actions.h"
#include "server/request_handler.h"
#include "server/server_test_support.h"

namespace vc::server {
namespace {

using nlohmann::json;

struct SectionRoute {
  const char* path;
  std::string (*body)(const json& name);
  bool emptyMeansActive;
};

std::string sectionOnly(const json& name) { return json({{"section", name}}).dump(); }
std::string withMode(const json& name) { return json({{"section", name}, {"mode", "Crossfade"}}).dump(); }
std::string asSource(const json& name) {
  return json({{"section", name},
               {"sourceMode", "spotify"},
               {"playlistURI", "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M"},
               {"label", "Stored"},
               {"subPlaylists", json::array()}})
      .dump();
}

const SectionRoute kRoutes[] = {
    {"/api/section", sectionOnly, false},
    {"/api/transition-cycle", sectionOnly, true},
    {"/api/transition-set", withMode, true},
    {"/api/project/open-folder", sectionOnly, true},
    {"/api/project/link-folder", sectionOnly, true},
    {"/api/project/reset-section", sectionOnly, true},
    {"/api/section/source", asSource, true},
};

class SectionNames : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = w_.state->CreateWeddingProject("Anna & Ben");
    ASSERT_TRUE(created);
    file_ = (*created)->ProjectFile;
    ServerOptions o;
    o.tempDir = w_.dir.str() + "/drop";
    std::filesystem::create_directories(o.tempDir);
    handler_ = std::make_unique<RequestHandler>(BindActions(*w_.state, std::make_shared<std::atomic<Server*>>()),
                                                std::move(o), testing::kPort);
  }
  void TearDown() override { handler_.reset(); }

  HttpResponse post(const char* path, std::string body) {
    auto req = testing::request("POST", path);
    StringBodyReader reader(std::move(body));
    req.body = &reader;
    return handler_->handle(req);
  }

  // Names outside the nine found in any per-section record of the core or the open project.
  std::vector<std::string> strayNames() {
    std::vector<std::string> stray;
    w_.state->withLock([&](app::AppData& d) {
      auto note = [&](const auto& map) {
        for (const auto& [name, v] : map)
          if (!app::isSectionName(name)) stray.push_back(name);
      };
      note(d.SectionQueues);
      note(d.SectionOriginals);
      note(d.SectionRemoved);
      note(d.SectionFolders);
      note(d.SectionModes);
      note(d.SectionSpotify);
      note(d.SectionEdits);
      if (d.Project) note(d.Project->Sections);
      if (!app::isSectionName(d.ActiveSection)) stray.push_back("active: " + d.ActiveSection);
    });
    return stray;
  }

  app::testing::ProjectWorld w_;
  std::string file_;
  std::unique_ptr<RequestHandler> handler_;
};

TEST_F(SectionNames, ANameThatIsNoneOfTheNineIsRefusedOnEveryRouteAndStoredNowhere) {
  // Each name, and how the refusal quotes it.
  const std::pair<std::string, std::string> unknown[] = {
      {"Open Dancing", R"("Open Dancing")"},
      {"../../etc", R"("../../etc")"},
      {std::string("Dinner\0", 7), R"("Dinner\x00")"},
      {"dinner", R"("dinner")"},
      {"Dinner/..", R"("Dinner/..")"},
      {std::string(300, 'x'), "\"" + std::string(300, 'x') + "\""},
  };
  for (const SectionRoute& route : kRoutes) {
    for (const auto& [name, quoted] : unknown) {
      const std::string where = std::string(route.path) + " " + quoted;
      HttpResponse r = post(route.path, route.body(name));
      EXPECT_EQ(r.status, 400) << where;
      EXPECT_EQ(r.bodyText(), json({{"error", "unknown wedding section " + quoted}}).dump() + "\n") << where;
    }
  }
  EXPECT_EQ(strayNames(), std::vector<std::string>{});
  ASSERT_TRUE(w_.state->SaveProject());
  const std::string text = app::testing::readFileText(file_);
  for (const char* stray : {"Open Dancing", "../../etc", "\"dinner\"", "Dinner/..", "\\u0000", "xxxx"})
    EXPECT_EQ(text.find(stray), std::string::npos) << stray;
}

TEST_F(SectionNames, AnEmptyNameMeansTheActiveSectionWhereTheRouteSaysSo) {
  for (const SectionRoute& route : kRoutes) {
    HttpResponse r = post(route.path, route.body(""));
    const std::string error = r.status == 200 ? "" : json::parse(r.bodyText()).value("error", "");
    if (route.emptyMeansActive) {
      // Reached the active section: answered by the command itself, never as an unknown section.
      EXPECT_EQ(error.find("unknown wedding section"), std::string::npos) << route.path << " " << error;
    } else {
      EXPECT_EQ(r.status, 400) << route.path;
      EXPECT_EQ(error, "unknown wedding section \"\"") << route.path;
    }
  }
  EXPECT_EQ(strayNames(), std::vector<std::string>{});
  // The cycle and the set above reached Cocktail Hour, the active section; the source did too.
  auto sections = json::parse(post("/api/section", sectionOnly("Cocktail Hour")).bodyText())["sections"];
  const auto cocktail = std::find_if(sections.begin(), sections.end(), [](const json& s) { return s["name"] == "Cocktail Hour"; });
  ASSERT_NE(cocktail, sections.end());
  EXPECT_EQ((*cocktail)["sourceMode"], "spotify");
}

}  // namespace
}  // namespace vc::server
