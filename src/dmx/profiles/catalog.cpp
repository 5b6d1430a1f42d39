/*
 * Holds the profiles in one fixed order and resolves fixture ids against them. Look-up tries the
 * exact id first and turns to normalisation, which knows the aliases, only on a miss. The metadata
 * lists are built by walking the same table, so they share its order. The table and the shared
 * list are built on first call and only read afterwards. The set-up note and the strobe decoder
 * keep no state.
 */
#include "dmx/profiles/catalog.h"

#include <array>
#include <cstdio>

#include "common/strings.h"
#include "dmx/color.h"
#include "dmx/profiles/families.h"
#include "dmx/scene_phase.h"

namespace vc::dmx {

std::span<const FixtureProfile* const> FixtureCatalog() {
  // Each profile is built on first use (thread-safe), never destroyed before the process ends.
  static const std::array<const FixtureProfile*, kFixtureProfileCount> catalogue = {
      &profiles::gigbarMoveIls51Profile(),
      &profiles::gigbarMoveIls50Profile(),
      &profiles::gigbar2Profile(),
      &profiles::gigbarBridgeIlsProfile(),
      &profiles::fourBarIlsProfile(),
      &profiles::ezlinkStripProfile(),
      &profiles::adjDotzTParProfile(),
      &profiles::starbarWashProfile(),
      &profiles::eliminatorDotzTParPlusProfile(),
      &profiles::cameoMultiFXBarProfile(),
  };
  // The span views the static array, so it stays valid after the return.
  return catalogue;
}

std::vector<FixtureMetadata> AvailableFixtureMetadata() {
  std::vector<FixtureMetadata> out;
  out.reserve(kFixtureProfileCount);
  for (const FixtureProfile* p : FixtureCatalog()) out.push_back(enrichFixtureMeta(p->Meta()));
  return out;
}

std::shared_ptr<const std::vector<FixtureMetadata>> SharedFixtureMetadata() {
  // Callers get copies of the pointer, not of the list; the const element type keeps them from
  // altering what others see.
  static const auto shared = std::make_shared<const std::vector<FixtureMetadata>>(AvailableFixtureMetadata());
  return shared;
}

FixtureMetadata enrichFixtureMeta(FixtureMetadata meta) {
  if (!trimSpace(meta.ShortName).empty()) return meta;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, kFixtureProfileCount> shortNames = {{
      {kGigbarMoveIlsID, "GigBAR"},
      {kGigbarMoveIls50ID, "GigBAR 50"},
      {kGigbar2ID, "GigBAR 2"},
      {kGigbarBridgeIlsID, "Bridge"},
      {k4BarIlsID, "4BAR"},
      {kEZLinkStripID, "EZLink"},
      {kAdjDotzTParID, "Dotz TPar"},
      {kAdjStarbarWashID, "Starbar"},
      {kEliminatorDotzTParPlusID, "Dotz Plus"},
      {kCameoMultiFXBarID, "Cameo FX"},
  }};
  // The model goes in first as the fallback, and an exact id match below replaces it.
  meta.ShortName = meta.Model;
  for (const auto& [id, name] : shortNames) {
    if (meta.ID == id) {
      meta.ShortName = name;
      break;
    }
  }
  return meta;
}

std::optional<std::string_view> NormalizeFixtureProfileID(std::string_view text) {
  std::string id = toLowerAscii(trimSpace(text));
  // Aliases such as the "_51ch" form are not catalogue ids, so the loop below would miss them.
  if (id.empty() || id == "chauvet_gigbar_move_ils" || id == "chauvet_gigbar_move_ils_29" ||
      id == "chauvet_gigbar_move_ils_51" || id == "chauvet_gigbar_move_ils_51ch") {
    return kGigbarMoveIlsID;
  }
  if (id == "chauvet_gigbar_move_ils_50" || id == "chauvet_gigbar_move_ils_50ch") return kGigbarMoveIls50ID;
  for (const FixtureProfile* p : FixtureCatalog()) {
    // The view must refer to the profile's own string: the local id is destroyed on return.
    if (equalFoldAscii(p->ID(), id)) return std::string_view(p->ID());
  }
  return std::nullopt;
}

const FixtureProfile& LookupFixtureProfile(std::string_view text) {
  auto catalogue = FixtureCatalog();
  // Stored fixtures carry canonical ids: find those without normalising.
  for (const FixtureProfile* p : catalogue) {
    if (p->ID() == text) return *p;
  }
  std::optional<std::string_view> id = NormalizeFixtureProfileID(text);
  if (id) {
    for (const FixtureProfile* p : catalogue) {
      if (p->ID() == *id) return *p;
    }
  }
  // The first catalogue entry doubles as the default, so reordering the table would change what
  // unknown text resolves to.
  return *catalogue.front();
}

std::string FormatBarSetupNote(std::string_view modeShort, int address, int channels) {
  std::string mode = trimSpace(modeShort).empty() ? std::to_string(channels) + "CH" : std::string(modeShort);
  char addr[16];
  // The clamped address lies in 1..512, so the text is always a "d" and three digits: address 7
  // gives "d007".
  std::snprintf(addr, sizeof addr, "d%03d", clampStartAddress(address, channels));
  return "Set bar to DMX -> " + mode + " -> Address " + addr;
}

StrobePreview decodeStrobePreviewCells(int level, int speed, bool allOn, double phase, double brightness) {
  StrobePreview out;
  if (allOn) {
    // All-on ignores level, speed and brightness alike.
    out.Value = 255;
    out.Cells = {255, 255, 255, 255};
    return out;
  }
  // Dark only when both are zero: level 0 with a running speed still draws the chase.
  if (level == 0 && speed == 0) return out;
  double b = brightness;
  if (!(b > 0)) b = 0.25;  // also for NaN: a lit strobe never previews dark
  if (b > 1) b = 1;
  if (speed != 0) {
    // Levels under 160 are drawn as 230 so the chase stands out. Level 200 at brightness 0.5 gives
    // lit cells 100 and the others 19.
    uint8_t on = clampByte((level < 160 ? 230 : level) * b);
    uint8_t off = clampByte(38 * b);
    int64_t step = truncPhase((2.2 + speed / 249.0 * 9.5) * phase);
    size_t m = mod4(step);
    size_t m2 = (m + 2) % 4;
    // With m = 1, speed 100 lights cell 1 alone, while speed 150 lights cells 1 and 3.
    for (size_t i = 0; i < 4; ++i) out.Cells[i] = (i == m || (speed > 140 && i == m2)) ? on : off;
    out.Value = clampByte(speed);
    return out;
  }
  out.Cells.fill(clampByte(level * b));
  // The reported value keeps the unscaled level; only the cells are dimmed by brightness.
  out.Value = clampByte(level);
  return out;
}

}  // namespace vc::dmx
