/*
 * Reshapes a decoded bar into the fixed two-of-each GigBAR form and serialises the whole console
 * snapshot. The snapshot holds both the general bar and the GigBAR form, and the writer emits each
 * as it stands without deriving one from the other. Whoever fills the snapshot therefore has to
 * run the conversion first, or the two can disagree.
 */
#include "dmx/live_preview.h"

#include "common/json_writer.h"

namespace vc::dmx {

GigBARPreview barPreviewToLegacyGigBAR(const BarPreview& bar) {
  GigBARPreview g;
  g.StartAddress = bar.StartAddress;
  // Each size is checked before indexing, so a bar with one par fills Par1 and leaves Par2 at its
  // defaults. Entries past the second are dropped: a four-par bar shows only its first two here.
  if (bar.Pars.size() > 0) g.Par1 = bar.Pars[0];
  if (bar.Pars.size() > 1) g.Par2 = bar.Pars[1];
  if (bar.Derbies.size() > 0) g.Derby1 = bar.Derbies[0];
  if (bar.Derbies.size() > 1) g.Derby2 = bar.Derbies[1];
  if (bar.MovingHeads.size() > 0) g.Move1 = bar.MovingHeads[0];
  if (bar.MovingHeads.size() > 1) g.Move2 = bar.MovingHeads[1];
  g.Strobe = bar.Strobe;
  g.Laser = bar.Laser;
  return g;
}

void writeJson(JsonWriter& w, const GigBARPreview& g) {
  w.beginObject();
  w.field("startAddress", g.StartAddress);
  // The comma operator guarantees that the key is written before its value.
  w.key("par1"), writeJson(w, g.Par1);
  w.key("par2"), writeJson(w, g.Par2);
  w.key("derby1"), writeJson(w, g.Derby1);
  w.key("derby2"), writeJson(w, g.Derby2);
  w.key("move1"), writeJson(w, g.Move1);
  w.key("move2"), writeJson(w, g.Move2);
  w.key("strobe"), writeJson(w, g.Strobe);
  w.key("laser"), writeJson(w, g.Laser);
  w.endObject();
}

void writeJson(JsonWriter& w, const LivePreview& p) {
  w.beginObject();
  w.field("driverName", p.DriverName)
      .field("driverStatus", p.DriverStatus)
      .field("connected", p.Connected)
      .field("activeScene", p.ActiveScene)
      .field("whiteoutActive", p.WhiteoutActive)
      .field("whiteoutRemainingSec", p.WhiteoutRemainingSec)
      .field("blackoutActive", p.BlackoutActive)
      .field("freezeActive", p.FreezeActive)
      .field("washColorHex", p.WashColorHex);
  w.key("washRgbawuv"), writeJson(w, p.WashRGBAWUV);
  w.field("masterBrightness", p.MasterBrightness)
      .field("speed", p.Speed)
      .field("lasersOff", p.LasersOff)
      .field("activeFixtureId", p.ActiveFixtureID);
  w.key("activeFixtureIds").stringArray(p.ActiveFixtureIDs, /*nullWhenEmpty=*/true);
  w.key("activeFixture"), writeJson(w, p.ActiveFixture);
  w.key("activeCapabilities"), writeJson(w, p.ActiveCapabilities);
  w.key("uplights"), writeJson(w, p.Uplights);
  w.key("uplightLive"), writeJson(w, p.UplightLive);
  // This key and "soundQuietMode" are left out when they have nothing to say, so a reader must
  // take absence as empty or false.
  if (!p.UplightOverlapWarning.empty()) w.field("uplightOverlapWarning", p.UplightOverlapWarning);
  w.key("customMode"), writeJson(w, p.CustomMode);
  if (p.SoundQuietMode) w.field("soundQuietMode", true);
  w.key("bar"), writeJson(w, p.Bar);
  w.key("gigbar"), writeJson(w, p.GigBAR);
  w.endObject();
}

std::string toJson(const LivePreview& p) {
  JsonWriter w;
  writeJson(w, p);
  // The writer is finished with once the outer object is closed, so it is given up as an rvalue.
  return std::move(w).str();
}

}  // namespace vc::dmx
