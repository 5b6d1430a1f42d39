/*
 * Exercises WAV decoding from raw header bytes up to opened and probed files. Generated files with
 * differing layouts must decode to the same 16-bit stereo frames, and malformed ones must fail
 * with an exact text. The error cases run twice, through the bare decoder on memory and through
 * file opening, which puts the file name in front of the cause. Lengths and seek offsets count
 * decoded bytes, four per frame, whatever channel count and bit depth the file stores.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "audio/audio_fixtures.h"
#include "audio/decoder.h"
#include "audio/probe.h"
#include "audio/wav_decoder.h"

namespace vc::audio {
namespace {

using namespace std::literals;
using testing::drain;
using testing::Frames;
using testing::WavLayout;

// A stereo signal whose every sample is different, so order and channel mix-ups show.
Frames counting(size_t frames) {
  Frames f(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    // Frame 100 is 700 on the left and -300 on the right. The remainder keeps long signals inside
    // the 16-bit range.
    f[i * 2] = static_cast<int16_t>(i * 7 % 30000);
    f[i * 2 + 1] = static_cast<int16_t>(-static_cast<int>(i * 3 % 30000));
  }
  return f;
}

// The name becomes part of the GoogleTest test name, so it must be unique and use only letters,
// digits and underscores.
struct LayoutCase {
  const char* name;
  WavLayout layout;
};

class WavLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WavLayoutTest, DecodesToStereo16) {
  const WavLayout& l = GetParam().layout;
  // An odd frame count makes 9003 data bytes in 24-bit mono, an odd chunk size. It also exceeds
  // the 1024 frames one read may return, so draining takes several reads.
  Frames src = counting(3001);
  auto bytes = testing::makeWavBytes(src, l);
  MemorySource mem(bytes);
  auto d = newWAVDecoder(mem);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ((*d)->SampleRate(), l.rate);
  EXPECT_EQ((*d)->channels, l.channels);
  EXPECT_EQ((*d)->bitsPerSample, l.bits);
  EXPECT_EQ((*d)->totalFrames, 3001);
  // Decoded size, not stored size: 12004 bytes even for 24-bit mono, which stores 9003.
  EXPECT_EQ((*d)->Length(), 3001 * 4);
  Frames got = drain(**d);
  Frames want = src;
  if (l.channels == 1) {
    // A mono file is expected to carry the left channel of the source, delivered on both sides. A
    // mix of left and right would fail.
    for (size_t i = 0; i < 3001; ++i) want[i * 2 + 1] = want[i * 2];
  }
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got, want);
}

// Starts from the default layout, so a case spells out just the fields it changes and can be
// written inline in a list.
WavLayout layout(std::function<void(WavLayout&)> f) {
  WavLayout l;
  f(l);
  return l;
}

// RIFF chunks of odd size are followed by a pad byte. The 9-byte list, the 3-byte junk and the
// 101-byte format chunk therefore fail if a reader skips just the stated size, since the next
// chunk header would be read one byte early.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WavLayoutTest,
    ::testing::Values(
        LayoutCase{"plain", WavLayout{}},
        LayoutCase{"odd_list_before_fmt", layout([](WavLayout& l) { l.listBeforeFmt = "INFOabcde"; })},
        LayoutCase{"odd_junk_before_data", layout([](WavLayout& l) { l.junkBeforeData = "xyz"; })},
        LayoutCase{"extensible_pcm", layout([](WavLayout& l) { l.extensible = true; })},
        LayoutCase{"bits24_stereo", layout([](WavLayout& l) { l.bits = 24; })},
        LayoutCase{"mono_22050", layout([](WavLayout& l) { l.channels = 1; l.rate = 22050; })},
        LayoutCase{"mono24_48000", layout([](WavLayout& l) { l.channels = 1; l.bits = 24; l.rate = 48000; })},
        LayoutCase{"large_fmt_chunk", layout([](WavLayout& l) { l.fmtSize = 101; })}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes of a literal that may hold NULs ("...\0..."sv).
std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// bytes is the whole file. cause is the bare decoder's message, without the prefix added on
// opening a file, and name also serves as the file name there.
struct ErrorCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* cause;
};

// Overwrites one 16-bit little-endian field of the format chunk: offset 2 is the channel count, 4
// the low half of the sample rate, 14 the bit depth. Offset 2 with value 6 writes 06 00 at bytes
// 22 and 23. The layout must put nothing before the format chunk.
std::vector<uint8_t> withFmtField(WavLayout l, size_t offset, uint16_t value) {
  auto b = testing::makeWavBytes(Frames(8, 0), l);
  // "RIFF....WAVE" + "fmt " + size = 20 bytes before the fmt body
  b[20 + offset] = static_cast<uint8_t>(value & 0xFF);
  b[20 + offset + 1] = static_cast<uint8_t>(value >> 8);
  return b;
}

std::vector<ErrorCase> errorCases() {
  std::vector<ErrorCase> c;
  // Plain EOF means that not one byte of the item was there; unexpected EOF means that it was cut
  // part-way, as with the 5 header bytes in the next case.
  c.push_back({"empty", {}, "read wav header: EOF"});
  c.push_back({"short_header", bytesOf("RIFF\x01"sv), "read wav header: unexpected EOF"});
  c.push_back({"not_riff", bytesOf("RIFX\x04\x00\x00\x00WAVE"sv), "not a valid RIFF/WAVE file"});
  // The literal is split because a hex escape takes in every hex digit after it, and the A of AVI
  // would be read as part of the last \x00.
  c.push_back({"not_wave", bytesOf("RIFF\x04\x00\x00\x00" "AVI "sv), "not a valid RIFF/WAVE file"});
  c.push_back({"cut_chunk_header", bytesOf("RIFF\x04\x00\x00\x00WAVEfmt"sv), "read wav chunk header: unexpected EOF"});
  {
    // The bit depth sits at offset 14, so a 14-byte chunk ends just before it.
    auto b = testing::makeWavBytes(Frames(8, 0), layout([](WavLayout& l) { l.fmtSize = 14; }));
    c.push_back({"fmt_under_16", b, "invalid wav fmt chunk"});
  }
  {
    auto b = bytesOf("RIFF\x04\x00\x00\x00WAVEfmt "sv);
    const uint8_t size[4] = {16, 0, 0, 0};
    b.insert(b.end(), size, size + 4);
    // Five of the 16 announced bytes: format tag, channel count and the first byte of the rate.
    b.insert(b.end(), {1, 0, 2, 0, 0x44});
    c.push_back({"fmt_body_cut", b, "read wav fmt chunk: unexpected EOF"});
    auto b2 = b;
    // Dropping those five leaves the chunk header alone, which turns the unexpected EOF into a
    // plain one.
    b2.resize(b.size() - 5);
    c.push_back({"fmt_body_missing", b2, "read wav fmt chunk: EOF"});
  }
  {
    // A huge format chunk size never sizes a buffer; it is checked against the file.
    auto b = bytesOf("RIFF\x04\x00\x00\x00WAVEfmt "sv);
    // Little-endian 0x7FFFFFFF, close to 2 GiB.
    const uint8_t size[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    b.insert(b.end(), size, size + 4);
    // 40 bytes would hold even a complete extensible format body, so the failure has to come from
    // the announced size and not from a missing field.
    std::vector<uint8_t> body(40, 0);
    body[0] = 1;
    b.insert(b.end(), body.begin(), body.end());
    c.push_back({"fmt_size_beyond_file", b, "read wav fmt chunk: unexpected EOF"});
  }
  {
    auto b = testing::makeWavBytes(Frames(8, 0));
    b.resize(36);  // up to the end of the fmt chunk
    c.push_back({"no_data", b, "wav file missing fmt or data chunk"});
  }
  // A format chunk that follows the data is reported with the same text as a missing one, so chunk
  // order matters.
  c.push_back({"fmt_after_data", testing::makeWavBytes(Frames(8, 0), layout([](WavLayout& l) { l.fmtAfterData = true; })),
               "wav file missing fmt or data chunk"});
  c.push_back({"float", testing::makeWavBytes(Frames(8, 0), layout([](WavLayout& l) { l.formatTag = 3; })),
               "unsupported wav format 3 (only PCM 16-bit/24-bit supported)"});
  c.push_back({"extensible_float",
               testing::makeWavBytes(Frames(8, 0), layout([](WavLayout& l) { l.extensible = true; l.formatTag = 3; })),
               "unsupported wav format 3 (only PCM 16-bit/24-bit supported)"});
  // The real format tag of an extensible file lies in the extension, which 18 bytes have no room
  // for. The outer tag, 65534, is reported then, whereas the full-length case above reports the
  // inner 3.
  c.push_back({"extensible_18_bytes",
               testing::makeWavBytes(Frames(8, 0), layout([](WavLayout& l) { l.extensible = true; l.fmtSize = 18; })),
               "unsupported wav format 65534 (only PCM 16-bit/24-bit supported)"});
  c.push_back({"six_channels", withFmtField({}, 2, 6), "unsupported wav channel count 6 (only mono/stereo supported)"});
  c.push_back({"zero_channels", withFmtField({}, 2, 0), "unsupported wav channel count 0 (only mono/stereo supported)"});
  c.push_back({"bits8", withFmtField({}, 14, 8), "unsupported wav bit depth 8 (only 16-bit/24-bit PCM supported)"});
  c.push_back({"bits32", withFmtField({}, 14, 32), "unsupported wav bit depth 32 (only 16-bit/24-bit PCM supported)"});
  {
    auto b = withFmtField({}, 4, 0);
    // The rate is a 32-bit field at bytes 24 to 27, and withFmtField cleared just the lower two.
    b[26] = b[27] = 0;
    c.push_back({"rate0", b, "invalid wav sample rate 0"});
  }
  return c;
}

TEST(WavDecoderTest, HeaderErrorsCarryTheirTextThroughFileOpening) {
  testing::TempDir dir;
  for (const auto& c : errorCases()) {
    SCOPED_TRACE(c.name);
    MemorySource mem(c.bytes);
    auto bare = newWAVDecoder(mem);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().message(), c.cause);

    // The upper-case extension must still select the WAV decoder, and the message keeps the name
    // as it was written.
    std::string path = dir.file(std::string(c.name) + ".WAV");
    testing::writeFile(path, c.bytes);
    auto opened = openTrackDecoder(path);
    ASSERT_FALSE(opened);
    // The prefix has the bare file name without its folder, unlike the messages for files that
    // cannot be opened.
    EXPECT_EQ(opened.error().message(), std::string("decode wav ") + c.name + ".WAV: " + c.cause);
  }
}

TEST(WavDecoderTest, DataChunkLongerThanTheFilePlaysTheWholeFramesPresent) {
  testing::TempDir dir;
  Frames src = counting(10);
  auto bytes = testing::makeWavBytes(src, layout([](WavLayout& l) { l.dataSizeField = 1000000; }));
  bytes.push_back(0x11);  // half a sample of an 11th frame
  bytes.push_back(0x22);
  std::string path = dir.file("cut.wav");
  testing::writeFile(path, bytes);
  auto opened = openTrackDecoder(path);
  ASSERT_TRUE(opened) << opened.error().message();
  // The header claims 1000000 bytes but 42 are present; 42 / 4 gives 10 whole frames and the rest
  // is dropped.
  EXPECT_EQ(opened->decoder->Length(), 10 * 4);
  EXPECT_EQ(drain(*opened->decoder), src);
}

TEST(WavDecoderTest, ReadSmallBuffersAndEnd) {
  Frames src = counting(1500);
  auto bytes = testing::makeWavBytes(src);
  MemorySource mem(bytes);
  auto d = newWAVDecoder(mem);
  ASSERT_TRUE(d);
  uint8_t tiny[3];
  ReadResult r = (*d)->Read(tiny);
  EXPECT_EQ(r.bytes, 0u);
  // Zero bytes alone do not mean the end; a caller has to look at eof.
  EXPECT_FALSE(r.eof() || r.failed());
  std::vector<uint8_t> big(8000 * 4);
  r = (*d)->Read(big);
  EXPECT_EQ(r.bytes, 1024u * 4) << "at most 1024 frames a read";
  // Seven bytes hold one whole frame, so four are filled and the position moves from 1024 to 1025.
  r = (*d)->Read(std::span<uint8_t>(big.data(), 7));
  EXPECT_EQ(r.bytes, 4u) << "whole frames only";
  EXPECT_EQ((*d)->currentFrame, 1025);
  // Draining continues from the current position: 475 frames are left, 950 samples.
  EXPECT_EQ(drain(**d).size(), (1500u - 1025u) * 2);
  r = (*d)->Read(big);
  EXPECT_TRUE(r.eof());
  EXPECT_EQ(r.bytes, 0u);
}

TEST(WavDecoderTest, SeekOrigins) {
  Frames src = counting(1000);
  // A stored frame is 3 bytes here while offsets count 4 per decoded frame, so mixing up the two
  // units shows.
  auto bytes = testing::makeWavBytes(src, layout([](WavLayout& l) { l.channels = 1; l.bits = 24; }));
  MemorySource mem(bytes);
  auto d = newWAVDecoder(mem);
  ASSERT_TRUE(d);
  struct Step {
    int64_t offset;
    int whence;
    int64_t want;
  };
  // The steps build on one another, since kSeekCurrent starts from the previous result: 401 rounds
  // down to 400, and 40 more gives 440. Targets outside the 4000 decoded bytes are clamped to 0 or
  // 4000. The last step leaves the decoder at frame 500 for the read below.
  const Step steps[] = {
      {401, kSeekStart, 400}, {40, kSeekCurrent, 440}, {-8, kSeekEnd, 3992},  {-50, kSeekStart, 0},
      {99999, kSeekStart, 4000}, {-4000, kSeekCurrent, 0}, {4, kSeekEnd, 4000}, {2000, kSeekStart, 2000},
  };
  for (const auto& s : steps) {
    auto r = (*d)->Seek(s.offset, s.whence);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, s.want) << s.offset << " from " << s.whence;
  }
  uint8_t frame[4];
  ASSERT_EQ((*d)->Read(frame).bytes, 4u);
  // The low byte comes first; the cast to 16 bits restores the sign.
  int16_t left = static_cast<int16_t>(frame[0] | (frame[1] << 8));
  int16_t right = static_cast<int16_t>(frame[2] | (frame[3] << 8));
  EXPECT_EQ(left, src[500 * 2]);
  EXPECT_EQ(right, src[500 * 2]) << "mono goes to both channels";

  auto bad = (*d)->Seek(0, 7);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid seek whence");
}

TEST(WavDecoderTest, TwentyFourBitKeepsTheUpperTwoBytes) {
  // Low bytes that would round up if rounding were applied must be dropped.
  std::vector<uint8_t> bytes = testing::makeWavBytes(Frames{100, -100}, layout([](WavLayout& l) { l.bits = 24; }));
  // The single stereo frame takes the last six bytes, and each sample starts with its low byte.
  // With 0xFF there, rounding would give 101 and -99 in place of 100 and -100.
  size_t data = bytes.size() - 6;
  bytes[data] = 0xFF;
  bytes[data + 3] = 0xFF;
  MemorySource mem(bytes);
  auto d = newWAVDecoder(mem);
  ASSERT_TRUE(d);
  EXPECT_EQ(drain(**d), (Frames{100, -100}));
}

TEST(OpenTrackDecoderTest, RefusesWhatIsNotARegularAudioFile) {
  testing::TempDir dir;
  auto missing = openTrackDecoder(dir.file("missing.wav"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "open " + dir.file("missing.wav") + ": no such file or directory");

  auto folder = dir.file("folder.wav");
  // The folder has a .wav name, so it gets past the extension check and is refused for what it is.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  auto f = openTrackDecoder(folder);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().message(), "open " + folder + ": is a directory");

  auto fifo = dir.file("pipe.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto p = openTrackDecoder(fifo);  // must not block waiting for a writer
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().message(), "open " + fifo + ": not a regular file");

  // No such file was created, yet the message is about the format: the extension is judged before
  // the file system is asked.
  auto ogg = openTrackDecoder(dir.file("x.OGG"));
  ASSERT_FALSE(ogg);
  EXPECT_EQ(ogg.error().message(), "unsupported audio format \".ogg\" (expected .mp3 or .wav)");
  // The dot belongs to the folder name, so the track has no extension.
  auto none = openTrackDecoder("/music.d/track");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "unsupported audio format \"\" (expected .mp3 or .wav)");
}

TEST(ProbeTest, ExtensionsAndTitles) {
  struct Case {
    const char* path;
    const char* ext;
    bool supported;
    const char* title;
  };
  const Case cases[] = {
      {"/m/Song.MP3", ".mp3", true, "Song"},
      {"/m/a.b.wav", ".wav", true, "a.b"},
      {"/m/x.Wav", ".wav", true, "x"},
      {"/m.d/track", "", false, "track"},
      {"C:\\m.d\\track", "", false, "C:\\m.d\\track"},
      {"/m/song.flac", ".flac", false, "song"},
      {"/m/.mp3", ".mp3", true, ""},
      {"song.mp3.bak", ".bak", false, "song.mp3"},
  };
  // The last dot decides, so a.b.wav keeps a.b as its title, and a leading dot leaves an empty
  // title. A backslash after the dot rules out an extension, but the title still keeps the whole
  // string because only a slash separates folders.
  for (const auto& c : cases) {
    EXPECT_EQ(audioExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(IsSupportedAudio(c.path), c.supported) << c.path;
    EXPECT_EQ(titleFromPath(c.path), c.title) << c.path;
  }
}

TEST(ProbeTest, WavFacts) {
  testing::TempDir dir;
  struct Case {
    int rate, channels, bits;
    size_t frames;
    double seconds;
  };
  // Seconds are frames per channel over the rate: 24000 / 48000 = 0.5. A file without frames is
  // valid and lasts 0 s.
  const Case cases[] = {{44100, 2, 16, 88200, 2.0}, {48000, 1, 24, 24000, 0.5}, {8000, 1, 16, 0, 0.0}};
  for (const auto& c : cases) {
    WavLayout l;
    l.rate = c.rate;
    l.channels = c.channels;
    l.bits = c.bits;
    // The source frames are stereo even for mono cases, hence the doubled sample count.
    std::string path = testing::writeWav(dir.file("Intro Song.wav"), Frames(c.frames * 2, 5), l);
    auto t = ProbeAudio(path);
    ASSERT_TRUE(t) << t.error().message();
    EXPECT_EQ(t->Path, path);
    EXPECT_EQ(t->Title, "Intro Song");
    EXPECT_EQ(t->SampleRate, c.rate);
    EXPECT_DOUBLE_EQ(t->DurationSec, c.seconds);
  }
}

}  // namespace
}  // namespace vc::audio
