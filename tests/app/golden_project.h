/*
 * Pairs a project record with the JSON text that belongs to it, giving tests a fixed answer for
 * the file format. goldenProject() builds the record and kGoldenProject holds the text. Neither is
 * derived from the other, so a value changed in one has to be changed in the other. The text ends
 * at its last brace, with no newline after it.
 */
#pragma once
// The golden project: a record with every field set, and its exact file text (shared with the fuzz seeds).
#include <string_view>

#include "app/project_file.h"

namespace vc::app::testing {

inline WeddingProject goldenProject() {
  WeddingProject p;
  p.Name = "Anna & Ben";
  p.WeddingDate = "June 1, 2027";
  p.Slug = "Anna_Ben";
  p.RootDir = "/w/Anna_Ben";
  p.ProjectFile = "/w/Anna_Ben/Anna_Ben.vcq.json";
  p.UpdatedAt = "2027-06-01T18:30:00Z";
  p.PrimaryColorHex = "#F5C2D1";
  p.PrimaryColorLabel = "PK-04 Blush Pink";
  p.SecondaryColorHex = "#9AC2EA";
  p.SecondaryColorLabel = "BL-06 Hydrangea Blue";
  p.SyncUplightColor = true;
  // Inserted out of byte order on purpose.
  p.Sections["Dance Party"] = SectionProjectData{
      "/w/Anna_Ben/07_Dance_Party", "Crossfade", {"a.mp3", "/elsewhere/<b>.mp3"}, {"c.wav"}, "spotify",
      "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M", "Floor fillers",
      {SubPlaylist{"Block 1", "spotify:playlist:AAAAAAAAAAAAAAAA"}}};
  // Shows how empty values are written: removedTracks, spotifyURI, spotifyLabel and
  // spotifySubPlaylists have no key in the text, while trackOrder stays as [].
  p.Sections["Ceremony"] = SectionProjectData{"/w/Anna_Ben/01_Ceremony", "Auto-Pause", {}, {}, "local", "", "", {}};
  // The long dash stays as it is in the text, unlike the escaped ampersand.
  p.Lighting = ProjectLighting{"Dance — Party", 95, "Wedding Color", "#F5C2D1", true, false};
  // The text also has keys that are not set here: useCustomGraphic as false, graphicPath as an
  // empty string and, outside this block, introductions as null.
  auto& b = p.BoothTV;
  b.Mode = "romance";
  b.FitMode = "cover";
  b.RomancePreset = "gentle_snowfall";
  b.RomanceAutoCycle = true;
  b.RomanceShowNames = false;
  // 1.25 is exact in binary, so its text form does not depend on rounding.
  b.VisualSpeed = 1.25;
  b.GraphicStyle = "petalgrace";
  b.OriginalFlowers = true;
  b.ShowWeddingDate = true;
  b.NameSizePercent = 120;
  b.Connector = "and";
  b.SlideshowDir = "/w/Anna_Ben/09_TV_Display/Slideshow";
  b.SlideSeconds = 8;
  return p;
}

// Written by hand from the file's rules, not by running the writer.
inline constexpr std::string_view kGoldenProject = R"({
  "name": "Anna \u0026 Ben",
  "weddingDate": "June 1, 2027",
  "slug": "Anna_Ben",
  "rootDir": "/w/Anna_Ben",
  "projectFile": "/w/Anna_Ben/Anna_Ben.vcq.json",
  "updatedAt": "2027-06-01T18:30:00Z",
  "primaryColorHex": "#F5C2D1",
  "primaryColorLabel": "PK-04 Blush Pink",
  "secondaryColorHex": "#9AC2EA",
  "secondaryColorLabel": "BL-06 Hydrangea Blue",
  "syncUplightColor": true,
  "sections": {
    "Ceremony": {
      "folderPath": "/w/Anna_Ben/01_Ceremony",
      "transitionMode": "Auto-Pause",
      "trackOrder": [],
      "sourceMode": "local"
    },
    "Dance Party": {
      "folderPath": "/w/Anna_Ben/07_Dance_Party",
      "transitionMode": "Crossfade",
      "trackOrder": [
        "a.mp3",
        "/elsewhere/\u003cb\u003e.mp3"
      ],
      "removedTracks": [
        "c.wav"
      ],
      "sourceMode": "spotify",
      "spotifyURI": "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M",
      "spotifyLabel": "Floor fillers",
      "spotifySubPlaylists": [
        {
          "label": "Block 1",
          "uri": "spotify:playlist:AAAAAAAAAAAAAAAA"
        }
      ]
    }
  },
  "lighting": {
    "activeScene": "Dance — Party",
    "masterBrightness": 95,
    "uplightColor": "Wedding Color",
    "weddingColorHex": "#F5C2D1",
    "syncUplightToWedding": true,
    "uplightColorLock": false
  },
  "boothTV": {
    "mode": "romance",
    "fitMode": "cover",
    "romancePreset": "gentle_snowfall",
    "romanceAutoCycle": true,
    "romanceShowNames": false,
    "visualSpeed": 1.25,
    "graphicStyle": "petalgrace",
    "useCustomGraphic": false,
    "originalFlowers": true,
    "showWeddingDate": true,
    "nameSizePercent": 120,
    "connector": "and",
    "graphicPath": "",
    "slideshowDir": "/w/Anna_Ben/09_TV_Display/Slideshow",
    "slideSeconds": 8
  },
  "introductions": null
})";


}  // namespace vc::app::testing
