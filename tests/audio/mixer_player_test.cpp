// The mixing loop seen from the output: buffer sizes, idle meters, volume slew, talk-over, mono,
// equaliser and the voices over paused music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

}  // namespace
}  // namespace vc::audio::testing
