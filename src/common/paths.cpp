/*
 * Works out the program's folders from the environment and prepares the private one on demand.
 * fromEnvironment only reads and checks, while under also creates the folders it names. An empty
 * runtimeDir is the sign that no usable runtime folder was found, and privateDirLocation then
 * falls back to tempDir. privateDir creates the folder at that location and checks it before
 * returning the path.
 */
#include "common/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vc {
namespace {

namespace fs = std::filesystem;

std::string envOr(const char* name, const std::string& fallback = {}) {
  const char* v = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return v && *v ? std::string(v) : fallback;
}

std::string passwdHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no size, hence the fixed fallback.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // pw_dir points into buf, so it is copied into the returned string before buf goes away.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

// XDG_RUNTIME_DIR is only trusted when it is a real folder of ours that nobody else can enter.
bool isPrivateFolder(const fs::path& dir) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link fails the folder test below even if its target
  // would pass.
  if (lstat(dir.c_str(), &st) != 0) return false;
  // Any group or other permission bit disqualifies: 0700 passes, 0750 leaves 050 and fails.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

Paths Paths::fromEnvironment() {
  Paths p;
  p.home = envOr("HOME", passwdHome());
  const fs::path config = envOr("XDG_CONFIG_HOME");
  p.configDir = config.is_absolute() ? config : p.home / ".config";
  p.tempDir = envOr("TMPDIR", "/tmp");
  const fs::path runtime = envOr("XDG_RUNTIME_DIR");
  if (runtime.is_absolute() && isPrivateFolder(runtime)) p.runtimeDir = runtime;
  return p;
}

Paths Paths::under(const fs::path& root) {
  Paths p;
  p.home = root / "home";
  p.configDir = p.home / ".config";
  p.tempDir = root / "tmp";
  // With ec, a failed creation does not throw, and the paths are returned regardless.
  std::error_code ec;
  fs::create_directories(p.configDir, ec);
  fs::create_directories(p.tempDir, ec);
  return p;
}

fs::path Paths::productConfigDir() const { return configDir / "Vowcaster"; }

fs::path Paths::privateDirLocation() const {
  return runtimeDir.empty() ? tempDir / ("vowcaster-" + std::to_string(geteuid())) : runtimeDir / "vowcaster";
}

Result<fs::path> Paths::privateDir() const {
  const fs::path dir = privateDirLocation();
  const std::string where = "private folder " + dir.string();
  // EEXIST is accepted because the folder may remain from an earlier run; whatever holds the name
  // is examined next.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return failErrno("create " + where, errno);

  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return failErrno("inspect " + where, errno);
  if (S_ISLNK(st.st_mode)) return fail(where + " is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return fail(where + " is not a folder");

  // Checked again on the opened folder itself, so a swap after lstat changes nothing.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return fail(where + " is a symbolic link");
    if (errno == ENOTDIR) return fail(where + " is not a folder");
    return failErrno("open " + where, errno);
  }
  // From here failures go into result instead of returning, so every outcome reaches the close.
  // The owner is checked before the mode, and fchmod runs only when the mode differs, tightening
  // 0755 to 0700 for example.
  Result<fs::path> result = dir;
  if (fstat(fd, &st) != 0) {
    result = failErrno("inspect " + where, errno);
  } else if (st.st_uid != geteuid()) {
    result = fail(where + " belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  } else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    result = failErrno("restrict " + where, errno);
  }
  close(fd);
  return result;
}

std::string hostName() {
  // The zeroed buffer is offered one byte short, so a name that fills it still ends in a NUL.
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace vc
