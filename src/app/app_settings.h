#pragma once
// The live settings record (the per-user preferences that outlive a project). Only the members
// the core's commands read and write live here so far; the settings file adds the rest (pads,
// lighting rig, voice, recent projects) when it is wired in.
#include <string>

namespace vc::app {

inline constexpr int kDefaultCrossfadeSeconds = 6;
inline constexpr double kDefaultMeterThreshold = 0.78;

struct AppSettings {
  std::string ActiveProjectFile;               // "activeProjectFile"
  int CrossfadeSeconds = kDefaultCrossfadeSeconds;  // "crossfadeSeconds", 3..12
  bool SpotifyAutoLaunch = false;              // "spotifyAutoLaunch"
  double MeterThreshold = kDefaultMeterThreshold;   // "meterThreshold", 0.1..0.98
  int TVReactivity = 100;                      // "tvReactivity", 25..250
  int TVBrightness = 100;                      // "tvBrightness", 20..100
  double EQBassDB = 0;                         // "eqBassDb"
  double EQMidDB = 0;                          // "eqMidDb"
  double EQTrebleDB = 0;                       // "eqTrebleDb"
  bool MonoOutput = false;                     // "monoOutput"
  int IntroBoostDB = 0;                        // "introBoostDb", -6..12
};

}  // namespace vc::app
