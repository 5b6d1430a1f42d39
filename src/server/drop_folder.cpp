/*
 * Gives each upload its own path inside a per-run temporary folder, and moves finished uploads
 * into a lasting folder under a free name. The run folder is made by the first allocate; allocate
 * and removeAll change its path, and the descriptor that holds its lock, under dropMu_.
 * removeAbandoned, meant for start-up, deletes a matching folder only after taking the lock on
 * that folder's mark itself. keepUploadInFolder uses none of this state and settles name clashes
 * through the file system.
 */
#include "server/drop_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <vector>

namespace vc::server {

namespace {

constexpr std::string_view kDropPrefix = "vowcaster-drop-";
// Inside a drop folder; locked for as long as the run that made the folder lives.
constexpr const char* kLiveMark = ".live";

// Guards the recursive delete in removeAbandoned: "vowcaster-drop-12" passes, while the bare
// prefix and "vowcaster-drop-12a" do not.
bool isDropFolderName(std::string_view name) {
  if (!name.starts_with(kDropPrefix) || name.size() == kDropPrefix.size()) return false;
  for (char c : name.substr(kDropPrefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

// The folder's live mark, opened and locked; -1 when it cannot be made. Locked under another name
// first, so a starting run never finds the mark unlocked while this run lives.
int markLive(const std::filesystem::path& dir) {
  const std::filesystem::path pending = dir / ".live-pending";
  // A flock belongs to the open file, so a child program that inherited the descriptor could keep
  // the folder looking alive after this run ended; O_CLOEXEC prevents that.
  const int fd = ::open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The lock follows the open file, not its name, so the rename makes the mark appear already
  // locked.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.c_str(), (dir / kLiveMark).c_str()) != 0) {
    // close may overwrite errno, and makeDropDir reports errno to its caller.
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

struct DropDir {
  std::filesystem::path path;
  int liveFd;
};

Result<DropDir> makeDropDir(const std::filesystem::path& tempDir) {
  std::random_device rd;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    auto dir = tempDir / (std::string(kDropPrefix) + std::to_string(rd()));
    // mkdir both tests for and claims the name in one step. Only EEXIST leads to another random
    // number; other errors would repeat, so they end the loop.
    if (::mkdir(dir.c_str(), 0700) == 0) {
      const int fd = markLive(dir);
      if (fd < 0) {
        const int err = errno;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return fail("mark " + dir.string() + ": " + errnoText(err));
      }
      return DropDir{dir, fd};
    }
    if (errno != EEXIST) return fail("mkdir " + dir.string() + ": " + errnoText(errno));
  }
  return fail("mkdir " + tempDir.string() + ": too many attempts");
}

// Same size and the same bytes.
bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b) {
  // A file that cannot be measured or opened counts as different, so keepUploadInFolder goes on to
  // the next name instead of deleting the upload.
  std::error_code ec1, ec2;
  const auto sa = std::filesystem::file_size(a, ec1), sb = std::filesystem::file_size(b, ec2);
  if (ec1 || ec2 || sa != sb) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    const auto na = fa.gcount(), nb = fb.gcount();
    if (na != nb || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0) return false;
    if (na == 0) return true;
  }
}

// Renames from to to unless to exists (EEXIST then). File systems without the no-replace rename
// get a look first.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these errors suggest that the flag is unsupported; the rest, EEXIST included, are real
  // answers and go back to the caller.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as a taken name.
  if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

constexpr int kMaxNumberedNames = 1000;

}  // namespace

std::string numberedName(const std::string& name, int n) {
  if (n <= 1) return name;
  // Only the last extension is split off: "a.tar.gz" with n = 2 becomes "a.tar (2).gz".
  const std::filesystem::path p(name);
  return p.stem().string() + " (" + std::to_string(n) + ")" + p.extension().string();
}

Result<KeptUpload> keepUploadInFolder(const std::filesystem::path& incoming, const std::filesystem::path& folder,
                                      const std::string& name) {
  // If "a.mp3" holds other bytes and "a (2).mp3" holds the same ones, n = 1 fails both tests, and
  // n = 2 drops the upload and returns the existing file with created false.
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::filesystem::path target = folder / numberedName(name, n);
    const int err = renameNoReplace(incoming, target);
    if (err == 0) return KeptUpload{target, true};
    if (err != EEXIST) {
      ::unlink(incoming.c_str());
      return fail("rename " + target.string() + ": " + errnoText(err));
    }
    if (sameContents(incoming, target)) {
      ::unlink(incoming.c_str());
      return KeptUpload{target, false};
    }
  }
  ::unlink(incoming.c_str());
  return fail("no free name for " + (folder / name).string());
}

std::string dropSubfolderName(int64_t seq) {
  std::string digits = std::to_string(seq);
  // Pads only short numbers: 7 becomes "0007", 12345 stays as it is.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

Result<std::filesystem::path> DropFolder::allocate(const std::string& name) {
  std::lock_guard lock(dropMu_);
  // Also true after removeAll, so a later upload starts a new folder. A failed attempt leaves
  // dropDir_ empty and the next call tries again.
  if (dropDir_.empty()) {
    auto dir = makeDropDir(tempDir_);
    if (!dir) return wrapError("create drop temp dir", dir.error());
    dropDir_ = dir->path;
    liveFd_ = dir->liveFd;
  }
  // Counted before the folder is made and not reset by removeAll, so a number is not reused even
  // after a failure.
  ++dropSeq_;
  auto sub = dropDir_ / dropSubfolderName(dropSeq_);
  std::error_code ec;
  std::filesystem::create_directories(sub, ec);
  if (ec) return fail("mkdir " + sub.string() + ": " + ec.message());
  std::filesystem::permissions(sub, std::filesystem::perms::owner_all, ec);
  return sub / name;
}

void DropFolder::removeAll() {
  std::filesystem::path dir;
  int liveFd = -1;
  {
    // Taking the members out under the lock keeps the slow deletion outside it; an allocate
    // running meanwhile sees no folder and makes a new one.
    std::lock_guard lock(dropMu_);
    dir = std::exchange(dropDir_, {});
    liveFd = std::exchange(liveFd_, -1);
  }
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (liveFd >= 0) ::close(liveFd);  // after the removal: a starting run must not race for it
}

DropFolder::~DropFolder() {
  // Closing releases the lock but deletes nothing. A folder not removed through removeAll stays on
  // disk for a later removeAbandoned.
  if (liveFd_ >= 0) ::close(liveFd_);
}

void DropFolder::removeAbandoned() const {
  const uid_t self = ::geteuid();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(tempDir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path dir = it->path();
    if (!isDropFolderName(dir.filename().string())) continue;
    struct stat st {};
    // lstat does not follow links, so a link with a matching name is skipped, as are folders owned
    // by another user.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != self) continue;
    // A folder without its mark is being made right now (or was cut off before any upload); leave it.
    const int fd = ::open((dir / kLiveMark).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Getting the lock means no live run holds it. It is kept during the deletion, so a second
    // starting run skips this folder.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code removeError;
      std::filesystem::remove_all(dir, removeError);
    }
    ::close(fd);
  }
}

std::filesystem::path DropFolder::dir() const {
  std::lock_guard lock(dropMu_);
  return dropDir_;
}

}  // namespace vc::server
