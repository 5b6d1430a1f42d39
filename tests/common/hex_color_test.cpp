/*
 * Runs tables of colour texts through parseHexColor and formatHexColor. Accepted input is exactly
 * six hex digits of either case after a hash sign, which one of the two parsing modes lets the
 * text omit, and what the formatter writes has to parse back to the same colour.
 */
#include "common/hex_color.h"

#include <gtest/gtest.h>

namespace vc {
namespace {

TEST(HexColor, AcceptedAndRefusedForms) {
  // An empty optional stands for a refused text, so one table holds both the accepted colours and
  // the refusals.
  const std::optional<HexRGB> none;
  const struct {
    const char* text;
    std::optional<HexRGB> withHash;     // HashSign::Required
    std::optional<HexRGB> hashOptional;  // HashSign::Optional
  } cases[] = {
      {"#F5C2D1", HexRGB{0xF5, 0xC2, 0xD1}, HexRGB{0xF5, 0xC2, 0xD1}},
      {"#10a0fF", HexRGB{16, 160, 255}, HexRGB{16, 160, 255}},
      {"#000000", HexRGB{0, 0, 0}, HexRGB{0, 0, 0}},
      {"#ffffff", HexRGB{255, 255, 255}, HexRGB{255, 255, 255}},
      {"102030", none, HexRGB{0x10, 0x20, 0x30}},
      {"", none, none},
      {"#", none, none},
      {"#abc", none, none},
      {"abc", none, none},
      {"#12345", none, none},
      {"#1234567", none, none},
      {"1234567", none, none},
      {"##12345", none, none},
      {"#12345z", none, none},
      {"#zz0000", none, none},
      {"#-12345", none, none},
      {"#12 345", none, none},
      {" #123456", none, none},  // callers trim first where a stored text may carry spaces
      {"#123456 ", none, none},
      {"red", none, none},
      {"0x123456", none, none},
  };
  for (const auto& c : cases) {
    // The call without a second argument is held to the withHash column, so the default mode has
    // to be HashSign::Required. "102030" is refused here and gives 16, 32, 48 below.
    EXPECT_EQ(parseHexColor(c.text), c.withHash) << '"' << c.text << '"';
    EXPECT_EQ(parseHexColor(c.text, HashSign::Optional), c.hashOptional) << '"' << c.text << '"';
  }
}

TEST(HexColor, FormatsUpperCaseAndReadsBack) {
  const struct {
    HexRGB c;
    const char* text;
  } cases[] = {
      {{0, 0, 0}, "#000000"},
      {{255, 242, 217}, "#FFF2D9"},
      {{0x0a, 0xb0, 0x01}, "#0AB001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatHexColor(c.c), c.text);
    EXPECT_EQ(parseHexColor(c.text), c.c) << c.text;
  }
}

}  // namespace
}  // namespace vc
