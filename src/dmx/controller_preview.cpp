// The lighting controller's live preview for the console.
#include <algorithm>
#include <cmath>

#include "dmx/color.h"
#include "dmx/controller.h"
#include "dmx/profiles/catalog.h"
#include "dmx/scene_names.h"
#include "dmx/virtual_output.h"

namespace vc::dmx {

// The clock is read after the lock is taken, so the time is not stale from waiting for another
// thread.
LivePreview Controller::LivePreviewSnapshot() {
  std::lock_guard lock(mu_);
  return livePreviewLocked(clock_.now());
}

// Not a pure read: it can end an expired whiteout and send a frame. That has to happen before
// universe_ is decoded below, or the preview would show the old white frame.
LivePreview Controller::livePreviewLocked(time_point now) {
  LivePreview p;
  if (output_) {
    p.DriverName = output_->Name();
    p.DriverStatus = output_->Status();
    p.Connected = output_->IsConnected();
  } else {
    p.DriverName = VirtualOutput::kName;
    p.DriverStatus = VirtualOutput::kStatus;
  }

  if (whiteoutActive_ && whiteoutUntil_ && now < *whiteoutUntil_) {
    p.WhiteoutActive = true;
    double left = std::chrono::duration<double>(*whiteoutUntil_ - now).count();
    // Rounds up, so 4.2 s left shows 5 and 0.01 s left still shows 1; a running whiteout is not
    // shown as 0.
    p.WhiteoutRemainingSec = std::clamp(static_cast<int>(std::ceil(left)), 1, 5);
  } else if (whiteoutActive_) {
    // The deadline has passed: end the whiteout here and show the scene at once.
    whiteoutActive_ = false;
    // A whiteout without a deadline also ends here. Both fields are cleared before the render so
    // that it composes the scene.
    whiteoutUntil_.reset();
    renderFrameLocked(now, true);
  }

  const std::vector<FixtureConfig>& fixtures = effectiveFixturesLocked();
  const FixtureProfile& first = LookupFixtureProfile(fixtures.front().Profile);
  p.ActiveFixture = enrichFixtureMeta(first.Meta());
  p.ActiveFixtureID = first.ID();
  int firstAddress = clampStartAddress(fixtures.front().StartAddress, first.Channels());

  for (const FixtureConfig& f : fixtures) {
    const FixtureProfile& profile = LookupFixtureProfile(f.Profile);
    p.ActiveFixtureIDs.push_back(profile.ID());
    const FixtureCapabilities& c = profile.Meta().Capabilities;
    // Capabilities are merged over the whole list: one bar with a laser is enough to set HasLaser.
    // The decoded bar below covers the first fixture alone.
    FixtureCapabilities& all = p.ActiveCapabilities;
    all.HasMovingHeads |= c.HasMovingHeads;
    all.HasDerby |= c.HasDerby;
    all.HasWashPAR |= c.HasWashPAR;
    all.HasStrobe |= c.HasStrobe;
    all.HasLaser |= c.HasLaser;
    all.HasUV |= c.HasUV;
  }

  // Decodes the last frame built, with the motor angles and phase kept by the render. Brightness
  // is passed as a fraction, 80 becoming 0.8.
  p.Bar = first.DecodePreview(universe_, firstAddress, derbyAngle1_, derbyAngle2_, laserAngle_, animPhase_,
                              MasterBrightness_ / 100.0);
  if (first.ID() == kGigbarMoveIlsID || first.ID() == kGigbarMoveIls50ID) p.GigBAR = barPreviewToLegacyGigBAR(p.Bar);

  p.WashColorHex = NormalizeHexColor(WashColorHex_);
  p.WashRGBAWUV = HexToRGBAWUV(p.WashColorHex);
  // Worked out from the settings and phases, not read back from universe_.
  p.UplightLive = ComputeUplightLiveOutput(ActiveScene_, p.WhiteoutActive, blackoutActive_, animPhase_,
                                           uplightFadePhase_, uplights_);
  p.UplightOverlapWarning = UplightOverlapWarning(fixtures, uplights_);
  // lastSoundFrame_ keeps its last value after the scene changes, so the scene is checked too.
  p.SoundQuietMode = ActiveScene_ == kSceneSound && lastSoundFrame_.QuietMode;

  p.ActiveScene = ActiveScene_;
  p.BlackoutActive = blackoutActive_;
  p.FreezeActive = freezeActive_;
  p.MasterBrightness = MasterBrightness_;
  p.Speed = Speed_;
  p.LasersOff = LasersOff_;
  p.Uplights = uplights_;
  p.CustomMode = custom_;
  return p;
}

}  // namespace vc::dmx
