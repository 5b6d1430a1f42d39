#pragma once
// The resampler: 16-bit stereo at the source rate in, 44.1 kHz out, by plain linear
// interpolation (no filtering). One per deck and one per sound-effect decode.
#include <array>
#include <cstdint>

#include "audio/decoder_io.h"
#include "audio/engine_rate.h"

namespace vc::audio {

class pcmStream {
 public:
  // Any thread; the stream then belongs to its creator. src is not owned and must outlive the stream; srcRate 0 or less counts as 44100.
  pcmStream(PcmSource* src, int srcRate);

  // Owner thread only. Fills whole 44.1 kHz frames (a multiple of 4 bytes; a buffer under 4 bytes
  // gets 0 and no error); Eof once the source is exhausted and nothing was produced.
  ReadResult Read(std::span<uint8_t> buf);

  PcmSource* src;
  int srcRate;
  int dstRate = kEngineRate;
  std::array<uint8_t, 4096> srcBuf{};  // 1024 source frames
  int srcFrames = 0;
  double srcPos = 0;
  bool srcExhaust = false;
};

}  // namespace vc::audio
