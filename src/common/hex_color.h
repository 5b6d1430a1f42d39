#pragma once
// Colour texts of the form "#RRGGBB": the wash and uplight colours of the lighting and the wedding
// colours of the Booth TV background are read and written here, so both agree on what a colour
// text is. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

struct HexRGB {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const HexRGB&) const = default;
};

// Whether a colour text must start with "#" or may be six bare digits.
enum class HashSign { Required, Optional };

// The colour of "#" and six hexadecimal digits (either case) and nothing else, no spaces around
// them; with HashSign::Optional the "#" may be left out. Anything else has no colour.
std::optional<HexRGB> parseHexColor(std::string_view text, HashSign hash = HashSign::Required);

// "#" and six upper-case hexadecimal digits.
std::string formatHexColor(HexRGB c);

}  // namespace vc
