/*
 * Decodes MP3 from a ByteSource into 16-bit stereo through libmpg123, which pulls its input
 * through the two callbacks. newMP3Decoder fixes the output format before opening and fetches the
 * stream's format before returning, so input without audio frames is refused at once. Read and
 * Seek share done_: an end or error sets it, a successful seek clears it. Callers count bytes and
 * the library counts samples per channel, hence the factor of 4. The source is held by plain
 * pointer and must outlive the decoder.
 */
#include "audio/mp3_decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "common/strings.h"

namespace vc::audio {
namespace {

// Consecutive reads that return neither data nor an end before the stream counts as ended.
constexpr int kMaxEmptyReads = 64;

// Reads the error stored in the handle, so it must run before the handle is deleted. The trimmed
// text fits after a "decode mp3 name: " prefix.
std::string handleError(mpg123_handle* mh) {
  std::string s = lowerFirst(mpg123_plain_strerror(mpg123_errcode(mh)));
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

mpg123_ssize_t readCallback(void* handle, void* buf, size_t n) {
  auto* src = static_cast<ByteSource*>(handle);
  ReadResult r = src->Read(std::span<uint8_t>(static_cast<uint8_t*>(buf), n));
  // The return value cannot carry both bytes and a failure, so bytes win. Otherwise 0 tells the
  // library of the end and -1 of an error.
  if (r.bytes > 0) return static_cast<mpg123_ssize_t>(r.bytes);
  return r.failed() ? -1 : 0;
}

off_t seekCallback(void* handle, off_t offset, int whence) {
  auto* src = static_cast<ByteSource*>(handle);
  int w = whence == SEEK_SET ? kSeekStart : whence == SEEK_CUR ? kSeekCurrent : whence == SEEK_END ? kSeekEnd : -1;
  if (w < 0) return -1;
  auto r = src->Seek(static_cast<int64_t>(offset), w);
  return r ? static_cast<off_t>(*r) : static_cast<off_t>(-1);
}

void initLibrary() {
  static std::once_flag once;
  // Decoders may be built on several threads; call_once makes the others wait until the library is
  // initialised.
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

mp3Decoder::~mp3Decoder() {
  if (mh_ != nullptr) {
    mpg123_close(mh_);
    mpg123_delete(mh_);
  }
}

Result<std::unique_ptr<mp3Decoder>> newMP3Decoder(ByteSource& src) {
  initLibrary();
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) return fail(lowerFirst(mpg123_plain_strerror(err)));
  std::unique_ptr<mp3Decoder> d(new mp3Decoder());
  // From here d owns the handle, so each early return below closes and deletes it.
  d->mh_ = mh;
  d->src_ = &src;

  // Tags (with their pictures) are skipped, not read into memory: probing stays cheap.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0);
  // 16-bit stereo at whatever rate the stream has: the resampler does the rest.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t nrates = 0;
  mpg123_rates(&rates, &nrates);
  // The format table was just emptied, so 16-bit stereo is all the library may output, at each
  // rate it supports.
  for (size_t i = 0; i < nrates; ++i) mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);

  // The reader must be replaced before opening. The callbacks cast the handle back to ByteSource*,
  // so exactly that pointer type has to be passed here.
  if (mpg123_replace_reader_handle(mh, readCallback, seekCallback, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, &src) != MPG123_OK) {
    return fail(handleError(mh));
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  int rc = mpg123_getformat(mh, &rate, &channels, &encoding);
  if (rc == MPG123_DONE || rc == MPG123_NEED_MORE) return fail("no mp3 audio frames found");
  if (rc != MPG123_OK) return fail(handleError(mh));
  d->rate_ = static_cast<int>(rate);
  off_t samples = mpg123_length(mh);
  // A negative result means the length is not known and is stored as 0; 1000 samples become 4000
  // bytes.
  d->length_ = samples > 0 ? static_cast<int64_t>(samples) * 4 : 0;
  return d;
}

ReadResult mp3Decoder::Read(std::span<uint8_t> buf) {
  if (done_) return ReadResult::EndOfInput();
  // Rounds down to whole frames: room for 10 bytes asks for 8. Under 4 bytes gives an empty
  // result, not an end.
  size_t want = buf.size() & ~size_t{3};
  if (want == 0) return ReadResult::Data(0);
  size_t got = 0;
  for (int empty = 0; got < want;) {
    size_t n = 0;
    int rc = mpg123_read(mh_, buf.data() + got, want - got, &n);
    got += n;
    if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) {
      // Without this bound, a stream that keeps answering OK with no bytes would hold the caller
      // here forever.
      if (n == 0 && ++empty >= kMaxEmptyReads) {
        done_ = true;
        break;
      }
      continue;
    }
    done_ = true;  // the end, or a decoding error: either way the track ends here
    // An error is reported only if this call decoded nothing. Otherwise the decoded bytes are
    // returned and the next Read gives the end.
    if (rc != MPG123_DONE && got == 0) return ReadResult::Failure(Error(handleError(mh_)));
    break;
  }
  got &= ~size_t{3};
  if (got == 0) return ReadResult::EndOfInput();
  return ReadResult::Data(got);
}

Result<int64_t> mp3Decoder::Seek(int64_t offset, int whence) {
  // libmpg123 counts SEEK_END offsets backwards from the end; resolve origins to an absolute
  // sample here so every decoder seeks like lseek.
  int64_t frames = offset / 4;
  int64_t target;
  switch (whence) {
    case kSeekStart: target = frames; break;
    case kSeekCurrent: target = static_cast<int64_t>(mpg123_tell(mh_)) + frames; break;
    case kSeekEnd:
      // With no known length the library must find the end itself. Its sign is reversed, so an
      // offset of -4000 bytes is passed as 1000 samples.
      if (length_ <= 0) {
        off_t r = mpg123_seek(mh_, static_cast<off_t>(-frames), SEEK_END);
        if (r < 0) return fail(handleError(mh_));
        done_ = false;
        return static_cast<int64_t>(r) * 4;
      }
      target = length_ / 4 + frames;
      break;
    default: return fail("invalid seek whence");
  }
  // Targets outside the track are clamped, not refused; the upper limit applies only when the
  // length is known.
  if (target < 0) target = 0;
  if (length_ > 0 && target > length_ / 4) target = length_ / 4;
  off_t r = mpg123_seek(mh_, static_cast<off_t>(target), SEEK_SET);
  if (r < 0) return fail(handleError(mh_));
  done_ = false;
  // Reports the position the library reached, in bytes, not the one asked for.
  return static_cast<int64_t>(r) * 4;
}

}  // namespace vc::audio
