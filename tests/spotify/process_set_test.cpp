// The Spotify process set read from a /proc tree laid out by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/scratch_dir.h"
#include "spotify/linux_platform.h"

namespace vc::spotify {
namespace {

namespace fs = std::filesystem;

// Either the base name of the link target or the process name is enough, and it must match as a
// whole: spotifyd stays out although it starts with the right letters.
TEST(SpotifyProcessSet, ExecutableBaseNameOrProcessNameIgnoringCase) {
  struct Process {
    const char* pid;
    const char* exe;   // link target; nullptr: no readable link
    const char* comm;  // nullptr: none
    bool inSet;
  } processes[] = {
      {"101", "/opt/spotify/spotify", "spotify", true},
      {"102", "/usr/share/spotify/Spotify", "Spotify", true},
      {"103", "/opt/spotify/spotify (deleted)", "spotify", true},
      {"104", "/usr/lib/electron/electron", "spotify", true},  // a wrapper's executable
      {"105", nullptr, "Spotify", true},                       // the link cannot be read
      {"106", "/usr/bin/bash", "bash", false},
      {"107", "/usr/bin/spotifyd", "spotifyd", false},
      {"108", nullptr, nullptr, false},
  };
  testing::ScratchDir proc;
  for (const Process& p : processes) {
    const fs::path dir = proc.path() / p.pid;
    fs::create_directories(dir);
    // The targets need not exist, since a symlink stores just the text that the lookup reads.
    if (p.exe) fs::create_symlink(p.exe, dir / "exe");
    if (p.comm) std::ofstream(dir / "comm") << p.comm << '\n';
  }
  // A folder whose name is not a number must be passed over even though its process name matches.
  fs::create_directories(proc.path() / "self");
  std::ofstream(proc.path() / "self" / "comm") << "spotify\n";

  std::vector<int> want;
  for (const Process& p : processes)
    if (p.inSet) want.push_back(std::stoi(p.pid));
  std::vector<int> got = findSpotifyPIDs(proc.path().string());
  // Directory listings come in no fixed order, so sort before comparing with the ascending list.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  const std::vector<int> filtered = findSpotifyPIDs(proc.path().string(), [](int pid) { return pid == 104; });
  // The filter narrows the matches: five processes qualify, and the predicate leaves 104.
  EXPECT_EQ(filtered, std::vector<int>{104});
}

}  // namespace
}  // namespace vc::spotify
