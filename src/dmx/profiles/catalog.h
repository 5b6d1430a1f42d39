#pragma once
// The fixed catalogue of fixture profiles: ten stateless profiles in one order (the order used
// wherever profiles are listed or packed), look-up by id with the legacy aliases, the operator's
// set-up hint and the strobe-cell decoder the profiles' previews share.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dmx/fixture_profile.h"

namespace vc::dmx {

inline constexpr std::string_view kGigbarMoveIlsID = "chauvet_gigbar_move_ils";
inline constexpr std::string_view kGigbarMoveIls50ID = "chauvet_gigbar_move_ils_50ch";
inline constexpr std::string_view kGigbar2ID = "chauvet_gigbar_2";
inline constexpr std::string_view kGigbarBridgeIlsID = "chauvet_gigbar_bridge_ils";
inline constexpr std::string_view k4BarIlsID = "chauvet_4bar_ils";
inline constexpr std::string_view kEZLinkStripID = "chauvet_ezlink_strip_q6bt_ils";
inline constexpr std::string_view kAdjDotzTParID = "adj_dotz_tpar";
inline constexpr std::string_view kAdjStarbarWashID = "adj_starbar_wash";
inline constexpr std::string_view kEliminatorDotzTParPlusID = "eliminator_dotz_tpar_plus";
inline constexpr std::string_view kCameoMultiFXBarID = "cameo_multi_fx_bar_ez";

inline constexpr size_t kFixtureProfileCount = 10;

// Any thread. The ten profiles in catalogue order; they live for the whole run.
std::span<const FixtureProfile* const> FixtureCatalog();

// Any thread. Every entry's Meta in catalogue order, passed through enrichFixtureMeta.
std::vector<FixtureMetadata> AvailableFixtureMetadata();

// Any thread. The same list, built once and shared for the whole run; it never changes.
std::shared_ptr<const std::vector<FixtureMetadata>> SharedFixtureMetadata();

// Any thread. The entry with ShortName filled when it is blank: from the short-name table by id,
// else the model.
FixtureMetadata enrichFixtureMeta(FixtureMetadata meta);

// Any thread. Trimmed and lower-cased; blank text and the legacy GigBAR Move aliases map to the
// two GigBAR Move modes, any catalogue id matches ignoring case; nullopt when nothing matches.
// The view refers to the catalogue's own id.
std::optional<std::string_view> NormalizeFixtureProfileID(std::string_view text);

// Any thread. The profile of the normalised id; the 51-channel GigBAR Move when it does not
// normalise. Resolve once and keep the reference; it is valid for the whole run.
const FixtureProfile& LookupFixtureProfile(std::string_view text);

// Any thread. "Set bar to DMX -> %s -> Address d%03d": the mode short label (or "%dCH" when it
// is blank) and the address clamped as the fixture would be placed.
std::string FormatBarSetupNote(std::string_view modeShort, int address, int channels);

// Any thread. The four strobe cells as the console draws them: all on, a chase at a non-zero
// speed (two opposite cells above speed 140), or a steady level scaled by brightness (0..1, at
// least 0.25).
StrobePreview decodeStrobePreviewCells(int level, int speed, bool allOn, double phase,
                                       double brightness);

}  // namespace vc::dmx
