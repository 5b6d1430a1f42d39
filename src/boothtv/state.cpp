/*
 * Serialises a State record as JSON. stateToJson creates the writer, passes it to writeStateJson,
 * and takes the finished text out of it. writeStateJson needs only a writer reference, so the
 * record can also go into a writer the caller already holds.
 */
#include "boothtv/state.h"

#include "common/json_writer.h"

namespace vc::boothtv {
namespace {

// Puts out one value on either path, as the key written just before the call requires: two presets
// give an array of two entries, an empty list gives null and not [].
void writePresets(JsonWriter& w, const std::vector<VisualPreset>& presets) {
  if (presets.empty()) {
    w.null();
    return;
  }
  w.beginArray();
  for (const auto& p : presets) writeVisualPresetJson(w, p);
  w.endArray();
}

}  // namespace

void writeStateJson(JsonWriter& w, const State& s) {
  w.beginObject();
  // A field added to State stays out of the JSON until it gets a line here.
  w.field("enabled", s.Enabled);
  w.field("mode", s.Mode);
  w.field("fitMode", s.FitMode);
  w.field("dancePreset", s.DancePreset);
  w.field("danceAutoCycle", s.DanceAutoCycle);
  w.field("romancePreset", s.RomancePreset);
  w.field("romanceAutoCycle", s.RomanceAutoCycle);
  w.field("romanceShowNames", s.RomanceShowNames);
  w.field("lastDancePreset", s.LastDancePreset);
  w.field("lastRomancePreset", s.LastRomancePreset);
  w.field("visualSpeed", s.VisualSpeed);
  w.field("reactivity", s.Reactivity);
  w.field("brightness", s.Brightness);
  // key() writes the name alone, so the call that supplies its value has to come next.
  w.key("dancePresets");
  writePresets(w, s.DancePresets);
  w.key("romancePresets");
  writePresets(w, s.RomancePresets);
  w.field("screenOverride", s.ScreenOverride);
  w.field("graphicStyle", s.GraphicStyle);
  w.field("useCustomGraphic", s.UseCustomGraphic);
  w.field("originalFlowers", s.OriginalFlowers);
  w.field("showWeddingDate", s.ShowWeddingDate);
  w.field("nameSizePercent", s.NameSizePercent);
  w.field("fontStyle", s.FontStyle);
  w.field("nameLayout", s.NameLayout);
  w.field("connector", s.Connector);
  w.field("graphicPath", s.GraphicPath);
  w.field("graphicName", s.GraphicName);
  w.field("generatedPath", s.GeneratedPath);
  w.field("slideshowDir", s.SlideshowDir);
  w.field("slideshowCount", s.SlideshowCount);
  w.field("slideSeconds", s.SlideSeconds);
  w.field("coupleText", s.CoupleText);
  w.field("weddingDate", s.WeddingDate);
  w.field("primaryColor", s.PrimaryColor);
  w.field("secondaryColor", s.SecondaryColor);
  w.field("hdmiConnected", s.HDMIConnected);
  w.field("monitorCount", s.MonitorCount);
  w.field("monitorSummary", s.MonitorSummary);
  w.field("mediaRevision", s.MediaRevision);
  w.endObject();
}

std::string stateToJson(const State& s) {
  JsonWriter w;
  writeStateJson(w, s);
  // Calling str() on an rvalue marks the writer as spent; w must not be used afterwards.
  return std::move(w).str();
}

}  // namespace vc::boothtv
