/*
 * Maps free-form scene names onto their canonical spellings and gives a scene its starting
 * brightness and speed. A name is tried against WeddingScenes first and then against the alias
 * table. The defaults are chosen from the canonical result, so an alias and its scene get the same
 * values.
 */
#include "dmx/scene_names.h"

#include <utility>

#include "common/strings.h"

namespace vc::dmx {

namespace {

struct Alias {
  std::string_view text;
  std::string_view scene;
};

// The text must be lower case, because NormalizeScene compares it with an already lowered name.
// Sound and Custom are absent from WeddingScenes, so their own names need entries here.
constexpr Alias kAliases[] = {
    {"uv", "UV Glow"},
    {"uv glow", "UV Glow"},
    {"uv_glow", "UV Glow"},
    {"uv/purple glow", "UV Glow"},
    {"uv / purple glow", "UV Glow"},
    {"sound", "Sound"},
    {"sound mode", "Sound"},
    {"sound reactive", "Sound"},
    {"custom", "Custom"},
    {"customize", "Custom"},
    {"custom mode", "Custom"},
    {"dinner", "Dinner / Warm"},
    {"dinner/warm", "Dinner / Warm"},
    {"dinner / warm", "Dinner / Warm"},
    {"toasts", "Toasts / Introductions"},
    {"introductions", "Toasts / Introductions"},
    {"toasts/introductions", "Toasts / Introductions"},
    {"toasts / introductions", "Toasts / Introductions"},
    {"slow dance", "Slow Dance"},
    {"slow/parent dance", "Slow Dance"},
    {"slow / parent dance", "Slow Dance"},
    {"dance party", "Dance — Party"},
    {"high energy", "Dance — Party"},
    {"dance - party", "Dance — Party"},
    {"dance — party", "Dance — Party"},
    {"dance groove", "Dance — Groove"},
    {"dance - groove", "Dance — Groove"},
    {"dance — groove", "Dance — Groove"},
};

}  // namespace

std::string NormalizeScene(std::string_view name) {
  std::string trimmed = trimSpace(name);
  for (std::string_view scene : WeddingScenes)
    if (equalFoldAscii(trimmed, scene)) return std::string(scene);
  std::string lower = toLowerAscii(trimmed);
  for (const Alias& a : kAliases)
    if (lower == a.text) return std::string(a.scene);
  return {};
}

SceneControls DefaultSceneControls(std::string_view name) {
  std::string scene = NormalizeScene(name);
  if (scene == "Sound" || scene == "Custom" || scene == "Dance — Party") return {95, 75};
  if (scene == "UV Glow") return {85, 60};
  if (scene == "Slow Dance") return {50, 20};
  if (scene == "Dinner / Warm") return {40, 0};
  if (scene == "Toasts / Introductions") return {55, 0};
  // Dance — Groove ends up here, and so does an unrecognised name, which normalises to empty text.
  return {75, 50};
}

}  // namespace vc::dmx
