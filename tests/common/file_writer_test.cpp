#include "common/file_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "common/json_read.h"
#include "scratch_dir.h"

namespace vc {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScratchDir;

size_t entriesIn(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(WriteFileAtomic, WritesContentAndExactMode) {
  ScratchDir scratch;
  const mode_t oldMask = umask(077);
  for (const mode_t mode : {mode_t(0600), mode_t(0644), mode_t(0640)}) {
    const fs::path target = scratch.path() / "settings.json";
    const std::string data = "{\"mode\": " + std::to_string(mode) + "}";
    auto r = writeFileAtomic(target, data, mode);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(readFile(target), data);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  umask(oldMask);
  EXPECT_EQ(entriesIn(scratch.path()), 1u);  // no temporary file left behind
}

TEST(WriteFileAtomic, StaleSequenceIsDroppedAsSuccess) {
  ScratchDir scratch;
  const fs::path target = scratch.path() / "project.vcq.json";
  const uint64_t older = nextWriteSequence();
  const uint64_t newer = nextWriteSequence();
  ASSERT_LT(older, newer);
  ASSERT_TRUE(writeFileAtomic(target, "new", newer));
  EXPECT_TRUE(writeFileAtomic(target, "old", older));
  EXPECT_EQ(readFile(target), "new");
  // The same path spelled differently is the same file.
  EXPECT_TRUE(writeFileAtomic(scratch.path() / "." / "project.vcq.json", "old", older));
  EXPECT_EQ(readFile(target), "new");
  ASSERT_TRUE(writeFileAtomic(target, "newest"));
  EXPECT_EQ(readFile(target), "newest");
}

TEST(WriteFileAtomic, RacingWritersLeaveTheNewestWholeFile) {
  ScratchDir scratch;
  const fs::path target = scratch.path() / "race.json";
  constexpr int kThreads = 8;
  constexpr int kWrites = 8;
  std::atomic<uint64_t> newestTaken{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        const uint64_t seq = nextWriteSequence();
        uint64_t seen = newestTaken.load();
        while (seen < seq && !newestTaken.compare_exchange_weak(seen, seq)) {
        }
        // Large enough that an interleaved write would show as a torn file.
        const std::string body = "{\"seq\": " + std::to_string(seq) + ", \"writer\": " + std::to_string(t) +
                                 ", \"pad\": \"" + std::string(20000 + t * 1000, static_cast<char>('a' + t)) + "\"}";
        if (!writeFileAtomic(target, body, seq)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  auto doc = json::parseDocument(readFile(target));
  ASSERT_TRUE(doc) << doc.error().message();
  int64_t seq = 0;
  ASSERT_TRUE(json::readField(*doc, "seq", seq));
  EXPECT_EQ(static_cast<uint64_t>(seq), newestTaken.load());
  EXPECT_EQ(entriesIn(scratch.path()), 1u);
}

TEST(WriteFileAtomic, ReplacesALinkInsteadOfWritingThroughIt) {
  ScratchDir scratch;
  const fs::path victim = scratch.path() / "victim";
  { std::ofstream(victim) << "keep"; }
  const fs::path target = scratch.path() / "voice_test.mp3";
  fs::create_symlink(victim, target);
  ASSERT_TRUE(writeFileAtomic(target, "mp3", 0600));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(readFile(target), "mp3");
  EXPECT_EQ(readFile(victim), "keep");
}

TEST(WriteFileAtomic, MissingFolderIsAnErrorNamingThePath) {
  ScratchDir scratch;
  const fs::path target = scratch.path() / "no-such-folder" / "x.json";
  auto r = writeFileAtomic(target, "x");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find(target.string()), std::string::npos) << r.error().message();
  EXPECT_NE(r.error().message().find("no such file"), std::string::npos) << r.error().message();
}

// Leftovers of a killed run: only this writer's own temporary names for the file are removed, and
// never one a live writer still holds.
TEST(WriteFileAtomic, TheFirstWriteSweepsAKilledRunsTemporaryFiles) {
  ScratchDir scratch;
  const fs::path dir = scratch.path();
  auto plant = [&](const std::string& name) {
    std::ofstream(dir / name) << "half a save";
    return dir / name;
  };
  const fs::path stale1 = plant(".wedding.vcq.json.tmp-0123456789abcdef");
  const fs::path stale2 = plant(".wedding.vcq.json.tmp-fedcba9876543210");
  const std::vector<fs::path> kept = {
      plant(".wedding.vcq.json.tmp-0123456789ABCDEF"),  // not the writer's digits
      plant(".wedding.vcq.json.tmp-0123456789abcde"),   // one digit short
      plant(".other.json.tmp-0123456789abcdef"),        // another file's
      plant("wedding.vcq.json.tmp-0123456789abcdef"),   // not hidden
      plant("notes.txt"),
  };
  // A live writer's file: its lock is held.
  const fs::path live = plant(".wedding.vcq.json.tmp-00000000000000aa");
  const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(liveFd, 0);
  ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
  // A link of the pattern is not followed; its target stays.
  const fs::path target = plant("precious.txt");
  fs::create_symlink(target, dir / ".wedding.vcq.json.tmp-1111111111111111");

  ASSERT_TRUE(writeFileAtomic(dir / "wedding.vcq.json", "{}"));
  EXPECT_FALSE(fs::exists(stale1));
  EXPECT_FALSE(fs::exists(stale2));
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(live));
  EXPECT_EQ(readFile(target), "half a save");
  ::close(liveFd);

  // Once the live writer is gone, an explicit sweep at start-up takes its file too.
  removeStaleTempFiles(dir / "wedding.vcq.json");
  EXPECT_FALSE(fs::exists(live));
  EXPECT_EQ(readFile(dir / "wedding.vcq.json"), "{}");
}

// The start-up sweep of a whole folder: this writer's temporary files of any name go, whatever
// else is there stays, and so does one a live writer holds.
TEST(WriteFileAtomic, AFolderSweepTakesEveryNamesLeftoversAndNothingElse) {
  ScratchDir scratch;
  const fs::path dir = scratch.path();
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".wedding_graphic.png.tmp-0123456789abcdef", true},
      {".01_Introduction_Guest.mp3.tmp-fedcba9876543210", true},
      {".a.tmp-0000000000000000", true},
      {"..tmp-0123456789abcdef", false},                        // no name
      {".wedding_graphic.png.tmp-0123456789ABCDEF", false},     // not the writer's digits
      {".wedding_graphic.png.tmp-0123456789abcdef0", false},    // one digit too many
      {".wedding_graphic.png.tmp-0123456789abcde", false},      // one short
      {"wedding_graphic.png.tmp-0123456789abcdef", false},      // not hidden
      {".wedding_graphic.png.tmp0123456789abcdefg", false},
      {"wedding_graphic.png", false},
  };
  for (const auto& c : cases) std::ofstream(dir / c.name) << "half a save";
  const fs::path live = dir / ".settings.json.tmp-00000000000000aa";
  std::ofstream(live) << "being written";
  const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(liveFd, 0);
  ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
  fs::create_directory(dir / ".folder.tmp-0123456789abcdef");  // only regular files are ours

  removeStaleTempFilesIn(dir);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::is_directory(dir / ".folder.tmp-0123456789abcdef"));
  ::close(liveFd);
}

}  // namespace
}  // namespace vc
