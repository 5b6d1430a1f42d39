/*
 * Walks the chunks of a RIFF/WAVE source, checks that the sound is PCM it can convert, and then
 * serves it as 16-bit stereo. newWAVDecoder fills in the format and data range and leaves the
 * source at the first sample. Read and Seek then share currentFrame, which has to match the
 * source's position within the data. Callers count in output bytes, four per frame, while the
 * source is addressed in srcFrameBytes, so both methods convert through frame numbers.
 */
#include "audio/wav_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vc::audio {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Only the first 40 bytes of a format chunk mean anything to us; a larger size from the file is
// checked against the file instead of sizing a buffer.
constexpr size_t kFmtBodyCap = 64;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// An end of input carries no error message of its own, so the fixed text stands in for it.
std::string shortReadText(const ReadResult& r) { return r.failed() ? r.error.message() : kEofText; }

}  // namespace

Result<std::unique_ptr<wavDecoder>> newWAVDecoder(ByteSource& r) {
  // The header may begin at a nonzero position: chunk offsets are counted from wherever the source
  // stands now.
  auto start = r.Seek(0, kSeekCurrent);
  if (!start) return std::unexpected(start.error());
  uint8_t head[12];
  ReadResult hr = readFull(r, head);
  if (hr.failed() || hr.eof()) return fail("read wav header: " + shortReadText(hr));
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    return fail("not a valid RIFF/WAVE file");
  }

  bool haveFmt = false, haveData = false;
  uint16_t formatTag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  int64_t dataOffset = 0, dataSize = 0;
  int64_t pos = *start + 12;
  for (;;) {
    uint8_t ch[8];
    ReadResult cr = readFull(r, ch);
    if (cr.eof()) break;  // clean end of input
    if (cr.failed()) return fail("read wav chunk header: " + cr.error.message());
    uint32_t size = le32(ch + 4);
    int64_t bodyPos = pos + 8;
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      if (size < 16) return fail("invalid wav fmt chunk");
      uint8_t body[kFmtBodyCap] = {};
      size_t want = std::min<size_t>(size, kFmtBodyCap);
      ReadResult br = readFull(r, std::span<uint8_t>(body, want));
      if (br.failed() || br.eof()) return fail("read wav fmt chunk: " + shortReadText(br));
      // Bytes beyond the 64 read here are never fetched, so a cut chunk shows only by comparing
      // its end with the source size.
      if (size > want && bodyPos + static_cast<int64_t>(size) > r.Size()) {
        return fail(std::string("read wav fmt chunk: ") + kUnexpectedEofText);
      }
      formatTag = le16(body);
      channels = le16(body + 2);
      rate = le32(body + 4);
      bits = le16(body + 14);
      // An extensible header keeps the real format code in the first two bytes of its sub-format
      // field, at offset 24, which exists only when the chunk has 40 bytes.
      if (formatTag == kFormatExtensible && size >= 40) formatTag = le16(body + 24);
      haveFmt = true;
    } else if (std::memcmp(ch, "data", 4) == 0) {
      haveData = true;
      dataOffset = bodyPos;
      dataSize = size;
      // The walk ends at the first data chunk, so a format chunk has to come before it.
      break;
    }
    // Chunks are padded to an even length: a body of 5 bytes at offset 20 puts the next header at
    // 26.
    pos = bodyPos + static_cast<int64_t>(size) + (size & 1);
    auto sk = r.Seek(pos, kSeekStart);
    if (!sk) return std::unexpected(sk.error());
  }

  if (!haveFmt || !haveData) return fail("wav file missing fmt or data chunk");
  if (formatTag != kFormatPcm) {
    return fail("unsupported wav format " + std::to_string(formatTag) + " (only PCM 16-bit/24-bit supported)");
  }
  if (channels != 1 && channels != 2) {
    return fail("unsupported wav channel count " + std::to_string(channels) + " (only mono/stereo supported)");
  }
  if (bits != 16 && bits != 24) {
    return fail("unsupported wav bit depth " + std::to_string(bits) + " (only 16-bit/24-bit PCM supported)");
  }
  if (rate == 0) return fail("invalid wav sample rate 0");

  // A data chunk may claim more than the source holds (cut files); only what is there plays.
  int64_t present = r.Size() - dataOffset;
  if (present >= 0 && present < dataSize) dataSize = present;

  auto d = std::make_unique<wavDecoder>();
  d->r = &r;
  d->dataOffset = dataOffset;
  d->sampleRate = rate;
  d->channels = channels;
  d->bitsPerSample = bits;
  d->srcFrameBytes = bits / 8 * channels;
  // Integer division drops a trailing partial frame: 1003 bytes of 16-bit stereo make 250 frames,
  // and dataSize becomes 1000.
  d->totalFrames = dataSize / d->srcFrameBytes;
  d->dataSize = d->totalFrames * d->srcFrameBytes;
  auto sk = r.Seek(dataOffset, kSeekStart);
  if (!sk) return std::unexpected(sk.error());
  return d;
}

// Serves at most 1024 frames a call, the capacity of rawBuf, so callers must expect short reads. A
// buffer too small for one frame gets zero bytes, not an end of input.
ReadResult wavDecoder::Read(std::span<uint8_t> buf) {
  if (buf.size() < 4) return ReadResult::Data(0);
  int64_t n = std::min<int64_t>({totalFrames - currentFrame, static_cast<int64_t>(buf.size() / 4), 1024});
  if (n <= 0) return ReadResult::EndOfInput();
  ReadResult rr = readFull(*r, std::span<uint8_t>(rawBuf.data(), static_cast<size_t>(n * srcFrameBytes)));
  int64_t frames = static_cast<int64_t>(rr.bytes) / srcFrameBytes;
  // Whole frames that arrived before a failure are still delivered; the error is returned only
  // when there are none.
  if (frames == 0) return rr.failed() ? ReadResult::Failure(rr.error) : ReadResult::EndOfInput();

  const uint8_t* in = rawBuf.data();
  uint8_t* out = buf.data();
  const int sampleBytes = bitsPerSample / 8;
  // 24-bit keeps its upper two bytes; mono goes to both channels.
  const int hi = sampleBytes - 2;
  // Samples are little-endian, so the top bytes come last. In 24-bit stereo, frame 2 starts at
  // byte 12, its right sample at 15, and hi = 1 skips the lowest byte of each.
  for (int64_t f = 0; f < frames; ++f) {
    const uint8_t* left = in + f * srcFrameBytes;
    const uint8_t* right = channels == 2 ? left + sampleBytes : left;
    out[0] = left[hi];
    out[1] = left[hi + 1];
    out[2] = right[hi];
    out[3] = right[hi + 1];
    out += 4;
  }
  currentFrame += frames;
  return ReadResult::Data(static_cast<size_t>(frames * 4));
}

// Offsets are output bytes, rounded down to a frame and limited to the track. Offset 10 from the
// start selects frame 2 and returns 8; for 24-bit stereo the source moves to dataOffset + 12.
Result<int64_t> wavDecoder::Seek(int64_t offset, int whence) {
  int64_t base;
  switch (whence) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = currentFrame * 4; break;
    case kSeekEnd: base = totalFrames * 4; break;
    default: return fail("invalid seek whence");
  }
  int64_t target = base + offset;
  if (target < 0) target = 0;
  int64_t frame = std::min(target / 4, totalFrames);
  auto sk = r->Seek(dataOffset + frame * srcFrameBytes, kSeekStart);
  if (!sk) return std::unexpected(sk.error());
  // Updated only after the source has moved, so a failed seek leaves the frame count as it was.
  currentFrame = frame;
  return frame * 4;
}

}  // namespace vc::audio
