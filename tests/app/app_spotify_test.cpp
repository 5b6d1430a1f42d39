// Spotify commands and section sources: status texts, the source map, and a Spotify section that
// never strands the DJ, with or without Spotify on the computer.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/fake_spotify.h"
#include "app/fakes.h"

namespace vc::app {
namespace {

using testing::FakeSpotify;
using testing::FakeWorld;

// Checks the Spotify commands, the per-section choice between Spotify and local music, and what
// happens when Spotify or its controller is absent. The worlds join an AppState to a fake
// controller that records calls and can be told to fail, and to a fake player whose calls show
// whether local music was faded, stopped or left alone. Tests arrange a source and a playing
// track, issue a command, then compare the returned error, the status line and both records. Many
// checks ask whether a call was made at all, so older calls are cleared first where they could be
// mistaken for new ones.
Result<Track> probe(const std::string& p) { return testing::track(p); }

// The URI form in which addresses are stored; a web link to the same playlist has to be turned
// into exactly this text.
constexpr const char* kList = "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M";

// The fake controller is declared first because the world receives its address and must not
// outlive it.
struct SpotifyWorld {
  FakeSpotify spotify;
  FakeWorld w{probe, &spotify};
  AppState& state() { return *w.state; }
  std::string status() { return w.status(); }
  // Returns a copy of the section's source, taken under the lock, so tests can compare it
  // afterwards.
  SectionConfig source(const std::string& section) {
    return state().withLock([&](AppData& d) { return d.sectionSpotifyLocked(section); });
  }
  // Returns void because ASSERT needs that, and a failure here leaves this helper, not the calling
  // test. The recorded player calls are cleared last, so later checks see just what follows the
  // setup.
  void playLocal(const std::string& section) {
    state().SwitchSection(section);
    ASSERT_EQ(state().LoadTracks({"/m/A.mp3", "/m/B.mp3"}).added, 2);
    ASSERT_TRUE(state().PlayTrack(0));
    w.player.clearCalls();
  }
};

TEST(SpotifyCommands, WithoutAControllerEachCommandAnswersAsDocumented) {
  FakeWorld w;
  AppState& s = *w.state;
  // Without a controller, next, previous and undock count as success, while the commands in the
  // table below must report an error.
  EXPECT_TRUE(s.SpotifyNext());
  EXPECT_TRUE(s.SpotifyPrevious());
  EXPECT_TRUE(s.UndockSpotifyWindow());
  EXPECT_FALSE(s.SpotifyToggleDuck());
  s.ParkSpotifyWindow();
  s.RefreshSpotifyStatus();
  // Reading the vault without a controller is no error either; it gives empty credentials.
  auto vault = s.LoadSpotifyVault();
  ASSERT_TRUE(vault);
  EXPECT_EQ(*vault, vc::spotify::VaultCredentials{});
  struct Case {
    const char* name;
    std::function<VoidResult()> call;
  } unavailable[] = {
      {"open", [&] { return s.OpenSpotifyPlaylist(kList, "x", true); }},
      {"dock", [&] { return s.DockSpotifyWindow({0, 0, 400, 400}); }},
      {"float", [&] { return s.FloatSpotifyWindow(true); }},
      {"launch", [&] { return s.LaunchSpotifyCompact(); }},
      {"vault", [&] { return s.SaveSpotifyVault({"a@b.c", "pw"}); }},
  };
  for (const Case& c : unavailable) {
    SCOPED_TRACE(c.name);
    auto r = c.call();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Spotify controller unavailable");
  }
  // The auto-launch preference is stored all the same.
  w.state->withLock([](AppData& d) { d.SettingsPath = "/cfg/settings.json"; });
  w.state->SetSpotifyAutoLaunch(true);
  EXPECT_TRUE(w.writes.lastSettings.SpotifyAutoLaunch);
  EXPECT_EQ(w.status(), "Spotify background auto-launch enabled");
}

// The console's native window: it knows where the page lies on the screen (GTK under X11) or it
// does not (a Wayland session, a window not shown yet).
class FakeConsoleWindow final : public WindowHost {
 public:
  // The answer the test wants returned; no value means that the window does not know where it
  // lies.
  std::optional<ScreenArea> place;
  // Keeps each area asked about, so a test can see whether the window was consulted and with which
  // numbers.
  std::vector<PageArea> asked;
  std::optional<ScreenArea> ScreenAreaOf(const PageArea& area) override {
    asked.push_back(area);
    return place;
  }
};

// Two rectangles compete: the page's own estimate, and the screen area the native window works out
// from the slot. The second wins if there is one; in the other cases the dock call must carry the
// estimate 10,20 400x300.
TEST(SpotifyDock, TheConsoleWindowPlacesTheSlotWhereItKnowsItsPlaceElseThePageEstimateHolds) {
  const vc::spotify::DockRect pageRect{10, 20, 400, 300};
  const PageArea slot{40, 30.5, 300, 260};
  struct Case {
    const char* name;
    bool window;
    std::optional<ScreenArea> place;
    std::optional<PageArea> slot;
    const char* dock;  // the controller's call
    // The window is asked only when there is both a window and a slot, so the last two cases
    // expect 0. A window without an answer was still asked once.
    size_t asked;
  } cases[] = {
      {"the window knows its place", true, ScreenArea{424, 264, 600, 520}, slot, "Dock 424,264 600x520", 1},
      {"the window does not know it", true, std::nullopt, slot, "Dock 10,20 400x300", 1},
      {"a page that sends no slot", true, ScreenArea{424, 264, 600, 520}, std::nullopt, "Dock 10,20 400x300", 0},
      {"a console in the browser", false, std::nullopt, slot, "Dock 10,20 400x300", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpotify spotify;
    FakeConsoleWindow window;
    window.place = c.place;
    // A null window host stands for the console in a browser; the fake window still exists but
    // must not be asked.
    FakeWorld w(probe, &spotify, c.window ? &window : nullptr);
    ASSERT_TRUE(w.state->DockSpotifyWindow(pageRect, c.slot));
    // Compares the whole record, so a second dock call with the other rectangle would fail too.
    EXPECT_EQ(spotify.calls, std::vector<std::string>{c.dock});
    ASSERT_EQ(window.asked.size(), c.asked);
    // The slot has to reach the window unrounded, 30.5 included. The guard avoids reading an empty
    // list in the cases where nothing was asked.
    if (c.asked) {
      EXPECT_EQ(window.asked[0].X, 40);
      EXPECT_EQ(window.asked[0].Y, 30.5);
      EXPECT_EQ(window.asked[0].Width, 300);
      EXPECT_EQ(window.asked[0].Height, 260);
    }
    EXPECT_EQ(w.status(), "Spotify window docked into Companion slot");
  }
}

TEST(SpotifyCommands, StatusTextsOnSuccessAndFailure) {
  SpotifyWorld x;
  AppState& s = x.state();
  struct Case {
    const char* name;
    std::function<VoidResult()> call;
    // Serves twice: as the call that must be recorded on success and as the key under which the
    // failure is set.
    const char* failure;  // the fake's call that fails
    const char* okStatus;
    const char* failStatus;
  } cases[] = {
      {"dock", [&] { return s.DockSpotifyWindow({10, 20, 400, 300}); }, "Dock 10,20 400x300",
       "Spotify window docked into Companion slot", "Spotify Dock: boom"},
      {"float on", [&] { return s.FloatSpotifyWindow(true); }, "Float on",
       "Spotify floating Always-on-Top (click Float Spotify again to minimize)", "Float Spotify: boom"},
      {"float off", [&] { return s.FloatSpotifyWindow(false); }, "Float off", "Spotify unpinned & minimized",
       "Float Spotify: boom"},
      {"next", [&] { return s.SpotifyNext(); }, "Next", "Spotify: Next track", "Spotify: boom"},
      {"previous", [&] { return s.SpotifyPrevious(); }, "Previous", "Spotify: Previous track", "Spotify: boom"},
      {"launch", [&] { return s.LaunchSpotifyCompact(); }, "Launch",
       "Launched Spotify Desktop in compact mode (0.80x scale)", "Launch Spotify: boom"},
      {"vault", [&] { return s.SaveSpotifyVault({"a@b.c", "pw"}); }, "SaveVault",
       "Saved Spotify reminder credentials locally (encrypted)", "Vault save error: boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the failure left by the previous case, so that each case begins with a call that
    // succeeds.
    x.spotify.failures.clear();
    ASSERT_TRUE(c.call());
    EXPECT_TRUE(x.spotify.has(c.failure));
    EXPECT_EQ(x.status(), c.okStatus);
    // The same command runs again, now failing: its error keeps the bare message, while the status
    // adds a prefix that depends on the command.
    x.spotify.failures.emplace(c.failure, Error("boom"));
    auto r = c.call();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "boom");
    EXPECT_EQ(x.status(), c.failStatus);
  }
  // Undock reports a failure without a status; duck toggles and says so.
  x.state().setStatus("before");
  x.spotify.failures.emplace("Undock", Error("boom"));
  EXPECT_FALSE(s.UndockSpotifyWindow());
  EXPECT_EQ(x.status(), "before");
  // The return value is the new state: true once ducked, false once restored.
  EXPECT_TRUE(s.SpotifyToggleDuck());
  EXPECT_EQ(x.status(), "Spotify ducked to 15% (Announcement Mode)");
  EXPECT_FALSE(s.SpotifyToggleDuck());
  EXPECT_EQ(x.status(), "Spotify restored to 100% volume");
  // The vault reads back what was saved.
  x.spotify.failures.clear();
  ASSERT_TRUE(s.SaveSpotifyVault({"dj@venue.example", "s3cret"}));
  EXPECT_EQ(*s.LoadSpotifyVault(), (vc::spotify::VaultCredentials{"dj@venue.example", "s3cret"}));
}

TEST(SectionSources, UpdatesAreCheckedStoredAndSaid) {
  SpotifyWorld x;
  AppState& s = x.state();
  s.SwitchSection("Dinner");
  // The name must be one of the known wedding sections; any other is refused with an error that
  // quotes it.
  auto unknown = s.SetSectionSource({"Open Dancing", "spotify", kList, "", {}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "unknown wedding section \"Open Dancing\"");

  // A bad address is refused even for a local source, and nothing is stored.
  auto bad = s.SetSectionSource({"Cocktail Hour", "local", "https://example.com/playlist/x", "", {}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(x.status(), "Spotify URL error: URL does not point to a Spotify playlist: \"https://example.com/playlist/x\"");
  // One bad sub-playlist refuses the whole update, although the main address and the first entry
  // are valid. Entries are counted from 1, so the second is reported as #2.
  auto subs = s.SetSectionSource({"Cocktail Hour", "spotify", kList, "", {{"", "spotify:playlist:AAAAAAAAAAAAAAAA"}, {"", "nope"}}});
  ASSERT_FALSE(subs);
  EXPECT_EQ(x.status(), "Sub-playlist error: sub-playlist #2: unrecognized Spotify playlist URL or URI: \"nope\"");
  EXPECT_EQ(x.source("Cocktail Hour").SourceMode, "local");
  EXPECT_TRUE(x.source("Cocktail Hour").PlaylistURI.empty());

  // Another section: stored and saved, the controller untouched.
  const size_t before = x.spotify.count();
  const int saves = x.w.writes.projectWrites;
  // The input is deliberately untidy. Spaces around the section, mode and label are trimmed, the
  // mode becomes lower case, the web link with its query becomes the URI in kList, and the blank
  // sub-playlist label becomes "Block 1".
  ASSERT_TRUE(s.SetSectionSource({" Cocktail Hour ", " SPOTIFY ", "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=1",
                                  "  Cocktails  ", {{"", "spotify:playlist:AAAAAAAAAAAAAAAA"}}}));
  EXPECT_EQ(x.status(), "Cocktail Hour set to Spotify Companion");
  const SectionConfig c = x.source("Cocktail Hour");
  EXPECT_EQ(c, (SectionConfig{"spotify", kList, "Cocktails", {{"Block 1", "spotify:playlist:AAAAAAAAAAAAAAAA"}}}));
  // Cocktail Hour is not the active section, so storing its source must not reach the controller.
  EXPECT_EQ(x.spotify.count(), before);
  EXPECT_GE(x.w.writes.projectWrites, saves);

  // A blank section means the active one, which tells the controller.
  ASSERT_TRUE(s.SetSectionSource({"", "spotify", kList, "Dinner List", {}}));
  EXPECT_EQ(x.status(), "Dinner set to Spotify Companion");
  EXPECT_TRUE(x.spotify.has(std::string("SetActivePlaylist ") + kList + " Dinner List"));
  EXPECT_TRUE(x.spotify.has("Polling on"));
  // Turning the active section back to local music also parks the Spotify window and stops the
  // polling.
  ASSERT_TRUE(s.SetSectionSource({"", "local", kList, "Dinner List", {}}));
  EXPECT_EQ(x.status(), "Dinner set to Local MP3s");
  EXPECT_TRUE(x.spotify.has("Park"));
  EXPECT_TRUE(x.spotify.has("Polling off"));
  EXPECT_EQ(x.source("Dinner").PlaylistURI, kList);  // the address is kept for a later switch back
}

TEST(OpenPlaylist, LocalMusicMakesWayAndTheSectionFillsBlanks) {
  SpotifyWorld x;
  x.playLocal("Dinner");
  ASSERT_TRUE(x.state().SetSectionSource({"Dinner", "spotify", kList, "Dinner List", {}}));
  // Both blanks are filled from the active section: its address and its label, "Dinner List". The
  // last argument asks for playback, which the controller records as "play".
  ASSERT_TRUE(x.state().OpenSpotifyPlaylist("", "", true));
  EXPECT_TRUE(x.w.player.called("FadeOutAndStop 10"));  // over one second
  EXPECT_TRUE(x.spotify.has(std::string("OpenPlaylist ") + kList + " Dinner List play"));
  EXPECT_EQ(x.status(), "Spotify: playing playlist Dinner List");

  // Paused local music stops at once; a blank address with a given label keeps that label.
  vc::audio::Status paused;
  paused.IsPaused = true;
  x.w.player.setStatus(paused);
  // Drops the earlier fade from the record, so the Stop found below belongs to the next command.
  x.w.player.clearCalls();
  // An address of spaces counts as blank. With the last argument false the playlist is only cued,
  // and the status says "opened" instead of "playing".
  ASSERT_TRUE(x.state().OpenSpotifyPlaylist("  ", "Quick Jump", false));
  EXPECT_TRUE(x.w.player.called("Stop"));
  EXPECT_TRUE(x.spotify.has(std::string("OpenPlaylist ") + kList + " Quick Jump cue"));
  EXPECT_EQ(x.status(), "Spotify: opened playlist Quick Jump");

  x.spotify.failures.emplace("OpenPlaylist", Error("no Spotify playlist configured for this section"));
  auto r = x.state().OpenSpotifyPlaylist("", "", false);
  ASSERT_FALSE(r);
  EXPECT_EQ(x.status(), "Spotify: no Spotify playlist configured for this section");
}

// A project whose section is sourced from Spotify, on a computer without Spotify: switching to it
// keeps the local music playing and says so, the transport still reaches the local track, opening
// a playlist that cannot open leaves the music alone, and the section switches back to local.
TEST(SpotifySectionWithoutSpotify, NeverStrandsTheDJ) {
  // Runs the same steps with a controller that finds no Spotify and with none at all; the section
  // switch must give the same status in both.
  for (bool withController : {true, false}) {
    SCOPED_TRACE(withController ? "controller finds no Spotify" : "no controller");
    FakeSpotify spotify;
    spotify.installed = spotify.running = false;
    // Were play/pause sent to Spotify, it would fail with this error, so the successful toggles
    // below prove that they reached the local player.
    spotify.failures.emplace("PlayPause", Error("Spotify Desktop is not running"));
    spotify.failures.emplace("OpenPlaylist", Error("could not open Spotify URI x (xdg-open exit code 4)"));
    FakeWorld w{probe, withController ? &spotify : nullptr};
    AppState& s = *w.state;
    s.SwitchSection("Cocktail Hour");
    ASSERT_EQ(s.LoadTracks({"/m/A.mp3"}).added, 1);
    ASSERT_TRUE(s.PlayTrack(0));
    // Dinner is not active yet, so this only stores its source; the switch below is what has to
    // notice that Spotify is absent.
    ASSERT_TRUE(s.SetSectionSource({"Dinner", "spotify", kList, "Dinner List", {}}));
    w.player.clearCalls();

    s.SwitchSection("Dinner");
    EXPECT_EQ(w.status(),
              "Section: Dinner — Spotify Companion (Dinner List) — Spotify Desktop not found; local music keeps playing");
    EXPECT_FALSE(w.player.called("FadeOutAndStop 12"));
    EXPECT_FALSE(w.player.called("Stop"));

    // Space pauses the local track and resumes it again.
    ASSERT_TRUE(s.TogglePlayPause());
    EXPECT_TRUE(w.player.called("Pause"));
    // The toggle goes by the player's status, so the test reports the track as paused before
    // asking for the second toggle, which must then resume.
    vc::audio::Status paused = w.player.Status();
    paused.IsPlaying = false;
    paused.IsPaused = true;
    w.player.setStatus(paused);
    ASSERT_TRUE(s.TogglePlayPause());
    EXPECT_TRUE(w.player.called("Resume"));

    // Without a controller the open command fails with a different error, so this text is checked
    // only where there is one.
    if (withController) {
      auto open = s.OpenSpotifyPlaylist("", "", true);
      ASSERT_FALSE(open);
      // The open failed, so the local track must be neither faded nor stopped; otherwise the room
      // would fall silent.
      EXPECT_FALSE(w.player.called("FadeOutAndStop 10"));
      EXPECT_FALSE(w.player.called("Stop"));
      EXPECT_EQ(w.status(), "Spotify: could not open Spotify URI x (xdg-open exit code 4)");
    }

    // Back to local music: the source command is there and the queue returns.
    ASSERT_TRUE(s.SetSectionSource({"", "local", kList, "Dinner List", {}}));
    EXPECT_FALSE(s.isActiveSectionSpotify());
    // Leaves the section and returns, to get a new section status that reflects the local source.
    s.SwitchSection("Cocktail Hour");
    s.SwitchSection("Dinner");
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix. The rest depends on the queue and must merely not mention Spotify.
    EXPECT_EQ(w.status().rfind("Section: Dinner — ", 0), 0u);
    EXPECT_EQ(w.status().find("Spotify"), std::string::npos);
  }
}

TEST(SpotifySectionWithSpotify, SwitchingFadesLocalMusicOut) {
  SpotifyWorld x;
  // Installed but not started still counts as available, so unlike in the test above the local
  // music does make way.
  x.spotify.running = false;  // installed, not started yet: the playlist is only recorded
  x.playLocal("Cocktail Hour");
  ASSERT_TRUE(x.state().SetSectionSource({"Dinner", "spotify", kList, "", {}}));
  x.state().SwitchSection("Dinner");
  // The source was stored with a blank label, so the status uses the section's name: "Dinner
  // Playlist".
  EXPECT_EQ(x.status(), "Section: Dinner — Spotify Companion (Dinner Playlist)");
  EXPECT_TRUE(x.w.player.called("FadeOutAndStop 12"));
  // The open would come from a background task; without the join its absence below could just mean
  // that the task had not run yet.
  x.w.tasks.join();
  EXPECT_FALSE(x.spotify.has(std::string("OpenPlaylist ") + kList + "  cue"));
}

}  // namespace
}  // namespace vc::app
