/*
 * Reads a whole regular file into a string under a size limit. Both public readers open the path
 * and hand the descriptor to readOpened, which closes it before each return. They differ in
 * treating a missing file as an error or as an empty optional.
 */
#include "common/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vc {

namespace {

// The shift gives whole MiB: kKeptFileLimit prints as 64.
std::unexpected<Error> tooLarge(std::string_view step, const std::string& path, uint64_t limit) {
  return fail(std::string(step) + " " + path + ": file too large (over " + std::to_string(limit >> 20) + " MiB)");
}

// The bytes of the file open at fd, which is closed.
Result<std::string> readOpened(int fd, const std::string& path, uint64_t limit) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return failErrno("read " + path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // Opening a folder read-only succeeds, so it is caught here.
    if (S_ISDIR(st.st_mode)) return failErrno("read " + path, EISDIR);
    return fail("open " + path + ": not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return tooLarge("read", path, limit);
  }
  std::string text;
  // Only a size hint; the loop reads until end of file.
  text.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      // The file may still be growing.
      if (text.size() + static_cast<size_t>(n) > limit) {
        ::close(fd);
        return tooLarge("read", path, limit);
      }
      text.append(chunk, static_cast<size_t>(n));
      continue;
    }
    // A signal interrupted the read before any data arrived; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return failErrno("read " + path, err);
    }
    break;
  }
  ::close(fd);
  return text;
}

}  // namespace

Result<std::string> readRegularFile(const std::string& path, uint64_t limit) {
  // Without O_NONBLOCK, open would wait on a FIFO with no writer, before fstat could refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failErrno("open " + path, errno);
  return readOpened(fd, path, limit);
}

Result<std::optional<std::string>> readRegularFileIfPresent(const std::string& path, uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Only ENOENT counts as absent; a permission failure, say, is still an error.
  if (fd < 0 && errno == ENOENT) return std::optional<std::string>();
  if (fd < 0) return failErrno("open " + path, errno);
  auto text = readOpened(fd, path, limit);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

VoidResult checkReadBackSize(const std::string& path, uint64_t size, uint64_t limit) {
  // A size equal to the limit passes, as it does in readOpened.
  if (size > limit) return tooLarge("write", path, limit);
  return {};
}

}  // namespace vc
