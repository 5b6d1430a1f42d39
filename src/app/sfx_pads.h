#pragma once
// The six sound-effect pads: their defaults, display names and the normalisation that turns any
// stored pad list into exactly six valid pads. Pure functions, any thread.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/sfx_slot_config.h"

namespace vc::app {

inline constexpr int kSFXPadCount = 6;
// Longest pad label, and longest label made from a browsed file's name (bytes, cut at a code point).
inline constexpr size_t kSFXLabelMaxBytes = 24;
inline constexpr size_t kSFXBrowsedLabelMaxBytes = 18;
// Where the built-in effects live among the compiled-in files.
inline constexpr std::string_view kHouseSFXFolder = "assets/sfx";

inline constexpr std::string_view kSFXSourceHouse = "house";
inline constexpr std::string_view kSFXSourceCustom = "custom";
inline constexpr std::string_view kSFXSourceEmpty = "empty";

// The six default pads, slots 1..6.
std::vector<SFXSlotConfig> defaultSFXSlots();

// "Vowcaster_club_siren 2.wav" -> "Club Siren 2".
std::string formatHouseSFXDisplayName(std::string_view id);
// The file's name without folder and extension, trimmed ("" for a blank path).
std::string cleanCustomSFXName(std::string_view path);
// The last element of a slash-separated path ("" for an empty one).
std::string sfxBaseName(std::string_view path);

// Exactly six pads, numbered 1..6. known: the built-in effects; a house pad whose id is not among
// them plays its number's default effect. None or an empty list: ids are not checked.
std::vector<SFXSlotConfig> normalizeSFXSlots(const std::vector<SFXSlotConfig>& pads,
                                             const std::vector<HouseSFXItem>* known);

}  // namespace vc::app
