/*
 * Checks how Paths chooses its folders from a given root or from the environment, and how
 * privateDir() creates, tightens or refuses the per-user folder. The privateDir() tests root Paths
 * in a ScratchDir and look at the returned path, the mode on disk or the error text. The
 * environment test changes process-wide variables through EnvGuard instead; each guard ends with
 * its block, so the second block starts from the original values.
 */
#include "common/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "scratch_dir.h"

namespace vc {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Uses lstat, so for a symbolic link this is the link's own mode and not its target's. The mask
// 07777 drops the file-type bits, which lets callers compare with plain values such as 0700.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(Paths, PrivateDirIsCreatedAndTightened) {
  ScratchDir scratch;
  const Paths paths = Paths::under(scratch.path());
  auto dir = paths.privateDir();
  ASSERT_TRUE(dir) << dir.error().message();
  EXPECT_EQ(*dir, paths.tempDir / ("vowcaster-" + std::to_string(geteuid())));
  EXPECT_TRUE(fs::is_directory(*dir));
  EXPECT_EQ(modeOf(*dir), 0700u);

  // Loosened by hand: the second call must accept the existing folder and bring 0755 back to 0700.
  ASSERT_EQ(chmod(dir->c_str(), 0755), 0);
  auto again = paths.privateDir();
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *dir);
  EXPECT_EQ(modeOf(*dir), 0700u);
}

TEST(Paths, PrivateDirUsesRuntimeDirWhenKnown) {
  ScratchDir scratch;
  Paths paths = Paths::under(scratch.path());
  paths.runtimeDir = scratch.path() / "run";
  fs::create_directory(paths.runtimeDir);
  auto dir = paths.privateDir();
  ASSERT_TRUE(dir) << dir.error().message();
  // Under a runtime folder the name carries no user id, unlike the name used under tempDir.
  EXPECT_EQ(*dir, paths.runtimeDir / "vowcaster");
  EXPECT_EQ(modeOf(*dir), 0700u);
}

TEST(Paths, PrivateDirRefusesLinksAndFiles) {
  ScratchDir scratch;
  const Paths paths = Paths::under(scratch.path());
  const fs::path name = paths.tempDir / ("vowcaster-" + std::to_string(geteuid()));
  const fs::path elsewhere = scratch.path() / "elsewhere";
  fs::create_directory(elsewhere);
  // Set explicitly because the umask decides what create_directory leaves; the same 0755 is
  // compared again below.
  fs::permissions(elsewhere, fs::perms(0755));
  fs::create_directory_symlink(elsewhere, name);

  auto dir = paths.privateDir();
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().message().find("symbolic link"), std::string::npos) << dir.error().message();
  EXPECT_EQ(modeOf(elsewhere), 0755u);  // the link's target was not touched

  fs::remove(name);
  { std::ofstream(name) << "x"; }
  dir = paths.privateDir();
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().message().find("not a folder"), std::string::npos) << dir.error().message();
}

TEST(Paths, PrivateDirRefusesSomeoneElsesFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  ScratchDir scratch;
  const Paths paths = Paths::under(scratch.path());
  const fs::path name = paths.tempDir / ("vowcaster-" + std::to_string(geteuid()));
  fs::create_directory(name);
  // The test runs as user 0 here, so a folder owned by 65534 counts as someone else's although
  // root could still use it.
  ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
  auto dir = paths.privateDir();
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().message().find("another user"), std::string::npos) << dir.error().message();
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  // The old value is copied into a string before the change, because the pointer from getenv may
  // not survive setenv. nullopt stands for "not set", both as the new value and in what is saved.
  // Only the pointer to the name is kept, so the name must outlive the guard, as a literal does.
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    apply(name, value);
  }
  ~EnvGuard() {
    // Newest first, so a variable set twice ends with the value it had before the first call.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Paths, FromEnvironmentFollowsXdg) {
  ScratchDir scratch;
  const fs::path runtime = scratch.path() / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms(0700));
  {
    EnvGuard env;
    env.set("HOME", "/home/dj");
    env.set("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
    env.set("TMPDIR", std::nullopt);
    env.set("XDG_RUNTIME_DIR", runtime.string());
    const Paths p = Paths::fromEnvironment();
    EXPECT_EQ(p.home, "/home/dj");
    EXPECT_EQ(p.configDir, "/home/dj/.config");
    EXPECT_EQ(p.productConfigDir(), "/home/dj/.config/Vowcaster");
    EXPECT_EQ(p.tempDir, "/tmp");
    EXPECT_EQ(p.runtimeDir, runtime);
  }
  {
    EnvGuard env;
    env.set("XDG_CONFIG_HOME", "/etc/xdg-test");
    env.set("TMPDIR", "/var/tmp");
    fs::permissions(runtime, fs::perms(0755));  // others may enter: not private
    env.set("XDG_RUNTIME_DIR", runtime.string());
    const Paths p = Paths::fromEnvironment();
    EXPECT_EQ(p.configDir, "/etc/xdg-test");
    EXPECT_EQ(p.tempDir, "/var/tmp");
    EXPECT_TRUE(p.runtimeDir.empty());
  }
}

TEST(Paths, HostNameIsKnown) { EXPECT_FALSE(hostName().empty()); }

}  // namespace
}  // namespace vc
