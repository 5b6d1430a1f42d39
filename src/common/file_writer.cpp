#include "common/file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vc {
namespace {

namespace fs = std::filesystem;

// One per target path: serialises its writes and remembers the newest sequence written.
struct PathSlot {
  std::mutex mu;
  uint64_t newest = 0;
  bool swept = false;  // the leftovers of killed runs beside this path were removed
};

std::shared_ptr<PathSlot> slotFor(const fs::path& path) {
  static std::mutex registryMu;
  static std::map<std::string, std::shared_ptr<PathSlot>> registry;
  std::error_code ec;
  fs::path key = fs::absolute(path, ec);
  if (ec) key = path;
  std::lock_guard lock(registryMu);
  auto& slot = registry[key.lexically_normal().string()];
  if (!slot) slot = std::make_shared<PathSlot>();
  return slot;
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kSuffixLength = 16;

std::string tempNameFor(const std::string& name, const std::string& suffix) {
  return "." + name + std::string(kTempMark) + suffix;
}

bool isHexSuffix(std::string_view s) {
  if (s.size() != kSuffixLength) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool isTempNameFor(std::string_view entry, const std::string& name) {
  const size_t prefix = 1 + name.size() + kTempMark.size();
  return entry.size() == prefix + kSuffixLength && entry[0] == '.' && entry.substr(1, name.size()) == name &&
         entry.substr(1 + name.size(), kTempMark.size()) == kTempMark && isHexSuffix(entry.substr(prefix));
}

// ".NAME.tmp-" and 16 hex digits, for any non-empty NAME.
bool isTempName(std::string_view entry) {
  const size_t tail = kTempMark.size() + kSuffixLength;
  return entry.size() > 1 + tail && entry[0] == '.' && entry.substr(entry.size() - tail, kTempMark.size()) == kTempMark &&
         isHexSuffix(entry.substr(entry.size() - kSuffixLength));
}

constexpr std::string_view kPartialPrefix = ".vowcaster-upload-";
constexpr size_t kPartialSuffixLength = 6;  // mkostemp's

bool isPartialName(std::string_view entry) {
  if (entry.size() != kPartialPrefix.size() + kPartialSuffixLength || !entry.starts_with(kPartialPrefix)) return false;
  for (char c : entry.substr(kPartialPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Removes the temporary files a killed run left in dir whose names `ours` accepts: only regular
// files, and only when no live writer holds their lock.
template <class Ours>
void sweepFolder(const fs::path& dir, Ours ours) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    if (!ours(entry.filename().string())) continue;
    const int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(entry.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(entry.c_str());
    ::close(fd);
  }
}

// The leftovers beside path: this writer's temporary files for that name only.
void sweepTempFiles(const fs::path& path) {
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return;
  sweepFolder(dir, [&](std::string_view entry) { return isTempNameFor(entry, name); });
}

std::string randomSuffix() {
  unsigned char bytes[8];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without entropy the O_EXCL retry loop still keeps names unique.
      static std::atomic<uint64_t> fallback{static_cast<uint64_t>(getpid()) << 32};
      const uint64_t v = fallback.fetch_add(0x9E3779B97F4A7C15ULL);
      for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
      break;
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 0xF];
  }
  return s;
}

VoidResult writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failErrno("write", errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Writes data to a fresh temporary file beside path and renames it over path.
VoidResult replaceFile(const fs::path& path, std::string_view data, mode_t mode) {
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return fail("not a file name");

  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = dir / tempNameFor(name, randomSuffix());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return failErrno("create temporary file", errno);
    // Held until the file is renamed: a starting run's sweep leaves a locked temporary file alone.
    // One swept away between the create and the lock is no longer linked; take another name.
    struct stat st {};
    if (fd >= 0 && (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return fail("create temporary file: every name taken");

  VoidResult r = writeAll(fd, data);
  if (r && ::fsync(fd) != 0) r = failErrno("sync", errno);
  if (r && ::fchmod(fd, mode) != 0) r = failErrno("set permissions", errno);
  // Renamed before it is closed, so the lock covers the temporary name to its last moment.
  if (r && ::rename(temp.c_str(), path.c_str()) != 0) r = failErrno("rename", errno);
  if (::close(fd) != 0 && r) r = failErrno("close", errno);
  if (!r) {
    ::unlink(temp.c_str());
    return r;
  }

  // The rename is durable only once the folder itself is synced.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return failErrno("open folder for sync", errno);
  const int rc = ::fsync(dirFd);
  const int err = errno;
  ::close(dirFd);
  if (rc != 0 && err != EINVAL) return failErrno("sync folder", err);
  return {};
}

std::atomic<uint64_t> g_sequence{0};

}  // namespace

void removeStaleTempFiles(const fs::path& path) {
  const auto slot = slotFor(path);
  std::lock_guard lock(slot->mu);
  sweepTempFiles(path);
  slot->swept = true;
}

void removeStaleTempFilesIn(const fs::path& dir) { sweepFolder(dir, isTempName); }

Result<PartialFile> createPartialFile(const fs::path& dir) {
  const std::string pattern = (dir / (std::string(kPartialPrefix) + "XXXXXX")).string();
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string path = pattern;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return failErrno("open " + pattern, errno);
    // Locked before a byte is written. One swept away between the create and the lock is no
    // longer linked; take another name.
    if (::flock(fd, LOCK_EX) != 0) {
      const int err = errno;
      ::unlink(path.c_str());
      ::close(fd);
      return failErrno("lock " + path, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      (void)::fchmod(fd, 0644);
      return PartialFile{path, fd};
    }
    ::close(fd);
  }
  return fail("open " + pattern + ": every name taken");
}

void removeStalePartialFilesIn(const fs::path& dir) { sweepFolder(dir, isPartialName); }

uint64_t nextWriteSequence() { return g_sequence.fetch_add(1, std::memory_order_relaxed) + 1; }

VoidResult writeFileAtomic(const fs::path& path, std::string_view data, uint64_t sequence, mode_t mode) {
  const auto slot = slotFor(path);
  std::lock_guard lock(slot->mu);
  if (!slot->swept) {
    sweepTempFiles(path);
    slot->swept = true;
  }
  // A copy taken before the one already on disk would bring back stale data.
  if (sequence < slot->newest) return {};
  auto r = replaceFile(path, data, mode);
  if (!r) return wrapError("write " + path.string(), r.error());
  slot->newest = sequence;
  return {};
}

VoidResult writeFileAtomic(const fs::path& path, std::string_view data, mode_t mode) {
  return writeFileAtomic(path, data, nextWriteSequence(), mode);
}

}  // namespace vc
