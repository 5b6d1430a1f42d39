#pragma once
// Test fixtures for audio: signal generators, a WAV writer (with the odd layouts real files have)
// and MP3s made by `lame` at test time in a private temporary folder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/decoder_io.h"

namespace vc::audio::testing {

// Interleaved 16-bit stereo frames (left, right, left, right, ...).
using Frames = std::vector<int16_t>;

Frames silence(size_t frames);
// A sine of the given frequency and peak amplitude on both channels.
Frames sine(size_t frames, double hz, double amplitude, int rate = 44100);
// Deterministic pseudo-random noise (uniform, peak amplitude) on both channels.
Frames noise(size_t frames, double amplitude, uint32_t seed = 1);
// Music-like: a chord of tones under noise, for encoders that need something to chew on.
Frames musicLike(size_t frames, int rate = 44100, uint32_t seed = 7);
// a followed by b.
Frames concat(const Frames& a, const Frames& b);
// Multiplies every frame by a linear ramp from `from` to `to` over the whole signal.
Frames ramp(Frames f, double from, double to);

// Decodes everything a PCM source delivers, readBytes at a time.
Frames drain(PcmSource& src, size_t readBytes = 4000);

// A PCM source over frames held in memory (any nominal rate), for decks and resamplers in tests.
// lengthKnown = false reports a length of 0, as a stream without length information does.
class FramesSource final : public PcmSource {
 public:
  explicit FramesSource(Frames frames, int rate = 44100, bool lengthKnown = true)
      : frames_(std::move(frames)), rate_(rate), lengthKnown_(lengthKnown) {}
  ReadResult Read(std::span<uint8_t> buf) override;
  Result<int64_t> Seek(int64_t offset, int whence) override;
  int64_t Length() const override { return lengthKnown_ ? static_cast<int64_t>(frames_.size()) * 2 : 0; }
  int SampleRate() const override { return rate_; }

 private:
  Frames frames_;
  int rate_;
  bool lengthKnown_;
  size_t pos_ = 0;  // frame index
};

struct WavLayout {
  int rate = 44100;
  int channels = 2;             // 1 keeps the left channel of the frames
  int bits = 16;                // 16 or 24 (24-bit gets a low byte of 0x5A)
  bool extensible = false;      // WAVE_FORMAT_EXTENSIBLE with a 40-byte fmt chunk
  uint16_t formatTag = 1;       // written as is (or as the sub-format when extensible)
  std::optional<uint32_t> fmtSize;   // override of the fmt chunk size (body padded/cut to it)
  std::string listBeforeFmt;    // when not empty, a "LIST" chunk with this body before "fmt "
  std::string junkBeforeData;   // when not empty, a "junk" chunk with this body before "data"
  std::optional<uint32_t> dataSizeField;  // override of the data chunk's size field
  bool fmtAfterData = false;    // put the "fmt " chunk after "data"
};

// The bytes of a WAV file holding the frames (interleaved stereo) in the given layout.
std::vector<uint8_t> makeWavBytes(const Frames& stereo, const WavLayout& layout = {});

// A private temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
// Writes a WAV file and returns its path.
std::string writeWav(const std::string& path, const Frames& stereo, const WavLayout& layout = {});

// True when the `lame` encoder can be run.
bool lameAvailable();
// Encodes a 16-bit WAV file to MP3 with lame (quiet); extraArgs e.g. {"-b", "320"} or {"-V", "2"}.
// Returns an empty optional (and the reason in *why when given) when lame is missing or fails.
std::optional<std::string> makeMp3(const std::string& wavPath, const std::string& mp3Path,
                                   const std::vector<std::string>& extraArgs = {"-b", "128"},
                                   std::string* why = nullptr);
// Writes the frames as a WAV beside mp3Path and encodes it.
std::optional<std::string> makeMp3FromFrames(const std::string& mp3Path, const Frames& stereo, int rate = 44100,
                                             const std::vector<std::string>& extraArgs = {"-b", "128"},
                                             std::string* why = nullptr);

}  // namespace vc::audio::testing
