#pragma once
// Sound-effect clips in memory: decoding whole clips (cut to 60 s) and the custom-file cache entry
// with the signature that notices a changed file.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sfx_voice.h"
#include "common/error.h"

namespace vc::audio {

// Most samples kept of one clip: 60 s of stereo frames.
inline constexpr size_t kMaxClipSamples = 5292000;

// Any thread, holds nothing shared. ext is compared lower-cased (".mp3" or ".wav"); the result is
// 44.1 kHz stereo, at most kMaxClipSamples samples. Errors: "unsupported sfx format "<ext>"" (ext
// as doubleQuoted writes it), the decoder's own error, "sfx audio file contains no PCM samples".
Result<std::vector<int16_t>> decodeSFXBytes(std::span<const uint8_t> bytes, std::string_view ext);

// One entry of the custom cache.
struct cachedSFX {
  std::string sig;  // "size|mtime-ns"
  ClipSamples samples;
};

// Any thread. "%d|%d" of the file's size and modification time in ns since 1970;
// "sfx file not found: %w" when it cannot be read.
Result<std::string> sfxFileSignature(const std::string& path);

// Any thread. Decodes a clip straight from a file (a regular file only), stopping at 60 s
// instead of reading the whole file first. Errors: "read sfx file: %w" when it cannot be opened,
// else those of decodeSFXBytes.
Result<std::vector<int16_t>> decodeSFXFile(const std::string& path, std::string_view ext);

}  // namespace vc::audio
