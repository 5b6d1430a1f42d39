/*
 * Reads and seeks over a POSIX descriptor or a span of memory, with a loop that fills a whole
 * buffer from either. Every read answers with a ReadResult, which lets the caller tell a short
 * read from an end or a failure. A FileSource owns its descriptor from Open until Close or
 * destruction, and its system errors carry the operation, the path and the errno text.
 */
#include "audio/decoder_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vc::audio {
namespace {

Error opError(const char* op, const std::string& path, int err) {
  return Error(std::string(op) + " " + path + ": " + errnoText(err), err);
}

}  // namespace

ReadResult readFull(ByteSource& src, std::span<uint8_t> buf) {
  size_t got = 0;
  while (got < buf.size()) {
    ReadResult r = src.Read(buf.subspan(got));
    // Bytes are counted before the end or error is looked at, since both may come together: a read
    // that fills the buffer succeeds even if it also hit the end.
    got += r.bytes;
    if (got == buf.size()) break;
    if (r.failed()) return ReadResult::Failure(r.error, got);
    // A read of 0 bytes without an end also stops the loop, which would otherwise spin. Of 44
    // bytes asked, 0 received gives Eof, while 20 gives a failure that reports 20.
    if (r.eof() || r.bytes == 0) {
      if (got == 0) return ReadResult::EndOfInput();
      return ReadResult::Failure(Error(kUnexpectedEofText), got);
    }
  }
  return ReadResult::Data(got);
}

Result<std::unique_ptr<FileSource>> FileSource::Open(const std::string& path) {
  // O_NONBLOCK so that opening a fifo cannot hang; cleared again for a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(opError("open", path, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close() may overwrite errno, so the fstat reason is saved first.
    int e = errno;
    ::close(fd);
    return std::unexpected(opError("open", path, e));
  }
  // Judged on the open descriptor, so the file checked is the one read even if the path is
  // replaced meanwhile.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return std::unexpected(opError("open", path, EISDIR));
    return fail("open " + path + ": not a regular file");
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The size is taken once; Size() does not follow a file that grows later.
  return std::unique_ptr<FileSource>(new FileSource(fd, path, static_cast<int64_t>(st.st_size)));
}

FileSource::~FileSource() { Close(); }

void FileSource::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Makes later reads and seeks fail, and keeps a second Close from closing a reused descriptor
    // number.
    fd_ = -1;
  }
}

ReadResult FileSource::Read(std::span<uint8_t> buf) {
  if (fd_ < 0) return ReadResult::Failure(Error("read " + path_ + ": file already closed"));
  // read() returns 0 for an empty buffer, which would pass for the end of the file below.
  if (buf.empty()) return ReadResult::Data(0);
  for (;;) {
    ssize_t n = ::read(fd_, buf.data(), buf.size());
    if (n > 0) return ReadResult::Data(static_cast<size_t>(n));
    if (n == 0) return ReadResult::EndOfInput();
    if (errno == EINTR) continue;
    return ReadResult::Failure(opError("read", path_, errno));
  }
}

Result<int64_t> FileSource::Seek(int64_t offset, int whence) {
  if (fd_ < 0) return fail("seek " + path_ + ": file already closed");
  int w = whence == kSeekStart ? SEEK_SET : whence == kSeekCurrent ? SEEK_CUR : whence == kSeekEnd ? SEEK_END : -1;
  if (w < 0) return fail("seek " + path_ + ": invalid argument");
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), w);
  if (r < 0) return std::unexpected(opError("seek", path_, errno));
  return static_cast<int64_t>(r);
}

ReadResult MemorySource::Read(std::span<uint8_t> buf) {
  if (buf.empty()) return ReadResult::Data(0);
  int64_t size = Size();
  if (pos_ >= size) return ReadResult::EndOfInput();
  size_t n = static_cast<size_t>(std::min<int64_t>(size - pos_, static_cast<int64_t>(buf.size())));
  std::memcpy(buf.data(), bytes_.data() + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return ReadResult::Data(n);
}

Result<int64_t> MemorySource::Seek(int64_t offset, int whence) {
  int64_t base;
  switch (whence) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = pos_; break;
    case kSeekEnd: base = Size(); break;
    default: return fail("invalid seek whence");
  }
  int64_t target = base + offset;
  // Only a negative target is refused, leaving pos_ as it was. A position past the end is kept,
  // and Read then reports the end.
  if (target < 0) return fail("seek: negative position");
  pos_ = target;
  return pos_;
}

}  // namespace vc::audio
