#pragma once
// One playable queue entry, as the application core keeps it in its queues.
#include <string>

namespace vc::audio {

struct Track {
  std::string Path;          // exactly as given to ProbeAudio
  std::string Title;         // base name without its last extension
  double DurationSec = 0;    // decoded length at the source rate; 0 when the decoder reports none
  int SampleRate = 44100;    // the source's own rate; 44100 when the decoder reports none
};

}  // namespace vc::audio
