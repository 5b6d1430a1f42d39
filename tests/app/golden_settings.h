/*
 * Pairs one AppSettings record with the JSON text it stands for, so that a test can compare the
 * two. goldenSettings() fills a record field by field, and kGoldenSettings spells out key order,
 * two-space indentation and escapes. The two are kept in step by hand: a value changed in one
 * needs the same change in the other. The text also holds lastDancePreset, lastRomancePreset and
 * dmxWashColorHex, which the function does not assign, so they do not come from here.
 */
#pragma once
// The golden settings: a record with every field set, and its exact file text (shared with the fuzz seeds).
#include <string_view>

#include "app/settings_file.h"

namespace vc::app::testing {

inline AppSettings goldenSettings() {
  AppSettings s;
  s.ActiveProjectFile = "/w/A/A.vcq.json";
  s.CrossfadeSeconds = 8;
  s.SpotifyAutoLaunch = true;
  s.MeterThreshold = 0.5;
  s.TVReactivity = 120;
  s.TVBrightness = 90;
  s.EQBassDB = -3.5;
  s.EQTrebleDB = 2;
  s.MonoOutput = true;
  // Set although the text has no key for it: with an empty value, a writer that let the key
  // through could go unnoticed.
  s.ElevenLabsAPIKey = "sk-never-written";
  s.ElevenLabsVoiceID = "v1";
  s.ElevenLabsVoiceName = "Rachel <UK>";
  // Zero is a real value here and has its own line in the text; it does not mean unset.
  s.IntroSpacebarCooldown = 0;
  s.SFXSlots = {SFXSlotConfig{1, "Cheer", "house", "Vowcaster_crowd_cheer_applause.wav", "", ""}};
  s.DMXSpeed = 40;
  s.DMXActiveFixtureID = "adj_starbar_wash";
  s.DMXActiveFixtureIDs = {"adj_starbar_wash"};
  // The empty last value has no key in the text, whereas the empty customPath and customName of
  // the sound slot are written out.
  s.DMXFixtures = {vc::dmx::FixtureConfig{"adj_starbar_wash", "adj_starbar_wash", "Bar", 1, 12, ""}};
  s.DMXUplights = vc::dmx::UplightSettings{true, "#FFF2D9", 80, "static", 4, true, 100, "4ch_rgbw"};
  s.UplightFadeSpeed = 4;
  s.DMXCustomMode = vc::dmx::CustomModeSettings{};
  s.RecentProjects = {RecentProjectEntry{"A & B", "/w/A/A.vcq.json", "2027-06-01T18:30:00+02:00"}};
  return s;
}

// Written by hand from the file's rules, not by running the writer.
inline constexpr std::string_view kGoldenSettings = R"({
  "activeProjectFile": "/w/A/A.vcq.json",
  "crossfadeSeconds": 8,
  "spotifyAutoLaunch": true,
  "meterThreshold": 0.5,
  "tvReactivity": 120,
  "tvBrightness": 90,
  "lastDancePreset": "neon_spectrum",
  "lastRomancePreset": "drifting_rose_petals",
  "eqBassDb": -3.5,
  "eqTrebleDb": 2,
  "monoOutput": true,
  "elevenLabsVoiceId": "v1",
  "elevenLabsVoiceName": "Rachel \u003cUK\u003e",
  "introSpacebarCooldown": 0,
  "sfxSlots": [
    {
      "slot": 1,
      "label": "Cheer",
      "source": "house",
      "houseId": "Vowcaster_crowd_cheer_applause.wav",
      "customPath": "",
      "customName": ""
    }
  ],
  "dmxWashColorHex": "#FFF2D9",
  "dmxSpeed": 40,
  "dmxActiveFixtureId": "adj_starbar_wash",
  "dmxActiveFixtureIds": [
    "adj_starbar_wash"
  ],
  "dmxFixtures": [
    {
      "id": "adj_starbar_wash",
      "profile": "adj_starbar_wash",
      "name": "Bar",
      "startAddress": 1,
      "channels": 12
    }
  ],
  "dmxUplights": {
    "enabled": true,
    "colorHex": "#FFF2D9",
    "brightness": 80,
    "mode": "static",
    "fadeSpeed": 4,
    "obeyBlackout": true,
    "startAddress": 100,
    "profile": "4ch_rgbw"
  },
  "uplightFadeSpeed": 4,
  "dmxCustomMode": {
    "parTheme": "rainbow",
    "laserPattern": 1,
    "strobePalette": "subtle_accent",
    "movingHeadGobo": "auto"
  },
  "recentProjects": [
    {
      "name": "A \u0026 B",
      "path": "/w/A/A.vcq.json",
      "lastOpened": "2027-06-01T18:30:00+02:00"
    }
  ]
})";


}  // namespace vc::app::testing
