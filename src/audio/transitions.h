#pragma once
// Transition modes between tracks and the two crossfade gain laws.
#include <string>
#include <string_view>

#include "audio/engine_rate.h"

namespace vc::audio {

inline constexpr std::string_view kModeAutoPause = "Auto-Pause";
inline constexpr std::string_view kModeOneSecondGap = "1s Gap";
inline constexpr std::string_view kModeCrossfade = "Crossfade";
inline constexpr std::string_view kModeIntroLoop = "Intro Loop";

enum class TransitionMode { AutoPause, OneSecondGap, Crossfade, IntroLoop };

inline constexpr int kDefaultCrossfadeSeconds = 6;
inline constexpr int kMinCrossfadeSeconds = 3;
inline constexpr int kMaxCrossfadeSeconds = 12;

// "1s Gap": hard endings this close to their end are tapered; then this much silence.
inline constexpr long long kGapTaperFrames = framesOfSeconds(3);
inline constexpr long long kGapSilenceFrames = framesOfSeconds(1);

// "Intro Loop": tracks at least this long hand over with the fixed crossfade and window.
inline constexpr double kIntroLoopLongSec = 40;
inline constexpr double kIntroLoopCrossfadeSec = 3.5;
inline constexpr double kIntroLoopWindowSec = 15;
inline constexpr double kIntroLoopShortShare = 0.25;
inline constexpr double kIntroLoopShortestCrossfadeSec = 0.05;
// The standby deck is requested at the latest this long before the hand-over window.
inline constexpr double kIntroLoopStandbyLeadSec = 10;
// The mixer retries a missing standby load at most once in this many frames (one second).
inline constexpr long long kStandbyRetryFrames = framesOfSeconds(1);

// The next track is asked for and opened this long before its transition point (a crossfade
// start or a track end), so it is ready when the point comes even on a busy machine.
inline constexpr long long kNextDeckLeadFrames = framesOfSeconds(2);
// A next track that cannot be opened for want of descriptors is tried again after this wait, up to
// this many times (ten seconds), while the current track plays or the gap runs; only then is it
// given up like a file that cannot be opened.
inline constexpr int kDescriptorRetryWaitMs = 250;
inline constexpr int kDescriptorRetries = 40;

// Full-energy law: the incoming ramp takes 0.4 of the crossfade, at most 2 s, while the outgoing
// track dips to 0.88; after it the outgoing track falls from 0.88 to 0 under the incoming one.
inline constexpr double kFullEnergyRampShare = 0.4;
inline constexpr long long kFullEnergyMaxRampFrames = framesOfSeconds(2);
inline constexpr double kFullEnergyDip = 0.12;
inline constexpr double kFullEnergyHold = 0.88;

// Any thread. One of the four names (exact case, surrounding space trimmed); a text beginning
// with "Crossfade" or "Intro Loop" reads as that mode (stored labels read back); else "".
std::string NormalizeTransitionMode(std::string_view text);
// Any thread. "Crossfade %ds" (6 when 0 or less, clamped 3..12) for "Crossfade", the name for the
// other modes, "Auto-Pause" for an unrecognised one.
std::string FormatTransitionLabel(std::string_view mode, int crossfadeSeconds);
// Any thread. 0 or less gives 6, else clamped to 3..12.
int clampCrossfadeSeconds(int seconds);

// Any thread. The mode of a normalised name ("Auto-Pause" for anything else).
TransitionMode transitionModeOf(std::string_view normalizedName);

struct CrossfadeGains {
  double outgoing;
  double incoming;
};

// Any thread. cos/sin over the crossfade; (1, 0) at the start, (0, 1) at and past the end.
CrossfadeGains equalPowerCrossfadeGains(double position, double total);
// Any thread. The law that keeps the energy up: see the constants above.
CrossfadeGains fullEnergyCrossfadeGains(double position, double total);

// The same two laws for the consecutive frames of one running crossfade. It turns a unit phasor
// by one frame's angle instead of taking a sine and a cosine for every frame, and starts again
// from exact values every kCursorAnchorFrames frames, at each segment of the law and whenever a
// position is not the one after the last; it stays within 1e-12 of the functions above.
class CrossfadeGainCursor {
 public:
  // Under the player's lock (the mixer). The gains at position of a crossfade of total frames.
  // Inline: the mixer takes it once a frame.
  CrossfadeGains next(double position, double total, bool equalPower) {
    if (!valid_ || position != expected_ || total != total_ || equalPower != equalPower_ || position >= total ||
        ++sinceAnchor_ >= kCursorAnchorFrames || (!equalPower && segment_ == 0 && position >= ramp_))
      return anchor(position, total, equalPower);
    const double c = cos_ * stepCos_ - sin_ * stepSin_;
    sin_ = sin_ * stepCos_ + cos_ * stepSin_;
    cos_ = c;
    expected_ = position + 1;
    if (equalPower) return {cos_, sin_};
    if (segment_ == 0) return {1 - kFullEnergyDip * (position / ramp_), sin_};
    return {kFullEnergyHold * cos_, 1};
  }

 private:
  static constexpr int kCursorAnchorFrames = 1024;
  CrossfadeGains anchor(double position, double total, bool equalPower);

  bool valid_ = false;
  bool equalPower_ = false;
  int segment_ = 0;  // 0: equal power or the full-energy ramp; 1: the full-energy fall
  double total_ = 0, ramp_ = 0, expected_ = 0;
  double cos_ = 1, sin_ = 0, stepCos_ = 1, stepSin_ = 0;
  int sinceAnchor_ = 0;
};

}  // namespace vc::audio
