#pragma once
// The nine sections of the evening, in timeline order: the order of the console and of every walk
// over all sections. Sections are identified by their display names, compared exactly.
#include <array>
#include <string_view>

#include "audio/transitions.h"

namespace vc::app {

inline constexpr std::string_view kIntroductions = "Introductions";
inline constexpr std::string_view kCocktailHour = "Cocktail Hour";

using vc::audio::kModeAutoPause;
using vc::audio::kModeCrossfade;
using vc::audio::kModeIntroLoop;
using vc::audio::kModeOneSecondGap;

struct SectionInfo {
  std::string_view name;
  std::string_view folder;       // music folder inside a wedding project
  std::string_view defaultMode;  // transition mode
  bool spotifyRecommended;
};

inline constexpr std::array<SectionInfo, 9> kSections = {{
    {"Pre-Ceremony", "00_Pre_Ceremony", kModeOneSecondGap, true},
    {"Ceremony", "01_Ceremony", kModeAutoPause, false},
    {"Cocktail Hour", "02_Cocktail_Hour", kModeOneSecondGap, true},
    {"Introductions", "03_Introductions", kModeIntroLoop, false},
    {"First Dance", "04_First_Dance", kModeAutoPause, false},
    {"Parent Dances", "05_Parent_Dances", kModeAutoPause, false},
    {"Dinner", "06_Dinner", kModeOneSecondGap, true},
    {"Dance Party", "07_Dance_Party", kModeCrossfade, true},
    {"Last Dance", "08_Last_Dance", kModeAutoPause, false},
}};

// Any thread. The table row of a section, or nullptr for a name outside the table.
constexpr const SectionInfo* findSection(std::string_view name) {
  for (const auto& s : kSections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Any thread.
constexpr bool isSectionName(std::string_view name) { return findSection(name) != nullptr; }

// Any thread. "Auto-Pause" for a name outside the table.
constexpr std::string_view defaultTransitionMode(std::string_view name) {
  const SectionInfo* s = findSection(name);
  return s ? s->defaultMode : kModeAutoPause;
}

// Any thread. "99_Other" for a name outside the table.
constexpr std::string_view sectionFolderName(std::string_view name) {
  const SectionInfo* s = findSection(name);
  return s ? s->folder : std::string_view("99_Other");
}

}  // namespace vc::app
