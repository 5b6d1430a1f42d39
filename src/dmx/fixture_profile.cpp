/*
 * Fits a fixture's channel window into the 512-channel universe and writes the profile and preview
 * records as JSON. Each record's writer opens and closes its own object, so a parent writes the
 * key and then calls the child's writer for the value. Lists go through one helper that decides
 * between null and an array. The key strings are independent of the member names, so changing a
 * key changes what the reader of the JSON sees.
 */
#include "dmx/fixture_profile.h"

#include <algorithm>

#include "common/json_writer.h"

namespace vc::dmx {

int clampStartAddress(int address, int channels) {
  if (address < 1) return 1;
  // A window of n channels starting at 513 - n ends exactly on channel 512: with 15 channels,
  // address 510 becomes 498. A channel count below 1 is treated as 1.
  int last = 513 - std::max(channels, 1);
  // The outer max matters for more than 512 channels, where the last start falls to zero or below.
  return std::max(1, std::min(address, last));
}

namespace {
// An empty list is written as null, not [].
template <class T>
void writeList(JsonWriter& w, const std::vector<T>& items) {
  if (items.empty()) {
    w.null();
    return;
  }
  w.beginArray();
  for (const T& item : items) writeJson(w, item);
  w.endArray();
}
}  // namespace

void writeJson(JsonWriter& w, const FixtureCapabilities& c) {
  w.beginObject();
  w.field("hasMovingHeads", c.HasMovingHeads);
  w.field("hasDerby", c.HasDerby);
  w.field("hasWashPar", c.HasWashPAR);
  w.field("hasStrobe", c.HasStrobe);
  w.field("hasLaser", c.HasLaser);
  w.field("hasUv", c.HasUV);
  w.endObject();
}

void writeJson(JsonWriter& w, const FixtureHead& h) {
  w.beginObject();
  w.field("id", h.ID);
  w.field("type", h.Type);
  w.field("label", h.Label);
  w.field("slot", h.Slot);
  w.field("posX", h.PosX);
  w.field("style", h.Style);
  w.field("mount", h.Mount);
  w.endObject();
}

void writeJson(JsonWriter& w, const FixtureMetadata& m) {
  w.beginObject();
  w.field("id", m.ID);
  w.field("brand", m.Brand);
  w.field("model", m.Model);
  w.field("shortName", m.ShortName);
  w.field("displayName", m.DisplayName);
  // The badge is the one key here that can be missing; the other texts are written even when
  // empty.
  if (!m.Badge.empty()) w.field("badge", m.Badge);
  w.field("dmxModeLabel", m.DMXModeLabel);
  w.field("dmxModeShort", m.DMXModeShort);
  w.field("channels", m.Channels);
  w.field("barStyle", m.BarStyle);
  w.field("silkscreen", m.Silkscreen);
  // The flag asks for null when the map is empty, matching what writeList does for the layout.
  w.key("channelMap").stringArray(m.ChannelMap, true);
  w.key("capabilities");
  writeJson(w, m.Capabilities);
  w.key("layout");
  writeList(w, m.Layout);
  w.endObject();
}

void writeJson(JsonWriter& w, const ParPreview& p) {
  w.beginObject();
  w.field("colorHex", p.ColorHex);
  w.field("intensity", p.Intensity);
  w.key("rgbawuv");
  writeJson(w, p.RGBAWUV);
  w.endObject();
}

void writeJson(JsonWriter& w, const DerbyPreview& d) {
  w.beginObject();
  w.field("r", d.R);
  w.field("g", d.G);
  w.field("b", d.B);
  w.field("w", d.W);
  w.field("motor", d.Motor);
  w.field("intensity", d.Intensity);
  w.field("angle", d.Angle);
  w.endObject();
}

void writeJson(JsonWriter& w, const MovingHeadPreview& h) {
  w.beginObject();
  w.field("pan", h.Pan);
  w.field("tilt", h.Tilt);
  w.field("colorHex", h.ColorHex);
  w.field("intensity", h.Intensity);
  w.endObject();
}

void writeJson(JsonWriter& w, const StrobePreview& s) {
  w.beginObject();
  w.field("value", s.Value);
  // The cells are a fixed array, so four numbers are written even when the strobe is dark, never
  // null.
  w.key("cells").beginArray();
  for (uint8_t c : s.Cells) w.value(c);
  w.endArray();
  w.endObject();
}

void writeJson(JsonWriter& w, const LaserPreview& l) {
  w.beginObject();
  w.field("color", l.Color);
  w.field("motor", l.Motor);
  w.field("active", l.Active);
  w.field("colorMode", l.ColorMode);
  w.field("colorHex", l.ColorHex);
  w.field("angle", l.Angle);
  w.field("phase", l.Phase);
  w.endObject();
}

void writeJson(JsonWriter& w, const BarPreview& b) {
  w.beginObject();
  w.field("profileId", b.ProfileID);
  w.field("startAddress", b.StartAddress);
  w.field("channels", b.Channels);
  w.key("pars");
  // The key is already out, so a value has to follow even for a bar without pars; writeList then
  // supplies null.
  writeList(w, b.Pars);
  w.key("derbies");
  writeList(w, b.Derbies);
  w.key("movingHeads");
  writeList(w, b.MovingHeads);
  w.key("strobe");
  // Strobe and laser are single records, not lists, so a bar without them still gets objects
  // holding default values.
  writeJson(w, b.Strobe);
  w.key("laser");
  writeJson(w, b.Laser);
  w.endObject();
}

}  // namespace vc::dmx
