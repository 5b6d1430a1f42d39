/*
 * Checks MP3 decoding against tones encoded at run time, from probing and seeking to error texts.
 * The fixture class encodes two files once for its whole suite, and its tests are skipped when
 * either could not be made. Several tests drain one decoder into 16-bit samples and use that as
 * the reference for a second decoder or a deck. Lengths and seek offsets count bytes of decoded
 * stereo, four per frame, while drained sizes count single samples, two per frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/audio_fixtures.h"
#include "audio/deck.h"
#include "audio/decoder.h"
#include "audio/mp3_decoder.h"
#include "audio/probe.h"

namespace vc::audio {
namespace {

using testing::drain;
using testing::Frames;

// The MP3 decoder is read in its usual large chunks.
constexpr size_t kReadBytes = 16384;

// MP3s are made once per test binary run, in one temporary folder.
class Mp3Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    std::string why;
    // 3 s of a 440 Hz tone, stereo 44.1 kHz, constant bit rate.
    stereo44_ = testing::makeMp3FromFrames(dir_->file("Tone Stereo.mp3"), testing::sine(3 * 44100, 440, 12000), 44100,
                                           {"-b", "128"}, &why);
    // 2 s at 48 kHz, mono, variable bit rate.
    testing::WavLayout mono;
    mono.rate = 48000;
    mono.channels = 1;
    std::string wav = testing::writeWav(dir_->file("mono.wav"), testing::sine(2 * 48000, 1000, 9000, 48000), mono);
    mono48_ = testing::makeMp3(wav, dir_->file("mono48.mp3"), {"-V", "4"}, &why);
    why_ = why;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the bodies may dereference both
    // optionals without a check of their own.
    if (!stereo44_ || !mono48_) GTEST_SKIP() << "no MP3 fixtures: " << why_;
  }

  static testing::TempDir* dir_;
  static std::optional<std::string> stereo44_, mono48_;
  static std::string why_;
};
testing::TempDir* Mp3Test::dir_ = nullptr;
std::optional<std::string> Mp3Test::stereo44_, Mp3Test::mono48_;
std::string Mp3Test::why_;

TEST_F(Mp3Test, ProbeReportsRateAndLengthFromTheHeader) {
  auto t = ProbeAudio(*stereo44_);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(t->Title, "Tone Stereo");
  EXPECT_EQ(t->SampleRate, 44100);
  // The tolerance is about 44 frames, far less than the 1152 samples of one MP3 frame, so encoder
  // delay or padding counted as audio would fail here.
  EXPECT_NEAR(t->DurationSec, 3.0, 0.001);

  auto m = ProbeAudio(*mono48_);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->SampleRate, 48000);
  EXPECT_NEAR(m->DurationSec, 2.0, 0.001);
}

TEST_F(Mp3Test, LengthMatchesWhatIsDecoded) {
  for (const auto& path : {*stereo44_, *mono48_}) {
    auto opened = openTrackDecoder(path);
    ASSERT_TRUE(opened) << opened.error().message();
    // The length is taken before the first read, so it cannot be a mere count of what was
    // delivered.
    int64_t length = opened->decoder->Length();
    Frames all = drain(*opened->decoder, kReadBytes);
    // Two bytes per sample: 3 s of stereo is 264600 samples, or 529200 bytes.
    EXPECT_EQ(static_cast<int64_t>(all.size()) * 2, length) << path;
  }
}

TEST_F(Mp3Test, MonoIsDeliveredAsEqualStereoChannels) {
  auto opened = openTrackDecoder(*mono48_);
  ASSERT_TRUE(opened);
  Frames all = drain(*opened->decoder, kReadBytes);
  // Without this check an empty result would pass the loop below unseen.
  ASSERT_GT(all.size(), 2000u);
  int16_t peak = 0;
  for (size_t i = 0; i < all.size(); i += 2) {
    ASSERT_EQ(all[i], all[i + 1]) << "frame " << i / 2;
    peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(all[i])));
  }
  // The tone was made with amplitude 9000. The bound leaves room for coding loss but rules out
  // silence and a half-level signal of about 4500.
  EXPECT_GT(peak, 7000);
}

TEST_F(Mp3Test, SeekByDecodedByteOffsetIsSampleAccurate) {
  auto whole = openTrackDecoder(*stereo44_);
  ASSERT_TRUE(whole);
  Frames all = drain(*whole->decoder, kReadBytes);

  auto opened = openTrackDecoder(*stereo44_);
  ASSERT_TRUE(opened);
  trackDecoder& d = *opened->decoder;
  struct Step {
    int64_t offset;
    int whence;
    int64_t want;
  };
  const int64_t len = d.Length();
  // The first offset, 176402, lies inside a frame and must come back rounded down to 176400. The
  // last step also sets where the read below begins.
  const Step steps[] = {{44100 * 4 + 2, kSeekStart, 44100 * 4}, {-4000, kSeekEnd, len - 4000}, {70001 * 4, kSeekStart, 70001 * 4}};
  for (const auto& s : steps) {
    auto r = d.Seek(s.offset, s.whence);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, s.want);
  }
  std::vector<uint8_t> buf(4096 * 4);
  // One read must fill the buffer completely: 4096 frames, which span at least four MP3 frames.
  ReadResult rr = d.Read(buf);
  ASSERT_EQ(rr.bytes, buf.size());
  Frames got(buf.size() / 2);
  std::memcpy(got.data(), buf.data(), buf.size());
  // Two samples per frame, so frame 70001 starts at sample 140002. MP3 frames depend on data from
  // earlier ones, so exact equality needs that state rebuilt after a seek.
  Frames want(all.begin() + 70001 * 2, all.begin() + 70001 * 2 + static_cast<long>(got.size()));
  EXPECT_EQ(got, want);

  auto bad = d.Seek(0, 9);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid seek whence");
}

TEST_F(Mp3Test, DeckOpenedAtASecondStartsThere) {
  auto whole = openTrackDecoder(*stereo44_);
  ASSERT_TRUE(whole);
  Frames all = drain(*whole->decoder, kReadBytes);
  auto d = openPCMDeckCustom(*stereo44_, "Tone Stereo", false, false, 1.0);
  ASSERT_TRUE(d) << d.error().message();
  // The duration stays that of the whole track, not of the two seconds left to play.
  EXPECT_NEAR((*d)->durationSec, 3.0, 0.001);
  // The played count includes the skipped second, so it starts at 44100 and not at zero.
  EXPECT_EQ((*d)->playedFrames, 44100);
  for (size_t i = 0; i < 1000; ++i) {
    DeckFrame f = (*d)->nextFrame(false);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.left, all[(44100 + i) * 2]) << i;
    ASSERT_EQ(f.right, all[(44100 + i) * 2 + 1]) << i;
  }
}

TEST_F(Mp3Test, BytesInMemoryDecodeLikeTheFile) {
  auto bytes = testing::readFile(*stereo44_);
  MemorySource mem(bytes);
  auto d = newMP3Decoder(mem);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ((*d)->SampleRate(), 44100);
  auto opened = openTrackDecoder(*stereo44_);
  ASSERT_TRUE(opened);
  EXPECT_EQ((*d)->Length(), opened->decoder->Length());
  // Neither decoder has been read yet, so both drain from the first frame.
  EXPECT_EQ(drain(**d, kReadBytes), drain(*opened->decoder, kReadBytes));
}

TEST_F(Mp3Test, LargeTagWithPictureIsSkipped) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Beyond its eight signature bytes the picture is filler; its size is what matters here.
  png.resize(300000, 0x42);
  std::string pic = dir_->file("cover.png");
  testing::writeFile(pic, png);
  std::string why;
  auto mp3 = testing::makeMp3FromFrames(dir_->file("tagged.mp3"), testing::sine(44100, 330, 8000), 44100,
                                        {"-b", "96", "--ti", pic, "--tt", "Tagged"}, &why);
  if (!mp3) GTEST_SKIP() << why;
  // Proves that the picture went into the file. One second at 96 kbit/s is about 12000 bytes of
  // audio, so without the tag the file would be far smaller.
  ASSERT_GT(testing::readFile(*mp3).size(), 300000u);
  auto t = ProbeAudio(*mp3);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_NEAR(t->DurationSec, 1.0, 0.001);
  auto opened = openTrackDecoder(*mp3);
  ASSERT_TRUE(opened);
  EXPECT_EQ(static_cast<int64_t>(drain(*opened->decoder, kReadBytes).size()) * 2, opened->decoder->Length());
}

TEST(Mp3ErrorTest, UndecodableFileIsWrappedWithItsName) {
  testing::TempDir dir;
  // An empty file, zeros without an MPEG frame header, and WAV data under an .mp3 name. The last
  // shows that the extension picks the decoder, not the content.
  const std::vector<std::vector<uint8_t>> bodies = {{}, std::vector<uint8_t>(5000, 0), testing::makeWavBytes(Frames(200, 0))};
  for (size_t i = 0; i < bodies.size(); ++i) {
    std::string path = dir.file("bad" + std::to_string(i) + ".mp3");
    testing::writeFile(path, bodies[i]);
    auto opened = openTrackDecoder(path);
    ASSERT_FALSE(opened) << path;
    std::string prefix = "decode mp3 bad" + std::to_string(i) + ".mp3: ";
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(opened.error().message().rfind(prefix, 0), 0u) << opened.error().message();
    // Some cause must follow the prefix; its wording is left open.
    EXPECT_GT(opened.error().message().size(), prefix.size());
  }
}

}  // namespace
}  // namespace vc::audio
