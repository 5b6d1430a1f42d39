#pragma once
// Chauvet DJ EZLink Strip Q6BT ILS (16 channels): three RGBA zones behind a master dimmer. It draws
// its own looks from the scene and wash colour rather than the state's pars.
#include "dmx/fixture_profile.h"

namespace vc::dmx::profiles {

class EZLinkStripProfile final : public FixtureProfile {
 public:
  EZLinkStripProfile();

  // Any thread.
  Universe BuildDMXFrame(const SceneState& state) const override;
  // Any thread.
  BarPreview DecodePreview(const Universe& universe, int startAddress, double derby1Angle, double derby2Angle,
                           double laserAngle, double animPhase, double brightness) const override;
  // Any thread.
  std::span<const int> LaserOffsets() const override;
  // Any thread.
  const FixtureMetadata& Meta() const override { return meta_; }
  // Any thread.
  std::span<const int> SnapOffsets() const override;

 private:
  FixtureMetadata meta_;
};

}  // namespace vc::dmx::profiles
