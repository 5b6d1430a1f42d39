// Frame composition of the lighting controller: scene engine, fixture profiles, uplights,
// smoothing and the overrides, in that order.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dmx/color.h"
#include "dmx/controller.h"
#include "dmx/profiles/catalog.h"
#include "dmx/scene.h"
#include "dmx/scene_names.h"

namespace vc::dmx {

namespace {

constexpr double kSmoothingSeconds = 0.12;  // time constant of the channel smoothing
constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

// Callers use front() on the result, so the fallback matters. The reference points into the
// controller and holds only while mu_ is held and the list is not replaced.
const std::vector<FixtureConfig>& Controller::effectiveFixturesLocked() const {
  return fixtures_.empty() ? defaultFixtures_ : fixtures_;
}

void Controller::sendLocked(const Universe& frame) {
  // A failing output is ignored; the next frame is sent as usual.
  if (output_) (void)output_->Send(frame);
}

void Controller::zeroLaserChannelsLocked(const std::vector<FixtureConfig>& fixtures, Universe& frame,
                                         bool alsoSmoothing) {
  for (const FixtureConfig& f : fixtures) {
    const FixtureProfile& profile = LookupFixtureProfile(f.Profile);
    int a = clampStartAddress(f.StartAddress, profile.Channels());
    for (int o : profile.LaserOffsets()) {
      int ch = a + o;
      // Channels count from 1 but smoothCh_ from 0, so this check also protects the index below.
      if (!Universe::inRange(ch)) continue;
      frame.setChannel(ch, 0);
      // With the smoothed level at 0 as well, the laser does not resume from an old level on a
      // later tick.
      if (alsoSmoothing) smoothCh_[static_cast<size_t>(ch - 1)] = 0;
    }
  }
}

void Controller::sendFrozenLocked() {
  // Lasers off is a safety switch: it holds in the frozen frame too, for the layout the frame was
  // composed with and for the fixtures configured now.
  if (LasersOff_) {
    // The zeros are written into the held frame itself, so clearing LasersOff_ later in the same
    // freeze does not bring those levels back.
    zeroLaserChannelsLocked(frozenFixtures_, frozenUniverse_, false);
    zeroLaserChannelsLocked(effectiveFixturesLocked(), frozenUniverse_, false);
  }
  // Copied to universe_ so the preview decodes the frame that was sent.
  universe_ = frozenUniverse_;
  sendLocked(universe_);
}

// Passes dt = 0, so a command render leaves the phases and motor angles where they are and does
// not speed up the animation. The feed is called with mu_ held.
void Controller::renderFrameLocked(time_point now, bool immediate) {
  AudioSample sample;
  if (soundSamplingLocked() && audioFeed_) sample = audioFeed_();
  renderFrameLockedWithAudio(now, immediate, sample, 0);
}

// Composes a target frame, moves the smoothed levels towards it, then applies blackout or lasers
// off last so that smoothing cannot weaken them. dt is in seconds.
void Controller::renderFrameLockedWithAudio(time_point now, bool immediate, const AudioSample& sample, double dt) {
  // Returns before anything advances, so phases, angles and smoothing stand still during a freeze.
  if (freezeActive_) {
    sendFrozenLocked();
    return;
  }

  if (whiteoutActive_ && (!whiteoutUntil_ || now >= *whiteoutUntil_)) {
    whiteoutActive_ = false;
    whiteoutUntil_.reset();
    // The return from whiteout jumps to the scene instead of fading down from white.
    immediate = true;
  }

  // Phase gained per second is 0.25 at speed 0, 1.125 at 50 and 2.0 at 100, so the animation still
  // moves at speed 0.
  animPhase_ += (0.25 + 1.75 * Speed_ / 100.0) * dt;

  if (dt > 0) {
    uplightFadePhase_ += kTwoPi / UplightFadePeriodSeconds(uplights_.FadeSpeed) * dt;
    // Drops whole turns only, so the position in the fade is kept while the number stays bounded.
    if (uplightFadePhase_ > 1000 * kTwoPi) uplightFadePhase_ = std::fmod(uplightFadePhase_, kTwoPi);
  }

  Universe composite;
  const std::vector<FixtureConfig>& fixtures = effectiveFixturesLocked();

  // In blackout the sound engine and motor angles do not advance and no bar is written to the
  // composite.
  if (blackoutActive_) {
    immediate = true;
  } else {
    SoundFrameState soundFrame;
    if (ActiveScene_ == kSceneSound) {
      lastSoundFrame_ = sound_.step(now, Speed_, sample.Active, dt, sample.Level, sample.Peak, sample.Bass);
      soundFrame = lastSoundFrame_;
    }
    SceneState state = BuildSceneStateWithCustomAndSound(1, ActiveScene_, WashColorHex_, MasterBrightness_, Speed_,
                                                         LasersOff_, whiteoutActive_, blackoutActive_, animPhase_,
                                                         custom_, soundFrame);
    derbyAngle1_ += motorRate(state.Derby1Motor) * dt;
    derbyAngle2_ += motorRate(state.Derby2Motor) * dt;
    laserAngle_ += motorRate(state.LaserMotor) * dt;

    for (const FixtureConfig& f : fixtures) {
      const FixtureProfile& profile = LookupFixtureProfile(f.Profile);
      int n = profile.Channels();
      int a = clampStartAddress(f.StartAddress, n);
      // One state serves all fixtures; only the address changes from one to the next.
      state.StartAddress = a;
      composite.copyRange(profile.BuildDMXFrame(state), a, n);
    }
  }

  WriteUplightFrame(composite, ActiveScene_, whiteoutActive_, blackoutActive_, animPhase_, uplightFadePhase_,
                    uplights_);

  if (immediate || dt <= 0) {
    // Smoothing restarts from the new target, so the next tick does not drift back towards older
    // levels.
    for (size_t i = 0; i < Universe::size(); ++i) smoothCh_[i] = composite[i];
    universe_ = composite;
  } else {
    // Share of the gap closed in this tick. At dt = 0.033 it is 1 - exp(-0.275), about 0.24, so a
    // channel going from 0 to 255 reaches about 61 first. Using dt keeps the fade time the same
    // when ticks come late.
    double a = std::min(1.0, 1 - std::exp(-dt / kSmoothingSeconds));
    for (size_t i = 0; i < Universe::size(); ++i) {
      smoothCh_[i] += (composite[i] - smoothCh_[i]) * a;
      // Only the sent byte is rounded; smoothCh_ keeps the fraction, so small steps still add up.
      universe_[i] = clampByte(smoothCh_[i]);
    }
    // Channels that select rather than dim (colour wheels, gobos, shutters, strobe) jump.
    for (const FixtureConfig& f : fixtures) {
      const FixtureProfile& profile = LookupFixtureProfile(f.Profile);
      int base = clampStartAddress(f.StartAddress, profile.Channels());
      for (int o : profile.SnapOffsets()) {
        int ch = base + o;
        if (!Universe::inRange(ch)) continue;
        // Runs after the smoothing loop, which has written in-between values to these channels; a
        // wheel eased from one position to another would pass through those between.
        universe_.setChannel(ch, composite.channel(ch));
        smoothCh_[static_cast<size_t>(ch - 1)] = composite.channel(ch);
      }
    }
  }

  if (blackoutActive_) {
    universe_.clear();
    smoothCh_.fill(0);
    // Uplights that do not obey blackout are written again into the cleared frame, and their
    // smoothed levels follow so that the next fade starts from what is lit.
    if (uplights_.Enabled && !uplights_.ObeyBlackout) {
      WriteUplightFrame(universe_, ActiveScene_, whiteoutActive_, true, animPhase_, uplightFadePhase_, uplights_);
      int first = uplights_.StartAddress;
      int count = UplightChannelCount(uplights_.Profile);
      for (int ch = first; ch < first + count; ++ch)
        if (Universe::inRange(ch)) smoothCh_[static_cast<size_t>(ch - 1)] = universe_.channel(ch);
    }
  } else if (LasersOff_) {
    // Done after smoothing, as a laser channel still fading out would otherwise be above 0.
    zeroLaserChannelsLocked(fixtures, universe_, true);
  }

  sendLocked(universe_);
}

}  // namespace vc::dmx
