// The control server bound to a real application core: a real player on a manual output, the
// real lighting controller on a recording output, the snapshot built from them, and commands
// posted through the real request handler.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "app/lighting_adapter.h"
#include "app/project_world.h"
#include "app/real_player_world.h"
#include "common/path_clean.h"
#include "dmx/controller.h"
#include "dmx/dmx_test_support.h"
#include "server/app_actions.h"
#include "server/route_table.h"
#include "server/server.h"
#include "server/server_test_support.h"
#include "server/snapshot_builder.h"
#include "server/snapshot_encoding.h"

namespace vc::server {
namespace {

using nlohmann::json;

// These tests drive a real application core and check what reaches the control page. Commands go
// in through `AppState` or through a `RequestHandler` whose `Actions` come from `BindActions`, and
// results come back as a `StateSnapshot` or as its JSON. Player work finishes on other threads, so
// tests that start or stop playback here call `settle` before reading a snapshot, and the
// `AppHandler` fixture does so after each POST. Tests that need an open project use
// `ProjectWorld`, which also supplies the Booth TV screen that `CoreWorld` lacks.
struct CoreWorld : app::testing::RealPlayerWorld {
  // Members are built in the order they are declared, and the order matters: `lightsFace` wraps
  // `lighting`, and `state` is built last because `coreDeps()` hands it both `lightsFace` and
  // `dialogs`. Moving `state` higher would pass it objects that do not exist yet.
  vc::dmx::Controller lighting{clock, std::make_unique<vc::dmx::testing::RecordingOutput>()};
  app::LightingAdapter lightsFace{lighting};
  app::testing::FakeDialogs dialogs;
  app::AppState state{coreDeps()};

  // The destructor body runs before the members are destroyed, so `stop()` is called while
  // `state`, the dialogs and the lighting controller still exist.
  ~CoreWorld() { stop(); }

  // Starts from the base world's dependencies and replaces the dialogs with the fake ones, so a
  // picker request is answered by the test instead of a desktop window.
  app::AppDeps coreDeps() {
    app::AppDeps d = deps(lightsFace);
    d.dialogs = &dialogs;
    return d;
  }
  // Waits for the player's tasks first and drains the events second, so events queued by those
  // tasks are handled in the same call. The default argument takes the caller's place in the
  // source, which lets a failed wait point at the test line instead of this helper.
  void settle(std::source_location at = std::source_location::current()) {
    awaitPlayerTasks(at);
    events.drain();
  }
  // Goes through the encoder and back through the parser, so the checks see key names, left-out
  // members and number forms as the page receives them, not the fields of the C++ snapshot.
  json snapshot() { return json::parse(encodeStateSnapshot(BuildStateSnapshot(state))); }
};

// Finds a section by name, so checks do not depend on its place in the list. The result refers
// into `state`, which must outlive it. An unknown name records a test failure and yields a null
// value that lives in a static, since a reference has to be returned.
const json& section(const json& state, std::string_view name) {
  for (const auto& s : state["sections"])
    if (s["name"] == name) return s;
  static const json none;
  ADD_FAILURE() << "no section " << name;
  return none;
}

// Builds one core holding many unusual facts at once and compares a single snapshot with them,
// then stops playback and compares a second one. Section expectations not set up here, such as the
// transition modes, are the core's defaults.
TEST(AppSnapshot, QueuePlayingTrackRemovedEntryAndNotice) {
  CoreWorld w;
  const std::string a = w.wav("A", 2), b = w.wav("B", 2), c = w.wav("C", 2);
  ASSERT_EQ(w.state.LoadTracks({a, b, c}).added, 3);
  // Starting the queue plays entry 0, track A, which is why the removal of entry 2 below leaves
  // the playing index at 0.
  ASSERT_TRUE(w.state.StartQueue());
  w.settle();
  ASSERT_TRUE(w.state.RemoveTrack(2));
  // Removals are recorded for a project's sections; none is open here, so record one directly.
  w.state.withLock([&](app::AppData& d) { d.addRemovedTrackLocked("Cocktail Hour", cleanPath(c)); });
  w.state.withLock([](app::AppData& d) { d.setQueueNoticeLocked("Track list refreshed"); });
  // The clip's modification time is set to 1,700,000,000 s plus 5,000,000 ns. In milliseconds that
  // is 1700000000005, the value expected below, so a stamp cut to whole seconds would fail.
  const std::string clip = w.wav("intro", 0.2);
  ::utimensat(AT_FDCWD, clip.c_str(), std::array<timespec, 2>{{{1700000000, 0}, {1700000000, 5000000}}}.data(), 0);
  w.state.withLock([&](app::AppData& d) {
    // The first introduction has an existing clip but a zero stamp, and the second names a file
    // that was never created but still carries an old URL. The snapshot must work out both from
    // the disk and not from these stored values.
    d.Intros.resize(2);
    d.Intros[0].ID = "grand entrance";
    d.Intros[0].AudioPath = clip;
    d.Intros[0].AudioUpdatedAt = 0;
    d.Intros[1].ID = "gone";
    d.Intros[1].AudioPath = w.dir.file("deleted.mp3");
    d.Intros[1].AudioURL = "/stale";
    // A key made of blanks has to count as no key, hence `hasApiKey` is expected to be false
    // below.
    d.Settings.ElevenLabsAPIKey = "   ";
  });

  // `cocktail`, `l` and `intro` below refer into this object. It is assigned anew after the stop,
  // so none of them may be used past that point.
  json s = w.snapshot();
  EXPECT_EQ(s["windowTitle"], "Vowcaster");
  // No section was chosen, so the tracks went into the one the core starts with. The active and
  // the playing section are separate facts that merely agree here.
  EXPECT_EQ(s["activeSection"], "Cocktail Hour");
  EXPECT_EQ(s["playingSection"], "Cocktail Hour");
  EXPECT_EQ(s["playingPath"], cleanPath(a));
  EXPECT_EQ(s["playingIndex"], 0);
  EXPECT_EQ(s["isLiveMode"], true);
  EXPECT_EQ(s["autoRemovePlayed"], true);
  EXPECT_EQ(s["queueNotice"], "Track list refreshed");
  EXPECT_GE(s["queueNoticeSeq"].get<uint64_t>(), 1u);
  ASSERT_EQ(s["sections"].size(), 9u);
  EXPECT_EQ(s["sections"][0]["name"], "Pre-Ceremony");
  const json& cocktail = section(s, "Cocktail Hour");
  // Three tracks were loaded and C was removed, which leaves 2. The removed count of 1 comes from
  // the entry recorded by hand above.
  EXPECT_EQ(cocktail["trackCount"], 2);
  EXPECT_EQ(cocktail["removedCount"], 1);
  EXPECT_EQ(cocktail["transitionMode"], "1s Gap");
  EXPECT_EQ(cocktail["autoPause"], false);
  EXPECT_EQ(cocktail["sourceMode"], "local");
  EXPECT_EQ(cocktail["spotifyRecommended"], true);
  // An empty list of sub-playlists is left out of the reply altogether, so the test is for the key
  // and not for an empty array.
  EXPECT_FALSE(cocktail.contains("spotifySubPlaylists"));
  EXPECT_EQ(section(s, "Ceremony")["autoPause"], true);
  EXPECT_EQ(section(s, "Dance Party")["transitionMode"], "Crossfade 6s");
  EXPECT_EQ(section(s, "Ceremony")["spotifyRecommended"], false);
  ASSERT_EQ(s["queue"].size(), 2u);
  EXPECT_EQ(s["queue"][1]["title"], "B");
  EXPECT_EQ(s["queue"][1]["sampleRate"], 44100);
  EXPECT_EQ(s["audio"]["isPlaying"], true);
  EXPECT_EQ(s["audio"]["currentPath"], cleanPath(a));
  EXPECT_EQ(s["meter"]["source"], "app");
  EXPECT_DOUBLE_EQ(s["meter"]["threshold"].get<double>(), 0.78);
  // No Spotify controller: all zero.
  EXPECT_EQ(s["spotify"]["installed"], false);
  EXPECT_EQ(s["spotify"]["trackTitle"], "");
  EXPECT_EQ(s["spotify"]["volumePercent"], 0);
  const json& l = s["lighting"];
  EXPECT_EQ(l["driverName"], "Recorder");
  EXPECT_EQ(l["connected"], true);
  // JSON arrays compare element by element, so this fixes the order of the scenes as well as their
  // names.
  EXPECT_EQ(l["scenes"], json({"Dinner / Warm", "Slow Dance", "Toasts / Introductions", "Dance — Groove",
                                "Dance — Party", "UV Glow"}));
  EXPECT_EQ(l["uplightColors"].size(), 8u);
  EXPECT_EQ(l["availableFixtures"].size(), 10u);
  // Compared with the controller itself instead of a literal number, so a change to the default
  // fixtures does not break the test. The colour and the sync flag below are handled the same way.
  EXPECT_EQ(l["fixtures"].size(), w.lighting.Fixtures().size());
  EXPECT_EQ(l["uplightColor"], w.lighting.SettingsSnapshot().UplightColor);
  // These two members are absent in this state rather than sent as false, so the page has to treat
  // a missing key as off.
  EXPECT_FALSE(l.contains("uplightLive"));
  EXPECT_FALSE(l.contains("soundQuietMode"));
  EXPECT_EQ(s["sfxActive"], json({false, false, false, false, false, false}));
  EXPECT_TRUE(s["houseSFX"].is_array());
  // No project: inactive, empty texts, the controller's sync flag.
  EXPECT_EQ(s["project"]["active"], false);
  EXPECT_EQ(s["project"]["name"], "");
  EXPECT_EQ(s["project"]["syncUplightColor"], w.lighting.SettingsSnapshot().SyncUplightToWedding);
  EXPECT_EQ(s["recentProjects"], json::array());
  const json& intro = s["introductions"];
  EXPECT_EQ(intro["hasApiKey"], false);
  EXPECT_FALSE(intro.contains("apiKey"));
  EXPECT_EQ(intro["spacebarCooldown"], 5);
  EXPECT_EQ(intro["currentSlide"], 0);
  EXPECT_EQ(intro["playing"], false);
  EXPECT_EQ(intro["items"][0]["audioReady"], true);
  EXPECT_EQ(intro["items"][0]["audioUpdatedAt"], int64_t{1700000000005});
  // The id is query-encoded, with the blank in "grand entrance" written as a plus sign. `t`
  // repeats the file stamp, so the URL changes when the clip is replaced and a browser does not go
  // on playing a cached one.
  EXPECT_EQ(intro["items"][0]["audioUrl"], "/api/intros/audio?id=grand+entrance&t=1700000000005");
  EXPECT_EQ(intro["items"][1]["audioReady"], false);
  // The member may be missing or empty, but the stored "/stale" must not come through, because its
  // file does not exist.
  EXPECT_FALSE(intro["items"][1].contains("audioUrl") && intro["items"][1]["audioUrl"] != "");
  EXPECT_EQ(intro["items"][1]["modified"], false);
  // The refreshed facts exist only in the reply.
  w.state.withLock([](app::AppData& d) {
    EXPECT_EQ(d.Intros[0].AudioUpdatedAt, 0);
    EXPECT_EQ(d.Intros[1].AudioURL, "/stale");
  });

  // Stopped: no playing path or index, though the playing section is remembered.
  w.state.StopTrack();
  // The stop must have worked its way through the player before the next snapshot, or the reply
  // could still show A as playing.
  w.settle();
  s = w.snapshot();
  EXPECT_EQ(s["playingPath"], "");
  // -1 stands for no playing entry, since 0 would name the first track.
  EXPECT_EQ(s["playingIndex"], -1);
  EXPECT_EQ(s["audio"]["isPlaying"], false);
}

// One thread issues commands without pause while this one takes 200 snapshots. A pass means that
// no lock order check fired and that each snapshot was whole: three tracks and nine sections,
// whichever moment it caught.
TEST(AppSnapshot, PollsRunAlongsideCommandsInLockOrder) {
  // The ranked locks assert on an out-of-order acquisition; snapshots take application, lighting
  // and player locks while commands take them from other threads.
  CoreWorld w;
  // Both sections the commands switch between hold tracks, so every snapshot has a queue to copy
  // whichever section it catches.
  w.state.SwitchSection("Dinner");
  ASSERT_EQ(w.state.LoadTracks({w.wav("D", 2), w.wav("E", 2), w.wav("F", 2)}).added, 3);
  w.state.SwitchSection("Cocktail Hour");
  ASSERT_EQ(w.state.LoadTracks({w.wav("A", 2), w.wav("B", 2), w.wav("C", 2)}).added, 3);
  ASSERT_TRUE(w.state.StartQueue());
  std::atomic<bool> stop{false};
  std::jthread commands([&] {
    // `i` switches the section on each turn, Cocktail Hour for even values and Dinner for odd
    // ones, and keeps the brightness within 0 to 99. The move swaps neighbours and never changes
    // the length, so a queue size of 3 holds throughout.
    for (int i = 0; !stop; ++i) {
      w.state.ToggleLightingBlackout();
      w.state.SetLightingBrightness(i % 100);
      w.state.MoveTrack(2, -1);
      w.state.SwitchSection(i % 2 ? "Dinner" : "Cocktail Hour");
    }
  });
  for (int i = 0; i < 200; ++i) {
    const StateSnapshot s = BuildStateSnapshot(w.state);
    ASSERT_TRUE(s.queue);
    EXPECT_EQ(s.queue->size(), 3u);
    EXPECT_EQ(s.sections->size(), 9u);
  }
  // The worker uses `w` and `stop` by reference, so it is told to end and then joined while both
  // still exist.
  stop = true;
  commands.join();
}

// Polls share the working queue: with nothing edited they get the same list and version; every
// edit, one that keeps the length included, gives a new version; a list once handed out never
// changes; the playing index follows the edits.
TEST(AppSnapshot, TheQueueIsSharedUntilEditedAndNeverChangesOnceHandedOut) {
  CoreWorld w;
  ASSERT_EQ(w.state.LoadTracks({w.wav("A", 2), w.wav("B", 2), w.wav("C", 2), w.wav("D", 2)}).added, 4);
  // Plays B, which is neither first nor last, so the edits below can move its index or leave it
  // alone.
  ASSERT_TRUE(w.state.PlayTrack(1));
  w.settle();
  // Copies the titles out as strings, which gives a record that does not depend on the shared list
  // and can show whether that list changed later.
  auto titles = [](const StateSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& t : *s.queue) out.push_back(t.Title);
    return out;
  };
  const StateSnapshot first = BuildStateSnapshot(w.state);
  const StateSnapshot again = BuildStateSnapshot(w.state);
  // Compares the `queue` members themselves and not the titles, so a list rebuilt with equal
  // content would not pass as the shared one.
  EXPECT_EQ(first.queue, again.queue);
  EXPECT_NE(first.queueVersion, 0u);
  EXPECT_EQ(first.queueVersion, again.queueVersion);
  EXPECT_EQ(first.playingIndex, 1);

  // One edit with the titles and the playing index expected after it. Steps build on each other,
  // so their order matters. B stays the playing track: at 1 after the move, at 0 once A is gone,
  // and still at 0 while Dinner shows an empty queue, because the index belongs to the playing
  // section and not to the shown one.
  struct Step {
    const char* name;
    std::function<void()> edit;
    std::vector<std::string> want;
    int64_t playingIndex;
  };
  const std::string e = w.wav("E", 2);
  const std::vector<Step> steps = {
      {"D moved up one (same length)", [&] { EXPECT_TRUE(w.state.MoveTrack(3, -1)); }, {"A", "B", "D", "C"}, 1},
      {"A removed above the playing track", [&] { EXPECT_TRUE(w.state.RemoveTrack(0)); }, {"B", "D", "C"}, 0},
      {"E added", [&] { EXPECT_EQ(w.state.LoadTracks({e}).added, 1); }, {"B", "D", "C", "E"}, 0},
      {"another section shown", [&] { w.state.SwitchSection("Dinner"); }, {}, 0},
      {"back again", [&] { w.state.SwitchSection("Cocktail Hour"); }, {"B", "D", "C", "E"}, 0},
  };
  // Holds the starting snapshot at 0 and one more per step, each beside the titles it had when
  // taken. That makes 3 the state after E was added, 4 the empty Dinner queue and 5 the return to
  // Cocktail Hour.
  std::vector<std::pair<StateSnapshot, std::vector<std::string>>> seen{{first, titles(first)}};
  for (const Step& step : steps) {
    step.edit();
    const StateSnapshot s = BuildStateSnapshot(w.state);
    // Only the step just before is compared. The return to Cocktail Hour differs from Dinner's
    // version, yet it equals the one from step 3, as checked after the loop.
    EXPECT_NE(s.queueVersion, seen.back().first.queueVersion) << step.name;
    EXPECT_EQ(titles(s), step.want) << step.name;
    EXPECT_EQ(s.playingIndex, step.playingIndex) << step.name;
    // Reads each earlier snapshot again after the edit. A core that changed a list in place would
    // show here as an old snapshot with new titles.
    for (const auto& [earlier, had] : seen) EXPECT_EQ(titles(earlier), had) << step.name;
    seen.emplace_back(s, titles(s));
  }
  // Showing a section again shows its list as it was: same list, same version, nothing to redraw.
  EXPECT_EQ(seen[5].first.queue, seen[3].first.queue);
  EXPECT_EQ(seen[5].first.queueVersion, seen[3].first.queueVersion);
  EXPECT_EQ(w.snapshot()["queueVersion"], seen[5].first.queueVersion);
}

TEST(AppSnapshot, TVStateWithoutAScreenIsZeroWithLiveMeterValues) {
  CoreWorld w;
  // The slot would hold the running server for exit requests. It stays null because this test
  // starts none.
  Actions a = BindActions(w.state, std::make_shared<std::atomic<Server*>>(nullptr));
  const TVLiveState tv = a.TVSnapshot();
  EXPECT_FALSE(tv.isPlaying);
  EXPECT_EQ(tv.meterSource, "app");
  EXPECT_EQ(tv.tv.Mode, "");
  // An entry the core cannot serve is left as an empty function, so a caller must test it before
  // calling.
  EXPECT_FALSE(a.TVGraphicPath);  // no Booth TV screen in this core
}

// Follows the facts that exist only with a project open: its names and paths, the recent list,
// recorded removals and the section folder.
TEST(AppSnapshot, OpenProjectRecentListKeyAndBoothTV) {
  app::testing::ProjectWorld w;
  w.state->LoadSavedSession();
  auto created = w.state->CreateWeddingProject("Anna & Ben");
  ASSERT_TRUE(created) << created.error().message();
  w.state->SetTextToSpeechKey("sk-live");
  const std::string a = (w.dir.str() + "/A.wav"), b = (w.dir.str() + "/B.wav");
  app::testing::writeToneWav(a, 0.2);
  app::testing::writeToneWav(b, 0.2);
  ASSERT_EQ(w.state->LoadTracks({a, b}).added, 2);
  ASSERT_TRUE(w.state->RemoveTrack(0));  // with a project open, the removal is recorded

  Actions actions = BindActions(*w.state, std::make_shared<std::atomic<Server*>>(nullptr));
  // The raw text is kept beside the parsed form, because the search for the key below must cover
  // the whole reply and not just the members known to this test.
  const std::string text = encodeStateSnapshot(actions.Snapshot());
  const json s = json::parse(text);
  const json& p = s["project"];
  EXPECT_EQ(p["active"], true);
  EXPECT_EQ(p["name"], "Anna & Ben");
  EXPECT_EQ(p["projectFile"], (*created)->ProjectFile);
  EXPECT_EQ(p["slug"], (*created)->Slug);
  EXPECT_EQ(p["rootDir"], (*created)->RootDir);
  ASSERT_EQ(s["recentProjects"].size(), 1u);
  EXPECT_EQ(s["recentProjects"][0], json({{"name", "Anna & Ben"}, {"path", (*created)->ProjectFile}}));
  EXPECT_EQ(section(s, "Cocktail Hour")["removedCount"], 1);
  // Two tracks were loaded and one removed, so both counts are 1. Unlike in the first test, the
  // removal was recorded by the core itself.
  EXPECT_EQ(section(s, "Cocktail Hour")["trackCount"], 1);
  EXPECT_NE(section(s, "Cocktail Hour")["folderPath"], "");
  EXPECT_EQ(s["introductions"]["hasApiKey"], true);
  EXPECT_EQ(text.find("sk-live"), std::string::npos);  // the key itself never travels
  // The list is read under the application lock, and the count is compared rather than fixed, so a
  // change to the default lineup does not break this check.
  EXPECT_EQ(s["introductions"]["items"].size(), w.state->withLock([](app::AppData& d) { return d.Intros.size(); }));

  // Taken straight from the screen, which makes it an independent source for both the state reply
  // and the TV reply.
  const vc::boothtv::State screen = w.screen.Snapshot();
  EXPECT_EQ(s["boothTV"]["mode"], screen.Mode);
  EXPECT_EQ(s["boothTV"]["coupleText"], screen.CoupleText);
  const TVLiveState tv = actions.TVSnapshot();
  EXPECT_EQ(tv.tv.Mode, screen.Mode);
  EXPECT_EQ(tv.tv.PrimaryColor, screen.PrimaryColor);
  ASSERT_TRUE(actions.TVGraphicPath);
  EXPECT_EQ(actions.TVGraphicPath(), w.screen.GraphicFilePath());
}

// Puts the request handler in front of a `CoreWorld`, without a socket. The test framework builds
// a new fixture for each test, so no queue, section or setting carries over.
class AppHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::filesystem::temp_directory_path() / ("vc-app-handler-" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp_);
    actions_ = BindActions(w_.state, exit_);
    ServerOptions o;
    o.tempDir = temp_;
    handler_ = std::make_unique<RequestHandler>(actions_, std::move(o), testing::kPort);
  }
  void TearDown() override {
    // The handler goes first, since it was given this folder and may still hold files in it.
    handler_.reset();
    std::filesystem::remove_all(temp_);
  }
  // The reply is formed before `settle` runs, so what the player does afterwards shows in the next
  // request and not in this one. The reader is a local object the request merely points to, which
  // is enough because `handle` has returned before it goes.
  HttpResponse post(std::string target, std::string body) {
    auto req = testing::request("POST", std::move(target));
    StringBodyReader reader(std::move(body));
    req.body = &reader;
    HttpResponse r = handler_->handle(req);
    w_.settle();
    return r;
  }
  static json titles(const json& state) {
    json t = json::array();
    for (const auto& q : state["queue"]) t.push_back(q["title"]);
    return t;
  }

  CoreWorld w_;
  // Shared with the bound actions. `RequestExit` looks in this slot, so a server can be put in or
  // taken out after the binding.
  ExitSlot exit_ = std::make_shared<std::atomic<Server*>>(nullptr);
  Actions actions_;
  std::filesystem::path temp_;
  std::unique_ptr<RequestHandler> handler_;
};

TEST_F(AppHandler, EveryRequiredEntryIsBoundAndExitReachesTheStartedServer) {
  EXPECT_EQ(missingRequiredEntries(actions_), std::vector<std::string>{});
  EXPECT_FALSE(actions_.ColorChartHTML.empty());
  actions_.RequestExit();  // no server yet: nothing happens

  ServerOptions o;
  o.tempDir = temp_;
  auto server = StartServer(actions_, std::move(o));
  ASSERT_TRUE(server) << server.error().message();
  // The slot holds a plain pointer and does not own the server.
  exit_->store(server->get());
  EXPECT_FALSE((*server)->ShutdownChan().fired());
  actions_.RequestExit();
  EXPECT_TRUE((*server)->ShutdownChan().fired());
  // Emptied before the server is closed, so a later exit request finds no server instead of one
  // that is going away.
  exit_->store(nullptr);
  (*server)->Close();
}

TEST_F(AppHandler, CommandsReachTheCoreAndAnswerWithItsState) {
  ASSERT_EQ(w_.state.LoadTracks({w_.wav("A", 2), w_.wav("B", 2), w_.wav("C", 2)}).added, 3);

  HttpResponse r = post("/api/play", R"({"index":0})");
  ASSERT_EQ(r.status, 200) << r.bodyText();
  json s = json::parse(r.bodyText());
  EXPECT_EQ(s["playingIndex"], 0);
  EXPECT_EQ(s["audio"]["currentTrack"], "A");

  // Moves C from place 2 to place 1, which turns A, B, C into A, C, B. Entry 1 removed further
  // down is therefore C.
  r = post("/api/move", R"({"index":2,"delta":-1})");
  ASSERT_EQ(r.status, 200);
  s = json::parse(r.bodyText());
  EXPECT_EQ(titles(s), json({"A", "C", "B"}));

  // The core refuses to remove the playing entry: the route still answers with the state.
  r = post("/api/remove", R"({"index":0})");
  ASSERT_EQ(r.status, 200);
  s = json::parse(r.bodyText());
  EXPECT_EQ(titles(s), json({"A", "C", "B"}));
  EXPECT_EQ(s["statusMessage"], "Cannot remove currently playing song");

  r = post("/api/remove", R"({"index":1})");
  s = json::parse(r.bodyText());
  EXPECT_EQ(titles(s), json({"A", "B"}));
  EXPECT_EQ(s["playingIndex"], 0);
  EXPECT_EQ(section(s, "Cocktail Hour")["trackCount"], 2);

  r = post("/api/play", R"({"index":99})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.bodyText(), "{\"error\":\"track index out of range\"}\n");

  // Changing the shown section leaves playback alone: the queue is Dinner's empty one while the
  // playing section and path stay with Cocktail Hour.
  r = post("/api/section", R"({"section":"Dinner"})");
  s = json::parse(r.bodyText());
  EXPECT_EQ(s["activeSection"], "Dinner");
  EXPECT_EQ(s["queue"], json::array());
  EXPECT_EQ(s["playingSection"], "Cocktail Hour");
  EXPECT_EQ(s["playingPath"], cleanPath(w_.dir.file("A.wav")));

  r = post("/api/dmx/brightness", R"({"brightness":40})");
  EXPECT_EQ(json::parse(r.bodyText())["lighting"]["masterBrightness"], 40);

  r = handler_->handle(testing::request("GET", "/api/tv/state"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(json::parse(r.bodyText())["isPlaying"], true);
}

TEST_F(AppHandler, APickerRequestWhileOneIsOpenIsRefusedAtOnce) {
  // Makes the next picker stay open until the test lets it go. `opened` tells when it is up and
  // `close` ends it.
  auto held = w_.dialogs.holdNextOpen();
  std::future<HttpResponse> first = std::async(std::launch::async, [&] { return post("/api/add-tracks", ""); });
  // Without this wait the requests below could arrive before the first picker is open, and would
  // then open one themselves.
  held.opened.wait();
  const struct {
    const char* route;
    const char* body;
  } requests[] = {{"/api/add-tracks", ""}, {"/api/project/link-folder", R"({"section":"Dinner"})"}};
  for (const auto& q : requests) {
    HttpResponse r = post(q.route, q.body);
    EXPECT_EQ(r.status, 400) << q.route;
    EXPECT_EQ(r.bodyText(), "{\"error\":\"another file or folder picker is already open\"}\n") << q.route;
  }
  // The first request can only answer once its picker closes, so this must come before `get()`.
  held.close.set_value();
  EXPECT_EQ(first.get().status, 200);
}

TEST_F(AppHandler, SectionSourcesAndTheVaultReachTheCore) {
  // Every Spotify entry is bound now.
  for (bool bound : {!!actions_.SetSectionSource, !!actions_.OpenSpotifyPlaylist, !!actions_.DockSpotifyWindow,
                     !!actions_.UndockSpotifyWindow, !!actions_.ParkSpotifyWindow, !!actions_.FloatSpotifyWindow,
                     !!actions_.SpotifyNext, !!actions_.SpotifyPrevious, !!actions_.SpotifyToggleDuck,
                     !!actions_.LaunchSpotifyCompact, !!actions_.RefreshSpotifyStatus, !!actions_.SetSpotifyAutoLaunch,
                     !!actions_.LoadSpotifyVault, !!actions_.SaveSpotifyVault}) {
    EXPECT_TRUE(bound);
  }
  HttpResponse r = post("/api/section/source",
                        R"({"section":"Dinner","sourceMode":"spotify","playlistURI":"https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=x","label":"Dinner List","subPlaylists":[]})");
  ASSERT_EQ(r.status, 200) << r.bodyText();
  json s = json::parse(r.bodyText());
  EXPECT_EQ(section(s, "Dinner")["sourceMode"], "spotify");
  // The share link is stored in its short form: the playlist id is kept, and the host and the
  // `?si=x` query are dropped.
  EXPECT_EQ(section(s, "Dinner")["spotifyURI"], "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M");
  EXPECT_EQ(s["statusMessage"], "Dinner set to Spotify Companion");
  r = post("/api/section/source",
           R"({"section":"Dinner","sourceMode":"local","playlistURI":"spotify:track:abcdefghij","label":"","subPlaylists":[]})");
  EXPECT_EQ(r.status, 400);
  // A 400 can come from the decoder or from the core. The absence of the decoder's text shows that
  // the body was readable and that the core refused the track URI.
  EXPECT_EQ(r.bodyText().find("invalid section source request"), std::string::npos) << r.bodyText();
  // Uses another command's reply to look at the state again: the refused change has left Dinner on
  // its earlier source.
  EXPECT_EQ(section(json::parse(post("/api/spotify/refresh", "").bodyText()), "Dinner")["sourceMode"], "spotify");

  // Without a controller a save is refused instead of answering ok while storing nothing.
  r = post("/api/spotify/vault", R"({"email":"dj@venue.example","password":"pw"})");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.bodyText(), "{\"error\":\"Spotify controller unavailable\"}\n");
  r = handler_->handle(testing::request("GET", "/api/spotify/vault"));
  EXPECT_EQ(r.status, 200);
  // The refused save left nothing behind, and an empty vault answers 200 with blank fields instead
  // of an error.
  EXPECT_EQ(json::parse(r.bodyText()), json({{"email", ""}, {"password", ""}}));
}

TEST_F(AppHandler, IntroductionListCooldownAndBoostReachTheCore) {
  HttpResponse r = post("/api/intros/save",
                        R"({"items":[{"id":"mc_1","kind":"couple","role":"Couple","include":true,"script":"Here they are"}]})");
  ASSERT_EQ(r.status, 200) << r.bodyText();
  json s = json::parse(r.bodyText());
  ASSERT_EQ(s["introductions"]["items"].size(), 1u);
  EXPECT_EQ(s["introductions"]["items"][0]["id"], "mc_1");
  EXPECT_EQ(s["introductions"]["items"][0]["script"], "Here they are");

  r = post("/api/intros/cooldown", R"({"seconds":99})");
  s = json::parse(r.bodyText());
  // 99 seconds is brought down to the upper limit of 60 instead of being refused, and the status
  // line names the value in force.
  EXPECT_EQ(s["introductions"]["spacebarCooldown"], 60);
  EXPECT_EQ(s["statusMessage"], "Post-Intro Cooldown set to 60s");

  r = post("/api/intros/boost", R"({"db":4})");
  s = json::parse(r.bodyText());
  EXPECT_EQ(s["introductions"]["introBoostDb"], 4);
  EXPECT_EQ(s["statusMessage"], "Intro Boost: +4 dB");
}

TEST_F(AppHandler, TheVoiceKeyNeverReachesThePageAndTheRunAnswersThroughItsRoutes) {
  HttpResponse r = post("/api/intros/voice-config", R"({"apiKey":" sk-never-shown ","voiceId":"v1","voiceName":"Rachel"})");
  ASSERT_EQ(r.status, 200) << r.bodyText();
  // The search leaves out the blanks sent around the key, so it would find the key whether or not
  // the core had trimmed it.
  EXPECT_EQ(r.bodyText().find("sk-never-shown"), std::string::npos);
  json intro = json::parse(r.bodyText())["introductions"];
  EXPECT_EQ(intro["hasApiKey"], true);
  EXPECT_EQ(intro["voiceId"], "v1");
  EXPECT_EQ(intro["voiceName"], "Rachel");
  r = handler_->handle(testing::request("GET", "/api/state"));
  EXPECT_EQ(r.bodyText().find("sk-never-shown"), std::string::npos);

  // The default lineup includes only the grand entrance, without a clip: the trigger reports it as
  // the last one and speaks of the microphone.
  r = post("/api/intros/mc/trigger", "");
  ASSERT_EQ(r.status, 200) << r.bodyText();
  json t = json::parse(r.bodyText());
  // The trigger's reply differs from the plain commands: the state sits under `state`, beside the
  // flag for the last introduction.
  EXPECT_EQ(t["wasFinal"], true);
  EXPECT_EQ(t["state"]["introductions"]["currentSlide"], 0);
  EXPECT_EQ(t["state"]["statusMessage"],
            "Intro (1 of 1): Bride & Groom (Grand Entrance) (Mic Only) — Final intro complete");
  r = post("/api/intros/mc/play", "");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(json::parse(r.bodyText())["error"], "no audio clip attached for Bride & Groom (Grand Entrance) (Mic Only)");
  r = post("/api/intros/generate", R"({"id":"nobody","script":""})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(json::parse(r.bodyText())["error"], "introduction row not found");
}

// Through the routes: an edit the project file could not hold is answered 400 with the writer's
// text and leaves the state as it was; a save that fails for another reason answers with the state,
// whose status line names the failure.
TEST(AppSaves, RefusedAndFailedAutomaticSavesReachTheReply) {
  // The second argument is 1,048,576 bytes, which matches the 1 MiB named in the expected refusal.
  app::testing::ProjectWorld w("", 1 << 20);
  w.state->LoadSavedSession();
  auto created = w.state->CreateWeddingProject("Anna & Ben");
  ASSERT_TRUE(created) << created.error().message();
  const std::string file = (*created)->ProjectFile;
  ServerOptions o;
  o.tempDir = w.dir.str();
  RequestHandler handler(BindActions(*w.state, std::make_shared<std::atomic<Server*>>(nullptr)), std::move(o),
                         testing::kPort);
  // Works like the fixture's helper, but without waiting for a player, as nothing is played here.
  auto post = [&](std::string target, std::string body) {
    auto req = testing::request("POST", std::move(target));
    StringBodyReader reader(std::move(body));
    req.body = &reader;
    return handler.handle(req);
  };

  // 200,000 characters alone stay far below the limit. The file passes it because `<` grows when
  // written: a six-character escape for each makes 1,200,000 bytes.
  HttpResponse r = post("/api/section/source", R"({"section":"Last Dance","sourceMode":"spotify","playlistURI":"",)"
                                               R"("subPlaylists":[],"label":")" + std::string(200'000, '<') + R"("})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.bodyText(), "{\"error\":\"write " + file + ": file too large (over 1 MiB)\"}\n");
  json s = json::parse(handler.handle(testing::request("GET", "/api/state")).bodyText());
  // Read through a separate request, which shows that the section went back to its earlier source
  // and not just that the reply was an error.
  EXPECT_EQ(section(s, "Last Dance")["sourceMode"], "local");
  EXPECT_EQ(s["statusMessage"], "Change refused: write " + file + ": file too large (over 1 MiB)");

  // Puts a folder where the project file was, so the next save fails for a reason other than size.
  // The edit itself is then kept and answered with 200.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  r = post("/api/project/setup", R"({"name":"Anna & Ben","weddingDate":"June 1, 2027","primaryColorHex":"#F5C2D1",)"
                                 R"("secondaryColorHex":"#9AC2EA","syncUplightColor":true})");
  ASSERT_EQ(r.status, 200) << r.bodyText();
  const std::string status = json::parse(r.bodyText())["statusMessage"];
  // `rfind` with position 0 matches at the start only. The rest of the line holds the failure's
  // own text, so just the opening and the file path are checked.
  EXPECT_EQ(status.rfind("Wedding setup updated — project not saved: ", 0), 0u) << status;
  EXPECT_NE(status.find(file), std::string::npos) << status;
}

}  // namespace
}  // namespace vc::server
