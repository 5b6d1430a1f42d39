#pragma once
// The scene engine: a pure function from the controller's settings of one instant to a SceneState.
// It keeps no state between frames; all motion comes from the animation phase and the sound frame.
#include <string_view>

#include "dmx/scene_state.h"

namespace vc::dmx {

// Any thread.
SceneState BuildSceneStateWithCustomAndSound(int startAddress, std::string_view scene,
                                             std::string_view washHex, int brightness, int speed,
                                             bool lasersOff, bool whiteout, bool blackout,
                                             double animPhase, const CustomModeSettings& custom,
                                             const SoundFrameState& sound);

}  // namespace vc::dmx
