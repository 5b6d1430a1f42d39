/*
 * Decodes whole effect clips, from memory or from a file, through one loop that collects 16-bit
 * stereo samples up to the clip limit. Both entry points wrap their input as a byte source that
 * stays alive until decoding ends. The file signature needs no decoding: it comes from the file's
 * status alone.
 */
#include "audio/sfx.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "audio/decoder_io.h"
#include "audio/mp3_decoder.h"
#include "audio/pcm_stream.h"
#include "audio/wav_decoder.h"
#include "common/strings.h"

namespace vc::audio {

namespace {

constexpr size_t kSFXReadChunkBytes = 16384;

Result<std::vector<int16_t>> decodeSFXSource(ByteSource& bytes, std::string_view ext) {
  const std::string lower = toLowerAscii(ext);
  std::unique_ptr<PcmSource> decoder;
  if (lower == ".mp3") {
    auto d = newMP3Decoder(bytes);
    if (!d) return std::unexpected(d.error());
    decoder = std::move(*d);
  } else if (lower == ".wav") {
    auto d = newWAVDecoder(bytes);
    if (!d) return std::unexpected(d.error());
    decoder = std::move(*d);
  } else {
    return fail("unsupported sfx format " + doubleQuoted(ext));
  }
  // The stream borrows the decoder by raw pointer; being declared later, it is destroyed first.
  pcmStream stream(decoder.get(), decoder->SampleRate());
  std::vector<int16_t> out;
  std::vector<uint8_t> chunk(kSFXReadChunkBytes);
  while (out.size() < kMaxClipSamples) {
    ReadResult r = stream.Read(chunk);
    if (r.failed()) return std::unexpected(r.error);
    const size_t frames = r.bytes / 4;
    if (frames > 0) {
      // Cuts the last chunk to fit. With full reads of 8192 samples, 645 chunks make 5283840, so
      // the next one keeps 8160.
      const size_t keep = std::min(frames * 2, kMaxClipSamples - out.size());
      const size_t at = out.size();
      out.resize(at + keep);
      std::memcpy(out.data() + at, chunk.data(), keep * sizeof(int16_t));
    }
    // Checked after the copy, so data arriving together with the end is kept. An empty read also
    // ends the loop, which could otherwise spin.
    if (r.eof() || r.bytes == 0) break;
  }
  if (out.size() < 2) return fail("sfx audio file contains no PCM samples");
  return out;
}

}  // namespace

Result<std::vector<int16_t>> decodeSFXBytes(std::span<const uint8_t> bytes, std::string_view ext) {
  MemorySource src(bytes);
  return decodeSFXSource(src, ext);
}

Result<std::vector<int16_t>> decodeSFXFile(const std::string& path, std::string_view ext) {
  auto file = FileSource::Open(path);
  if (!file) return wrapError("read sfx file", file.error());
  return decodeSFXSource(**file, ext);
}

Result<std::string> sfxFileSignature(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("sfx file not found: stat " + path + ": " + errnoText(errno));
  // Widened before multiplying so the nanoseconds fit: 5 s and 7 ns become 5000000007.
  const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return std::to_string(static_cast<long long>(st.st_size)) + "|" + std::to_string(mtimeNs);
}

}  // namespace vc::audio
