/*
 * Turns colour texts into bytes and back; parsing checks the sign, then the length, then each
 * digit pair, and gives up at the first mismatch.
 */
#include "common/hex_color.h"

#include "common/strings.h"

namespace vc {
std::optional<HexRGB> parseHexColor(std::string_view text, HashSign hash) {
  if (!text.empty() && text.front() == '#')
    text.remove_prefix(1);
  else if (hash == HashSign::Required)
    return std::nullopt;
  if (text.size() != 6) return std::nullopt;
  uint8_t bytes[3];
  for (size_t i = 0; i < 3; ++i) {
    const int hi = hexDigitValue(text[2 * i]), lo = hexDigitValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Two digits make one byte: "A" and "F" give 10 * 16 + 15 = 175.
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return HexRGB{bytes[0], bytes[1], bytes[2]};
}

std::string formatHexColor(HexRGB c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "#";
  for (uint8_t v : {c.r, c.g, c.b}) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

}  // namespace vc
