#pragma once
// The wedding scenes by name: the canonical list, the aliases the console and saved files use, and
// each scene's default brightness and speed.
#include <array>
#include <string>
#include <string_view>

namespace vc::dmx {

// The scenes the console lists, in order. "Sound" and "Custom" are valid names but not listed.
inline constexpr std::array<std::string_view, 6> WeddingScenes = {
    "Dinner / Warm", "Slow Dance", "Toasts / Introductions", "Dance — Groove", "Dance — Party", "UV Glow"};

inline constexpr std::string_view kSceneSound = "Sound";
inline constexpr std::string_view kSceneCustom = "Custom";

// Any thread. The canonical scene name, or empty text when the name is not recognised.
std::string NormalizeScene(std::string_view name);

struct SceneControls {
  int Brightness;
  int Speed;
};
// Any thread. Default (brightness, speed) of the normalised scene.
SceneControls DefaultSceneControls(std::string_view name);

}  // namespace vc::dmx
