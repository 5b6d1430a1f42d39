#pragma once
// The MP3 decoder over libmpg123: 16-bit stereo at the stream's own rate, reading through our own
// byte source (a file or bytes in memory), quiet (libmpg123 prints nothing).
#include <memory>

#include "audio/decoder_io.h"

struct mpg123_handle_struct;

namespace vc::audio {

class mp3Decoder final : public PcmSource {
 public:
  ~mp3Decoder() override;
  mp3Decoder(const mp3Decoder&) = delete;
  mp3Decoder& operator=(const mp3Decoder&) = delete;

  // Owner thread only. Decoding errors after opening end the stream with a failure.
  ReadResult Read(std::span<uint8_t> buf) override;
  // Owner thread only. Sample-accurate seek by decoded byte offset.
  Result<int64_t> Seek(int64_t offset, int whence) override;
  // Owner thread only (both). From the stream's own header (Xing/Info frame count, else estimated from the file size);
  // never decodes the whole stream. 0 when unknown.
  int64_t Length() const override { return length_; }
  int SampleRate() const override { return rate_; }

 private:
  friend Result<std::unique_ptr<mp3Decoder>> newMP3Decoder(ByteSource& src);
  mp3Decoder() = default;
  mpg123_handle_struct* mh_ = nullptr;
  ByteSource* src_ = nullptr;
  int rate_ = 0;
  int64_t length_ = 0;
  bool done_ = false;
};

// Any thread. Reads the first frame to learn the rate; the error is the bare cause (file opening
// wraps it in "decode mp3 <name>: ").
Result<std::unique_ptr<mp3Decoder>> newMP3Decoder(ByteSource& src);

}  // namespace vc::audio
