#pragma once
// Drives a decoder the way a deck does: length and rate, reads to the end (bounded), then seeks
// chosen by the input itself and reads again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "audio/decoder_io.h"
#include "fuzz_support.h"

namespace vc::fuzz {

// A file's bytes held in memory: a decoder sees it as it sees an opened file.
class FileBytes final : public vc::audio::ByteSource {
 public:
  explicit FileBytes(std::span<const uint8_t> bytes) : mem_(bytes) {}
  vc::audio::ReadResult Read(std::span<uint8_t> buf) override { return mem_.Read(buf); }
  Result<int64_t> Seek(int64_t offset, int whence) override { return mem_.Seek(offset, whence); }
  int64_t Size() const override { return mem_.Size(); }
  bool IsFile() const override { return true; }

 private:
  vc::audio::MemorySource mem_;
};

inline void drivePcm(vc::audio::PcmSource& pcm, const uint8_t* data, size_t size) {
  (void)pcm.Length();
  (void)pcm.SampleRate();
  std::array<uint8_t, 4096> buf{};
  // A short input may declare an enormous stream; a deck would stop at its look-ahead too.
  auto readSome = [&](size_t limit) {
    size_t total = 0;
    while (total < limit) {
      const auto r = pcm.Read(buf);
      VC_FUZZ_CHECK(r.bytes <= buf.size());
      VC_FUZZ_CHECK(r.bytes % 4 == 0);  // whole 16-bit stereo frames only
      total += r.bytes;
      if (r.end != vc::audio::ReadResult::End::None || r.bytes == 0) break;
    }
  };
  readSome(8u << 20);
  for (size_t i = 0; i + 4 <= std::min<size_t>(size, 16); i += 4) {
    const int64_t offset = static_cast<int64_t>(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 |
                                                uint32_t(data[i + 2]) << 16) * 4;
    auto at = pcm.Seek(offset, data[i + 3] % 3);
    if (at) VC_FUZZ_CHECK(*at >= 0);
    readSome(64u << 10);
  }
}

}  // namespace vc::fuzz
