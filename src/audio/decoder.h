#pragma once
// One opened source behind one face: exactly one of the MP3 or the WAV decoder.
#include <memory>
#include <string>
#include <utility>

#include "audio/decoder_io.h"
#include "audio/mp3_decoder.h"
#include "audio/wav_decoder.h"

namespace vc::audio {

class trackDecoder final : public PcmSource {
 public:
  explicit trackDecoder(std::unique_ptr<mp3Decoder> d) : mp3Dec(std::move(d)) {}
  explicit trackDecoder(std::unique_ptr<wavDecoder> d) : wavDec(std::move(d)) {}

  // Owner thread only (all four): forwarded to whichever decoder is present.
  ReadResult Read(std::span<uint8_t> buf) override { return active().Read(buf); }
  Result<int64_t> Seek(int64_t offset, int whence) override { return active().Seek(offset, whence); }
  int64_t Length() const override { return active().Length(); }
  int SampleRate() const override { return active().SampleRate(); }

  std::unique_ptr<mp3Decoder> mp3Dec;
  std::unique_ptr<wavDecoder> wavDec;

 private:
  PcmSource& active() const { return mp3Dec ? static_cast<PcmSource&>(*mp3Dec) : *wavDec; }
};

struct OpenedTrack {
  std::unique_ptr<FileSource> file;       // destroyed after the decoder
  std::unique_ptr<trackDecoder> decoder;  // reads from *file
};

// Any thread. Picks the decoder by extension, opens the file read-only (regular files only) and
// builds the decoder; on a decoder error the file is closed first. Errors:
// "unsupported audio format "<ext>" (expected .mp3 or .wav)" (ext as doubleQuoted writes it), the
// system's open error, "decode mp3 <base name>: <cause>", "decode wav <base name>: <cause>".
Result<OpenedTrack> openTrackDecoder(const std::string& path);

}  // namespace vc::audio
