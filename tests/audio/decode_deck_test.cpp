/*
 * Exercises pcmDeck from opening to the last frame: how much silence is skipped at the start,
 * where the tail is trimmed, when a natural fade is reported, and how refills, seeks, failed opens
 * and close behave. Many signals are constant levels, so expected frame counts can be worked out
 * exactly, and playOut turns a deck into counts by pulling frames until none comes. DeckTest cases
 * feed in-memory sources, while DeckFileTest cases open files in a temporary folder. Deck
 * positions are counted in 44.1 kHz frames even for 8 kHz files.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>

#include "audio/audio_fixtures.h"
#include "audio/deck.h"

namespace vc::audio {
namespace {

using testing::Frames;

Frames dc(size_t frames, int16_t level) { return Frames(frames * 2, level); }

// A failed open is recorded as a test failure and comes back as null.
std::unique_ptr<pcmDeck> deckOf(Frames f, bool skipDeadAir, int rate = 44100) {
  auto d = newPCMDeckFromSource(std::make_unique<testing::FramesSource>(std::move(f), rate), skipDeadAir);
  EXPECT_TRUE(d);
  return d ? std::move(*d) : nullptr;
}

// Frames delivered before the first audible one, and the total delivered.
struct Delivery {
  int64_t leadingSilent = 0;
  int64_t total = 0;
};
Delivery playOut(pcmDeck& d, bool stopAtTrimmedTail) {
  Delivery r;
  // Once a sound has been heard this stays set, so later silence counts towards total alone.
  bool heard = false;
  for (;;) {
    DeckFrame f = d.nextFrame(stopAtTrimmedTail);
    if (!f.ok) break;
    if (!heard && isSilentFrame(f.left, f.right)) ++r.leadingSilent;
    else heard = true;
    ++r.total;
  }
  return r;
}

// The edge lies between 259 and 260, and one loud channel is enough to make a frame audible.
// -32768 is tried because its magnitude does not fit in 16 bits.
TEST(DeckTest, SilenceThreshold) {
  EXPECT_TRUE(isSilentFrame(259, -259));
  EXPECT_FALSE(isSilentFrame(260, 0));
  EXPECT_FALSE(isSilentFrame(0, -260));
  EXPECT_FALSE(isSilentFrame(-32768, 0));
  EXPECT_TRUE(isSilentFrame(0, 0));
}

TEST(DeckTest, LeadingDeadAirSkip) {
  const int64_t sec = 44100;
  struct Case {
    const char* name;
    Frames signal;
    int64_t wantPlayed;        // frames skipped at open
    int64_t wantLeadingSilent; // silent frames still delivered before the first sound
    int64_t wantTotal;         // frames delivered in all
  };
  // A skip stops 220 frames (about 5 ms) before the first sound, so a lead of 132300 silent frames
  // loses 132080. A lead of 100 frames is shorter than that margin and stays whole. The skip gives
  // up after 15 s, which leaves 5 s of a 20 s lead to be heard, and a track of pure silence within
  // that budget has nothing left to deliver.
  const Case cases[] = {
      {"sound_at_once", dc(2 * sec, 5000), 0, 0, 2 * sec},
      {"three_seconds_silence", testing::concat(dc(3 * sec, 0), dc(2 * sec, 5000)), 3 * sec - 220, 220, 2 * sec + 220},
      {"quarter_second_silence", testing::concat(dc(100, 0), dc(sec, 5000)), 0, 100, sec + 100},
      {"twenty_seconds_silence_budget", testing::concat(dc(20 * sec, 0), dc(sec, 5000)), 15 * sec, 5 * sec, 6 * sec},
      {"pure_silence", dc(10 * sec, 0), 10 * sec, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = deckOf(c.signal, true);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->playedFrames, c.wantPlayed);
    Delivery got = playOut(*d, true);
    EXPECT_EQ(got.leadingSilent, c.wantLeadingSilent);
    EXPECT_EQ(got.total, c.wantTotal);
    // Skipped frames count as played, so playedFrames remains a position in the track: for
    // three_seconds_silence it ends at 132080 + 88420 = 220500, the full 5 s.
    EXPECT_EQ(d->playedFrames, c.wantPlayed + c.wantTotal);
  }
}

// The same 3 s lead as above, but without the flag all 132300 silent frames are delivered.
TEST(DeckTest, NoSkipWithoutTheFlag) {
  auto d = deckOf(testing::concat(dc(3 * 44100, 0), dc(100, 5000)), false);
  EXPECT_EQ(d->playedFrames, 0);
  EXPECT_EQ(playOut(*d, true).leadingSilent, 3 * 44100);
}

TEST(DeckTest, TrailingSilenceAndNaturalFadeOut) {
  const int64_t sec = 44100;
  struct Case {
    const char* name;
    Frames signal;
    // Frame count at which trimmed delivery stops; -1 leaves it unchecked.
    int64_t wantTrimmedEnd;
    bool wantFade;
  };
  // The trimmed end is the last audible index plus 1765, capped at the track's length: 440999 +
  // 1765 = 442764 when silence follows, but 441000 when the sound runs to the end. The two tail
  // drops go to 0.4 and 0.5 of the earlier level, either side of the fade limit. A quiet track
  // counts as fading from 88200 frames (2 s) on, and one frame less does not. Level 100 is below
  // the silence threshold, so all_silent trims to 0.
  std::vector<Case> cases = {
      {"hard_ending", dc(10 * sec, 8000), 10 * sec, false},
      {"hard_ending_then_silence", testing::concat(dc(10 * sec, 8000), dc(3 * sec, 0)), 10 * sec - 1 + 1765, false},
      {"recorded_fade", testing::concat(dc(8 * sec, 8000), testing::ramp(dc(6 * sec, 8000), 1, 0)), -1, true},
      {"tail_drop_below_045", testing::concat(dc(10 * sec, 10000), dc(3 * sec / 2, 4000)), 23 * sec / 2, true},
      {"tail_drop_above_045", testing::concat(dc(10 * sec, 10000), dc(3 * sec / 2, 5000)), 23 * sec / 2, false},
      {"quiet_ending", dc(10 * sec, 1500), 10 * sec, true},
      {"short_loud", dc(3 * sec / 2, 9000), 3 * sec / 2, false},
      {"short_quiet_at_limit", dc(88199, 1000), 88199, false},
      {"quiet_just_over_limit", dc(88200, 1000), 88200, true},
      {"all_silent", dc(sec, 100), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = deckOf(c.signal, false);
    ASSERT_TRUE(d);
    // These signals last 14 s at most and are read to their end while opening, so the tail results
    // are ready before a frame is taken.
    ASSERT_TRUE(d->srcEOF);
    ASSERT_TRUE(d->tailReady);
    if (c.wantTrimmedEnd >= 0) {
      EXPECT_EQ(d->trimmedTailEnd, c.wantTrimmedEnd);
    }
    EXPECT_EQ(d->hasNaturalFadeOut, c.wantFade);
    EXPECT_EQ(playOut(*d, true).total, d->trimmedTailEnd);
  }
}

TEST(DeckTest, TrimmedTailOfAFadeEndsJustAfterTheLastAudibleFrame) {
  Frames sig = testing::concat(dc(44100, 8000), testing::ramp(dc(44100, 8000), 1, 0));
  // Found from the samples rather than from the deck, so the expectation is independent. The ramp
  // falls below 260 after frame 86768; adding 1765 gives 88533, so the cap at 88200 decides.
  int64_t lastAudible = -1;
  for (size_t i = 0; i < sig.size() / 2; ++i) {
    if (!isSilentFrame(sig[i * 2], sig[i * 2 + 1])) lastAudible = static_cast<int64_t>(i);
  }
  auto d = deckOf(sig, false);
  EXPECT_EQ(d->trimmedTailEnd, std::min<int64_t>(lastAudible + 1765, 88200));
  EXPECT_EQ(playOut(*d, false).total, 88200) << "untrimmed delivery plays the trailing silence";
}

TEST(DeckTest, LongTrackDeliversEveryFrameInOrderAcrossRefills) {
  // Too long to be buffered whole at opening, so the rest must come from refills during nextFrame.
  const size_t frames = 40 * 44100 + 123;
  Frames sig(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    // Left and right together identify a frame: 45000 carries 6000 and -1002, so a lost or
    // repeated one shows at once. Magnitudes start at 1000, so the last frame is audible and
    // trimming cuts nothing.
    sig[i * 2] = static_cast<int16_t>(1000 + i % 20000);
    sig[i * 2 + 1] = static_cast<int16_t>(-1000 - static_cast<int>(i / 20000));
  }
  auto d = deckOf(sig, false);
  EXPECT_FALSE(d->srcEOF);
  EXPECT_GT(d->bufferedFrames(), kLookaheadFrames - 1);
  EXPECT_LE(d->bufferedFrames(), kDeckBufferFrames);
  for (size_t i = 0; i < frames; ++i) {
    DeckFrame f = d->nextFrame(true);
    ASSERT_TRUE(f.ok) << i;
    ASSERT_EQ(f.left, sig[i * 2]) << i;
    ASSERT_EQ(f.right, sig[i * 2 + 1]) << i;
    if (!d->srcEOF) {
      // Measured after a frame has been taken, hence the minus one.
      ASSERT_GE(d->bufferedFrames(), kRefillThresholdFrames - 1) << i;
    }
  }
  EXPECT_FALSE(d->nextFrame(false).ok);
  EXPECT_EQ(d->playedFrames, static_cast<int64_t>(frames));
}

TEST(DeckTest, UnknownLengthStillPlaysToTheEnd) {
  // The false makes Length() report 0. The deck then shows a duration of 0 but still has to play
  // until the source itself ends.
  auto d = newPCMDeckFromSource(std::make_unique<testing::FramesSource>(dc(1000, 700), 44100, false), false);
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)->durationSec, 0);
  EXPECT_EQ(playOut(**d, true).total, 1000);
}

// A source that never delivers and never ends, as a broken decoder might.
class StallingSource final : public PcmSource {
 public:
  explicit StallingSource(int rate) : rate_(rate) {}
  // An empty read that is neither an end nor a failure, so a loop waiting for one of those would
  // spin for ever.
  ReadResult Read(std::span<uint8_t>) override { return ReadResult::Data(0); }
  Result<int64_t> Seek(int64_t, int) override { return 0; }
  int64_t Length() const override { return 0; }
  int SampleRate() const override { return rate_; }

 private:
  int rate_;
};

TEST(DeckTest, SourceThatNeverDeliversEndsTheTrackInsteadOfHanging) {
  // One rate equals the 44.1 kHz that decks count in and the other does not. Dead-air skipping is
  // on, so that search has to give up as well.
  for (int rate : {44100, 48000}) {
    auto d = newPCMDeckFromSource(std::make_unique<StallingSource>(rate), true);
    ASSERT_TRUE(d);
    EXPECT_TRUE((*d)->srcEOF) << rate;
    EXPECT_FALSE((*d)->nextFrame(false).ok) << rate;
  }
}

// The count includes the "." and ".." entries and the descriptor opendir itself uses, so only
// differences between two calls mean anything. Without /proc it is 0.
size_t openDescriptors() {
  size_t n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++n;
    ::closedir(dir);
  }
  return n;
}

class DeckFileTest : public ::testing::Test {
 protected:
  // A mono 8 kHz WAV of the given length (small files for long tracks), audible throughout.
  std::string wavOfSeconds(const std::string& name, double seconds) {
    testing::WavLayout l;
    l.rate = 8000;
    l.channels = 1;
    return testing::writeWav(dir_.file(name), dc(static_cast<size_t>(seconds * 8000), 3000), l);
  }
  // gtest builds a new fixture object for each test, so files are not shared between tests and go
  // away with each one.
  testing::TempDir dir_;
};

TEST_F(DeckFileTest, IntroLoopStartOffsets) {
  struct Case {
    const char* name;
    double seconds;
    int64_t wantPlayed;
  };
  // A 40 s track starts at 20 s just as a three-minute one does, while a 30 s track starts at 6 s.
  // An empty file still opens, at position 0.
  const Case cases[] = {
      {"thirty_seconds", 30, 6 * 44100},
      {"three_minutes", 180, 20 * 44100},
      {"forty_seconds", 40, 20 * 44100},
      {"empty", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = openPCMDeckCustom(wavOfSeconds(std::string(c.name) + ".wav", c.seconds), "T", true, false, 0);
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_DOUBLE_EQ((*d)->durationSec, c.seconds);
    EXPECT_EQ((*d)->sampleRate, 8000);
    EXPECT_EQ((*d)->playedFrames, c.wantPlayed);
    EXPECT_EQ((*d)->title, "T");
  }
}

TEST_F(DeckFileTest, StartSecondSeeksAndSkipsNoDeadAir) {
  testing::WavLayout l;
  l.rate = 8000;
  l.channels = 1;
  std::string path = testing::writeWav(dir_.file("lead.wav"), testing::concat(dc(5 * 8000, 0), dc(8000, 4000)), l);
  auto d = openPCMDeckCustom(path, "lead", false, true, 1.5);
  ASSERT_TRUE(d) << d.error().message();
  // 1.5 s is 12000 frames of the file, or 66150 at 44.1 kHz. The skip flag is set, yet the
  // remaining 3.5 s of silence must still be delivered.
  EXPECT_EQ((*d)->playedFrames, 66150) << "1.5 s at 8 kHz, counted at 44.1 kHz";
  Delivery got = playOut(**d, false);
  // Interpolation lets the first sound in a few frames early at 8 kHz.
  EXPECT_NEAR(static_cast<double>(got.leadingSilent), 3.5 * 44100, 8) << "the skip runs only from second 0";

  auto atZero = openPCMDeckCustom(path, "lead", false, true, 0);
  ASSERT_TRUE(atZero);
  EXPECT_NEAR(static_cast<double>((*atZero)->playedFrames), 5 * 44100 - 220, 8);
}

TEST_F(DeckFileTest, AnOpenShortOfDescriptorsIsToldApartFromAFileThatCannotBeOpened) {
  const std::string path = wavOfSeconds("song.wav", 1);
  auto missing = openPCMDeckCustom(dir_.file("gone.wav"), "gone", false, false, 0);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(isDescriptorShortage(missing.error()));
  // In a child of its own: no descriptor left to open the file with.
  const auto openWithoutDescriptors = [&path] {
    rlimit lim{};
    (void)::getrlimit(RLIMIT_NOFILE, &lim);
    // Only the soft limit drops. Descriptors already open keep working, but a new one can no
    // longer be had.
    lim.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) std::_Exit(2);
    auto opened = openPCMDeckCustom(path, "song", false, false, 0);
    // Status 0 means the shortage was recognised, 1 that it was not, and 2 that the limit could
    // not be set. _Exit skips exit handlers and static destructors in the child.
    std::_Exit(!opened && isDescriptorShortage(opened.error()) ? 0 : 1);
  };
  // EXPECT_EXIT runs the statement in a child process, so the lowered limit does not reach the
  // other tests.
  EXPECT_EXIT(openWithoutDescriptors(),
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DeckFileTest, SeekBeyondTheEndLandsOnTheLastFrameAndEndsAtOnce) {
  // Second 100 of a 2 s file: the position is held at 88200 instead of 4410000.
  auto d = openPCMDeckCustom(wavOfSeconds("two.wav", 2), "two", false, false, 100);
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)->playedFrames, 2 * 44100);
  EXPECT_TRUE((*d)->srcEOF);
  EXPECT_FALSE((*d)->nextFrame(true).ok);
  EXPECT_FALSE((*d)->nextFrame(false).ok);
}

TEST_F(DeckFileTest, FailedOpensLeaveNoFileOpenAndCloseIsIdempotent) {
  std::string bad = dir_.file("bad.wav");
  // A bare 12-byte header with no chunks, so opening gets as far as the parser before it fails.
  testing::writeFile(bad, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  std::string good = wavOfSeconds("good.wav", 1);
  size_t before = openDescriptors();
  for (int i = 0; i < 5; ++i) {
    auto d = openPCMDeckCustom(bad, "bad", false, false, 0);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(), "decode wav bad.wav: wav file missing fmt or data chunk");
  }
  // Five failed opens would show up here as five extra descriptors if each left its file open.
  EXPECT_EQ(openDescriptors(), before);
  auto d = openPCMDeckCustom(good, "good", false, false, 0);
  ASSERT_TRUE(d);
  // The file stays open after the source has been read to its end; close() is what gives it back.
  EXPECT_EQ(openDescriptors(), before + 1);
  ASSERT_TRUE((*d)->srcEOF);
  int64_t buffered = (*d)->bufferedFrames();
  // The tolerance allows for rounding in the conversion from 8 kHz.
  EXPECT_NEAR(static_cast<double>(buffered), 44100, 2);
  (*d)->close();
  (*d)->close();
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_FALSE((*d)->file);
  EXPECT_FALSE((*d)->decoder);
  EXPECT_FALSE((*d)->stream);
  EXPECT_EQ(playOut(**d, false).total, buffered) << "what was buffered still plays";
}

}  // namespace
}  // namespace vc::audio
