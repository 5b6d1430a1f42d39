#include "common/file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
    temp = dir / ("." + name + ".tmp-" + randomSuffix());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return failErrno("create temporary file", errno);
  }
  if (fd < 0) return fail("create temporary file: every name taken");

  VoidResult r = writeAll(fd, data);
  if (r && ::fsync(fd) != 0) r = failErrno("sync", errno);
  if (r && ::fchmod(fd, mode) != 0) r = failErrno("set permissions", errno);
  if (::close(fd) != 0 && r) r = failErrno("close", errno);
  if (r && ::rename(temp.c_str(), path.c_str()) != 0) r = failErrno("rename", errno);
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

uint64_t nextWriteSequence() { return g_sequence.fetch_add(1, std::memory_order_relaxed) + 1; }

VoidResult writeFileAtomic(const fs::path& path, std::string_view data, uint64_t sequence, mode_t mode) {
  const auto slot = slotFor(path);
  std::lock_guard lock(slot->mu);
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
