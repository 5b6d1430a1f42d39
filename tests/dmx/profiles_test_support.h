#pragma once
// Shared by the fixture-profile tests: a frame comparison that names the first differing channel,
// and scene states built the way the lighting controller builds them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dmx/fixture_profile.h"
#include "dmx/scene.h"
#include "dmx/universe.h"

namespace vc::dmx::testing {

inline ::testing::AssertionResult FramesEqual(const Universe& actual, const Universe& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "frames differ at " << describeDifference(actual, expected);
}

// A loud beat in "Sound": strobe gate open, lasers allowed.
inline SoundFrameState loudSoundFrame() {
  SoundFrameState f;
  f.Active = true;
  f.QuietBlend = 0;
  f.BeatCount = 5;
  f.BeatPulse = 1;
  f.StrobeGate = true;
  f.ParHueOffset = 48;
  f.DerbyDir = 1;
  f.Spot1Pan = 198;
  f.Spot1Tilt = 82;
  f.Spot1ColorIdx = 2;
  f.Spot2ColorIdx = 5;
  f.AmbientPhase = 2.5;
  return f;
}

struct Look {
  std::string scene = "Dinner / Warm";
  int brightness = 100;
  int speed = 50;
  bool lasersOff = false;
  bool whiteout = false;
  bool blackout = false;
  double phase = 3.7;
  CustomModeSettings custom;
  SoundFrameState sound;
};

// The scene state of one frame, as the controller asks the scene engine for it.
inline SceneState stateFor(const Look& l, int startAddress) {
  SoundFrameState sound = l.scene == "Sound" ? l.sound : SoundFrameState{};
  return BuildSceneStateWithCustomAndSound(startAddress, l.scene, "#FFF2D9", l.brightness, l.speed, l.lasersOff,
                                           l.whiteout, l.blackout, l.phase, l.custom, sound);
}

}  // namespace vc::dmx::testing
