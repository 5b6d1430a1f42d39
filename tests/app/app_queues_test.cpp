// Rescans, resets, folder links and live mode over real folders (files probed by name).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "app/app_state.h"
#include "app/fakes.h"
#include "app/wav_fixture.h"
#include "common/path_clean.h"

namespace vc::app {
namespace {

using testing::FakeWorld;
using testing::ScratchDir;
using testing::track;

// Checks how section queues follow real folders: linking, rescanning, resetting, leaving out
// played and removed tracks, and what is then saved. Files are created in a scratch directory,
// while the tracks come from a probe that goes by the path, so the files need no real audio. The
// probe calls a hook first, which lets a test count probes or edit the queue in the middle of a
// scan. Two lists matter per section: the live queue, and the full list from which resets restore
// tracks. Whether a project is set before an edit decides if order and removals are recorded. The
// last test replaces the save callback to look at the project copies handed to it.
struct FolderWorld : FakeWorld {
  ScratchDir dir;
  std::string folder;
  std::function<void(const std::string&)> onProbe;  // runs inside a scan, lock released

  // The base is built before onProbe exists, so the lambda may run only after construction; it
  // reads the hook at each call, which lets tests set it later.
  FolderWorld()
      : FakeWorld([this](const std::string& p) -> Result<Track> {
          if (onProbe) onProbe(p);
          return track(p);
        }) {
    folder = dir.path().string();
  }
  // Returns the cleaned path, so a name starting with "../" gives a plain path beside the scratch
  // directory, one that compares equal to the paths the state keeps.
  std::string file(const std::string& name) {
    std::ofstream(dir.file(name)) << "x";
    return cleanPath(dir.file(name));
  }
  // Reads the live queue, in order. The titles are copied out, so nothing refers to the queue once
  // the lock is released.
  std::vector<std::string> titles(const std::string& section) {
    return state->withLock([&](AppData& d) {
      std::vector<std::string> t;
      for (const auto& tr : d.sectionQueueLocked(section)) t.push_back(tr.Title);
      return t;
    });
  }
  // Reads the full list instead, which still holds tracks that were removed or played.
  std::vector<std::string> fullTitles(const std::string& section) {
    return state->withLock([&](AppData& d) {
      std::vector<std::string> t;
      for (const auto& tr : d.SectionOriginals[section]) t.push_back(tr.Title);
      return t;
    });
  }
};

TEST(Folders, LinkRescanAndTheirErrors) {
  FolderWorld w;
  w.file("b.mp3");
  w.file("A.wav");
  w.state->SwitchSection("Dinner");
  // A blank path is accepted but links nothing, as the "no folder linked" errors below confirm.
  EXPECT_TRUE(w.state->LinkSectionFolder("", "   "));
  EXPECT_EQ(w.state->LinkSectionFolder("", w.file("c.txt")).error().message(), "selected path is not a valid folder");
  EXPECT_EQ(w.state->OpenSectionFolder("").error().message(),
            "no folder linked — create a Wedding Project or Link Existing Folder first");
  EXPECT_EQ(w.state->ResetSectionTracks("Dinner").error().message(), "no folder linked for Dinner");

  // The trailing "/." must be gone from the stored folder, since the status and the xdg-open
  // argument are compared with the plain path.
  ASSERT_TRUE(w.state->LinkSectionFolder("", w.folder + "/."));
  EXPECT_EQ(w.status(), "Linked Dinner folder: " + w.folder);
  // c.txt also lies in the folder by now and must not become a track.
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"A", "b"}));
  w.state->withLock([](AppData& d) { EXPECT_EQ(d.CurrentIndex, 0); });

  ASSERT_TRUE(w.state->OpenSectionFolder(""));
  EXPECT_EQ(w.status(), "Opened Dinner folder");
  ASSERT_EQ(w.launcher.started.size(), 1u);
  EXPECT_EQ(w.launcher.started[0], (std::vector<std::string>{"xdg-open", w.folder}));
}

TEST(Folders, OpeningCreatesMissingFoldersWithoutChangingExistingOnes) {
  namespace fs = std::filesystem;
  FolderWorld w;
  // This folder starts as 0700, so opening it must not reset its mode to the 0755 used for new
  // folders.
  const std::string existing = w.folder + "/private";
  fs::create_directory(existing);
  fs::permissions(existing, fs::perms(0700), fs::perm_options::replace);
  const std::string missing = w.folder + "/new/01_Ceremony";
  struct Case {
    std::string folder;
    // Lists each level that has to be checked: for new/01_Ceremony both "new" and "01_Ceremony"
    // are created, and both need mode 0755.
    std::vector<std::pair<std::string, unsigned>> modes;  // folder -> mode after opening
  };
  const Case cases[] = {
      {existing, {{existing, 0700}}},
      {missing, {{w.folder + "/new", 0755}, {missing, 0755}}},
  };
  // The mask belongs to the whole process and is put back after the loop. The loop uses EXPECT so
  // that a failed check cannot return before that.
  const mode_t oldMask = ::umask(0);  // the modes asked for, unmasked
  for (const auto& c : cases) {
    w.state->withLock([&](AppData& d) { d.SectionFolders["Dinner"] = c.folder; });
    EXPECT_TRUE(w.state->OpenSectionFolder("Dinner")) << c.folder;
    for (const auto& [folder, mode] : c.modes) {
      EXPECT_EQ(static_cast<unsigned>(fs::status(folder).permissions()), mode) << folder;
    }
  }
  ::umask(oldMask);
  // The path runs through a regular file. The error must name plain.mp3, the part that blocks the
  // way, not the "sub" below it.
  w.state->withLock([&](AppData& d) { d.SectionFolders["Dinner"] = w.file("plain.mp3") + "/sub"; });
  EXPECT_EQ(w.state->OpenSectionFolder("Dinner").error().message(),
            "mkdir " + w.folder + "/plain.mp3: not a directory");
}

TEST(Folders, RescanFollowsTheSavedOrderOnlyWithAProject) {
  FolderWorld w;
  w.file("b.mp3");
  w.file("A.wav");
  w.state->SwitchSection("Dinner");
  ASSERT_TRUE(w.state->LinkSectionFolder("", w.folder));
  // Moves the track at index 1 up one place, giving an order that differs from the sorted one.
  ASSERT_TRUE(w.state->MoveTrack(1, -1));
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"b", "A"}));
  w.file("0.mp3");
  w.state->RescanSectionFolder("Dinner");
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"0", "A", "b"}));  // no project: sorted again

  w.state->withLock([](AppData& d) {
    d.Project = std::make_shared<WeddingProject>();
    // The order is kept as file names relative to the section's folder, not as full paths or
    // titles.
    d.Project->Sections["Dinner"].TrackOrder = {"b.mp3", "A.wav"};
  });
  w.file("1.mp3");
  w.state->RescanSectionFolder("Dinner");
  // Files named in the saved order come first, in that order; 0.mp3 and 1.mp3 are not in it and
  // follow, sorted.
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"b", "A", "0", "1"}));
  // The rescan also writes the longer order back to the project, so the new files keep their
  // places next time.
  w.state->withLock([](AppData& d) {
    EXPECT_EQ(d.Project->Sections["Dinner"].TrackOrder,
              (std::vector<std::string>{"b.mp3", "A.wav", "0.mp3", "1.mp3"}));
  });
}

TEST(Folders, ARescanProbesEachNewFileOnce) {
  FolderWorld w;
  std::map<std::string, int> probes;
  // Counts by bare file name, so the expected map does not depend on the scratch directory's path.
  w.onProbe = [&](const std::string& p) { ++probes[std::filesystem::path(p).filename().string()]; };
  w.file("a.mp3");
  w.state->SwitchSection("Dinner");
  ASSERT_TRUE(w.state->LinkSectionFolder("", w.folder));
  // Set before the removal, so that it is recorded and the rescan leaves a.mp3 out of the queue.
  w.state->withLock([](AppData& d) { d.Project = std::make_shared<WeddingProject>(); });
  ASSERT_TRUE(w.state->RemoveTrack(0));  // a removed entry is still in the full list
  w.file("b.mp3");
  w.file("c.wav");
  // Drops the count from linking, which had already probed a.mp3.
  probes.clear();
  w.state->RescanSectionFolder("Dinner");
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(w.fullTitles("Dinner"), (std::vector<std::string>{"a", "b", "c"}));
  // b and c belong to both the queue and the full list, yet one probe has to serve both; a is
  // probed for the full list alone.
  EXPECT_EQ(probes, (std::map<std::string, int>{{"a.mp3", 1}, {"b.mp3", 1}, {"c.wav", 1}}));
}

TEST(Folders, RescanKeepsThePlayingTrackUnderTheCursor) {
  FolderWorld w;
  w.file("a.mp3");
  const std::string b = w.file("b.mp3");
  w.file("c.mp3");
  w.state->SwitchSection("Dinner");
  ASSERT_TRUE(w.state->LinkSectionFolder("", w.folder));
  ASSERT_TRUE(w.state->PlayTrack(1));
  // Puts the cursor on c while b is playing, so the two indexes differ before the rescan.
  w.state->withLock([](AppData& d) { d.CurrentIndex = 2; });
  w.file("0.mp3");
  w.state->RescanSectionFolder("Dinner");
  // The new list is 0, a, b, c: b moves from index 1 to 2. The cursor goes to b as well, not to c,
  // which now stands at 3.
  w.state->withLock([&](AppData& d) {
    EXPECT_EQ(d.PlayingPath, b);
    EXPECT_EQ(d.PlayingIndex, 2);
    EXPECT_EQ(d.CurrentIndex, 2);
  });
}

TEST(Folders, PlayedAndRemovedTracksStayOutUntilAReset) {
  FolderWorld w;
  w.state->withLock([](AppData& d) { d.Project = std::make_shared<WeddingProject>(); });
  w.file("a.mp3");
  const std::string b = w.file("b.mp3");
  w.file("c.mp3");
  w.state->SwitchSection("Dinner");
  ASSERT_TRUE(w.state->LinkSectionFolder("", w.folder));
  ASSERT_TRUE(w.state->RemoveTrack(2));  // c, recorded as removed (project open)
  w.state->withLock([&](AppData& d) { d.markTrackPlayedLocked(b); });
  w.state->RescanSectionFolder("Dinner");
  // b is missing because it was played and c because it was removed, although both files are still
  // in the folder; the full list keeps them.
  EXPECT_EQ(w.titles("Dinner"), std::vector<std::string>{"a"});
  EXPECT_EQ(w.fullTitles("Dinner"), (std::vector<std::string>{"a", "b", "c"}));

  ASSERT_TRUE(w.state->ResetCurrentQueue());
  EXPECT_EQ(w.status(), "Reset Dinner queue (3 tracks restored)");
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"a", "b", "c"}));
  // The reset must also clear the played mark and the removal record, or the next rescan would
  // take b and c out again.
  w.state->withLock([&](AppData& d) {
    EXPECT_FALSE(d.isTrackPlayedLocked(b));
    EXPECT_TRUE(d.SectionRemoved["Dinner"].empty());
  });

  ASSERT_TRUE(w.state->RemoveTrack(0));
  // A blank name means the active section here too. This reset reloads from the folder and brings
  // back the track removed just above.
  ASSERT_TRUE(w.state->ResetSectionTracks(" "));
  EXPECT_EQ(w.status(), "Reloaded 3 tracks from Dinner folder");
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"a", "b", "c"}));

  // This path is in no queue, so its mark goes away only if the reset clears the whole played
  // history and not just the marks of restored tracks.
  w.state->withLock([&](AppData& d) { d.markTrackPlayedLocked("/elsewhere/x.mp3"); });
  ASSERT_TRUE(w.state->ResetAllQueues());
  EXPECT_EQ(w.status(), "Reset all queues (3 tracks restored, played history cleared)");
  w.state->withLock([&](AppData& d) { EXPECT_TRUE(d.PlayedTracks.empty()); });
}

TEST(Folders, ARescanOverlappingAnEditScansAgainInsteadOfUndoingIt) {
  FolderWorld w;
  // The scratch directory's own name makes the file name unique. The file lies beside that
  // directory, not inside it, so the test deletes it itself.
  const std::string outside = w.file("../" + w.dir.path().filename().string() + "-outside.mp3");
  w.state->SwitchSection("Dinner");
  ASSERT_EQ(w.state->LoadTracks({outside}).added, 1);
  // Set directly instead of linked, so that no scan runs yet and the queue still holds just the
  // outside track.
  w.state->withLock([&](AppData& d) { d.SectionFolders["Dinner"] = w.folder; });
  w.file("new.mp3");
  bool edited = false;
  w.onProbe = [&](const std::string& p) {
    // The edit must happen once. The repeated scan probes new.mp3 again, and removing index 0 a
    // second time would fail or hit another track.
    if (edited || p.find("new.mp3") == std::string::npos) return;
    edited = true;
    ASSERT_TRUE(w.state->RemoveTrack(0));  // the operator removes the dropped track mid-scan
  };
  // Installing the result of the first scan would bring the outside track back, since it was still
  // queued when that scan began.
  w.state->RescanSectionFolder("Dinner");
  EXPECT_TRUE(edited);
  EXPECT_EQ(w.titles("Dinner"), std::vector<std::string>{"new"});
  std::filesystem::remove(outside);
}

// A reset that scans the folder (the full list being empty) keeps a track added while it scanned.
TEST(Folders, ResetsKeepATrackAddedDuringTheirScan) {
  // Both resets must pass the same scenario; each gets a new world, as the first run leaves its
  // queue filled.
  for (const bool all : {false, true}) {
    FolderWorld w;
    w.file("a.mp3");
    w.file("b.mp3");
    const std::string outside = w.file("../" + w.dir.path().filename().string() + "-added.mp3");
    w.state->SwitchSection("Dinner");
    // Setting the folder directly leaves the full list empty, which is what makes the reset scan.
    w.state->withLock([&](AppData& d) { d.SectionFolders["Dinner"] = w.folder; });
    bool added = false;
    w.onProbe = [&](const std::string&) {
      if (added) return;
      // Set before LoadTracks, because that call probes its file through this same hook and would
      // otherwise add again without end.
      added = true;
      ASSERT_EQ(w.state->LoadTracks({outside}).added, 1);
    };
    ASSERT_TRUE(all ? w.state->ResetAllQueues() : w.state->ResetCurrentQueue());
    EXPECT_TRUE(added);
    // The scanned files come first and the track added meanwhile goes to the end, in the queue and
    // in the full list alike.
    const std::vector<std::string> want{"a", "b", w.dir.path().filename().string() + "-added"};
    EXPECT_EQ(w.titles("Dinner"), want) << (all ? "all queues" : "current queue");
    EXPECT_EQ(w.fullTitles("Dinner"), want) << (all ? "all queues" : "current queue");
    std::filesystem::remove(outside);
  }
}

// Rescans and resets write the section's order entries themselves (the save after them shares
// them): they must be the entries of the queue installed, also when live mode leaves played tracks
// out.
TEST(Folders, RescanAndResetOrderEntriesAreTheInstalledQueues) {
  FolderWorld w;
  w.state->withLock([](AppData& d) { d.Project = std::make_shared<WeddingProject>(); });
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}) w.file(name);
  w.state->SwitchSection("Dinner");
  ASSERT_TRUE(w.state->LinkSectionFolder("", w.folder));
  ASSERT_TRUE(w.state->ReorderTrack(4, 0));   // e a b c d
  ASSERT_TRUE(w.state->RemoveTrack(3));       // c, recorded as removed
  // Marking the paths directly leaves the queue as e a b d; the rescan is what takes a and d out,
  // leaving e b.
  w.state->withLock([&](AppData& d) {
    d.markTrackPlayedLocked(w.folder + "/a.mp3");
    d.markTrackPlayedLocked(w.folder + "/d.mp3");
  });
  w.state->RescanSectionFolder("Dinner");
  EXPECT_EQ(w.titles("Dinner"), (std::vector<std::string>{"e", "b"}));
  // The build function expects the lock to be held, hence withLock even though its argument is
  // unused.
  auto saved = w.state->withLock([&](AppData&) { return w.state->buildProjectForSaveLocked(); });
  ASSERT_TRUE(saved);
  const auto& dinner = saved->Sections.at("Dinner");
  // The played tracks a and d are missing from the order but are not listed as removed; that list
  // holds c alone.
  EXPECT_EQ(dinner.TrackOrder, (std::vector<std::string>{"e.mp3", "b.mp3"}));
  EXPECT_EQ(dinner.RemovedTracks, std::vector<std::string>{"c.mp3"});
  // Derives the order again from the installed queue, so entries written by the rescan that differ
  // from it would show up.
  w.state->withLock([&](AppData& d) {
    EXPECT_EQ(dinner.TrackOrder, tracksToOrderList(w.folder, d.sectionQueueLocked("Dinner")));
  });

  ASSERT_TRUE(w.state->ResetCurrentQueue());  // as do resets
  saved = w.state->withLock([&](AppData&) { return w.state->buildProjectForSaveLocked(); });
  // All five tracks return with e still in front: the reset keeps the manual reorder and does not
  // go back to sorted order.
  EXPECT_EQ(saved->Sections.at("Dinner").TrackOrder,
            (std::vector<std::string>{"e.mp3", "a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
  EXPECT_TRUE(saved->Sections.at("Dinner").RemovedTracks.empty());
}

TEST(LiveMode, SwitchAndDropFolderAliases) {
  FakeWorld w([](const std::string& p) -> Result<Track> { return track(p); });
  // The return value is the new setting, not whether the call succeeded.
  EXPECT_FALSE(w.state->SetAutoRemovePlayed(false));
  EXPECT_EQ(w.status(), "Auto-Remove Played OFF — songs remain in queue after playing");
  // Live mode and auto-remove are one setting: this call must set AutoRemovePlayed and show the
  // same status.
  EXPECT_TRUE(w.state->SetLiveMode(true));
  EXPECT_EQ(w.status(), "Auto-Remove Played ON — played/skipped songs auto-remove & cannot be re-added");
  w.state->withLock([](AppData& d) {
    EXPECT_TRUE(d.AutoRemovePlayed);
    d.markTrackPlayedLocked("/tmp/vowcaster-drop-abc/1/Our Song.mp3");
    // Under the drop folders the file name alone identifies a song, ignoring case: abc/1/Our
    // Song.mp3 and xyz/4/our song.MP3 count as one.
    EXPECT_TRUE(d.isTrackPlayedLocked("/tmp/vowcaster-drop-xyz/4/our song.MP3"));
    // Outside the drop folders the same file name is not enough, so a song in the music library
    // stays unplayed.
    EXPECT_FALSE(d.isTrackPlayedLocked("/music/Our Song.mp3"));
    d.unmarkTrackPlayedLocked("/tmp/vowcaster-drop-abc/1/Our Song.mp3");
    EXPECT_TRUE(d.PlayedTracks.empty());
  });
}

}  // namespace
}  // namespace vc::app

namespace vc::app {
namespace {

// Edits save the project by themselves, and each copy handed to the save callback has to be
// complete, including sections the edit did not touch.
TEST(QuietSave, EveryWrittenCopyIsCompleteWhileOnlyEditedSectionsAreRebuilt) {
  testing::FakePlayer player;
  testing::FakeLights lights;
  testing::FakeLauncher launcher;
  ManualClock clock;
  TaskGroup tasks;
  std::vector<WeddingProject> written;
  AppState state(AppDeps{player, lights, nullptr, clock, launcher, nullptr, tasks, Paths{},
                         [](const std::string& p) -> Result<Track> { return track(p); },
                         [&](const WeddingProject& p, uint64_t) -> VoidResult {
                           // Stores a copy of the project, so that each save can be examined after
                           // later edits.
                           written.push_back(p);
                           return {};
                         },
                         {}});
  state.withLock([](AppData& d) {
    d.Project = std::make_shared<WeddingProject>();
    d.SectionFolders["Ceremony"] = "/w/01_Ceremony";
  });
  state.SwitchSection("Ceremony");
  // One file lies inside the Ceremony folder and one outside: the first is saved as the bare name
  // x.mp3, the second with its full path.
  ASSERT_EQ(state.LoadTracks({"/w/01_Ceremony/x.mp3", "/elsewhere/y.mp3"}).added, 2);
  state.SwitchSection("Dinner");
  ASSERT_EQ(state.LoadTracks({"/m/a.mp3"}).added, 1);
  ASSERT_EQ(state.LoadTracks({"/m/b.mp3"}).added, 1);
  ASSERT_TRUE(state.ReorderTrack(1, 0));
  state.autoSaveProjectQuiet();
  // Three loads, one reorder and the explicit save give at least five copies; the check allows for
  // more.
  ASSERT_GE(written.size(), 5u);
  for (size_t i = 1; i < written.size(); ++i) {  // every copy after the first Ceremony add
    EXPECT_EQ(written[i].Sections["Ceremony"].TrackOrder, (std::vector<std::string>{"x.mp3", "/elsewhere/y.mp3"}))
        << "copy " << i;
  }
  EXPECT_EQ(written.back().Sections["Dinner"].TrackOrder, (std::vector<std::string>{"/m/b.mp3", "/m/a.mp3"}));
  // Nine sections are written although tracks were added to just two of them.
  EXPECT_EQ(written.back().Sections.size(), 9u);
  state.withLock([](AppData& d) {
    EXPECT_EQ(d.Project->Sections["Ceremony"].TrackOrder.size(), 2u);  // the live record keeps its own
  });
}

}  // namespace
}  // namespace vc::app
