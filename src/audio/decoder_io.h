#pragma once
// The byte and PCM reading contracts shared by the decoders, the resampler and the decks.
// A read reports how many bytes it delivered and whether the source ended or failed; bytes and an
// end may arrive together. Nothing here is safe for concurrent use.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/error.h"

namespace vc::audio {

// Seek origins, numbered as lseek's.
inline constexpr int kSeekStart = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

struct ReadResult {
  enum class End { None, Eof, Error };
  size_t bytes = 0;
  End end = End::None;
  Error error;  // set when end == Error

  bool eof() const { return end == End::Eof; }
  bool failed() const { return end == End::Error; }
  static ReadResult Data(size_t n) { return {n, End::None, {}}; }
  static ReadResult EndOfInput(size_t n = 0) { return {n, End::Eof, {}}; }
  static ReadResult Failure(Error e, size_t n = 0) { return {n, End::Error, std::move(e)}; }
};

// "EOF" / "unexpected EOF": the texts of a whole read that came up short.
inline constexpr const char* kEofText = "EOF";
inline constexpr const char* kUnexpectedEofText = "unexpected EOF";

// A seekable source of encoded bytes: an open file or bytes held in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Owner thread only. Fewer bytes than asked is not the end; a read of 0 bytes comes with Eof.
  virtual ReadResult Read(std::span<uint8_t> buf) = 0;
  // Owner thread only. Returns the new absolute position.
  virtual Result<int64_t> Seek(int64_t offset, int whence) = 0;
  // Owner thread only. Total size in bytes.
  virtual int64_t Size() const = 0;
  // True for files (their size bounds a WAV data chunk).
  virtual bool IsFile() const { return false; }
};

// Reads until buf is full: Eof when nothing arrived, an "unexpected EOF" failure when part did.
ReadResult readFull(ByteSource& src, std::span<uint8_t> buf);

// A regular file opened read-only. Anything else (folders, fifos, devices) is refused, so a
// path named by a request can never block or stream forever.
class FileSource final : public ByteSource {
 public:
  // Any thread. Errors read "open <path>: <system reason>".
  static Result<std::unique_ptr<FileSource>> Open(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  ReadResult Read(std::span<uint8_t> buf) override;
  Result<int64_t> Seek(int64_t offset, int whence) override;
  int64_t Size() const override { return size_; }
  bool IsFile() const override { return true; }
  // Owner thread only (this and the accessors). Closing twice does nothing.
  void Close();
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  FileSource(int fd, std::string path, int64_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
  int fd_;
  std::string path_;
  int64_t size_;
};

// Bytes in memory (sound-effect clips); the bytes must outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Owner thread only (all three).
  ReadResult Read(std::span<uint8_t> buf) override;
  Result<int64_t> Seek(int64_t offset, int whence) override;
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
  int64_t pos_ = 0;
};

// A reader of 16-bit stereo little-endian frames at the source's rate; offsets are bytes of such
// frames (4 bytes a frame) whatever the source's own format.
class PcmSource {
 public:
  virtual ~PcmSource() = default;
  // Owner thread only. Delivers whole frames; Eof once nothing is left.
  virtual ReadResult Read(std::span<uint8_t> buf) = 0;
  // Owner thread only. Returns the reached byte offset.
  virtual Result<int64_t> Seek(int64_t offset, int whence) = 0;
  // Owner thread only. Total decoded bytes; 0 or less when unknown.
  virtual int64_t Length() const = 0;
  // Owner thread only. Source rate in Hz; 0 or less when unknown.
  virtual int SampleRate() const = 0;
};

}  // namespace vc::audio
