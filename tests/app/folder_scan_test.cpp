/*
 * Checks scanAudioFolder and withoutRemoved on real scratch folders. The files hold a single
 * letter, so probing is faked: the probers decide by file name and count their calls, which shows
 * what the scan opened. Results are mostly compared as ordered lists of file names: saved order
 * first, then kept tracks from elsewhere, then the rest in byte order. Unprobeable, missing,
 * duplicate and removed entries are left out without an error.
 */
#include "app/folder_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/wav_fixture.h"
#include "audio/probe.h"
#include "common/path_clean.h"

namespace vc::app {
namespace {

using testing::ScratchDir;

// Probes by name only and counts calls, so the test sees which files the scan had to open.
struct CountingProber {
  int calls = 0;
  TrackProber fn() {
    // The lambda points back at this prober, which must outlive every scan that uses it. calls is
    // a plain int; the test that probes on several threads has its own atomic counter.
    return [this](const std::string& p) -> Result<Track> {
      ++calls;
      if (p.ends_with("bad.mp3")) return fail("cannot decode");
      return Track{p, vc::audio::titleFromPath(p), 2, 44100};
    };
  }
};

void touch(const std::string& p) { std::ofstream(p) << "x"; }

std::vector<std::string> names(const std::vector<Track>& ts) {
  std::vector<std::string> out;
  for (const auto& t : ts) out.push_back(std::filesystem::path(t.Path).filename().string());
  return out;
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path().string();
    touch(dir.file("b.mp3"));
    touch(dir.file("A.wav"));
    touch(dir.file("c.txt"));
    // A folder with an audio extension: a scan that judged by name alone would list it.
    std::filesystem::create_directory(dir.path() / "sub.mp3");
    outside = (outsideDir.path() / "dropped.mp3").string();
    touch(outside);
  }
  ScratchDir dir, outsideDir;
  std::string folder, outside;
  CountingProber prober;
};

TEST_F(ScanTest, OrderTable) {
  struct Case {
    const char* name;
    std::vector<std::string> order, removed;
    bool withOutsideTrack;
    bool newFile;  // 0.mp3 present in the folder
    std::vector<std::string> want;
  };
  // Byte order puts digits before upper case before lower case: 0.mp3, A.wav, b.mp3. In the row
  // with the kept outside track, b.mp3 comes from the saved order, dropped.mp3 from existing, then
  // 0.mp3 and A.wav follow; the blank removed entry takes nothing out.
  const Case cases[] = {
      {"no saved order: byte order, upper case first, other files and folders ignored", {}, {}, false, false,
       {"A.wav", "b.mp3"}},
      {"saved order first, a new file after it", {"b.mp3", "A.wav"}, {}, false, true, {"b.mp3", "A.wav", "0.mp3"}},
      {"removed entries stay out, relative or full", {}, {"A.wav"}, false, true, {"0.mp3", "b.mp3"}},
      {"kept track from outside the folder sits between the order and the rest", {"b.mp3"}, {" "}, true, true,
       {"b.mp3", "dropped.mp3", "0.mp3", "A.wav"}},
      {"saved order may name the outside track by its full path", {"OUTSIDE", "A.wav"}, {}, true, true,
       {"dropped.mp3", "A.wav", "0.mp3", "b.mp3"}},
      {"entries missing from disk and duplicates are skipped", {"gone.mp3", "A.wav", "./A.wav"}, {}, false, true,
       {"A.wav", "0.mp3", "b.mp3"}},
  };
  for (const auto& c : cases) {
    if (c.newFile) {
      touch(dir.file("0.mp3"));
    } else {
      // The rows share one folder, so a 0.mp3 left by an earlier row has to go. Removing an absent
      // file is not an error.
      std::filesystem::remove(dir.path() / "0.mp3");
    }
    std::vector<std::string> order;
    for (const auto& o : c.order) order.push_back(o == "OUTSIDE" ? outside : o);
    std::vector<Track> existing;
    if (c.withOutsideTrack) existing.push_back(Track{outside, "dropped", 3, 44100});
    EXPECT_EQ(names(scanAudioFolder(folder, order, c.removed, existing, prober.fn())), c.want) << c.name;
  }
}

TEST_F(ScanTest, ReusesQueuedTracksAndProbesOnlyNewFiles) {
  std::vector<Track> existing{Track{folder + "/A.wav", "A", 99, 48000}};
  auto out = scanAudioFolder(folder, {}, {}, existing, prober.fn());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].DurationSec, 99);  // the already probed track, not a fresh probe
  // Only b.mp3 is probed: A.wav is matched by its path in existing, and c.txt and the sub.mp3
  // folder are not opened.
  EXPECT_EQ(prober.calls, 1);
}

TEST_F(ScanTest, UnprobeableAndVanishedFilesAreSkippedSilently) {
  touch(dir.file("bad.mp3"));
  std::vector<Track> existing{Track{outside, "dropped", 3, 44100}};
  // The track is still in existing, but with its file gone the scan must drop it.
  std::filesystem::remove(outside);
  EXPECT_EQ(names(scanAudioFolder(folder, {}, {}, existing, prober.fn())),
            (std::vector<std::string>{"A.wav", "b.mp3"}));
}

TEST_F(ScanTest, TheScanWithoutRemovedEntriesLessThemIsTheScanWithThem) {
  touch(dir.file("0.mp3"));
  const std::vector<std::string> order{"b.mp3", outside, "A.wav"};
  const std::vector<Track> existing{Track{outside, "dropped", 3, 44100}};
  const std::vector<std::vector<std::string>> removedCases{
      {}, {"A.wav"}, {" b.mp3 ", outside}, {folder + "/0.mp3", "gone.mp3"}, {"./sub/../A.wav", " "}};
  // Scanned once with nothing removed, then filtered for each case. The test compares the two
  // routes with each other, so it does not pin down whether a spelling such as " b.mp3 " matches.
  const auto full = scanAudioFolder(folder, order, {}, existing, prober.fn());
  for (const auto& removed : removedCases) {
    EXPECT_EQ(names(withoutRemoved(full, folder, removed)),
              names(scanAudioFolder(folder, order, removed, existing, prober.fn())))
        << ::testing::PrintToString(removed);
  }
}

TEST(ScanFolder, ProbingOnSeveralThreadsKeepsTheOrderAndTheSkips) {
  ScratchDir dir;
  for (int i = 0; i < 300; ++i) touch(dir.file((i % 7 == 3 ? "bad" : "t") + std::to_string(1000 + i) + ".mp3"));
  std::atomic<int> calls{0};
  const TrackProber probe = [&](const std::string& p) -> Result<Track> {
    ++calls;
    if (pathBase(p).starts_with("bad")) return fail("cannot decode");
    return Track{p, vc::audio::titleFromPath(p), 2, 44100};
  };
  const std::vector<std::string> order{"t1299.mp3", "bad1003.mp3", "t1000.mp3"}, removed{"t1001.mp3"};
  const auto one = scanAudioFolder(dir.path().string(), order, removed, {}, probe, 1);
  // 300 files less the removed t1001.mp3, which is not probed. The exchange also clears the
  // counter for the second scan.
  EXPECT_EQ(calls.exchange(0), 299);
  const auto four = scanAudioFolder(dir.path().string(), order, removed, {}, probe, 4);
  EXPECT_EQ(calls.load(), 299);
  // i % 7 == 3 holds for 3, 10, and so on up to 297, which makes 43 bad files and leaves 256
  // tracks.
  EXPECT_EQ(one.size(), 299u - 43u);
  EXPECT_EQ(names(four), names(one));
  EXPECT_EQ(names(one).front(), "t1299.mp3");
}

TEST(ScanFolder, UnreadableFolderKeepsOutsideTracksAndOrder) {
  ScratchDir other;
  const std::string kept = other.file("kept.wav");
  touch(kept);
  CountingProber prober;
  const std::vector<std::string> order{kept};
  // existing is empty here, so kept.wav comes in through its full path in the saved order alone.
  auto out = scanAudioFolder("/nonexistent/folder", order, {}, {}, prober.fn());
  EXPECT_EQ(names(out), std::vector<std::string>{"kept.wav"});
}

}  // namespace
}  // namespace vc::app
