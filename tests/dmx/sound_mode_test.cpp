/*
 * Feeds the sound engine synthetic level, peak and bass samples and checks the fade to the ambient
 * look in silence, beat detection and what a beat changes. Driver owns both the engine and its
 * clock, so timing is exact and real time plays no part. Each test starts with a 0 ms frame that
 * initialises the engine, and later frames depend on what was fed before them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <utility>

#include "dmx/sound_mode.h"

namespace vc::dmx {
namespace {

using namespace std::chrono_literals;
using time_point = SoundEngine::time_point;

// Drives a sound engine in 33 ms frames from a fixed start time.
struct Driver {
  SoundEngine engine;
  time_point t = time_point(std::chrono::hours(1));
  SoundFrameState last;

  SoundFrameState frame(std::chrono::milliseconds step, bool active, double level, double peak, double bass,
                        int speed = 50) {
    // Time moves on before the step, so t is the time of the last frame and the elapsed seconds
    // agree with the clock.
    t += step;
    last = engine.step(t, speed, active, std::chrono::duration<double>(step).count(), level, peak, bass);
    return last;
  }
  // Runs frames of silence (or of one steady sample) for a while.
  void run(std::chrono::milliseconds total, bool active, double level, double peak, double bass) {
    // The last frame may overshoot the total: 2400 ms takes 73 frames, or 2409 ms.
    for (auto done = 0ms; done < total; done += 33ms) frame(33ms, active, level, peak, bass);
  }
};

TEST(SoundEngine, SilenceFadesToAmbientAfterTheWait) {
  Driver d;
  d.frame(0ms, false, 0, 0, 0);  // first frame initialises; last loud = now
  d.run(2400ms, false, 0, 0, 0);
  EXPECT_EQ(d.last.QuietBlend, 0) << "no fade before 2.5 s of silence";
  d.run(1100ms, false, 0.01, 0.01, 0.01);  // about 3.5 s: rising at 0.85 a second
  EXPECT_GT(d.last.QuietBlend, 0.7);
  EXPECT_LT(d.last.QuietBlend, 1);
  EXPECT_TRUE(d.last.QuietMode);
  d.run(400ms, true, 0.02, 0.02, 0.02);  // active but below the quiet threshold
  EXPECT_EQ(d.last.QuietBlend, 1);
  d.run(20000ms, false, 0, 0, 0);
  // Silence lets the average sink only to a floor of 0.06, not to 0.
  EXPECT_DOUBLE_EQ(d.engine.avgEnergy, 0.06);
  EXPECT_EQ(d.last.BeatCount, 0u);
}

TEST(SoundEngine, LoudSignalBringsTheRoomBackQuickly) {
  Driver d;
  d.frame(0ms, false, 0, 0, 0);
  d.run(6000ms, false, 0, 0, 0);
  ASSERT_EQ(d.last.QuietBlend, 1);
  // Ten loud frames leave some blend and two more remove it, so the room returns in under 0.4 s,
  // much faster than the rise of 0.85 a second.
  d.run(330ms, true, 0.5, 0.5, 0.1);
  EXPECT_GT(d.last.QuietBlend, 0);
  d.run(66ms, true, 0.5, 0.5, 0.1);
  EXPECT_EQ(d.last.QuietBlend, 0);
  EXPECT_FALSE(d.last.QuietMode);
}

TEST(SoundEngine, BeatHoldOff) {
  for (auto [gap, expectSecond] : {std::pair{200ms, false}, std::pair{240ms, true}}) {
    Driver d;
    d.frame(0ms, true, 0.05, 0.05, 0.05);
    d.frame(33ms, true, 0.05, 0.05, 0.3);  // bass step: beat 1
    ASSERT_EQ(d.last.BeatCount, 1u);
    // The pulse is set to 1 and already decays within the same 33 ms frame, to about 0.871.
    ASSERT_EQ(d.last.BeatPulse, 1 * std::exp(-(2.6 + 1.6) * 0.033));
    // Bass falls to 0.1 so that the next frame is a fresh step up. Only the hold-off, which ends
    // somewhere between 200 and 240 ms, then decides.
    d.frame(gap - 20ms, true, 0.05, 0.05, 0.1);
    d.frame(20ms, true, 0.05, 0.05, 0.3);  // conditions met again `gap` after the beat
    EXPECT_EQ(d.last.BeatCount, expectSecond ? 2u : 1u) << "gap " << gap.count() << " ms";
  }
}

TEST(SoundEngine, BassStepIsABeatBelowTheEnergyThreshold) {
  Driver d;
  d.frame(0ms, true, 0.5, 0.5, 0.5);
  d.run(3000ms, true, 0.5, 0.5, 0.5);  // the average settles near the steady energy
  uint64_t before = d.last.BeatCount;
  d.frame(33ms, true, 0.1, 0.1, 0.1);
  EXPECT_EQ(d.last.BeatCount, before);
  d.frame(33ms, true, 0.1, 0.1, 0.25);
  // This comes to 0.1975, well under the threshold while the average is still near 0.5, so the
  // bass jump from 0.1 to 0.25 must make the beat by itself.
  double energy = 0.65 * 0.25 + 0.25 * 0.1 + 0.1 * 0.1;
  EXPECT_LT(energy, 0.045 + 1.26 * d.engine.avgEnergy);
  EXPECT_EQ(d.last.BeatCount, before + 1);
}

TEST(SoundEngine, BeatMovesHeadHueAndDerbyAndOpensTheStrobeGate) {
  Driver d;
  d.frame(0ms, true, 0.05, 0.05, 0.05);
  int dir = d.last.DerbyDir;
  for (int beat = 1; beat <= 4; ++beat) {
    // These 300 ms outlast the hold-off and lower the bass, so the next frame steps up again and
    // counts.
    d.frame(300ms, true, 0.05, 0.05, 0.05);
    d.frame(33ms, true, 0.05, 0.05, 0.4);  // bass step
    ASSERT_EQ(d.last.BeatCount, static_cast<uint64_t>(beat));
    EXPECT_TRUE(d.last.StrobeGate);
    EXPECT_DOUBLE_EQ(d.last.ParHueOffset, 48.0 * beat);
  }
  EXPECT_EQ(d.last.DerbyDir, -dir) << "every fourth beat flips the derbies";
  EXPECT_EQ(d.engine.targetPan1, 42);   // PAN[4]
  EXPECT_EQ(d.engine.targetTilt1, 72);  // TILT[4 mod 6]
  EXPECT_EQ(d.last.Spot1ColorIdx, 2);   // advanced on beats 2 and 4
  EXPECT_EQ(d.last.Spot2ColorIdx, 5);
  d.frame(110ms, true, 0.05, 0.05, 0.4);
  EXPECT_TRUE(d.last.StrobeGate) << "110 ms after the beat";
  d.frame(10ms, true, 0.05, 0.05, 0.4);
  EXPECT_FALSE(d.last.StrobeGate) << "120 ms after the beat";
}

TEST(SoundEngine, ResetKeepsBeatsHueAndHeads) {
  Driver d;
  d.frame(0ms, true, 0.05, 0.05, 0.05);
  d.frame(33ms, true, 0.05, 0.05, 0.4);
  d.run(8000ms, false, 0, 0, 0);
  ASSERT_EQ(d.engine.quietBlend, 1);
  double pan = d.engine.curPan1;
  // Reset clears what is tied to recent sound and keeps the beat count, hue and head position, so
  // the heads do not jump.
  d.engine.reset(d.t);
  EXPECT_EQ(d.engine.quietBlend, 0);
  EXPECT_EQ(d.engine.avgEnergy, 0.1);
  EXPECT_FALSE(d.engine.lastBeatAt.has_value());
  EXPECT_EQ(d.engine.beatCount, 1u);
  EXPECT_EQ(d.engine.parHueOffset, 48);
  EXPECT_EQ(d.engine.curPan1, pan);
}

}  // namespace
}  // namespace vc::dmx
