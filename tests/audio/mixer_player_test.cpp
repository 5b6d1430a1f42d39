// The mixing loop seen from the output: buffer sizes, idle meters, volume slew, talk-over, mono,
// equaliser and the voices over paused music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player_test_harness.h"

namespace vc::audio::testing {
namespace {

TEST(MixerPlayer, BufferLengthsRoundDownToWholeFrames) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(1), 1000));
  ASSERT_TRUE(h.player->loadDeckA(a, false));
  std::vector<uint8_t> seven(7, 0xAB);
  EXPECT_EQ(h.player->ReadMixedPCM(seven), 4u);
  EXPECT_EQ(seven[0] | (seven[1] << 8), 1000);
  EXPECT_EQ(seven[4], 0xAB);  // past the rounded length: untouched
  std::vector<uint8_t> three(3, 0xAB);
  EXPECT_EQ(h.player->ReadMixedPCM(three), 0u);
  EXPECT_EQ(three[0], 0xAB);
  EXPECT_NEAR(h.player->Status().ElapsedSec, 1 / 44100.0, 1e-12);
}

TEST(MixerPlayer, MetersFollowTheOutputAndDecayWhenIdle) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(5), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(kBufferFrames);
  const double peak = 8000 / 32767.0;
  Status s = h.player->Status();
  EXPECT_NEAR(s.AudioPeak, peak, 1e-12);
  EXPECT_NEAR(s.AudioLevel, 0.65 * 2.4 * peak, 1e-9);
  h.pump(sec(2));
  s = h.player->Status();
  EXPECT_NEAR(s.AudioLevel, 2.4 * peak, 1e-6);
  EXPECT_NEAR(s.AudioPeak, peak, 1e-12);
  EXPECT_EQ(s.AudioBass, 0);  // a steady level has no 100 Hz content

  h.player->Stop();
  const auto quiet = h.pump(kBufferFrames);
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
  const Status d = h.player->Status();
  EXPECT_NEAR(d.AudioLevel, 0.72 * s.AudioLevel, 1e-12);
  EXPECT_NEAR(d.AudioPeak, 0.8 * s.AudioPeak, 1e-12);
  for (int i = 0; i < 40; ++i) h.pump(kBufferFrames);
  EXPECT_EQ(h.player->Status().AudioLevel, 0);
  EXPECT_EQ(h.player->Status().AudioPeak, 0);
}

TEST(MixerPlayer, BassMeterSeesLowTones) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", sine(sec(2), 100, 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(sec(1));
  const double rms = 8000 / 32767.0 / std::sqrt(2.0);
  EXPECT_NEAR(h.player->Status().AudioBass, std::min(1.0, 3.8 * rms), 0.02);
}

TEST(MixerPlayer, VolumeIsSquaredAndSlewed) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(2), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  h.pump(100);
  h.player->SetVolume(50);
  h.pump(1000);
  EXPECT_EQ(h.pump(1)[0], 2000);
  h.player->SetVolume(100);
  h.pump(1000);
  h.player->SetVolume(-20);  // clamps to 0
  EXPECT_EQ(h.player->Status().Volume, 0);
  const auto fall = h.pump(800);
  EXPECT_NE(fall[2 * 792], 0);
  EXPECT_EQ(fall[2 * 793], 0);  // silent from the 794th frame
  h.player->SetVolume(250);
  EXPECT_EQ(h.player->Status().Volume, 100);
}

TEST(MixerPlayer, TalkOverDucksOnlyTheMusic) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(3), 8000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  ASSERT_TRUE(h.player->RegisterHouseSFX("horn", makeWavBytes(level(sec(3), 4000))));
  h.pump(10);
  ASSERT_EQ(*h.player->triggerHouseSFX(0, "horn", true), 3000);
  EXPECT_TRUE(h.player->SetTalkOver(true));
  const auto duck = h.pump(sec(0.5));
  EXPECT_EQ(duck[2 * 8819], std::lround(8000 * (1 - 8820 * kTalkOverDuckStep) + 4000));
  EXPECT_EQ(duck[2 * 18000], 2000 + 4000);
  EXPECT_TRUE(h.player->Status().TalkOver);
  EXPECT_FALSE(h.player->SetTalkOver(false));
  const auto back = h.pump(sec(0.6));
  EXPECT_LT(back[2 * 11000], 12000);
  EXPECT_EQ(back[2 * 22100], 12000);
}

TEST(MixerPlayer, MonoSumsBothChannels) {
  PlayerHarness h("Auto-Pause");
  Frames leftOnly(sec(1) * 2, 0);
  for (size_t i = 0; i < leftOnly.size(); i += 2) leftOnly[i] = 8000;
  const std::string a = h.track("a", leftOnly);
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  EXPECT_EQ(h.pump(1)[1], 0);
  EXPECT_TRUE(h.player->SetMonoOutput(true));
  const auto mono = h.pump(1);
  EXPECT_EQ(mono[0], 4000);
  EXPECT_EQ(mono[1], 4000);
  EXPECT_TRUE(h.player->Status().MonoOutput);
}

TEST(MixerPlayer, EqualiserShapesMusicButNotPadsOverPausedMusic) {
  PlayerHarness h("Auto-Pause");
  const std::string a = h.track("a", level(sec(3), 2000));
  ASSERT_TRUE(h.player->loadDeckA(a, true));
  const EQGains g = h.player->SetEQ(12, 0.25, 0.004);
  EXPECT_EQ(g.bassDB, 9);
  EXPECT_EQ(g.midDB, 0.5);
  EXPECT_EQ(g.trebleDB, 0);
  const Status s = h.player->Status();
  EXPECT_EQ(s.EQBassDB, 9);
  EXPECT_EQ(s.EQMidDB, 0.5);
  h.player->SetEQ(9, 0, 0);
  h.pump(sec(0.5));
  // A steady level is boosted by the low shelf's full +9 dB.
  EXPECT_NEAR(h.pump(1)[0], 2000 * std::pow(10, 9 / 20.0), 2);

  h.player->Pause();
  ASSERT_TRUE(h.player->RegisterHouseSFX("horn", makeWavBytes(level(sec(1), 2000))));
  ASSERT_TRUE(h.player->triggerHouseSFX(2, "horn", true));
  h.player->SetVolume(50);
  const auto pad = h.pump(2000);
  EXPECT_EQ(pad[2 * 1500], 500);  // master volume applies, the equaliser does not

  // A flat equaliser passes music bit for bit.
  h.player->SetVolume(100);
  h.player->SetEQ(0.004, -0.004, 0);
  ASSERT_TRUE(h.player->Resume());
  h.pump(sec(1));
  EXPECT_EQ(h.pump(1)[0], 2000);  // the pad has ended by now
}

// The mixer works through its buffer in stretches (steady music runs, pads that play on through
// the buffer, the announcement short of its last frame) beside a frame-by-frame path. However the
// output slices its pulls, every sample must come out the same: a crossfade with the equaliser,
// talk-over, six pads of different lengths (one stopped mid-ramp, one fired again) and a boosted
// announcement that hits its compressor and ends.
TEST(MixerPlayer, TheMixIsTheSameWhateverSizeTheOutputPulls) {
  auto run = [](const std::vector<size_t>& pulls) {
    PlayerHarness h;
    const std::string one = h.track("one", musicLike(sec(4)));
    const std::string two = h.track("two", musicLike(sec(4), 44100, 11));
    h.provideQueue({two}, 0);
    h.player->SetTransitionMode("Crossfade");
    h.player->SetCrossfadeSeconds(2);
    h.player->SetEQ(4, -3, 5);
    h.player->SetTalkOver(true);
    h.player->SetIntroBoostDB(9);
    for (int i = 0; i < 6; ++i) {
      EXPECT_TRUE(h.player->RegisterHouseSFX("pad" + std::to_string(i), makeWavBytes(sine(sec(0.4 + 0.3 * i), 150 + 70 * i, 4000))));
      EXPECT_TRUE(h.player->triggerHouseSFX(i, "pad" + std::to_string(i), true));
    }
    EXPECT_TRUE(h.player->playIntroClip(h.track("intro", sine(sec(1.7), 300, 20000)), nullptr, true));
    EXPECT_TRUE(h.player->loadDeckA(one, true));
    std::vector<int16_t> heard;
    auto pullTo = [&](size_t frame) {
      for (size_t i = 0; heard.size() / 2 < frame; ++i) {
        const size_t n = std::min(pulls[i % pulls.size()], frame - heard.size() / 2);
        const std::vector<uint8_t> bytes = h.out.Pump(n);
        std::vector<int16_t> s(n * 2, 0);
        std::memcpy(s.data(), bytes.data(), std::min(bytes.size(), s.size() * 2));
        heard.insert(heard.end(), s.begin(), s.end());
        h.settle();
      }
    };
    pullTo(sec(0.5));
    h.player->StopSFXSlot(4);
    pullTo(sec(0.51));
    EXPECT_TRUE(h.player->triggerHouseSFX(1, "pad1", true));
    h.player->SetTalkOver(false);
    pullTo(sec(4.5));
    EXPECT_EQ(h.player->Status().CurrentTrack, "two");
    return heard;
  };
  const std::vector<int16_t> whole = run({kBufferFrames});
  const struct {
    const char* name;
    std::vector<size_t> pulls;
  } cases[] = {{"odd sizes", {1, 3, 250, 7, 1024, 61}}, {"one frame, then large", {1, 4096}}};
  for (const auto& c : cases) {
    const std::vector<int16_t> sliced = run(c.pulls);
    ASSERT_EQ(sliced.size(), whole.size());
    const auto diff = std::mismatch(whole.begin(), whole.end(), sliced.begin());
    EXPECT_EQ(diff.first, whole.end()) << c.name << ": first difference at frame " << (diff.first - whole.begin()) / 2;
  }
}

}  // namespace
}  // namespace vc::audio::testing
