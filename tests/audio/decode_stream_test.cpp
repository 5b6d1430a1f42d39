/*
 * Checks the stream that converts 16-bit stereo from a decoder to 44.1 kHz by linear
 * interpolation. Frames held in memory, or a WAV decoder, feed the stream, and a helper reads it
 * to the end in chunks of a chosen size. Small inputs are compared with values worked out by hand,
 * longer ones by length, pitch or a recomputed interpolation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/audio_fixtures.h"
#include "audio/pcm_stream.h"
#include "audio/wav_decoder.h"

namespace vc::audio {
namespace {

using testing::Frames;

// Samples are copied before the end is checked, so data arriving together with the end is kept.
// chunkBytes must be at least 4: a smaller buffer yields zero bytes without an end, and the loop
// would not finish.
Frames readAll(pcmStream& s, size_t chunkBytes = 16384) {
  Frames out;
  std::vector<uint8_t> buf(chunkBytes);
  for (;;) {
    ReadResult r = s.Read(buf);
    EXPECT_EQ(r.bytes % 4, 0u);
    size_t old = out.size();
    out.resize(old + r.bytes / 2);
    std::memcpy(out.data() + old, buf.data(), r.bytes);
    if (r.eof() || r.failed()) break;
  }
  return out;
}

// Frequency of the left channel from its rising zero crossings (interpolated), in Hz at 44.1 kHz.
double measuredFrequency(const Frames& f) {
  double first = -1, last = -1;
  // Starts at -1 because n crossings enclose n - 1 full periods.
  int cycles = -1;
  for (size_t i = 1; i < f.size() / 2; ++i) {
    double a = f[(i - 1) * 2], b = f[i * 2];
    if (a < 0 && b >= 0) {
      // Places the crossing between two frames: -300 followed by 100 crosses 300/400 = 0.75 of the
      // way. The condition above makes b - a positive, so the division is defined.
      double t = static_cast<double>(i - 1) + (-a) / (b - a);
      if (first < 0) first = t;
      last = t;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * 44100.0 / (last - first) : 0;
}

TEST(PcmStreamTest, Resamples48kTo44k1KeepingLengthAndPitch) {
  testing::FramesSource src(testing::sine(48000, 1000, 16000, 48000), 48000);
  pcmStream s(&src, 48000);
  Frames out = readAll(s, 4000);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 44100, 1);
  // Frames passed on without conversion would measure 1000 * 44100 / 48000 = 918.75 Hz.
  EXPECT_NEAR(measuredFrequency(out), 1000, 0.5);
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]);
}

TEST(PcmStreamTest, EqualRatesPassStraightThrough) {
  Frames in = testing::noise(5000, 20000);
  testing::FramesSource src(in, 44100);
  pcmStream s(&src, 0);  // unknown rate counts as 44100
  EXPECT_EQ(s.srcRate, 44100);
  // 1001 is not a multiple of 4, so a read can return at most 250 whole frames, 1000 bytes.
  EXPECT_EQ(readAll(s, 1001), in);
}

TEST(PcmStreamTest, LinearInterpolationTruncatesTowardZero) {
  struct Case {
    const char* name;
    Frames in;
    int rate;
    Frames want;
  };
  const Case cases[] = {
      // Step 0.5: midpoints, truncated toward zero (-1.5 -> -1, 2.5 -> 2).
      {"half_step", {0, 0, -3, 5, 0, 0}, 22050, {0, 0, -1, 2, -3, 5, -1, 2, 0, 0, 0, 0}},
      // Step 2: every second frame exactly.
      {"double_step", {10, -10, 20, -20, 30, -30, 40, -40, 50, -50}, 88200, {10, -10, 30, -30, 50, -50}},
  };
  // Output positions stay below the source frame count: three frames at step 0.5 give 0 to 2.5,
  // six outputs, and five frames at step 2 give 0, 2 and 4.
  for (const auto& c : cases) {
    testing::FramesSource src(c.in, c.rate);
    pcmStream s(&src, c.rate);
    EXPECT_EQ(readAll(s), c.want) << c.name;
  }
}

TEST(PcmStreamTest, TinyBuffersAndEnd) {
  testing::FramesSource src(Frames(20, 100), 32000);
  pcmStream s(&src, 32000);
  uint8_t three[3];
  ReadResult r = s.Read(three);
  EXPECT_EQ(r.bytes, 0u);
  // A buffer too small for one frame must not look like the end of the track.
  EXPECT_FALSE(r.eof() || r.failed());
  Frames all = readAll(s, 7);
  EXPECT_EQ(all.size() / 2, 14u);  // (10 - 1) / (32000 / 44100) + 1 frames
  ReadResult end = s.Read(std::span<uint8_t>(three, 3));
  EXPECT_EQ(end.bytes, 0u);
  std::vector<uint8_t> buf(64);
  EXPECT_TRUE(s.Read(buf).eof());
}

// A 24-bit mono 48 kHz WAV plays as 44.1 kHz stereo with equal channels; each output sample is
// the upper 16 bits of its source sample, interpolated.
TEST(PcmStreamTest, TwentyFourBitMonoWavThroughTheResampler) {
  testing::WavLayout l;
  l.rate = 48000;
  l.channels = 1;
  l.bits = 24;
  Frames in = testing::sine(4800, 440, 20000, 48000);
  auto bytes = testing::makeWavBytes(in, l);
  MemorySource mem(bytes);
  auto d = newWAVDecoder(mem);
  ASSERT_TRUE(d);
  // The stream gets a plain pointer while d keeps ownership, so d must outlive s.
  pcmStream s(d->get(), (*d)->SampleRate());
  Frames out = readAll(s);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 4410, 1);
  const double step = 48000.0 / 44100.0;
  for (size_t k = 0; k < out.size() / 2; ++k) {
    ASSERT_EQ(out[k * 2], out[k * 2 + 1]);
    double pos = static_cast<double>(k) * step;
    // Both indexes are clamped to the last source frame, so a position beyond it interpolates that
    // frame with itself.
    size_t p = std::min(static_cast<size_t>(pos), in.size() / 2 - 1);
    double s0 = in[p * 2], s1 = in[std::min(p + 1, in.size() / 2 - 1) * 2];
    // The position is accumulated step by step, so allow one unit of rounding drift.
    ASSERT_NEAR(out[k * 2], s0 + (s1 - s0) * (pos - static_cast<double>(p)), 1.5) << "frame " << k;
  }
}

}  // namespace
}  // namespace vc::audio
