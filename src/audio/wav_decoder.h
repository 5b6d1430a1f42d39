#pragma once
// The WAV reader: RIFF chunk walk, 16/24-bit PCM, mono or stereo, any rate, delivered as 16-bit
// stereo frames at the file's own rate.
#include <array>
#include <cstdint>
#include <memory>

#include "audio/decoder_io.h"

namespace vc::audio {

class wavDecoder final : public PcmSource {
 public:
  // Owner thread only.
  ReadResult Read(std::span<uint8_t> buf) override;
  // Owner thread only. Fails with "invalid seek whence" for an unknown origin.
  Result<int64_t> Seek(int64_t offset, int whence) override;
  // Owner thread only (both).
  int64_t Length() const override { return totalFrames * 4; }
  int SampleRate() const override { return static_cast<int>(sampleRate); }

  ByteSource* r = nullptr;  // not owned; outlives the decoder
  int64_t dataOffset = 0;
  int64_t dataSize = 0;
  uint32_t sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  int srcFrameBytes = 0;
  int64_t totalFrames = 0;
  int64_t currentFrame = 0;
  std::array<uint8_t, 1024 * 6> rawBuf{};  // 1024 source frames of at most 24-bit stereo
};

// Parses the header and leaves the source at the first sample. The errors are the bare causes
// ("not a valid RIFF/WAVE file", ...); file opening wraps them in "decode wav <name>: ".
Result<std::unique_ptr<wavDecoder>> newWAVDecoder(ByteSource& r);

}  // namespace vc::audio
