/*
 * Generates test audio as interleaved 16-bit stereo, kept in memory behind a PcmSource or laid out
 * as WAV bytes, written to disk and handed to the external lame encoder. The generators return
 * plain Frames that can be joined, scaled and passed on to FramesSource, makeWavBytes or
 * makeMp3FromFrames. An encode runs as a child process whose exit status decides between a path
 * and an empty optional. Noise comes from a seeded generator, so a signal is the same on every
 * run.
 */
#include "audio_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace vc::audio::testing {
namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
// sizeField changes the number written in the header and nothing else: the whole body and its pad
// byte still follow, so a chunk can claim 0 bytes and carry 400.
void putChunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body,
              std::optional<uint32_t> sizeField = std::nullopt) {
  b.insert(b.end(), id, id + 4);
  put32(b, sizeField ? *sizeField : static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) b.push_back(0);  // RIFF pad byte
}

// The limits are tested before rounding, so the cast gets a value that fits: 40000.0 gives 32767,
// and -1.5 rounds away from zero to -2.
int16_t clamp16(double v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(std::lround(v));
}

// Runs a program (no shell) with its output thrown away; returns its exit status or -1.
int runQuiet(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow the strings in argv, and posix_spawnp needs the null pointer at the end of
  // the list.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  // Waiting also reaps the child. A death by signal has no exit status and comes back as -1, like
  // a failed spawn.
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Delivers whole 4-byte frames: a 4002-byte buffer gets at most 4000 bytes. The last frames come
// back as plain data, and the end is reported by the call after them.
ReadResult FramesSource::Read(std::span<uint8_t> buf) {
  size_t total = frames_.size() / 2;
  if (pos_ >= total) return ReadResult::EndOfInput();
  size_t n = std::min(buf.size() / 4, total - pos_);
  std::memcpy(buf.data(), frames_.data() + pos_ * 2, n * 4);
  pos_ += n;
  return ReadResult::Data(n * 4);
}

// Offsets are bytes while pos_ is a frame index. The target is cut to a whole frame and clamped to
// the signal, so byte 10 from the start lands on frame 2 and returns 8. A whence other than start
// or current counts from the end.
Result<int64_t> FramesSource::Seek(int64_t offset, int whence) {
  int64_t total = static_cast<int64_t>(frames_.size() / 2);
  int64_t base = whence == kSeekStart ? 0 : whence == kSeekCurrent ? static_cast<int64_t>(pos_) * 4 : total * 4;
  int64_t frame = std::clamp<int64_t>((base + offset) / 4, 0, total);
  pos_ = static_cast<size_t>(frame);
  return frame * 4;
}

Frames silence(size_t frames) { return Frames(frames * 2, 0); }

Frames sine(size_t frames, double hz, double amplitude, int rate) {
  Frames f(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    int16_t v = clamp16(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    f[i * 2] = v;
    f[i * 2 + 1] = v;
  }
  return f;
}

Frames noise(size_t frames, double amplitude, uint32_t seed) {
  Frames f(frames * 2);
  // A xorshift state of 0 would stay 0 for good, so seed 0 is replaced by 1.
  uint32_t x = seed ? seed : 1;
  for (size_t i = 0; i < frames * 2; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Maps the 32-bit state to between -1 and 1. The state advances for each sample, so left and
    // right differ.
    f[i] = clamp16(amplitude * (static_cast<double>(x) / 2147483648.0 - 1.0));
  }
  return f;
}

Frames musicLike(size_t frames, int rate, uint32_t seed) {
  Frames f = noise(frames, 2500, seed);
  const double tones[] = {220.0, 277.18, 329.63, 440.0, 1760.0};
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    double v = 0;
    for (size_t k = 0; k < std::size(tones); ++k) {
      // Each tone swells between 0.2 and 1.0 of its 3000 peak at its own pace. Five tones and the
      // noise reach 17500 at most, so clamp16 has nothing to cut.
      v += 3000 * std::sin(2 * M_PI * tones[k] * t + static_cast<double>(k)) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * (k + 1) * t));
    }
    f[i * 2] = clamp16(f[i * 2] + v);
    f[i * 2 + 1] = clamp16(f[i * 2 + 1] + v * 0.9);
  }
  return f;
}

Frames concat(const Frames& a, const Frames& b) {
  Frames f = a;
  f.insert(f.end(), b.begin(), b.end());
  return f;
}

Frames ramp(Frames f, double from, double to) {
  size_t frames = f.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    // Dividing by frames - 1 puts the last frame exactly on `to`: five frames from 1 to 0 get 1,
    // 0.75, 0.5, 0.25, 0. A single frame would divide by zero, so it takes `from`.
    double g = frames > 1 ? from + (to - from) * static_cast<double>(i) / static_cast<double>(frames - 1) : from;
    f[i * 2] = clamp16(f[i * 2] * g);
    f[i * 2 + 1] = clamp16(f[i * 2 + 1] * g);
  }
  return f;
}

Frames drain(PcmSource& src, size_t readBytes) {
  Frames out;
  std::vector<uint8_t> buf(readBytes);
  for (;;) {
    ReadResult r = src.Read(buf);
    size_t old = out.size();
    out.resize(old + r.bytes / 2);
    std::memcpy(out.data() + old, buf.data(), r.bytes / 2 * 2);
    // Checked after the copy, so bytes that arrive together with an end or a failure are kept. The
    // source has to end or fail at some point, since an empty read just asks again.
    if (r.eof() || r.failed()) break;
  }
  return out;
}

std::vector<uint8_t> makeWavBytes(const Frames& stereo, const WavLayout& l) {
  const int bytesPerSample = l.bits / 8;
  std::vector<uint8_t> fmt;
  put16(fmt, l.extensible ? 0xFFFE : l.formatTag);
  put16(fmt, static_cast<uint16_t>(l.channels));
  put32(fmt, static_cast<uint32_t>(l.rate));
  put32(fmt, static_cast<uint32_t>(l.rate * l.channels * bytesPerSample));
  put16(fmt, static_cast<uint16_t>(l.channels * bytesPerSample));
  put16(fmt, static_cast<uint16_t>(l.bits));
  if (l.extensible) {
    put16(fmt, 22);                     // cbSize
    put16(fmt, static_cast<uint16_t>(l.bits));  // valid bits
    put32(fmt, l.channels == 2 ? 3 : 4);        // channel mask
    put16(fmt, l.formatTag);                    // sub-format GUID, first two bytes
    const uint8_t guidRest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), guidRest, guidRest + 14);
  }
  // Runs once all fields are in, so the chunk's size field matches its body. For the plain 16-byte
  // form, 14 cuts off the bits field and 18 adds two zero bytes.
  if (l.fmtSize) fmt.resize(*l.fmtSize, 0);

  std::vector<uint8_t> data;
  size_t frames = stereo.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < l.channels; ++c) {
      // The frames are stereo whatever the layout says, so channels must be 1 or 2; a third would
      // read the next frame's left sample.
      int16_t v = stereo[i * 2 + static_cast<size_t>(c)];
      // The low byte goes first: sample 1 becomes 5A 01 00, which is 256 + 90 = 346.
      if (l.bits == 24) data.push_back(0x5A);
      put16(data, static_cast<uint16_t>(v));
    }
  }

  std::vector<uint8_t> body;
  body.insert(body.end(), {'W', 'A', 'V', 'E'});
  if (!l.listBeforeFmt.empty()) putChunk(body, "LIST", std::vector<uint8_t>(l.listBeforeFmt.begin(), l.listBeforeFmt.end()));
  if (!l.fmtAfterData) putChunk(body, "fmt ", fmt);
  if (!l.junkBeforeData.empty()) putChunk(body, "junk", std::vector<uint8_t>(l.junkBeforeData.begin(), l.junkBeforeData.end()));
  putChunk(body, "data", data, l.dataSizeField);
  if (l.fmtAfterData) putChunk(body, "fmt ", fmt);

  std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
  // Counts the real body, pad bytes included, even when dataSizeField overrides the data chunk's
  // own size. One frame in the default layout gives 4 + 24 + 12 = 40.
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vc-audio-test-XXXXXX").string();
  // mkdtemp fills in the X's inside tmpl itself, so path_ can be set only afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this one check covers both.
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string writeWav(const std::string& path, const Frames& stereo, const WavLayout& layout) {
  writeFile(path, makeWavBytes(stereo, layout));
  return path;
}

bool lameAvailable() {
  // The static runs lame once per process and keeps the answer for later calls.
  static const bool available = runQuiet({"lame", "--version"}) == 0;
  return available;
}

std::optional<std::string> makeMp3(const std::string& wavPath, const std::string& mp3Path,
                                   const std::vector<std::string>& extraArgs, std::string* why) {
  if (!lameAvailable()) {
    if (why) *why = "the lame encoder is not installed";
    return std::nullopt;
  }
  std::vector<std::string> argv = {"lame", "--quiet", "--noreplaygain"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  argv.push_back(wavPath);
  argv.push_back(mp3Path);
  int rc = runQuiet(argv);
  if (rc != 0) {
    if (why) *why = "lame failed with status " + std::to_string(rc);
    return std::nullopt;
  }
  return mp3Path;
}

std::optional<std::string> makeMp3FromFrames(const std::string& mp3Path, const Frames& stereo, int rate,
                                             const std::vector<std::string>& extraArgs, std::string* why) {
  WavLayout layout;
  layout.rate = rate;
  std::string wav = writeWav(mp3Path + ".src.wav", stereo, layout);
  auto r = makeMp3(wav, mp3Path, extraArgs, why);
  // The intermediate WAV is removed whether or not the encode worked.
  std::remove(wav.c_str());
  return r;
}

}  // namespace vc::audio::testing
