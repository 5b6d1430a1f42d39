/*
 * Holds the dance and romance preset tables and resolves ids against them. Free text goes through
 * findOrFirst, which answers with a row in every case, so the normalisers and the display name
 * need no error path. NextPresetID walks a table in row order for the auto-cycle and expects an id
 * that is already normalised.
 */
#include "boothtv/presets.h"

#include "boothtv/normalize.h"
#include "common/json_writer.h"
#include "common/strings.h"

namespace vc::boothtv {
namespace {

// The first row is the fallback for unknown text and row order is the cycle order, so moving rows
// changes behaviour. Ids must be lower-case, since findOrFirst lower-cases the text it looks up
// but not the table.
const VisualPreset kDance[] = {
    {"neon_spectrum", "Neon Spectrum Bars", "Glowing equalizer bars bouncing to the music", "#00f5d4"},
    {"hyperspace_tunnel", "Hyperspace Tunnel", "3D neon rings moving forward", "#38bdf8"},
    {"kaleidoscope_burst", "Kaleidoscope Burst", "Symmetrical spinning geometric patterns", "#f472b6"},
    {"disco_mirror_ball", "Disco Mirror Ball", "Rotating sparkle beams and reflections", "#e2e8f0"},
    {"bass_shockwave", "Bass Shockwave Rings", "Expanding glowing rings pulsing on bass hits", "#a855f7"},
    {"synthwave_grid", "80s Synthwave Grid", "Retro glowing sunset + scrolling neon perspective grid", "#fb7185"},
    {"electric_plasma", "Electric Plasma", "Swirling high-energy neon waves", "#6366f1"},
    {"starfield_warp", "Starfield Warp", "Colorful stars surging forward", "#22d3ee"},
    {"party_fireworks", "Party Fireworks", "Colorful celebratory particle bursts", "#facc15"},
    {"virtual_club_beams", "Virtual Club Beams", "Sweeping multi-color spotlight cones", "#1db954"},
};

const VisualPreset kRomance[] = {
    {"drifting_rose_petals", "Drifting Rose Petals",
     "Deep red and blush petals floating gently across a dark backdrop", "#f43f5e"},
    {"floating_sky_lanterns", "Floating Sky Lanterns",
     "Warm glowing paper lanterns rising slowly into a deep night sky", "#f59e0b"},
    {"warm_fairy_lights", "Warm Fairy Lights", "Soft, gently twinkling golden string lights with warm bokeh",
     "#fbbf24"},
    {"summer_fireflies", "Summer Fireflies",
     "Warm golden specks drifting and pulsing slowly over a dark evening backdrop", "#eab308"},
    {"moonlit_water", "Moonlit Water",
     "Soft silver-gold moonlight shimmering and rippling gently across dark water", "#93c5fd"},
    {"gentle_snowfall", "Gentle Snowfall", "Slow, soft drifting snow on a deep midnight blue backdrop",
     "#bae6fd"},
};

// The returned reference points into the table itself, so the table must outlive it; both tables
// here are static. The table must not be empty, because the fallback reads its first row.
const VisualPreset& findOrFirst(std::span<const VisualPreset> table, std::string_view preset) {
  const std::string key = toLowerAscii(trimSpace(preset));
  for (const auto& p : table)
    if (p.ID == key) return p;
  return table.front();
}

}  // namespace

std::span<const VisualPreset> DancePresets() { return kDance; }
std::span<const VisualPreset> RomancePresets() { return kRomance; }

std::string NormalizeDancePreset(std::string_view preset) { return findOrFirst(kDance, preset).ID; }
std::string NormalizeRomancePreset(std::string_view preset) { return findOrFirst(kRomance, preset).ID; }

std::string PresetDisplayName(std::string_view mode, std::string_view preset) {
  if (NormalizeMode(mode) == "romance") return findOrFirst(kRomance, preset).Name;
  return findOrFirst(kDance, preset).Name;
}

std::string NextPresetID(std::span<const VisualPreset> table, std::string_view current) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].ID == current) return table[(i + 1) % table.size()].ID;
  return table.front().ID;
}

void writeVisualPresetJson(JsonWriter& w, const VisualPreset& p) {
  w.beginObject();
  w.field("id", p.ID).field("name", p.Name).field("description", p.Description).field("accent", p.Accent);
  w.endObject();
}

}  // namespace vc::boothtv
