// Commands that open a picker, and the playback commands of a section sourced from Spotify.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "app/app_state.h"
#include "app/fake_spotify.h"
#include "app/fakes.h"
#include "app/wav_fixture.h"
#include "common/path_clean.h"

namespace vc::app {
namespace {

using testing::FakeDialogs;
using testing::FakeLauncher;
using testing::FakeLights;
using testing::FakePlayer;
using testing::FakeSpotify;
using testing::ScratchDir;
using testing::track;

// Runs AppState over fakes and checks that picker commands and a Spotify-sourced section leave the
// right status line, queues and recorded calls. A test scripts a fake's answer, issues a command,
// then reads back the status and what the fake recorded. PickerWorld declares the fakes ahead of
// the state that is handed them, so they are built before it and destroyed after it. Commands may
// pass work to the shared task group, which has to be joined before a test reads the outcome of
// that work, and again before the world's members go away.
struct PickerWorld {
  FakePlayer player;
  FakeLights lights;
  FakeLauncher launcher;
  ManualClock clock;
  TaskGroup tasks;
  FakeDialogs dialogs;
  FakeSpotify spotify;
  AppState state{AppDeps{player, lights, &spotify, clock, launcher, &dialogs, tasks, Paths{}, [](const std::string& p) -> Result<Track> { return track(p); }, {}, {}}};
  ~PickerWorld() { tasks.join(); }
  std::string status() {
    return state.withLock([](AppData& d) { return d.StatusMessage; });
  }
};

TEST(Pickers, AudioFilePicker) {
  PickerWorld w;
  w.state.SwitchSection("Dinner");
  // An error, not an empty list, means the dialog could not open at all; its text goes to the
  // status line behind a prefix.
  w.dialogs.audio = std::unexpected(Error("GTK file dialog unavailable: no display"));
  auto r = w.state.BrowseAndLoadTracks();
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(w.status(), "File picker error: GTK file dialog unavailable: no display");
  // A value holding no paths is an answer, so the command must report no error for it.
  w.dialogs.audio = std::vector<std::string>{};
  EXPECT_FALSE(w.state.BrowseAndLoadTracks().error);  // cancelled
  w.dialogs.audio = std::vector<std::string>{"/m/A.mp3", "/m/B.mp3"};
  EXPECT_EQ(w.state.BrowseAndLoadTracks().added, 2);
  EXPECT_EQ(w.status(), "Added 2 audio tracks to Dinner");
}

TEST(Pickers, FolderPickerLinksTheChosenFolder) {
  PickerWorld w;
  ScratchDir dir;
  std::ofstream(dir.file("a.mp3")) << "x";
  w.state.SwitchSection("Ceremony");
  // An empty path is a cancelled dialog and counts as success. The dialog was still shown, so its
  // recorded title proves that a blank section name means the active one, Ceremony.
  w.dialogs.folder = std::string();
  EXPECT_TRUE(w.state.BrowseLinkSectionFolder(""));
  EXPECT_EQ(w.dialogs.folderTitle, "Link Existing Folder for Ceremony — Vowcaster");
  w.dialogs.folder = dir.path().string();
  // A named section wins over the active one: Ceremony is active, yet Dinner gets the folder and
  // the one file in it.
  ASSERT_TRUE(w.state.BrowseLinkSectionFolder("Dinner"));
  EXPECT_EQ(w.status(), "Linked Dinner folder: " + dir.path().string());
  w.state.withLock([](AppData& d) { EXPECT_EQ(d.SectionQueues["Dinner"].size(), 1u); });
  w.dialogs.folder = std::unexpected(Error("no display"));
  EXPECT_FALSE(w.state.BrowseLinkSectionFolder(""));
  EXPECT_EQ(w.status(), "Folder picker error: no display");
}

// Gives an empty string for success, so that both outcomes can be compared with a single
// EXPECT_EQ.
std::string errorOf(const VoidResult& r) { return r ? "" : r.error().message(); }

TEST(Pickers, OnlyOnePickerIsOpenAtATime) {
  PickerWorld w;
  auto held = w.dialogs.holdNextOpen();
  // Needs its own thread, because the call does not return until the held dialog is closed below.
  std::future<VoidResult> first = std::async(std::launch::async, [&] { return w.state.BrowseLinkSectionFolder("Dinner"); });
  // Without this wait a case below could reach the dialog before the first command and not be
  // refused.
  held.opened.wait();

  const std::string refused = "another file or folder picker is already open";
  struct Case {
    const char* name;
    std::function<std::string(AppState&)> request;
    std::string status;  // empty: the command sets none for a picker error
  } cases[] = {
      {"add audio", [](AppState& s) { auto r = s.BrowseAndLoadTracks(); return r.error ? r.error->message() : ""; },
       "File picker error: " + refused},
      {"link a folder", [](AppState& s) { return errorOf(s.BrowseLinkSectionFolder("Ceremony")); },
       "Folder picker error: " + refused},
      {"open a project", [](AppState& s) { return errorOf(s.BrowseOpenWeddingProject()); },
       "Open project dialog error: " + refused},
      {"pad audio", [](AppState& s) { auto r = s.BrowseSFXFile(2); return r ? "" : r.error().message(); }, ""},
      {"introduction audio", [](AppState& s) { return errorOf(s.AttachIntroAudio("grand_entrance")); }, ""},
  };
  for (const Case& c : cases) {
    // A known text beforehand shows whether a command without a status of its own really left the
    // line alone.
    w.state.setStatus("before");
    EXPECT_EQ(c.request(w.state), refused) << c.name;
    EXPECT_EQ(w.status(), c.status.empty() ? "before" : c.status) << c.name;
  }
  EXPECT_EQ(w.dialogs.shown, 1) << "no second picker was shown";

  // No early return may come before this line: the destructor of a std::async future waits for its
  // thread, and that thread waits for this value. The cases above therefore use EXPECT, not
  // ASSERT.
  held.close.set_value();
  EXPECT_EQ(errorOf(first.get()), "");
  EXPECT_EQ(errorOf(w.state.BrowseLinkSectionFolder("Dinner")), "") << "closed: the next picker may open";
  EXPECT_EQ(w.dialogs.shown, 2);
}

TEST(SpotifySection, SwitchingHandsOverAndCommandsSteerSpotify) {
  PickerWorld w;
  w.state.SwitchSection("Dinner");
  ASSERT_EQ(w.state.LoadTracks({"/m/A.mp3"}).added, 1);
  ASSERT_TRUE(w.state.PlayTrack(0));
  w.state.withLock([](AppData& d) {
    // The mode is written with a capital and the label is blank: the section must still count as
    // Spotify, and its label becomes "Dance Party Playlist".
    d.SectionSpotify["Dance Party"] = SectionConfig{"Spotify", "spotify:playlist:abcdefghij12", "", {}};
  });
  w.spotify.failures.emplace("Next", Error("no Spotify window"));
  w.state.SwitchSection("Dance Party");
  EXPECT_EQ(w.status(), "Section: Dance Party — Spotify Companion (Dance Party Playlist)");
  EXPECT_TRUE(w.player.called("FadeOutAndStop 12"));  // local music makes way over 1.2 s
  EXPECT_TRUE(w.spotify.has("SetActivePlaylist spotify:playlist:abcdefghij12 "));
  EXPECT_TRUE(w.spotify.has("Polling on"));
  // The playlist is opened by a background task, so its call can be checked only after the join.
  w.tasks.join();
  EXPECT_TRUE(w.spotify.has("OpenPlaylist spotify:playlist:abcdefghij12  cue"));

  // With nothing playing or paused locally, the transport commands below go to Spotify instead of
  // the local player.
  w.player.setStatus({});
  EXPECT_EQ(w.state.StartQueue().error().message(), "active section uses Spotify Companion");
  auto skip = w.state.SkipNextTrack();
  EXPECT_EQ(skip.error().message(), "no Spotify window");
  EXPECT_EQ(w.status(), "Spotify: no Spotify window");
  ASSERT_TRUE(w.state.TogglePlayPause());
  EXPECT_EQ(w.status(), "Spotify: toggled Play / Pause");
  w.state.PauseTrack();
  EXPECT_EQ(w.status(), "Spotify paused");
  w.state.FadeOutAndStop(4);
  EXPECT_EQ(w.status(), "Fading out Spotify over 4s...");
  EXPECT_TRUE(w.spotify.has("FadeOutAndPause"));
  w.state.StopTrack();
  EXPECT_EQ(w.status(), "Spotify paused");

  w.state.SwitchSection("Dinner");
  EXPECT_TRUE(w.spotify.has("Park"));
  EXPECT_TRUE(w.spotify.has("Polling off"));
  w.spotify.playing = true;
  ASSERT_TRUE(w.state.PlayTrack(0));  // a local play pauses Spotify first
  EXPECT_FALSE(w.spotify.playing);
}

}  // namespace
}  // namespace vc::app
