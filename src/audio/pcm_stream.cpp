/*
 * Turns the source's PCM into engine-rate frames on demand. Read keeps a sliding window of source
 * frames in srcBuf, and srcPos, a fractional index into that window, carries over between calls so
 * consecutive buffers join without a seam.
 */
#include "audio/pcm_stream.h"

#include <cstring>

namespace vc::audio {
namespace {

// Little-endian; the cast restores the sign, so FF FF gives 65535, then -1.
inline int16_t sampleAt(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline void putSample(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace

pcmStream::pcmStream(PcmSource* source, int rate) : src(source), srcRate(rate > 0 ? rate : kEngineRate) {}

ReadResult pcmStream::Read(std::span<uint8_t> buf) {
  size_t len = buf.size() & ~size_t{3};
  if (len < 4) return ReadResult::Data(0);
  if (srcRate == dstRate) return src->Read(buf.first(len));

  // Source frames advanced per output frame: 22050 Hz gives 0.5.
  const double step = static_cast<double>(srcRate) / dstRate;
  const size_t want = len / 4;
  size_t produced = 0;
  uint8_t* out = buf.data();
  while (produced < want) {
    int64_t p = static_cast<int64_t>(srcPos);
    // Interpolation needs frames p and p + 1. At srcPos 1023.4 with 1024 frames held, 1023 are
    // dropped, the last moves to the front and srcPos becomes 0.4.
    while (p + 1 >= srcFrames && !srcExhaust) {
      // Slide the window: drop the frames before p, read into the free end.
      int drop = static_cast<int>(std::min<int64_t>(p, srcFrames));
      if (drop > 0) {
        std::memmove(srcBuf.data(), srcBuf.data() + drop * 4, static_cast<size_t>(srcFrames - drop) * 4);
        srcFrames -= drop;
        srcPos -= drop;
        p -= drop;
      }
      size_t freeBytes = srcBuf.size() - static_cast<size_t>(srcFrames) * 4;
      if (freeBytes < 4) break;
      ReadResult r = src->Read(std::span<uint8_t>(srcBuf.data() + srcFrames * 4, freeBytes));
      srcFrames += static_cast<int>(r.bytes / 4);
      if (r.eof()) {
        srcExhaust = true;
      } else if (r.failed()) {
        // Frames already made go out first; srcExhaust stays false, so the next call asks the
        // source again.
        if (produced == 0) return ReadResult::Failure(r.error);
        return ReadResult::Data(produced * 4);
      } else if (r.bytes == 0) {
        srcExhaust = true;  // a source that gives nothing and no end would spin here forever
      }
    }
    if (srcFrames == 0 || p >= srcFrames) break;
    const uint8_t* f0 = srcBuf.data() + p * 4;
    // The final source frame has no successor, so it is held.
    const uint8_t* f1 = p + 1 < srcFrames ? f0 + 4 : f0;
    const double frac = srcPos - static_cast<double>(p);
    for (int ch = 0; ch < 2; ++ch) {
      double s0 = sampleAt(f0 + ch * 2);
      double s1 = sampleAt(f1 + ch * 2);
      putSample(out + ch * 2, static_cast<int16_t>(s0 + (s1 - s0) * frac));
    }
    out += 4;
    ++produced;
    srcPos += step;
  }
  if (produced == 0) return ReadResult::EndOfInput();
  return ReadResult::Data(produced * 4);
}

}  // namespace vc::audio
